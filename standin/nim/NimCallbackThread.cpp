/*
 * Runs posted work on one worker thread in due-time order, with a mutex and condition variable
 * shared by Post, Stop and the worker loop. Stop empties the queue and joins, except when called
 * from the worker itself; a later Start then detaches that old thread and bumps the generation so
 * it exits.
 */
#include "NimCallbackThread.h"

#include <pthread.h>

namespace nim_standin {

NimCallbackThread::~NimCallbackThread()
{
    Stop();
}

void NimCallbackThread::Start(const char* name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_)
        return;
    if (thread_.joinable())
        thread_.detach();  // stopped from its own work earlier; it ends by itself
    running_ = true;
    // The new thread remembers its generation; an old detached thread sees generation_ move on and
    // leaves its loop.
    const unsigned generation = ++generation_;
    thread_ = std::thread([this, generation] { Run(generation); });
    pthread_setname_np(thread_.native_handle(), name);
}

void NimCallbackThread::Post(std::function<void()> work, std::chrono::milliseconds delay)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_)
            return;
        queue_.emplace(std::chrono::steady_clock::now() + delay, std::move(work));
    }
    wake_.notify_all();
}

void NimCallbackThread::Stop()
{
    std::thread finished;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        dropped.swap(queue_);
        // Joining itself would deadlock, so a Stop from the worker keeps thread_ and lets its loop
        // end on running_.
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
            finished = std::move(thread_);
    }
    wake_.notify_all();
    if (finished.joinable())
        finished.join();
    // dropped work is destroyed here, outside the lock
}

bool NimCallbackThread::OnThread() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return thread_.get_id() == std::this_thread::get_id();
}

void NimCallbackThread::Run(unsigned generation)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_ && generation_ == generation) {
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto due = queue_.begin()->first;
        if (due > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, due);
            continue;
        }
        std::function<void()> work = std::move(queue_.begin()->second);
        queue_.erase(queue_.begin());
        lock.unlock();
        work();
        // Destroying the work's captures before relocking keeps their destructors outside the
        // mutex.
        work = nullptr;
        lock.lock();
    }
}

}  // namespace nim_standin
