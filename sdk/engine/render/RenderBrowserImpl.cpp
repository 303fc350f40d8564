/*
 * Connects the CEF browser and frame objects to their RenderBrowser. Each call first checks that
 * the owner still exists and then forwards to it, so once the page is gone these calls send
 * nothing.
 */
#include "RenderBrowserImpl.h"

#include <QWebEnginePage>

#include "RenderBrowser.h"
#include "RenderProcess.h"
#include "Wire.h"

namespace engine {
namespace internal {

CefRefPtr<CefFrame> RenderBrowserImpl::GetMainFrame()
{
    RenderBrowser* owner = owner_.data();
    // The URL is empty when the owner or its page is gone, and each call makes a new frame object
    // that holds the URL as it is at that moment.
    std::string url = owner && owner->page() ? owner->page()->url().toString(QUrl::FullyEncoded).toStdString() : "";
    return new RenderFrameImpl(this, true, url);
}

bool RenderBrowserImpl::SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message)
{
    RenderBrowser* owner = owner_.data();
    // Only messages bound for the browser process are passed on.
    if (!owner || target_process != PID_BROWSER || !message)
        return false;
    owner->SendProcessMessage(message);
    return true;
}

void RenderFrameImpl::ExecuteJavaScript(const CefString& code, const CefString& script_url, int)
{
    RenderBrowser* owner = browser_->owner();
    if (!owner || !main_)
        return;
    // The script runs untagged (tag 0) and is flushed at once, rather than waiting for the end of
    // a socket read as scripts from the wire do.
    owner->QueueScript(code.utf8(), script_url.utf8(), 0);
    owner->FlushScripts();
}

}  // namespace internal
}  // namespace engine
