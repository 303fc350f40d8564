#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefDictionaryValue.h"
#include "engine/CefRequestContext.h"
#include "engine/CefRefPtr.h"
#include "engine/CefSettings.h"
#include "engine/CefString.h"
#include "engine/CefTypes.h"
#include "engine/CefWindowInfo.h"

namespace engine {

class CefClient;

// The browser-half side of a browser: creation, closing and its window.
class CefBrowserHost : public virtual CefBaseRefCounted {
public:
    // Starts creating a browser that loads url; returns at once. The client is
    // held until OnBeforeClose has run. The browser reaches the client's life
    // span handler through OnAfterCreated on the UI thread (for a windowed
    // browser its window id is then known). False (nothing happens) before
    // CefInitialize or after CefShutdown, or without a client. Any thread.
    static bool CreateBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client, const CefString& url,
                              const CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue> extra_info,
                              CefRefPtr<CefRequestContext> request_context);

    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    virtual CefRefPtr<CefClient> GetClient() = 0;
    // Asks the render process to close the page; OnBeforeClose follows on the
    // UI thread. force_close is accepted for compatibility: pages cannot veto.
    // Any thread; repeated calls do nothing more.
    virtual void CloseBrowser(bool force_close) = 0;
    // The X11 id of the browser's window; 0 for a windowless browser.
    virtual CefWindowHandle GetWindowHandle() = 0;
    virtual bool IsWindowRenderingDisabled() = 0;
    // Windowless: asks the render handler for the view rectangle again and
    // resizes the page to it (on the UI thread). Any thread.
    virtual void WasResized() = 0;
    // Opens the developer tools of the page in a visible top-level window of the
    // render process titled "DevTools". The client and settings are ignored;
    // inspect_element_at is not used.
    virtual void ShowDevTools(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                              const CefBrowserSettings& settings, const CefPoint& inspect_element_at) = 0;
};

}  // namespace engine
