/*
 * Declares the render process's CefBrowser and CefFrame. The browser reaches its RenderBrowser
 * only through a QPointer, which Qt clears when that object is deleted. Each frame holds its
 * browser by a counted reference, so frames and browser can outlive the page and then report
 * themselves invalid.
 */
#pragma once

#include <QPointer>
#include <string>

#include "engine/CefBrowser.h"
#include "engine/CefBrowserHost.h"
#include "engine/CefFrame.h"

namespace engine {
namespace internal {

class RenderBrowser;

// CefBrowser of the render process: what the render-process handler holds.
// It outlives its page safely: once the page is gone it sends nothing.
class RenderBrowserImpl : public CefBrowser {
public:
    RenderBrowserImpl(int id, bool popup, RenderBrowser* owner) : id_(id), popup_(popup), owner_(owner) {}

    // No host object exists in the render process, so callers get null.
    CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
    int GetIdentifier() override { return id_; }
    // Browsers count as the same when their ids match, not when they are the same object; a null
    // argument never matches.
    bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == id_; }
    bool IsPopup() override { return popup_; }
    CefRefPtr<CefFrame> GetMainFrame() override;
    bool SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) override;

    // This is null once the RenderBrowser is deleted, and RenderFrameImpl checks it before acting.
    RenderBrowser* owner() const { return owner_.data(); }

private:
    const int id_;
    const bool popup_;
    QPointer<RenderBrowser> owner_;

    IMPLEMENT_REFCOUNTING(RenderBrowserImpl);
};

// CefFrame of the render process.
class RenderFrameImpl : public CefFrame {
public:
    RenderFrameImpl(CefRefPtr<RenderBrowserImpl> browser, bool main, std::string url)
        : browser_(browser),
          main_(main),
          url_(std::move(url))
    {
    }

    // The frame is valid only while the owning RenderBrowser still exists.
    bool IsValid() override { return browser_->owner() != nullptr; }
    bool IsMain() override { return main_; }
    CefString GetURL() override { return CefString(url_); }
    // The main frame uses the browser's id as its own; any other frame reports -1.
    int64_t GetIdentifier() override { return main_ ? browser_->GetIdentifier() : -1; }
    CefRefPtr<CefBrowser> GetBrowser() override { return browser_.get(); }
    void ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) override;
    void SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) override
    {
        // The browser's bool result is dropped, because the frame's method returns nothing.
        browser_->SendProcessMessage(target_process, message);
    }

private:
    CefRefPtr<RenderBrowserImpl> browser_;
    const bool main_;
    const std::string url_;

    IMPLEMENT_REFCOUNTING(RenderFrameImpl);
};

}  // namespace internal
}  // namespace engine
