// What the start-up does to the user's data folder before the first window: the
// instant-messaging folder is emptied of its files (and only of them), and glog
// writes its three severity files with the client's prefixes into the log folder.
#include "StartUp.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <glog/logging.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void WriteFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}  // namespace

class TestStartUpFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void clearImFolderRemovesOnlyItsFiles();
    void clearImFolderWithoutFolder();
    void immediateExitKeepsBufferedLines();
    void logFilesWithPrefixes();

private:
    std::unique_ptr<QTemporaryDir> dataHome_;
};

void TestStartUpFiles::init()
{
    dataHome_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome_->isValid());
    qputenv("XDG_DATA_HOME", dataHome_->path().toUtf8());
}

void TestStartUpFiles::clearImFolderRemovesOnlyItsFiles()
{
    const QDir data(dataHome_->path());
    const QString im = data.filePath(QStringLiteral("Zantrel/nuvix"));
    WriteFile(im + QStringLiteral("/nuvix.log"));
    WriteFile(im + QStringLiteral("/.config"));
    WriteFile(im + QStringLiteral("/sub/kept.log"));
    WriteFile(data.filePath(QStringLiteral("Zantrel/beside.txt")));
    WriteFile(data.filePath(QStringLiteral("outside.txt")), "keep me");
    // A link inside to a file outside: the link goes, its target stays.
    QVERIFY(QFile::link(data.filePath(QStringLiteral("outside.txt")), im + QStringLiteral("/link.txt")));

    ClearImFolder();

    QCOMPARE(QDir(im).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("sub")});
    QVERIFY(QFile::exists(im + QStringLiteral("/sub/kept.log")));
    QVERIFY(QFile::exists(data.filePath(QStringLiteral("Zantrel/beside.txt"))));
    QFile outside(data.filePath(QStringLiteral("outside.txt")));
    QVERIFY(outside.open(QIODevice::ReadOnly));
    QCOMPARE(outside.readAll(), QByteArray("keep me"));
}

void TestStartUpFiles::clearImFolderWithoutFolder()
{
    ClearImFolder();
    QVERIFY(!QDir(dataHome_->path()).exists(QStringLiteral("Zantrel")));
}

void TestStartUpFiles::immediateExitKeepsBufferedLines()
{
    // A child process sets up the log, writes an INFO line (buffered by glog) and
    // ends through std::exit, as the client's two immediate exits do.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        SetUpLogging("tst_startupfiles_child");
        LOG(INFO) << "last line before the immediate exit";
        std::exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    const QDir folder(QDir(dataHome_->path()).filePath(QStringLiteral("qelo_student/log/interact")));
    const QStringList files =
        folder.entryList(QDir::Files)
            .filter(QRegularExpression(QStringLiteral("^info_\\d{8}-\\d{6}\\.%1\\.glog$").arg(child)));
    QCOMPARE(files.size(), 1);
    QFile file(folder.filePath(files.front()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("last line before the immediate exit"));
}

void TestStartUpFiles::logFilesWithPrefixes()
{
    // glog is set up once per process: this is the only case that does it.
    SetUpLogging("tst_startupfiles");
    LOG(INFO) << "info line of the start-up test";
    LOG(WARNING) << "warning line of the start-up test";
    LOG(ERROR) << "error line of the start-up test";
    google::FlushLogFiles(google::GLOG_INFO);

    const QDir folder(QDir(dataHome_->path()).filePath(QStringLiteral("qelo_student/log/interact")));
    QVERIFY(folder.exists());
    // Every folder of the log is the user's alone, the data folder above it too.
    for (const char* level : {"qelo_student", "qelo_student/log", "qelo_student/log/interact"}) {
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(QDir(dataHome_->path()).filePath(QLatin1String(level))).constData(), &info),
                 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 3);
    for (const char* prefix : {"info_", "warning_", "error_"}) {
        const QRegularExpression name(QStringLiteral("^%1\\d{8}-\\d{6}\\.%2\\.glog$")
                                          .arg(QString::fromLatin1(prefix))
                                          .arg(QCoreApplication::applicationPid()));
        const QStringList files = folder.entryList(QDir::Files).filter(name);
        QVERIFY2(files.size() == 1, qPrintable(folder.entryList(QDir::Files).join(QLatin1Char(' '))));
        QFile file(folder.filePath(files.front()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.contains("error line of the start-up test"));
        QCOMPARE(content.contains("info line of the start-up test"), qstrcmp(prefix, "info_") == 0);
    }
    google::ShutdownGoogleLogging();
}

QTEST_GUILESS_MAIN(TestStartUpFiles)
#include "tst_startupfiles.moc"
