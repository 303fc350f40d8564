/*
 * Queues closures under a mutex and attaches one idle GLib source per closure to the default main
 * context. When dispatched, each source pops and runs the oldest queued closure and then removes
 * itself, so sources and closures stay matched one to one. Make must succeed on the main thread
 * before Post accepts anything. The instance is never deleted, which keeps the raw this handed to
 * GLib valid.
 */
#include "SlatrixNotifyWindow.h"

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

pid_t CurrentThreadId()
{
    // The kernel thread id, which equals the process id only on the thread that started the
    // process.
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

}  // namespace

SlatrixNotifyWindow& SlatrixNotifyWindow::Instance()
{
    // Never destroyed: engine threads may still post while the process ends.
    static SlatrixNotifyWindow* const instance = new SlatrixNotifyWindow;
    return *instance;
}

pid_t SlatrixNotifyWindow::MainThreadId()
{
    return ::getpid();
}

bool SlatrixNotifyWindow::IsMainThread() const
{
    return CurrentThreadId() == MainThreadId();
}

bool SlatrixNotifyWindow::Make()
{
    if (!IsMainThread())
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    made_ = true;
    return true;
}

bool SlatrixNotifyWindow::Post(std::function<void()> closure)
{
    if (!closure)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!made_)
            return false;
        queue_.push_back(std::move(closure));
    }
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // No destroy notify is given, since the instance that this points to lives until the process
    // ends.
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(&SlatrixNotifyWindow::Dispatch), this, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
    return true;
}

int SlatrixNotifyWindow::Dispatch(void* self)
{
    static_cast<SlatrixNotifyWindow*>(self)->RunOldest();
    // Each source runs once: one closure per dispatch.
    return G_SOURCE_REMOVE;
}

void SlatrixNotifyWindow::RunOldest()
{
    std::function<void()> closure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty())
            return;
        closure = std::move(queue_.front());
        queue_.pop_front();
    }
    // Run outside the lock: a closure may post again. It is destroyed right
    // after it ran, still on the main thread.
    closure();
}
