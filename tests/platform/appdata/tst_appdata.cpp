/*
 * Checks how the user data folder is found from XDG_DATA_HOME and HOME, how relative paths are
 * joined to it, and that MakePrivateUserFolder leaves every folder level it covers at mode 0700.
 * init saves both environment variables before each test function and cleanup writes them back
 * afterwards, so the tests that set them leave the next test function's starting environment as
 * the runner gave it.
 */
#include "AppData.h"

#include <QtTest>

#include <sys/stat.h>

class TestAppData : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void folderFollowsEnvironment_data();
    void folderFollowsEnvironment();
    void pathJoinsWithSlash_data();
    void pathJoinsWithSlash();
    void privateFolderIsOwnerOnlyAtEveryLevel_data();
    void privateFolderIsOwnerOnlyAtEveryLevel();

private:
    // Values captured by init and written back by cleanup; a test function may change HOME and
    // XDG_DATA_HOME freely in between.
    QByteArray savedXdg_;
    QByteArray savedHome_;
};

void TestAppData::init()
{
    savedXdg_ = qgetenv("XDG_DATA_HOME");
    savedHome_ = qgetenv("HOME");
}

void TestAppData::cleanup()
{
    qputenv("XDG_DATA_HOME", savedXdg_);
    qputenv("HOME", savedHome_);
}

// An absolute XDG_DATA_HOME is used as given, with a trailing slash dropped. When it is unset or
// relative, the folder falls back to HOME plus .local/share, so HOME /home/student gives
// /home/student/.local/share.
void TestAppData::folderFollowsEnvironment_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("expected");
    QTest::newRow("xdg set") << QByteArray("/tmp/some data") << QStringLiteral("/tmp/some data");
    QTest::newRow("xdg trailing slash") << QByteArray("/tmp/data/") << QStringLiteral("/tmp/data");
    QTest::newRow("xdg unset") << QByteArray() << QStringLiteral("/home/student/.local/share");
    QTest::newRow("xdg relative is ignored") << QByteArray("rel/data") << QStringLiteral("/home/student/.local/share");
}

void TestAppData::folderFollowsEnvironment()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);
    qputenv("HOME", "/home/student");
    // An empty row value stands for an unset variable, so it is removed instead of being set to an
    // empty string.
    if (xdg.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", xdg);
    QCOMPARE(platform::UserDataFolder(), expected);
}

// The relative part is joined with exactly one slash. A leading slash in it is not doubled, and a
// trailing slash is kept as given.
void TestAppData::pathJoinsWithSlash_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder with trailing separator")
        << QStringLiteral("qelo_student/log/interact/") << QStringLiteral("/data/qelo_student/log/interact/");
    QTest::newRow("nested folder") << QStringLiteral("Zantrel/nuvix") << QStringLiteral("/data/Zantrel/nuvix");
    QTest::newRow("leading separator") << QStringLiteral("/KRO/Cache") << QStringLiteral("/data/KRO/Cache");
}

void TestAppData::pathJoinsWithSlash()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    qputenv("XDG_DATA_HOME", "/data");
    QCOMPARE(platform::UserDataPath(relative), expected);
}

namespace {

// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails. A
// missing folder therefore never matches an expected 0700 or 0755.
mode_t ModeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

}  // namespace

// Folders listed in "existing" are created first and set to 0755, so the test shows that folders
// already there are tightened as well as fresh ones.
void TestAppData::privateFolderIsOwnerOnlyAtEveryLevel_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QStringList>("existing");  // made open to all (0755) first
    QTest::newRow("fresh") << QStringLiteral("Zantrel/nuvix") << QStringList();
    QTest::newRow("left open by an earlier version")
        << QStringLiteral("Zantrel/nuvix") << QStringList{QStringLiteral("Zantrel"), QStringLiteral("Zantrel/nuvix")};
    QTest::newRow("parent open, folder missing")
        << QStringLiteral("qelo_student/log/interact/") << QStringList{QStringLiteral("qelo_student")};
}

void TestAppData::privateFolderIsOwnerOnlyAtEveryLevel()
{
    QFETCH(QString, relative);
    QFETCH(QStringList, existing);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // The temporary folder becomes the user data folder at 0755, so the last check can show that
    // MakePrivateUserFolder left that folder's own mode alone.
    QVERIFY(QFile::setPermissions(
        data.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    for (const QString& folder : existing) {
        QVERIFY(QDir(data.path()).mkpath(folder));
        // chmod sets 0755 explicitly, because the mode mkpath gives depends on the process umask.
        QVERIFY(::chmod(QFile::encodeName(data.filePath(folder)).constData(), 0755) == 0);
    }

    QVERIFY(platform::MakePrivateUserFolder(relative));

    // Builds each level in turn; "a/b/c/" yields a, a/b and a/b/c. SkipEmptyParts drops the empty
    // piece after a trailing slash.
    QString level;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        level += (level.isEmpty() ? QString() : QStringLiteral("/")) + part;
        QCOMPARE(ModeOf(data.filePath(level)), mode_t(0700));
    }
    // The user data folder itself is not the client's to change.
    QCOMPARE(ModeOf(data.path()), mode_t(0755));
}

QTEST_GUILESS_MAIN(TestAppData)
#include "tst_appdata.moc"
