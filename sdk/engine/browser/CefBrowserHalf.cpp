// Entry points of the browser half: start-up, shutdown, tasks, browser creation.
#include "EngineContext.h"
#include "engine/CefApp.h"
#include "engine/CefBrowserHost.h"
#include "engine/CefTask.h"

namespace engine {

// The sandbox pointer is ignored. The result is false when an engine already runs or the render
// process cannot be started.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                   void* /*windows_sandbox_info*/)
{
    return internal::EngineContext::Initialize(args, settings, application);
}

void CefShutdown()
{
    internal::EngineContext::Shutdown();
}

// Has no effect.
void CefEnableHighDPISupport()
{
}

// The lambda holds a reference to the task until Execute runs. A null task, or no running engine,
// gives false.
bool CefPostTask(CefThreadId thread_id, CefRefPtr<CefTask> task)
{
    if (!task)
        return false;
    return internal::EngineContext::Post(
        thread_id, [task]() { task->Execute(); }, 0);
}

// The same as above with delay 0, for a plain callable.
bool CefPostTask(CefThreadId thread_id, std::function<void()> task)
{
    if (!task)
        return false;
    return internal::EngineContext::Post(thread_id, std::move(task), 0);
}

bool CefPostDelayedTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms)
{
    if (!task)
        return false;
    return internal::EngineContext::Post(
        thread_id, [task]() { task->Execute(); }, delay_ms);
}

// delay_ms is passed on unchanged to the chosen thread.
bool CefPostDelayedTask(CefThreadId thread_id, std::function<void()> task, int64_t delay_ms)
{
    if (!task)
        return false;
    return internal::EngineContext::Post(thread_id, std::move(task), delay_ms);
}

bool CefCurrentlyOn(CefThreadId thread_id)
{
    return internal::EngineContext::CurrentlyOn(thread_id);
}

// Only the window info, client and URL are used. Creation runs later on the UI thread, so true
// means only that the task was queued, not that a browser exists.
bool CefBrowserHost::CreateBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client, const CefString& url,
                                   const CefBrowserSettings& /*settings*/, CefRefPtr<CefDictionaryValue> /*extra_info*/,
                                   CefRefPtr<CefRequestContext> /*request_context*/)
{
    if (!client)
        return false;
    const std::string target = url.utf8();
    return CefPostTask(TID_UI, [window_info, client, target]() {
        internal::EngineContext::CreateBrowser(window_info, client, target);
    });
}

}  // namespace engine
