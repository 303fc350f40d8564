/*
 * Tests how the engine starts, stops and cleans up its render child process. Helpers read a
 * child's command line from /proc and its state through the process table, and Settings builds the
 * minimal CefSettings around a given render program path. The test slots run in order in one
 * process: a failed start then a retried one with shutdown, and a start with a browser followed by
 * shutdown. main doubles as a host mode: started with --engine-host-mode and a directory, it
 * starts the engine, prints the render child's pid and waits, so a test can kill it and watch the
 * child end.
 */
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "EngineTestClient.h"
#include "ProcessTable.h"

namespace {

QString RenderProgram()
{
    return QCoreApplication::applicationDirPath() + "/SlatrixRender";
}

using testsupport::ChildProcessIds;

// /proc cmdline separates arguments with NUL bytes; empty pieces are dropped, and an unreadable or
// vanished process gives an empty list.
QStringList CommandLineOf(qint64 pid)
{
    QFile f(QString("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    for (const QByteArray& a : f.readAll().split('\0'))
        if (!a.isEmpty())
            args << QString::fromUtf8(a);
    return args;
}

// The process is there and has not ended.
bool Alive(qint64 pid)
{
    testsupport::ProcessEntry entry;
    // 'Z' is a process that has ended but is not yet reaped, so it counts as not alive.
    return testsupport::ReadProcess(pid, &entry) && entry.state != 'Z';
}

// Records the process type the engine passes and appends two arguments that the test expects to
// reach the render child.
class HookApp : public engine::CefApp {
public:
    void OnBeforeCommandLineProcessing(const engine::CefString& type,
                                       engine::CefRefPtr<engine::CefCommandLine> command_line) override
    {
        process_type = type.ToString();
        command_line->AppendArgument("--lifecycle-test-a");
        command_line->AppendArgument("b");
    }
    // Starts as "unset" so the test can tell the hook ran; the host's type is then the empty
    // string.
    std::string process_type = "unset";
    IMPLEMENT_REFCOUNTING(HookApp);
};

// A render program path that does not exist makes CefInitialize fail, which
// failedStartCanBeRetried relies on.
engine::CefSettings Settings(const QString& dir, const QString& program)
{
    engine::CefSettings s;
    s.windowless_rendering_enabled = 1;
    s.log_file = engine::CefString((dir + "/engine.log").toStdString());
    s.browser_subprocess_path = engine::CefString(program.toStdString());
    return s;
}

}  // namespace

class EngineLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void renderProgramWithoutEngineArgumentsReturnsMinusOne();
    void renderProgramEndsWhenTheSocketCloses();
    void failedStartCanBeRetried();
    void shutdownClosesBrowsersAndReapsTheChild();
    void renderChildDiesWithItsHost();

private:
    QTemporaryDir dir_;
};

void EngineLifecycleTest::renderProgramWithoutEngineArgumentsReturnsMinusOne()
{
    // Run once with no arguments and once with unrelated ones.
    for (const QStringList& args : {QStringList(), QStringList({"--some", "plain"})}) {
        QProcess p;
        p.start(RenderProgram(), args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // An exit status keeps only its low 8 bits, so a return of -1 reads as 255.
        QCOMPARE(p.exitCode(), 255);  // -1
    }
}

void EngineLifecycleTest::renderProgramEndsWhenTheSocketCloses()
{
    int sv[2];
    // SOCK_CLOEXEC keeps both ends out of the exec'd child, except fd 3: dup2 gives the new
    // descriptor no close-on-exec flag.
    QCOMPARE(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    const QByteArray program = RenderProgram().toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(sv[1], 3);
        // The child runs the render program as a renderer talking over fd 3; _exit(127) is reached
        // only if exec fails.
        execl(program.constData(), program.constData(), "--type=renderer", "--engine-ipc-fd=3", nullptr);
        _exit(127);
    }
    QVERIFY(pid > 0);
    ::close(sv[1]);
    QTest::qWait(1500);  // let it come up
    int status = 0;
    // WNOHANG returns 0 while the child is still running.
    QCOMPARE(waitpid(pid, &status, WNOHANG), 0);  // still serving
    ::close(sv[0]);
    QElapsedTimer t;
    t.start();
    pid_t r = 0;
    // Polls for up to 20 s; once the parent's end is closed the child must exit by itself with
    // status 0.
    while ((r = waitpid(pid, &status, WNOHANG)) == 0 && t.elapsed() < 20000)
        QTest::qWait(50);
    QCOMPARE(r, pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void EngineLifecycleTest::failedStartCanBeRetried()
{
    QVERIFY(dir_.isValid());
    // The render program path names a missing file: start must fail, leave no child, refuse tasks
    // and log the reason.
    QVERIFY(!engine::CefInitialize(engine::CefMainArgs(), Settings(dir_.path(), dir_.filePath("nothing-here")), nullptr,
                                   nullptr));
    QVERIFY(!engine::CefPostTask(engine::TID_UI, []() {}));
    QVERIFY(ChildProcessIds().isEmpty());
    QFile log(dir_.filePath("engine.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Render program not found or not executable"));

    engine::CefRefPtr<HookApp> app(new HookApp());
    char arg0[] = "host";
    char* argv[] = {arg0, nullptr};
    QVERIFY(engine::CefInitialize(engine::CefMainArgs(1, argv), Settings(dir_.path(), RenderProgram()), app.get(),
                                  nullptr));
    // The empty type marks the host process and differs from the initial "unset", proving the hook
    // ran.
    QCOMPARE(app->process_type, std::string());
    const QList<qint64> children = ChildProcessIds();
    QCOMPARE(children.size(), 1);
    // The hook's arguments are handed to the render program after the
    // engine's own, in order; the host's own arguments are not.
    const QStringList args = CommandLineOf(children.first());
    // --engine-args-end separates the engine's arguments from the hook's; it must sit past index
    // 0, which holds the program.
    const int end = args.indexOf("--engine-args-end");
    QVERIFY2(end > 0, qPrintable(args.join(' ')));
    QCOMPARE(args.mid(end + 1), QStringList({"--lifecycle-test-a", "b"}));
    // After shutdown tasks are refused again, just as before any start.
    engine::CefShutdown();
    QVERIFY(!engine::CefPostTask(engine::TID_UI, []() {}));
}

void EngineLifecycleTest::shutdownClosesBrowsersAndReapsTheChild()
{
    QVERIFY(engine::CefInitialize(engine::CefMainArgs(), Settings(dir_.path(), RenderProgram()), nullptr, nullptr));
    QCOMPARE(ChildProcessIds().size(), 1);
    const qint64 child = ChildProcessIds().first();
    engine::CefRefPtr<enginetest::EngineTestClient> client(new enginetest::EngineTestClient());
    engine::CefWindowInfo info;
    info.SetAsWindowless(0);
    QVERIFY(engine::CefBrowserHost::CreateBrowser(info, client.get(), "about:blank", engine::CefBrowserSettings(),
                                                  nullptr, nullptr));
    QTRY_VERIFY_WITH_TIMEOUT(client->Browser() != nullptr, testsupport::kWaitLimitMs);
    engine::CefShutdown();
    // These checks follow CefShutdown with no wait: by its return the browser got OnBeforeClose,
    // the child is gone and reaped, and the engine holds no client reference.
    QCOMPARE(client->Locked([&] { return client->closed_.size(); }), size_t(1));
    QVERIFY(client->Browser() == nullptr);
    QVERIFY(ChildProcessIds().isEmpty());
    QVERIFY(!Alive(child));
    QVERIFY(client->HasOneRef());
}

void EngineLifecycleTest::renderChildDiesWithItsHost()
{
    // This program in host mode starts the engine and waits to be killed.
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same binary in host mode; its first output line is the render child's pid.
    host.start(QCoreApplication::applicationFilePath(), {"--engine-host-mode", dir_.path()});
    QVERIFY(host.waitForReadyRead(30000));
    const int child = host.readLine().trimmed().toInt();
    QVERIFY(child > 0);
    QVERIFY(Alive(child));
    ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
    QVERIFY(host.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!Alive(child), testsupport::kWaitLimitMs);
}

int main(int argc, char** argv)
{
    // Host mode needs exactly the flag and a directory; any other arguments run the tests.
    if (argc == 3 && QByteArray(argv[1]) == "--engine-host-mode") {
        QCoreApplication app(argc, argv);
        if (!engine::CefInitialize(engine::CefMainArgs(), Settings(argv[2], RenderProgram()), nullptr, nullptr))
            return 1;
        const QList<qint64> children = ChildProcessIds();
        // Prints 0 when no child is found, which fails the child > 0 check in the test.
        std::printf("%lld\n", static_cast<long long>(children.isEmpty() ? 0 : children.first()));
        std::fflush(stdout);
        // Waits for signals indefinitely; only killing the process ends it.
        for (;;)
            pause();
    }
    QApplication app(argc, argv);
    EngineLifecycleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_lifecycle.moc"
