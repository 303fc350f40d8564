/*
 * Runs posted tasks on a pool of threads while serialising them per connection. Post adds a task
 * to that connection's deque and lists the connection in ready_ only when the deque was empty. A
 * worker takes a connection from ready_, runs its front task outside the lock, then pops the task
 * and re-lists the connection if more tasks wait. One mutex guards the queues and the thread list.
 */
#include "ConnectionWorkers.h"

#include <pthread.h>

#include <algorithm>

namespace classroom {

ConnectionWorkers::~ConnectionWorkers()
{
    Stop();
}

void ConnectionWorkers::Start(std::size_t threads)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!threads_.empty())
        return;
    stopping_ = false;
    // A request for zero threads still starts one, so posted tasks always have a worker.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, threads); ++i)
        threads_.emplace_back(&ConnectionWorkers::Run, this);
}

void ConnectionWorkers::Stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Joining happens outside the lock because the workers must take it to see stopping_ and
        // return.
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    // Destroyed outside the lock: what they hold may take locks of its own as it goes.
    std::unordered_map<std::uint64_t, std::deque<Task>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(tasks_);
        ready_.clear();
    }
}

void ConnectionWorkers::Post(std::uint64_t connection, Task task)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (threads_.empty() || stopping_)
            return;
        std::deque<Task>& queue = tasks_[connection];
        queue.push_back(std::move(task));
        // While the front slot is occupied, the connection is already in ready_ or its task is
        // running; listing it again could let two workers run its tasks at once.
        if (queue.size() > 1)
            return;  // its running or waiting task takes it in turn
        ready_.push_back(connection);
    }
    wake_.notify_one();
}

void ConnectionWorkers::Run()
{
    pthread_setname_np(pthread_self(), "classroom-work");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
        if (stopping_)
            return;
        const std::uint64_t connection = ready_.front();
        ready_.pop_front();
        // The task is moved out, but its empty slot stays at the front until it finishes, so Post
        // still sees the deque as non-empty and does not re-list the connection.
        Task task = std::move(tasks_[connection].front());
        lock.unlock();
        task();
        task = nullptr;  // what it holds goes before the lock is taken again
        lock.lock();
        const auto queue = tasks_.find(connection);
        if (queue == tasks_.end())
            continue;  // dropped by Stop
        queue->second.pop_front();
        if (queue->second.empty())
            tasks_.erase(queue);
        else
            ready_.push_back(connection);
    }
}

}  // namespace classroom
