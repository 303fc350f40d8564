#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BrowserImpl.h"
#include "RenderConnection.h"
#include "TaskThread.h"
#include "engine/CefApp.h"
#include "engine/CefContextMenuParams.h"
#include "engine/CefSettings.h"
#include "engine/CefWindowInfo.h"

namespace engine {
namespace internal {

// The running browser half: its threads, the render process and the
// browsers. One per process between CefInitialize and CefShutdown. The
// browser registry is touched only on the UI thread.
class EngineContext {
public:
    static bool Initialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> app);
    static void Shutdown();

    // Thread access for CefPostTask / CefCurrentlyOn; null when not running.
    static bool Post(CefThreadId thread, std::function<void()> task, int64_t delay_ms);
    static bool CurrentlyOn(CefThreadId thread);

    // UI thread: creates the browser object and asks the render process for the
    // page. False when the engine does not run.
    static bool CreateBrowser(const CefWindowInfo& info, CefRefPtr<CefClient> client, const std::string& url);
    // UI thread: the browser's last event (OnBeforeClose) and its removal.
    static void OnBrowserGone(int id);

    // The process id of the current render process (tests), 0 when none.
    static int RenderProcessId();

private:
    EngineContext() = default;
    static std::shared_ptr<EngineContext> Current();

    // UI thread.
    std::shared_ptr<RenderConnection> EnsureConnection();
    void HandleFrame(Wire type, const char* data, size_t size);
    void HandleLost(uint64_t generation);
    CefRefPtr<BrowserImpl> Find(int id) const;
    void CloseAllBrowsers();

    TaskThread ui_thread_{"EngineUI"};
    TaskThread file_thread_{"EngineFile"};
    CefRefPtr<CefApp> app_;
    std::string program_;
    std::vector<std::string> child_args_;
    bool windowless_enabled_ = false;

    // UI thread only.
    std::shared_ptr<RenderConnection> connection_;
    uint64_t generation_ = 0;
    std::map<int, CefRefPtr<BrowserImpl>> browsers_;
    int next_id_ = 1;
    struct MenuRequest {
        CefRefPtr<CefContextMenuParams> params;
    };
    std::map<std::pair<int, int>, MenuRequest> menus_;
    std::atomic<int> render_pid_{0};
};

}  // namespace internal
}  // namespace engine
