#pragma once

#include <cstdint>
#include <functional>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowser.h"
#include "engine/CefDictionaryValue.h"
#include "engine/CefProcessMessage.h"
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
  static bool CreateBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                            const CefString& url, const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extra_info,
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

  // For a thread (never the UI thread) that waits up to timeout_ms for the
  // page's answer to a script it ran tagged with tag (CefFrame::
  // ExecuteJavaScriptTagged), so that what the script makes the page send needs
  // no hand-over between threads: while no other thread reads the render
  // process's messages, this thread does. Each process message of this browser
  // with that tag which claim(message) accepts goes to the client's
  // OnProcessMessageReceived on this thread, after every message sent before
  // it; claim must not change anything. At the first message or event that is
  // not claimed the UI thread takes over, and it handles that one and all later
  // ones in order, as always. Returns true as soon as done() holds;
  // false when it stopped otherwise (time up, another reader, a message for
  // the UI thread), and the caller then waits its own way for the rest of its
  // time. done() is called on this thread.
  virtual bool WaitForScriptAnswer(uint32_t tag, int timeout_ms,
                                   const std::function<bool(CefRefPtr<CefProcessMessage>)>& claim,
                                   const std::function<bool()>& done) {
    (void)tag;
    (void)timeout_ms;
    (void)claim;
    (void)done;
    return false;
  }
};

}  // namespace engine
