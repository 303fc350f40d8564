#pragma once

#include <cstdint>
#include <functional>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefTypes.h"

namespace engine {

// A unit of work run on one of the engine's threads.
class CefTask : public virtual CefBaseRefCounted {
public:
    virtual void Execute() = 0;
};

// Queues the task on the thread; tasks posted to one thread run in the order
// posted. False (the task is dropped) when the thread does not run: before
// CefInitialize, after CefShutdown, or a thread of the other half. The engine
// holds a reference on the task until it has run. Any thread.
bool CefPostTask(CefThreadId thread_id, CefRefPtr<CefTask> task);
// The same for a closure; the closure must own what it uses (no raw `this`).
bool CefPostTask(CefThreadId thread_id, std::function<void()> task);
// Runs the task no earlier than delay_ms from now.
bool CefPostDelayedTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms);
bool CefPostDelayedTask(CefThreadId thread_id, std::function<void()> task, int64_t delay_ms);

// True when the calling thread is the given engine thread.
bool CefCurrentlyOn(CefThreadId thread_id);

}  // namespace engine
