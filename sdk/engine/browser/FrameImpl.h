/*
 * A frame object handed to the client's handlers. It keeps a reference to its BrowserImpl plus a
 * fixed main flag and URL, and it forwards scripts and process messages to that browser. Only main
 * frames run scripts; other frames drop them and report identifier -1, while a main frame reports
 * the browser's id. Validity follows the browser's closed flag, so a frame kept by a handler turns
 * invalid once the browser is closed.
 */
#pragma once

#include <string>

#include "BrowserImpl.h"
#include "engine/CefFrame.h"

namespace engine {
namespace internal {

// A frame as the browser half reports it (load events, the main frame).
class FrameImpl : public CefFrame {
public:
    FrameImpl(CefRefPtr<BrowserImpl> browser, bool main, std::string url)
        : browser_(browser),
          main_(main),
          url_(std::move(url))
    {
    }

    bool IsValid() override { return !browser_->IsClosed(); }
    bool IsMain() override { return main_; }
    CefString GetURL() override { return CefString(url_); }
    int64_t GetIdentifier() override { return main_ ? browser_->GetIdentifier() : -1; }
    CefRefPtr<CefBrowser> GetBrowser() override { return browser_.get(); }
    void ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) override
    {
        if (main_)
            browser_->RunScript(code, script_url, start_line, 0);
    }
    void ExecuteJavaScriptTagged(const CefString& code, const CefString& script_url, int start_line,
                                 uint32_t tag) override
    {
        if (main_)
            browser_->RunScript(code, script_url, start_line, tag);
    }
    void SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) override
    {
        // Forwarded for main and other frames alike; the browser decides whether it is sent.
        browser_->SendProcessMessage(target_process, message);
    }

private:
    CefRefPtr<BrowserImpl> browser_;
    const bool main_;
    const std::string url_;

    IMPLEMENT_REFCOUNTING(FrameImpl);
};

}  // namespace internal
}  // namespace engine
