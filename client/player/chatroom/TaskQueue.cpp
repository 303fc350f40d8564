/*
 * Implements TaskQueue: one worker thread pops tasks from a mutex-guarded deque and waits on a
 * condition variable while the deque is empty. Push and Stop change the shared state under the
 * lock and then notify. Run takes one task per turn under the lock and runs it outside the lock,
 * so Push never waits on a running task.
 */
#include "TaskQueue.h"

#include "LogText.h"

#include <QDebug>
#include <QLoggingCategory>

#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcTaskQueue, "classvue.player.taskqueue")
}

// The thread starts in the initialiser list. worker_ is the last member declared, so the lock,
// queue and flag already exist when Run begins.
TaskQueue::TaskQueue() : worker_([this] { Run(); })
{
}

TaskQueue::~TaskQueue()
{
    // An owner that forgot Stop/Join would otherwise end the process through
    // std::terminate in the thread's destructor; stop and wait instead.
    if (worker_.joinable()) {
        qCWarning(lcTaskQueue) << "task queue destroyed without Stop/Join; stopping it now";
        Stop();
        // When the destructor is reached from a task on the worker, the thread cannot join itself;
        // that join would throw, so the thread is detached instead.
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();
        else
            worker_.join();
    }
}

void TaskQueue::Push(std::uint8_t kind, std::function<void()> callable)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_)
            return;
        queue_.push_back(Task{kind, std::move(callable)});
    }
    // Notifying after the lock is released lets the woken worker take the lock at once.
    wakeUp_.notify_all();
}

void TaskQueue::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
}

void TaskQueue::Join()
{
    if (!worker_.joinable())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "task queue worker is not joinable");
    if (worker_.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "task queue joined from its own worker");
    worker_.join();
}

void TaskQueue::Run()
{
    for (;;) {
        Task task;
        bool taken = false;
        bool stopping = false;
        {
            std::unique_lock<std::mutex> guard(lock_);
            // The predicate guards against spurious wake-ups and against a notify that came before
            // this wait.
            wakeUp_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (!queue_.empty()) {
                task = std::move(queue_.front());
                queue_.pop_front();
                taken = true;
            }
            stopping = stopping_;
        }
        // Once stopping, queued tasks of any kind other than 1 are still taken and then discarded,
        // which drains the queue without running them.
        if (taken && (!stopping || task.kind == 1))
            RunGuarded(task);
        {
            std::unique_lock<std::mutex> guard(lock_);
            if (stopping_ && queue_.empty()) {
                guard.unlock();
                return;  // the task is destroyed here, outside the lock
            }
        }
    }
}

void TaskQueue::RunGuarded(Task& task)
{
    // An empty callable is skipped; calling it would throw std::bad_function_call.
    if (!task.run)
        return;
    try {
        task.run();
    } catch (const std::exception& e) {
        qCWarning(lcTaskQueue) << "task failed:" << common::EscapedForLog(std::string(e.what())).c_str();
    } catch (...) {
        // An exception escaping the worker would end the process.
        qCWarning(lcTaskQueue) << "task failed with an exception of unknown type";
    }
}
