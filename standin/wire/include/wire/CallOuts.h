#pragma once

// Bookkeeping of calls out to the host, so that a removal or a shut-down made on
// another thread can wait until no call-out runs. Guarded by its owner's mutex:
// every member is called with the owner's lock held.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace classroom::wire {

class CallOuts {
public:
    // Runs call with lock released, counted as a call-out in progress; lock is held
    // again on return.
    template <typename Call>
    void Run(std::unique_lock<std::mutex>& lock, Call&& call)
    {
        ++running_;
        thread_ = std::this_thread::get_id();
        lock.unlock();
        call();
        lock.lock();
        if (--running_ == 0)
            done_.notify_all();
    }

    // Returns once no call-out runs on another thread; a call-out on this very thread
    // (a callback that removes itself) cannot be waited for and is not.
    void Wait(std::unique_lock<std::mutex>& lock)
    {
        done_.wait(lock, [this] { return running_ == 0 || thread_ == std::this_thread::get_id(); });
    }

private:
    std::condition_variable done_;
    int running_ = 0;
    std::thread::id thread_;  // of the latest call-out
};

}  // namespace classroom::wire
