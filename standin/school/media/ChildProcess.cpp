#include "media/ChildProcess.h"

#include "media/MediaLog.h"

#include <chrono>
#include <thread>
#include <vector>

#include <csignal>
#include <pthread.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace school::media {

ChildProcess::~ChildProcess()
{
    Stop(500);
}

bool ChildProcess::Start(const QString& program, const QStringList& arguments, const QString& logFile)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (pid_ != 0 && !ReapLocked(WNOHANG, nullptr)) {
        return false;
    }
    // Everything the child needs is prepared before fork: between fork and exec only
    // async-signal-safe calls are allowed in a threaded process.
    std::vector<std::string> strings;
    strings.push_back(program.toStdString());
    for (const QString& a : arguments) {
        strings.push_back(a.toStdString());
    }
    std::vector<char*> argv;
    for (auto& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    const std::string log = logFile.toStdString();
    const pid_t parent = ::getpid();

    // No signal may reach the child while it still runs the parent's handlers
    // (a test framework's would catch a stop's SIGTERM): block everything around
    // fork, reset the handlers in the child, unblock there just before exec.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t child = ::fork();
    if (child != 0) {
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    if (child < 0) {
        qCWarning(lcMedia) << "cannot start" << program << ": fork failed";
        return false;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // pending while blocked, delivered at the unblock
        if (::getppid() != parent) {
            ::_exit(127);  // the parent ended before the line above
        }
        ::setpgid(0, 0);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in >= 0) {
            ::dup2(in, STDIN_FILENO);
        }
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        // Descriptors of the parent (sockets of the stand-in's servers) must not
        // stay open in the child.
        const long maxFd = ::sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < maxFd && fd < 65536; ++fd) {
            ::close(int(fd));
        }
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) {
            ::sigaction(sig, &standard, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(child, child);  // also here, so a stop right after start reaches the group
    pid_ = child;
    exitCode_ = -1;
    return true;
}

bool ChildProcess::ReapLocked(int options, int* exitCode)
{
    if (pid_ == 0) {
        if (exitCode) {
            *exitCode = exitCode_;
        }
        return true;
    }
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, options);
    if (r == 0) {
        return false;
    }
    if (r == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_ = 0;
    if (exitCode) {
        *exitCode = exitCode_;
    }
    return true;
}

void ChildProcess::Stop(int graceMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (pid_ == 0 || ReapLocked(WNOHANG, nullptr)) {
        return;
    }
    ::kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReapLocked(WNOHANG, nullptr)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    qCWarning(lcMedia) << "process" << pid_ << "did not end on SIGTERM; killing it";
    ::kill(-pid_, SIGKILL);
    ReapLocked(0, nullptr);
}

bool ChildProcess::IsRunning()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !ReapLocked(WNOHANG, nullptr);
}

bool ChildProcess::WaitForExit(int timeoutMs, int* exitCode)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ReapLocked(WNOHANG, exitCode)) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

pid_t ChildProcess::Pid()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ReapLocked(WNOHANG, nullptr);
    return pid_;
}

}  // namespace school::media
