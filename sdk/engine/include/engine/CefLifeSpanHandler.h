#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefRefPtr.h"

namespace engine {

// Browser creation and destruction, on the UI thread. Popups that page script
// opens are allowed; they are browsers of the opener's client and reach it here.
class CefLifeSpanHandler : public virtual CefBaseRefCounted {
public:
    // The browser exists; its window id (if any) is known.
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) { (void)browser; }
    // The last event of the browser (closed by CloseBrowser, by the page, or
    // because the render process ended). The client is released afterwards.
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) { (void)browser; }
};

}  // namespace engine
