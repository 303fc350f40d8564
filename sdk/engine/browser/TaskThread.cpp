#include "TaskThread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace engine {
namespace internal {

namespace {
constexpr int kTasksBetweenPolls = 16;
}  // namespace

TaskThread::TaskThread(std::string name) : name_(std::move(name))
{
}

TaskThread::~TaskThread()
{
    Stop();
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

void TaskThread::Start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_)
        return;
    if (wake_fd_ < 0)
        wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    running_ = true;
    stopping_ = false;
    thread_ = std::thread(&TaskThread::Run, this);
    id_ = thread_.get_id();
}

void TaskThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_)
            return;
        stopping_ = true;
        WakeLocked();
    }
    if (thread_.joinable())
        thread_.join();
    std::deque<std::function<void()>> ready;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> delayed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        id_ = std::thread::id();
        ready.swap(ready_);
        delayed.swap(delayed_);
    }
    watch_fd_ = -1;
    want_write_ = nullptr;
    on_ready_ = nullptr;
    // The dropped tasks are destroyed here, outside the lock.
}

bool TaskThread::Post(std::function<void()> task, int64_t delay_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || stopping_)
        return false;
    if (delay_ms > 0) {
        delayed_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms), std::move(task));
    } else {
        ready_.push_back(std::move(task));
    }
    WakeLocked();
    return true;
}

bool TaskThread::IsCurrent() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ && std::this_thread::get_id() == id_;
}

void TaskThread::Watch(int fd, std::function<bool()> want_write, std::function<void(short)> ready)
{
    watch_fd_ = fd;
    want_write_ = std::move(want_write);
    on_ready_ = std::move(ready);
}

void TaskThread::Unwatch()
{
    watch_fd_ = -1;
    want_write_ = nullptr;
    on_ready_ = nullptr;
}

void TaskThread::Wake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    WakeLocked();
}

void TaskThread::WakeLocked()
{
    // Only a sleeping thread needs the wake-up: a running one looks at its queue
    // before it sleeps again.
    if (!sleeping_ || wake_fd_ < 0)
        return;
    sleeping_ = false;
    const uint64_t one = 1;
    ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
    (void)ignored;
}

void TaskThread::Run()
{
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping_)
            return;
        const auto now = std::chrono::steady_clock::now();
        while (!delayed_.empty() && delayed_.begin()->first <= now) {
            ready_.push_back(std::move(delayed_.begin()->second));
            delayed_.erase(delayed_.begin());
        }
        // One task at a time, so that Stop takes effect after the task that runs
        // now; after every few tasks the descriptor gets a look without waiting,
        // so that neither starves the other.
        if (!ready_.empty() && (watch_fd_ < 0 || ++tasks_since_poll_ < kTasksBetweenPolls)) {
            std::function<void()> task = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            continue;
        }
        tasks_since_poll_ = 0;
        int timeout_ms = -1;
        if (!ready_.empty()) {
            timeout_ms = 0;
        } else if (!delayed_.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(delayed_.begin()->first -
                                                                                    std::chrono::steady_clock::now());
            // Rounded up, so that a due task never spins on a zero wait.
            timeout_ms = wait.count() < 0 ? 0 : static_cast<int>(std::min<int64_t>(wait.count() + 1, INT_MAX));
        }
        sleeping_ = timeout_ms != 0;
        lock.unlock();
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {watch_fd_, POLLIN, 0}};
        if (watch_fd_ >= 0 && want_write_ && want_write_())
            fds[1].events |= POLLOUT;
        const int n = ::poll(fds, watch_fd_ >= 0 ? 2 : 1, timeout_ms);
        if (n > 0 && (fds[0].revents & POLLIN)) {
            uint64_t count;
            ssize_t ignored = ::read(wake_fd_, &count, sizeof count);
            (void)ignored;
        }
        if (n > 0 && watch_fd_ >= 0 && fds[1].revents && on_ready_) {
            // A copy: ready may unwatch (and so drop the handler) while it runs.
            std::function<void(short)> ready = on_ready_;
            ready(fds[1].revents);
        }
        lock.lock();
        sleeping_ = false;
    }
}

}  // namespace internal
}  // namespace engine
