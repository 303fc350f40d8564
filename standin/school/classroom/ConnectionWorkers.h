#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace classroom {

// A few threads that run the work of the classroom service's connections: the
// tasks posted for one connection run in the order posted and never two at once,
// those of different connections side by side. Thread-safe.
class ConnectionWorkers {
public:
    using Task = std::function<void()>;

    ConnectionWorkers() = default;
    ~ConnectionWorkers();

    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

    // Starts the threads (at least one); does nothing while they run.
    void Start(std::size_t threads);
    // Lets the tasks that are running finish, drops those not started and joins
    // the threads. Must not be called from a task.
    void Stop();
    // Queues a task for a connection; dropped when the workers are not running.
    void Post(std::uint64_t connection, Task task);

private:
    void Run();

    std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    // Each connection's tasks, the front one running or next; a connection is listed
    // in ready_ while it has tasks and none of them runs.
    std::unordered_map<std::uint64_t, std::deque<Task>> tasks_;
    std::deque<std::uint64_t> ready_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace classroom
