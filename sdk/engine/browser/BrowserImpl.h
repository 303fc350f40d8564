#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/CefBrowser.h"
#include "engine/CefBrowserHost.h"
#include "engine/CefClient.h"

namespace engine {
namespace internal {

class RenderConnection;

// A browser of the browser half: both CefBrowser and CefBrowserHost. Created
// and registered on the UI thread; its scripts and messages go straight to
// the render process that hosts it, from any thread.
class BrowserImpl : public CefBrowser, public CefBrowserHost {
public:
    BrowserImpl(int id, CefRefPtr<CefClient> client, bool windowless, bool popup, std::string url,
                std::shared_ptr<RenderConnection> connection);

    // CefBrowser
    CefRefPtr<CefBrowserHost> GetHost() override { return this; }
    int GetIdentifier() override { return id_; }
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == id_; }
    bool IsPopup() override { return popup_; }
    CefRefPtr<CefFrame> GetMainFrame() override;
    bool SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) override;

    // CefBrowserHost
    CefRefPtr<CefBrowser> GetBrowser() override { return this; }
    CefRefPtr<CefClient> GetClient() override;
    void CloseBrowser(bool force_close) override;
    CefWindowHandle GetWindowHandle() override { return window_.load(); }
    bool IsWindowRenderingDisabled() override { return windowless_; }
    void WasResized() override;
    void ShowDevTools(const CefWindowInfo& window_info, CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
                      const CefPoint& inspect_element_at) override;

    // Engine side.
    void SetWindow(CefWindowHandle window) { window_.store(window); }
    void SetUrl(const std::string& url);
    std::string Url() const;
    // The browser is gone: nothing is sent any more and the client is released
    // (returned so the caller drops it outside any lock).
    CefRefPtr<CefClient> MarkClosed();
    bool IsClosed() const { return closed_.load(); }
    void RunScript(const CefString& code, const CefString& script_url, int start_line, uint32_t tag);
    bool SendFrame(const std::string& frame);
    std::shared_ptr<RenderConnection> Connection() const { return connection_; }

private:
    const int id_;
    const bool windowless_;
    const bool popup_;
    const std::shared_ptr<RenderConnection> connection_;
    std::atomic<CefWindowHandle> window_{0};
    std::atomic<bool> closed_{false};
    std::atomic<bool> close_requested_{false};
    mutable std::mutex mutex_;
    CefRefPtr<CefClient> client_;
    std::string url_;

    IMPLEMENT_REFCOUNTING(BrowserImpl);
};

}  // namespace internal
}  // namespace engine
