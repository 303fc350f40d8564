#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefFrame.h"
#include "engine/CefProcessMessage.h"
#include "engine/CefRefPtr.h"
#include "engine/CefV8Context.h"

namespace engine {

// Render-process events, on the render thread.
class CefRenderProcessHandler : public virtual CefBaseRefCounted {
public:
    virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser) { (void)browser; }
    virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) { (void)browser; }
    // A new script context: every frame (main and sub-frames), after every
    // navigation (documents of about:blank get none). Calls the page makes
    // before this has run are kept and reach the native functions afterwards,
    // in order.
    virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context)
    {
        (void)browser;
        (void)frame;
        (void)context;
    }
    virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context)
    {
        (void)browser;
        (void)frame;
        (void)context;
    }
    // A message sent by the browser half. Return true when handled.
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                          CefRefPtr<CefProcessMessage> message)
    {
        (void)browser;
        (void)source_process;
        (void)message;
        return false;
    }
};

}  // namespace engine
