#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace engine {
namespace internal {

// One engine thread with a task queue. Tasks run in the order posted (delayed
// tasks once due, in due order). The thread can also watch one descriptor and
// handle it itself, so that what arrives on it needs no hand-over to another
// thread. Owned and joined by its owner.
class TaskThread {
public:
    explicit TaskThread(std::string name);
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    void Start();
    // Stops after the task that runs now; queued tasks are dropped. Joins.
    // Must not be called on this thread.
    void Stop();
    // False once stopped (the task is dropped).
    bool Post(std::function<void()> task, int64_t delay_ms = 0);
    bool IsCurrent() const;

    // Watches fd from now on: ready(revents) runs on this thread whenever fd is
    // readable (or hung up) and, while want_write() holds, writable. One
    // descriptor at a time; Watch and Unwatch only on this thread (also from
    // inside ready).
    void Watch(int fd, std::function<bool()> want_write, std::function<void(short revents)> ready);
    void Unwatch();
    // Makes the thread poll again, e.g. because want_write() changed. Any thread.
    void Wake();

private:
    void Run();
    void WakeLocked();

    const std::string name_;
    std::thread thread_;
    std::thread::id id_;
    mutable std::mutex mutex_;
    int wake_fd_ = -1;
    bool sleeping_ = false;
    std::deque<std::function<void()>> ready_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> delayed_;
    bool running_ = false;
    bool stopping_ = false;

    // This thread only.
    int tasks_since_poll_ = 0;
    int watch_fd_ = -1;
    std::function<bool()> want_write_;
    std::function<void(short)> on_ready_;
};

}  // namespace internal
}  // namespace engine
