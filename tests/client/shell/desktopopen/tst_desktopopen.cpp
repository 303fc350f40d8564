// What the client asks of the desktop: the live-tool page, local files, and the
// updater program started detached from the working directory.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DesktopOpen.h"

// Every test except the last installs a hook in init that collects each DesktopOpenRequest, so the
// tests check what would be asked of the desktop. The last test clears the hook so the script is
// really started.
class TestDesktopOpen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void liveToolPage_opensWebSiteBaseUrlWithPageQuery_data();
    void liveToolPage_opensWebSiteBaseUrlWithPageQuery();
    void localFile_nonExecutableGoesToUrlHandlerAsFileUrl();
    void localFile_executableIsStartedInWorkingDirectory();
    void localFile_updaterReallyRunsDetachedInWorkingDirectory();

private:
    // The requests handed to the hook, in call order. They are cleared in init, so the counts
    // checked in each test cover only that test.
    QList<DesktopOpenRequest> requests_;
    QString savedDirectory_;
};

void TestDesktopOpen::init()
{
    requests_.clear();
    // The current directory is saved because the local-file tests change it with QDir::setCurrent,
    // and OpenLocalFile resolves names against it. cleanup restores it so later tests do not run
    // inside a removed temporary directory.
    savedDirectory_ = QDir::currentPath();
    SetDesktopOpenHook([this](const DesktopOpenRequest& request) { requests_ << request; });
}

void TestDesktopOpen::cleanup()
{
    // Installing an empty hook takes the recording out again. Unsetting the variable stops the
    // "setting" row's base URL from carrying over to later rows or tests.
    SetDesktopOpenHook({});
    QDir::setCurrent(savedDirectory_);
    qunsetenv("CLASSVUE_SITE_BASE_URL");
}

void TestDesktopOpen::liveToolPage_opensWebSiteBaseUrlWithPageQuery_data()
{
    QTest::addColumn<QByteArray>("site");
    QTest::addColumn<QString>("expected");
    QTest::newRow("built-in stand-in") << QByteArray() << QStringLiteral("http://127.0.0.1:18080/liveTool?id=1");
    QTest::newRow("setting") << QByteArray("https://www.school.test")
                             << QStringLiteral("https://www.school.test/liveTool?id=1");
}

void TestDesktopOpen::liveToolPage_opensWebSiteBaseUrlWithPageQuery()
{
    QFETCH(QByteArray, site);
    QFETCH(QString, expected);
    if (!site.isEmpty())
        qputenv("CLASSVUE_SITE_BASE_URL", site);
    OpenLiveToolPage();
    QCOMPARE(requests_.size(), 1);
    QCOMPARE(requests_.at(0).url.toString(), expected);
    // A web page is opened by URL only, so the request names no program.
    QVERIFY(requests_.at(0).program.isEmpty());
}

void TestDesktopOpen::localFile_nonExecutableGoesToUrlHandlerAsFileUrl()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir::setCurrent(dir.path());
    QFile readme(dir.filePath(QStringLiteral("说明 1.txt")));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.close();

    // Both names are relative and resolve against the current directory. A name with a space and
    // non-ASCII letters, and a file that does not exist, still give a file URL and not a program.
    OpenLocalFile(QStringLiteral("说明 1.txt"));
    OpenLocalFile(QStringLiteral("Missing"));
    QCOMPARE(requests_.size(), 2);
    QCOMPARE(requests_.at(0).url, QUrl::fromLocalFile(QDir::currentPath() + QStringLiteral("/说明 1.txt")));
    QCOMPARE(requests_.at(0).url.scheme(), QStringLiteral("file"));
    QVERIFY(requests_.at(0).program.isEmpty());
    QCOMPARE(requests_.at(1).url.toLocalFile(), QDir::currentPath() + QStringLiteral("/Missing"));
}

void TestDesktopOpen::localFile_executableIsStartedInWorkingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir::setCurrent(dir.path());
    QFile launcher(dir.filePath(QStringLiteral("Launch")));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\n");
    launcher.close();
    // The owner's execute bit is what turns the request into a program started in the current
    // directory instead of a URL.
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    OpenLocalFile(QStringLiteral("Launch"));
    QCOMPARE(requests_.size(), 1);
    QCOMPARE(requests_.at(0).program, QDir::currentPath() + QStringLiteral("/Launch"));
    QCOMPARE(requests_.at(0).workingDirectory, QDir::currentPath());
    QVERIFY(requests_.at(0).url.isEmpty());
}

void TestDesktopOpen::localFile_updaterReallyRunsDetachedInWorkingDirectory()
{
    SetDesktopOpenHook({});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir::setCurrent(dir.path());
    QFile launcher(dir.filePath(QStringLiteral("Launch")));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    // Records the working directory it was started in.
    launcher.write("#!/bin/sh\npwd > started.txt\n");
    launcher.close();
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    OpenLocalFile(QStringLiteral("Launch"));
    const QString marker = dir.filePath(QStringLiteral("started.txt"));
    // The script runs detached, so the test polls for the marker. The size check waits until pwd
    // has written its output, not only until the file exists.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && QFileInfo(marker).size() > 0, testsupport::kWaitLimitMs);
    QFile started(marker);
    QVERIFY(started.open(QIODevice::ReadOnly));
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link, so the text from pwd and dir.path() can differ.
    QCOMPARE(QDir(QString::fromLocal8Bit(started.readAll().trimmed())).canonicalPath(),
             QDir(dir.path()).canonicalPath());
}

QTEST_MAIN(TestDesktopOpen)
#include "tst_desktopopen.moc"
