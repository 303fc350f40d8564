// Entry points of the render half: the render program's start and its tasks.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HelperProcesses.h"
#include "LogSink.h"
#include "RenderProcess.h"
#include "engine/CefApp.h"
#include "engine/CefLogging.h"
#include "engine/CefTask.h"

namespace engine {

using internal::AdoptHelperProcesses;
using internal::EndHelperProcesses;

namespace {
bool StartsWith(const std::string& s, const char* prefix, std::string* rest)
{
    const std::string p(prefix);
    if (s.compare(0, p.size(), p) != 0)
        return false;
    if (rest)
        *rest = s.substr(p.size());
    return true;
}

bool OnRenderThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool PostToRenderThread(std::function<void()> task, int64_t delay_ms)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !task)
        return false;
    if (delay_ms > 0) {
        QMetaObject::invokeMethod(
            app,
            [task, delay_ms]() { QTimer::singleShot(static_cast<int>(delay_ms), QCoreApplication::instance(), task); },
            Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
    return true;
}
// Written to by the SIGTERM handler, read on the render thread.
int g_termination_pipe[2] = {-1, -1};
// How long an orderly end may take once asked for, before the process ends anyway.
constexpr unsigned kOrderlyEndSeconds = 10;

void OnTermination(int)
{
    const int saved = errno;
    alarm(kOrderlyEndSeconds);  // SIGALRM's default action ends the process
    const char byte = 1;
    (void)!write(g_termination_pipe[1], &byte, 1);
    errno = saved;
}

bool WatchForTermination()
{
    if (pipe2(g_termination_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        LOG(ERROR) << "Render process: no pipe for its end (errno " << errno << ")";
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGALRM, SIG_DFL);
    return true;
}
}  // namespace

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void* /*windows_sandbox_info*/)
{
    std::string type;
    int fd = -1;
    std::string log_file;
    int log_level = logging::LOG_INFO;
    internal::RenderProcess::Settings settings;
    std::vector<std::string> engine_args;
    bool ours = true;
    for (int i = 1; i < args.argc && args.argv; ++i) {
        const std::string a = args.argv[i] ? args.argv[i] : "";
        std::string v;
        if (!ours) {
            engine_args.push_back(a);
        } else if (StartsWith(a, "--type=", &v)) {
            type = v;
        } else if (StartsWith(a, "--engine-ipc-fd=", &v)) {
            fd = std::atoi(v.c_str());
        } else if (StartsWith(a, "--engine-log-file=", &v)) {
            log_file = v;
        } else if (StartsWith(a, "--engine-log-severity=", &v)) {
            log_level = std::atoi(v.c_str());
        } else if (StartsWith(a, "--engine-cache-path=", &v)) {
            settings.cache_path = v;
        } else if (StartsWith(a, "--engine-user-data-path=", &v)) {
            settings.user_data_path = v;
        } else if (a == "--engine-args-end") {
            ours = false;
        }
    }
    // Not started by the engine's browser half: not a process of ours.
    if (type.empty())
        return -1;

    internal::LogSink::Open(log_file, LOGSEVERITY_DEFAULT);
    internal::LogSink::SetMinLevel(log_level);
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
        LOG(ERROR) << "Render process started without its connection";
        return 1;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Never outlive the browser half, even if it is killed and cannot close the
    // connection: its end is a SIGTERM here, which ends this process as the closed
    // connection does. Not SIGKILL: the browser engine ends its own processes
    // (zygote, renderers) only in an orderly end, and killed under them they linger
    // for many seconds.
    if (!WatchForTermination())
        return 1;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1)
        return 1;
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    signal(SIGPIPE, SIG_IGN);

    // The arguments the browser half's command-line hook added are the browser
    // engine's own (Chromium switches), which Qt WebEngine reads from the
    // application's arguments.
    static std::vector<std::string> qt_arg_storage;
    qt_arg_storage.clear();
    qt_arg_storage.push_back(args.argc > 0 && args.argv[0] ? args.argv[0] : "SlatrixRender");
    qt_arg_storage.insert(qt_arg_storage.end(), engine_args.begin(), engine_args.end());
    static std::vector<char*> qt_argv;
    qt_argv.clear();
    for (std::string& s : qt_arg_storage)
        qt_argv.push_back(&s[0]);
    qt_argv.push_back(nullptr);
    static int qt_argc;
    qt_argc = static_cast<int>(qt_arg_storage.size());

    AdoptHelperProcesses();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto app = std::make_unique<QApplication>(qt_argc, qt_argv.data());
    app->setQuitOnLastWindowClosed(false);
    CefRefPtr<CefRenderProcessHandler> handler = application ? application->GetRenderProcessHandler() : nullptr;
    int code = 0;
    {
        auto process = std::make_unique<internal::RenderProcess>(fd, settings, handler);
        QObject::connect(process.get(), &internal::RenderProcess::disconnected, app.get(),
                         []() { QCoreApplication::exit(0); });
        QSocketNotifier terminated(g_termination_pipe[0], QSocketNotifier::Read);
        QObject::connect(&terminated, &QSocketNotifier::activated, app.get(), []() {
            LOG(INFO) << "Render process asked to end";
            QCoreApplication::exit(0);
        });
        code = app->exec();
        // Pages go before the profile and the application.
        process.reset();
    }
    app.reset();
    EndHelperProcesses();
    return code;
}

void CefEnableHighDPISupport()
{
}

bool CefPostTask(CefThreadId thread_id, CefRefPtr<CefTask> task)
{
    if (thread_id != TID_RENDERER || !task)
        return false;
    return PostToRenderThread([task]() { task->Execute(); }, 0);
}

bool CefPostTask(CefThreadId thread_id, std::function<void()> task)
{
    if (thread_id != TID_RENDERER)
        return false;
    return PostToRenderThread(std::move(task), 0);
}

bool CefPostDelayedTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms)
{
    if (thread_id != TID_RENDERER || !task)
        return false;
    return PostToRenderThread([task]() { task->Execute(); }, delay_ms);
}

bool CefPostDelayedTask(CefThreadId thread_id, std::function<void()> task, int64_t delay_ms)
{
    if (thread_id != TID_RENDERER)
        return false;
    return PostToRenderThread(std::move(task), delay_ms);
}

bool CefCurrentlyOn(CefThreadId thread_id)
{
    return thread_id == TID_RENDERER && OnRenderThread();
}

}  // namespace engine
