#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefFrame.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"
#include "engine/CefTypes.h"

namespace engine {

// Loads of the main frame, on the UI thread.
class CefLoadHandler : public virtual CefBaseRefCounted {
public:
    using ErrorCode = cef_errorcode_t;

    // The frame finished loading; frame->GetURL() is the loaded URL.
    // http_status_code is 200 for a successful load (the exact HTTP status is
    // not known here).
    virtual void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int http_status_code)
    {
        (void)browser;
        (void)frame;
        (void)http_status_code;
    }
    // The load of failed_url (the text the browser was asked to load) failed
    // with the (negative) network error code and its name, e.g.
    // ERR_NAME_NOT_RESOLVED and "ERR_NAME_NOT_RESOLVED"; ERR_ABORTED when a
    // newer load replaced it. Only main-frame loads are reported.
    virtual void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode error_code,
                             const CefString& error_text, const CefString& failed_url)
    {
        (void)browser;
        (void)frame;
        (void)error_code;
        (void)error_text;
        (void)failed_url;
    }
};

}  // namespace engine
