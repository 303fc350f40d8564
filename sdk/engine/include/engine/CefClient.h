#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefContextMenuHandler.h"
#include "engine/CefDisplayHandler.h"
#include "engine/CefLifeSpanHandler.h"
#include "engine/CefLoadHandler.h"
#include "engine/CefProcessMessage.h"
#include "engine/CefRefPtr.h"
#include "engine/CefRenderHandler.h"
#include "engine/CefTypes.h"

namespace engine {

// The embedder's side of a browser. Every operation runs on the UI thread;
// the handler getters are asked each time an event arrives, a null handler
// means the engine's default.
class CefClient : public virtual CefBaseRefCounted {
public:
    virtual CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() { return nullptr; }
    virtual CefRefPtr<CefDisplayHandler> GetDisplayHandler() { return nullptr; }
    virtual CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() { return nullptr; }
    virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderHandler> GetRenderHandler() { return nullptr; }
    // A message from the render process of the browser, in the order sent.
    // Return true when handled.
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
