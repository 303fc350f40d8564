#include "SingleApplication.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <unistd.h>

// The same executable, started with "--probe", creates the application object and
// exits with 1 when it finds another instance running, 2 when it runs without the
// lock for a reason of its own, else 0 (after an optional hold).
namespace {
int RunProbe(int argc, char** argv)
{
    SingleApplication app(QStringLiteral("classvue"), argc, argv);
    if (argc > 2 && std::strcmp(argv[2], "--hold") == 0 && !app.isRunning()) {
        fputs("holding\n", stdout);
        fflush(stdout);
        pause();
    }
    if (app.isRunning())
        return 1;
    return app.LockProblem().isEmpty() ? 0 : 2;
}
}  // namespace

class TestSingleApplication : public QObject {
    Q_OBJECT
private slots:
    void init();
    void secondInstanceSeesTheFirst();
    void lockOfDeadProcessIsTakenOver();
    void differentUsersDataFoldersDoNotCollide();
    void unusableDataFolderIsNoOtherInstance_data();
    void unusableDataFolderIsNoOtherInstance();

private:
    int probe();
    std::unique_ptr<QTemporaryDir> dataHome_;
};

void TestSingleApplication::init()
{
    dataHome_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", dataHome_->path().toUtf8());
}

int TestSingleApplication::probe()
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--probe"});
    if (!p.waitForFinished(20000))
        return -1;
    return p.exitCode();
}

void TestSingleApplication::secondInstanceSeesTheFirst()
{
    QCOMPARE(probe(), 0);  // nothing runs yet

    QProcess first;
    first.start(QCoreApplication::applicationFilePath(), {"--probe", "--hold"});
    QVERIFY(first.waitForReadyRead(20000));
    QCOMPARE(first.readLine().trimmed(), QByteArray("holding"));

    QCOMPARE(probe(), 1);
    QCOMPARE(probe(), 1);
    QCOMPARE(first.state(), QProcess::Running);  // the first is untouched

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(probe(), 0);
}

void TestSingleApplication::lockOfDeadProcessIsTakenOver()
{
    QProcess first;
    first.start(QCoreApplication::applicationFilePath(), {"--probe", "--hold"});
    QVERIFY(first.waitForReadyRead(20000));
    first.kill();  // no chance to remove its lock file
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(QFile::exists(SingleApplication::LockFilePath("classvue")));
    QCOMPARE(probe(), 0);
}

void TestSingleApplication::differentUsersDataFoldersDoNotCollide()
{
    QProcess first;
    first.start(QCoreApplication::applicationFilePath(), {"--probe", "--hold"});
    QVERIFY(first.waitForReadyRead(20000));
    QTemporaryDir other;
    qputenv("XDG_DATA_HOME", other.path().toUtf8());
    QCOMPARE(probe(), 0);
    first.kill();
    first.waitForFinished(10000);
}

void TestSingleApplication::unusableDataFolderIsNoOtherInstance_data()
{
    QTest::addColumn<QString>("dataHome");  // relative to a fresh folder
    QTest::addColumn<QString>("fileInTheWay");
    // The user data folder is a file: nothing can be made inside.
    QTest::newRow("data folder is a file") << "share"
                                           << "share";
    // The lock's own name is taken by a folder.
    QTest::newRow("lock name is a folder") << "share" << QString();
}

// Only a lock held by a live instance means another one runs; a lock that cannot
// be made at all leaves the start going, with the cause at hand for the log.
void TestSingleApplication::unusableDataFolderIsNoOtherInstance()
{
    QFETCH(QString, dataHome);
    QFETCH(QString, fileInTheWay);
    const QString home = dataHome_->filePath(dataHome);
    if (!fileInTheWay.isEmpty()) {
        QFile file(dataHome_->filePath(fileInTheWay));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_DATA_HOME", home.toUtf8());
    if (fileInTheWay.isEmpty())
        QVERIFY(QDir().mkpath(SingleApplication::LockFilePath("classvue")));
    QCOMPARE(probe(), 2);
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0)
        return RunProbe(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleapplication.moc"
