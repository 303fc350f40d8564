#pragma once

// Hands work from library threads to the GUI thread: tasks run in order from a
// source on the GLib default main context, which Qt's event loop dispatches on the
// main thread. A task never runs inside the call that posted it. Header-only so
// that only the libraries that post to the GUI thread depend on GLib.

#include <glib.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace classroom::wire {

class MainContextQueue : public std::enable_shared_from_this<MainContextQueue> {
public:
    using Task = std::function<void()>;

    static std::shared_ptr<MainContextQueue> Create()
    {
        return std::shared_ptr<MainContextQueue>(new MainContextQueue);
    }

    // Queues a task from any thread.
    void Post(Task task)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        // One source per task, each running the oldest task left: order holds even
        // when a task runs a nested event loop (a modal dialog) that dispatches the
        // sources of later tasks.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        auto* keep = new std::shared_ptr<MainContextQueue>(shared_from_this());
        g_source_set_callback(source, &MainContextQueue::Dispatch, keep,
                              [](gpointer data) { delete static_cast<std::shared_ptr<MainContextQueue>*>(data); });
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    }

    // Drops every task not yet run.
    void Clear()
    {
        std::deque<Task> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropped.swap(tasks_);
        }
    }

private:
    MainContextQueue() = default;

    static gboolean Dispatch(gpointer data)
    {
        MainContextQueue& queue = **static_cast<std::shared_ptr<MainContextQueue>*>(data);
        Task task;
        {
            std::lock_guard<std::mutex> lock(queue.mutex_);
            if (queue.tasks_.empty())
                return G_SOURCE_REMOVE;
            task = std::move(queue.tasks_.front());
            queue.tasks_.pop_front();
        }
        task();
        return G_SOURCE_REMOVE;
    }

    std::mutex mutex_;
    std::deque<Task> tasks_;
};

}  // namespace classroom::wire
