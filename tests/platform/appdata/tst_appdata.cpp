#include "AppData.h"

#include <QtTest>

class TestAppData : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void folderFollowsEnvironment_data();
    void folderFollowsEnvironment();
    void pathJoinsWithSlash_data();
    void pathJoinsWithSlash();

private:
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
    if (xdg.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", xdg);
    QCOMPARE(platform::UserDataFolder(), expected);
}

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

QTEST_GUILESS_MAIN(TestAppData)
#include "tst_appdata.moc"
