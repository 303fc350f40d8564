#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs callables one after another on one worker thread of its own, so that slow
// work (entering the chat room) never blocks the GUI thread.
//
// Order of use: construct; Push any number of times from any thread; at the end
// Stop, then Join, then destroy. After Stop the worker drains what is queued in
// order, running only tasks of kind 1 and dropping the others, and then ends; a
// task that is running when Stop is called runs to its end. A task that throws
// (anything) is logged and the worker goes on with the next one.
class TaskQueue {
public:
    struct Task {
        std::uint8_t kind = 0;  // 1 = runs even while the queue is stopping
        std::function<void()> run;
    };

    // Starts the worker thread at once.
    TaskQueue();
    // The owner must have called Stop and Join before.
    virtual ~TaskQueue();

    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Appends the task and wakes the worker; once stopping, the task is dropped.
    void Push(std::uint8_t kind, std::function<void()> callable);
    // Marks the queue as stopping and wakes the worker. Safe to call more than once.
    void Stop();
    // Waits for the worker to end. Throws std::system_error when the worker is not
    // joinable (already joined) or when called from a task on the worker itself.
    void Join();

private:
    void Run();
    static void RunGuarded(Task& task);

    bool stopping_ = false;
    std::mutex lock_;
    std::condition_variable wakeUp_;
    std::deque<Task> queue_;
    std::thread worker_;
};
