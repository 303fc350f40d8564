/*
 * A thread pool that grows on demand. Post queues a task and starts a thread only when the queued
 * tasks outnumber the idle threads. Run takes tasks under mutex_ and runs them unlocked. Stop sets
 * stopping_, wakes every thread, joins them and resets the state so that Post works again.
 */
#include "http/RequestWorkers.h"

#include <pthread.h>

namespace school {

RequestWorkers::~RequestWorkers()
{
    Stop();
}

void RequestWorkers::Post(Task task)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
        return;
    }
    tasks_.push_back(std::move(task));
    // Example: with one idle thread, a second queued task (2 > 1) starts a new thread.
    if (tasks_.size() > idle_ && threads_.size() < kMaxThreads) {
        threads_.emplace_back(&RequestWorkers::Run, this);
    }
    wake_.notify_one();
}

void RequestWorkers::Stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        tasks_.clear();
        // Threads are joined outside the lock, since each needs mutex_ to see stopping_ and
        // return.
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& thread : threads) {
        thread.join();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    idle_ = 0;
    stopping_ = false;
}

void RequestWorkers::Run()
{
    pthread_setname_np(pthread_self(), "http-worker");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        // idle_ counts the threads inside this wait, the number Post compares with the queue.
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        --idle_;
        if (stopping_) {
            return;
        }
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        task = nullptr;  // what it holds goes before the next task
        lock.lock();
    }
}

}  // namespace school
