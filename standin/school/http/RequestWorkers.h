#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace school {

// The threads that answer the HTTP server's requests. Internal to the server. A
// request may keep its thread for long (a held or delayed answer, a large answer to
// a slow reader), so a request posted while every thread is busy gets a new one, up
// to kMaxThreads; threads stay until Stop. Thread-safe.
class RequestWorkers {
public:
    using Task = std::function<void()>;
    static constexpr std::size_t kMaxThreads = 256;

    RequestWorkers() = default;
    ~RequestWorkers();
    RequestWorkers(const RequestWorkers&) = delete;
    RequestWorkers& operator=(const RequestWorkers&) = delete;

    // Runs the task on a worker thread; dropped once stopping.
    void Post(Task task);
    // Lets the running tasks finish, drops those not started and joins every
    // thread. Not from a task. Post may follow (it starts threads again).
    void Stop();

private:
    void Run();

    std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace school
