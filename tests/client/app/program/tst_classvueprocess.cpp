// The Classvue program as a process: how each way of ending it looks from outside
// (exit code, files left behind, log lines), with the school stand-in in this
// process and the program's windows found and answered through the X server with
// xdotool (focus plus a synthesized key, which needs no window manager).
#include "ClientProcess.h"
#include "SchoolStandin.h"
#include "web/WebPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#ifndef CLASSVUE_PROGRAM
#error "CLASSVUE_PROGRAM names the program under test"
#endif

namespace {

constexpr int kWindowTimeoutMs = testsupport::kWaitLimitMs;
// The sign-in dialog's title: while the version check runs, the loading dialog may
// be the program's first window, and a key typed to it after it closed goes nowhere.
const QString kSignInTitle = QStringLiteral("^登录$");

using testsupport::VisibleWindows;
using testsupport::Xdotool;

// The process's visible windows (those whose title matches titleRegex) from the
// first listing that shows one; empty when none showed within the limit. A window
// may be between its first mapping and its final one just after it showed, so the
// window to answer is taken from this listing, not from another.
QStringList WaitForWindows(qint64 pid, const QString& titleRegex = QString())
{
    QStringList windows;
    (void)QTest::qWaitFor(
        [&] {
            windows = VisibleWindows(pid, titleRegex);
            return !windows.isEmpty();
        },
        kWindowTimeoutMs);
    return windows;
}

// Focuses the window and types the key until the process has ended (a slow
// machine, or the sanitizer build, may take many seconds to end it). The end may
// be taken in while the events are processed between the two steps, and
// waitForFinished says false for a process that has already finished: its state
// tells.
bool AnswerWindow(QProcess& process, const QString& window, const QString& key)
{
    const QDeadlineTimer deadline(kWindowTimeoutMs);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        Xdotool({QStringLiteral("windowfocus"), window});
        QTest::qWait(200);
        Xdotool({QStringLiteral("key"), key});
        process.waitForFinished(2000);
    }
    return process.state() == QProcess::NotRunning;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestClassvueProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void networkFailureEndsAtOnce();
    void signInClosedEndsNormally();
    void secondInstanceLeavesFirstUntouched();
    void crashWritesDump();

private:
    // Starts the program; it is killed at the end of the case if still running.
    QProcess* Start(const QString& webBaseUrl);
    QString LogFile(const QString& prefix, qint64 pid) const;
    QString DataPath(const QString& relative) const { return QDir(dataHome_->path()).filePath(relative); }

    school::SchoolStandin school_;
    std::unique_ptr<QTemporaryDir> dataHome_;
    std::unique_ptr<QTemporaryDir> workDir_;
    std::vector<std::unique_ptr<QProcess>> started_;
};

void TestClassvueProcess::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is needed to answer the program's dialogs");
    QVERIFY(school_.Start(0));
}

void TestClassvueProcess::init()
{
    dataHome_ = std::make_unique<QTemporaryDir>();
    workDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome_->isValid());
    QVERIFY(workDir_->isValid());
}

void TestClassvueProcess::cleanup()
{
    for (auto& process : started_) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    started_.clear();
    school_.GetSignInPage().ClearAnswer();
}

QProcess* TestClassvueProcess::Start(const QString& webBaseUrl)
{
    started_.push_back(std::make_unique<QProcess>());
    QProcess* process = started_.back().get();
    const testsupport::ClientPlace place{dataHome_->path(), workDir_->path(), webBaseUrl};
    return testsupport::StartClient(*process, QStringLiteral(CLASSVUE_PROGRAM), QStringList(), place) ? process
                                                                                                      : nullptr;
}

QString TestClassvueProcess::LogFile(const QString& prefix, qint64 pid) const
{
    const QDir folder(DataPath(QStringLiteral("qelo_student/log/interact")));
    const QRegularExpression name(QStringLiteral("^%1\\d{8}-\\d{6}\\.%2\\.glog$").arg(prefix).arg(pid));
    const QStringList files = folder.entryList(QDir::Files).filter(name);
    return files.size() == 1 ? folder.filePath(files.front()) : QString();
}

void TestClassvueProcess::networkFailureEndsAtOnce()
{
    // A port nobody listens on.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString deadUrl = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    auto process = Start(deadUrl);
    QVERIFY(process);
    const qint64 pid = process->processId();
    QVERIFY2(!WaitForWindows(pid, QStringLiteral("^提示$")).isEmpty(), "no warning box");
    // The warning comes before the sign-in dialog: it is the only window.
    const QStringList windows = VisibleWindows(pid);
    QCOMPARE(windows.size(), 1);
    QVERIFY(AnswerWindow(*process, windows.front(), QStringLiteral("Return")));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);

    const QByteArray info = ReadAll(LogFile(QStringLiteral("info_"), pid));
    QVERIFY2(info.contains("version check failed on the network"), info.constData());
    QVERIFY(!LogFile(QStringLiteral("warning_"), pid).isEmpty());
    // The log is the user's alone: its folders and files are closed to others.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& folder : {QStringLiteral("qelo_student/log"), QStringLiteral("qelo_student/log/interact")})
        QCOMPARE(QFileInfo(DataPath(folder)).permissions() & others, QFileDevice::Permissions());
    for (const QString& prefix : {QStringLiteral("info_"), QStringLiteral("warning_")})
        QCOMPARE(QFileInfo(LogFile(prefix, pid)).permissions() & others, QFileDevice::Permissions());

    // The immediate exit leaves the single-instance lock behind; the next start
    // takes it over and goes on to the version check.
    QVERIFY(QFile::exists(DataPath(QStringLiteral("classvue.instance.lock"))));
    school_.Http().ClearRequests();
    QProcess* next = Start(school_.BaseUrl());
    QVERIFY(next);
    QTRY_VERIFY_WITH_TIMEOUT(school_.Http().RequestCount(QString::fromLatin1(school::paths::kClientVersion)) == 1,
                             kWindowTimeoutMs);
    const QStringList signIn = WaitForWindows(next->processId(), kSignInTitle);
    QVERIFY2(!signIn.isEmpty(), "no sign-in dialog");
    QVERIFY(AnswerWindow(*next, signIn.front(), QStringLiteral("Escape")));
    QCOMPARE(next->exitCode(), 0);
}

