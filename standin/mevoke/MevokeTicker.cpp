/*
 * Calls a function on its own thread every interval until Stop. Start always stops and joins the
 * previous thread first, and the stop flag and function are shared with that thread under the
 * mutex.
 */
#include "MevokeTicker.h"

#include <pthread.h>

#include <chrono>

namespace mevoke {

void MevokeTicker::Start(std::uint32_t intervalMs, std::function<void()> tick)
{
    Stop();
    if (intervalMs == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
        tick_ = std::move(tick);
    }
    thread_ = std::thread(&MevokeTicker::Run, this, intervalMs);
}

void MevokeTicker::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void MevokeTicker::Run(std::uint32_t intervalMs)
{
    pthread_setname_np(pthread_self(), "mevoke-volume");
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs);
    std::unique_lock<std::mutex> lock(mutex_);
    // Deadlines step forward from the first one, so after a slow tick the waits return at once
    // until the schedule has caught up; the wait yields true only once stopping_ is set.
    while (!wake_.wait_until(lock, next, [this] { return stopping_; })) {
        next += std::chrono::milliseconds(intervalMs);
        lock.unlock();
        tick_();
        lock.lock();
    }
}

}  // namespace mevoke
