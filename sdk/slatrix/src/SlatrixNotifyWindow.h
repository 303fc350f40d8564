#pragma once

// Carries work from any thread to the host's main thread (the thread whose id is the
// process id) through the host's own event loop: closures are queued and run, in the
// order posted, from sources on the GLib default main context, which the host's Qt
// event loop dispatches on its main thread.
//
// Every closure gets a source of its own, and each source runs the oldest closure
// left. A closure that runs a nested event loop (a modal dialog opened from a board
// callback) therefore does not hold up the ones queued behind it: the nested loop
// dispatches their sources, still in order.
//
// One instance per process; it is made by the library's start-up and lives until
// the process ends.

#include <deque>
#include <functional>
#include <mutex>
#include <sys/types.h>

class SlatrixNotifyWindow {
public:
    static SlatrixNotifyWindow& Instance();

    // Makes the delivery on the calling thread; true once it exists. False (and
    // nothing made) when the calling thread is not the process's main thread.
    bool Make();

    // Whether the calling thread is the process's main thread.
    bool IsMainThread() const;

    // Queues closure for the main thread; false (closure dropped) before Make has
    // succeeded. The closure is destroyed on the main thread right after it ran.
    bool Post(std::function<void()> closure);

    // The process's main thread id (the process id).
    static pid_t MainThreadId();

private:
    SlatrixNotifyWindow() = default;
    static int Dispatch(void* self);
    void RunOldest();

    std::mutex mutex_;
    bool made_ = false;
    std::deque<std::function<void()>> queue_;
};