void TestClassvueProcess::signInClosedEndsNormally()
{
    // What the instant-messaging library left from an earlier run goes at start.
    const QString leftOver = DataPath(QStringLiteral("Zantrel/nuvix/nuvix_0.log"));
    const QString subFile = DataPath(QStringLiteral("Zantrel/nuvix/cache/kept"));
    QDir().mkpath(QFileInfo(subFile).absolutePath());
    QFile(leftOver).open(QIODevice::WriteOnly);
    QFile(subFile).open(QIODevice::WriteOnly);

    auto process = Start(school_.BaseUrl());
    QVERIFY(process);
    const qint64 pid = process->processId();
    const QStringList signIn = WaitForWindows(pid, kSignInTitle);
    QVERIFY2(!signIn.isEmpty(), "no sign-in dialog");
    QVERIFY(!QFile::exists(leftOver));
    QVERIFY(QFile::exists(subFile));

    QVERIFY(AnswerWindow(*process, signIn.front(), QStringLiteral("Escape")));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    // glog writes a severity's file with its first line; the folder is there from the start.
    QVERIFY(QDir(DataPath(QStringLiteral("qelo_student/log/interact"))).exists());
    // The lock of the single instance goes with the process.
    QVERIFY(!QFile::exists(DataPath(QStringLiteral("classvue.instance.lock"))));
}

void TestClassvueProcess::secondInstanceLeavesFirstUntouched()
{
    auto first = Start(school_.BaseUrl());
    QVERIFY(first);
    QVERIFY2(!WaitForWindows(first->processId(), kSignInTitle).isEmpty(), "no sign-in dialog of the first instance");
    const QString lock = DataPath(QStringLiteral("classvue.instance.lock"));
    const QByteArray lockContent = ReadAll(lock);
    QVERIFY(!lockContent.isEmpty());
    // The running instance's instant-messaging files.
    const QString imFile = DataPath(QStringLiteral("Zantrel/nuvix/nuvix_running.log"));
    QDir().mkpath(QFileInfo(imFile).absolutePath());
    {
        QFile f(imFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("in use");
    }
    // The sign-in dialog may be between its first mapping and its final one when the
    // wait above returns: take the snapshot once it is listed, from the one listing
    // that showed it (a QTRY macro lists again after its condition held).
    QStringList firstWindows;
    QVERIFY(QTest::qWaitFor(
        [&] {
            firstWindows = VisibleWindows(first->processId());
            return !firstWindows.isEmpty();
        },
        kWindowTimeoutMs));

    auto second = Start(school_.BaseUrl());
    QVERIFY(second);
    const qint64 secondPid = second->processId();
    const QStringList notice = WaitForWindows(secondPid);
    QVERIFY2(!notice.isEmpty(), "no notice of the second instance");
    QVERIFY(AnswerWindow(*second, notice.front(), QStringLiteral("Return")));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(ReadAll(LogFile(QStringLiteral("info_"), secondPid)).contains("another instance is running"));

    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(VisibleWindows(first->processId()), firstWindows);
    QCOMPARE(ReadAll(lock), lockContent);
    QCOMPARE(ReadAll(imFile), QByteArray("in use"));

    QVERIFY(AnswerWindow(*first, firstWindows.front(), QStringLiteral("Escape")));
    QCOMPARE(first->exitCode(), 0);
}

void TestClassvueProcess::crashWritesDump()
{
    auto process = Start(school_.BaseUrl());
    QVERIFY(process);
    QVERIFY2(!WaitForWindows(process->processId()).isEmpty(), "no sign-in dialog");
    QVERIFY(::kill(pid_t(process->processId()), SIGSEGV) == 0);
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);

    const QDir work(workDir_->path());
    const QStringList dumps =
        work.entryList(QDir::Files)
            .filter(QRegularExpression(QStringLiteral("^Student_KRO1\\.3\\.1-\\d{8}-\\d{6}\\.dmp$")));
    QVERIFY2(dumps.size() == 1, qPrintable(work.entryList(QDir::Files).join(QLatin1Char(' '))));
    const QFileInfo dump(work.filePath(dumps.front()));
    QVERIFY(dump.size() > 0);
    QCOMPARE(dump.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestClassvueProcess test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_classvueprocess.moc"
