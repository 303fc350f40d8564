#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefFrame.h"
#include "engine/CefProcessMessage.h"
#include "engine/CefRefPtr.h"
#include "engine/CefTypes.h"

namespace engine {

class CefBrowserHost;

// One page with its frames, in the browser half (from OnAfterCreated to
// OnBeforeClose) or in the render process (from OnBrowserCreated to
// OnBrowserDestroyed). The object may be kept longer; it then acts on nothing.
// Its operations may be called from any thread of the browser half.
class CefBrowser : public virtual CefBaseRefCounted {
public:
    // Null in the render process.
    virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
    // Unique per browser within the engine; the same in both halves.
    virtual int GetIdentifier() = 0;
    virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
    // A browser that page script opened (window.open) for its opener's client.
    virtual bool IsPopup() = 0;
    virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
    // As CefFrame::SendProcessMessage of the main frame.
    virtual bool SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) = 0;
};

}  // namespace engine
