/*
 * Hooks a client can return from GetDisplayHandler; both defaults do nothing, so a subclass
 * overrides only the events it needs.
 */
#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefFrame.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"

namespace engine {

// Page display changes, on the UI thread.
class CefDisplayHandler : public virtual CefBaseRefCounted {
public:
    // Reports the frame's new URL; the default ignores it.
    virtual void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url)
    {
        (void)browser;
        (void)frame;
        (void)url;
    }
    // Reports the page's new title.
    virtual void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title)
    {
        (void)browser;
        (void)title;
    }
};

}  // namespace engine
