#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <mutex>

namespace school::media {

// One outside program run by the stand-in (nginx, ffmpeg). Started without a shell,
// in a process group of its own, with its output appended to a log file; it gets
// SIGKILL when the thread that started it ends, so a crashed test or demo leaves no
// orphan behind. Thread-safe. The destructor stops it.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with the arguments; false when it runs already or cannot be
    // started (the reason is logged).
    bool Start(const QString& program, const QStringList& arguments, const QString& logFile);
    // SIGTERM to its group, then SIGKILL when it has not ended within graceMs; reaps
    // it before returning. Safe when not running.
    void Stop(int graceMs = 2000);
    // True while the program has not ended (reaps it when it has).
    bool IsRunning();
    // Waits for the program to end by itself; true with its exit code when it did
    // within timeoutMs, false (still running) else.
    bool WaitForExit(int timeoutMs, int* exitCode = nullptr);
    // The process id, 0 when not running.
    pid_t Pid();

private:
    bool ReapLocked(int options, int* exitCode);

    std::mutex mutex_;
    pid_t pid_ = 0;
    int exitCode_ = -1;
};

}  // namespace school::media
