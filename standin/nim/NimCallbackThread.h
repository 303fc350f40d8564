#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace nim_standin {

// The one thread on which a stand-in library calls its callers back. Work runs in
// the order of its due time (posting order for equal times), never inside the
// poster's call. Stop is the barrier the libraries' clean-up needs: once it
// returns, nothing posted runs any more.
class NimCallbackThread {
public:
    NimCallbackThread() = default;
    ~NimCallbackThread();  // Stop()

    NimCallbackThread(const NimCallbackThread&) = delete;
    NimCallbackThread& operator=(const NimCallbackThread&) = delete;

    // Starts the thread when it does not run (again after a Stop).
    void Start(const char* name);
    // Queues work to run after delay; dropped when the thread does not run.
    void Post(std::function<void()> work, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Drops what is queued and waits for the running work to end. Called from the
    // thread's own work, it only drops the queue: the running work is the last.
    void Stop();
    bool OnThread() const;

private:
    void Run(unsigned generation);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> queue_;
    bool running_ = false;
    unsigned generation_ = 0;  // a thread left by a Stop from its own work ends when this moves on
    std::thread thread_;
};

}  // namespace nim_standin
