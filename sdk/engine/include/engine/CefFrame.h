#pragma once

#include <cstdint>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefProcessMessage.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"
#include "engine/CefTypes.h"

namespace engine {

class CefBrowser;

// A frame of a browser's page: the main frame or a sub-frame.
class CefFrame : public virtual CefBaseRefCounted {
public:
    virtual bool IsValid() = 0;
    virtual bool IsMain() = 0;
    // The URL of the document the frame held when this object was made.
    virtual CefString GetURL() = 0;
    virtual int64_t GetIdentifier() = 0;
    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    // Runs the script in the frame's current document, in the page's main
    // world. Scripts run in the order they were asked for (per calling thread),
    // each on its own: one that throws or does not parse does not stop the
    // next. Each runs as global code (var declarations and functions become
    // globals, `this` is the window); top-level let/const/class declarations stay
    // local to their script. Nothing is reported back. script_url and start_line name the script
    // for diagnostics only. Any thread; the code is never logged. Only the main
    // frame runs scripts; for a sub-frame this does nothing.
    virtual void ExecuteJavaScript(const CefString& code, const CefString& script_url, int start_line) = 0;
    // As ExecuteJavaScript, with a tag of the caller's choosing: every process
    // message the page sends while this script runs (not later, from a timer or
    // an event) arrives with that tag (CefProcessMessage::GetScriptTag), so an
    // answer to this script can be told from a late answer to an earlier one.
    // Tag 0 is no tag. Frames that cannot tag run the script untagged.
    virtual void ExecuteJavaScriptTagged(const CefString& code, const CefString& script_url, int start_line,
                                         uint32_t tag)
    {
        (void)tag;
        ExecuteJavaScript(code, script_url, start_line);
    }
    // Sends a copy of the message to the other half (PID_BROWSER from the render
    // process, PID_RENDERER from the browser half). Any thread in the browser
    // half; the render thread in the render process.
    virtual void SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) = 0;
};

}  // namespace engine
