/*
 * Implements the browser object the host holds, which is both its browser and its host interface.
 * Each request, whether script, process message, close, resize or dev tools, is encoded as a Wire
 * frame that starts with the browser id. It is then passed to SendFrame, which drops it once
 * MarkClosed has set the closed flag or when there is no connection. The client and URL sit behind
 * mutex_ because several threads read and change them. The id, the flags and the connection are
 * fixed at construction. Work needing the client or the registry is posted to the UI thread with a
 * reference to this object held by the task.
 */
#include "BrowserImpl.h"

#include "EngineContext.h"
#include "FrameImpl.h"
#include "RenderConnection.h"
#include "Wire.h"
#include "engine/CefRenderHandler.h"
#include "engine/CefTask.h"

namespace engine {
namespace internal {

BrowserImpl::BrowserImpl(int id, CefRefPtr<CefClient> client, bool windowless, bool popup, std::string url,
                         std::shared_ptr<RenderConnection> connection)
    : id_(id),
      windowless_(windowless),
      popup_(popup),
      connection_(std::move(connection)),
      client_(client),
      url_(std::move(url))
{
}

CefRefPtr<CefFrame> BrowserImpl::GetMainFrame()
{
    // Each call builds a new main-frame object holding the URL as it is now; a frame kept from
    // earlier does not follow later address changes.
    return new FrameImpl(this, true, Url());
}

CefRefPtr<CefClient> BrowserImpl::GetClient()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return client_;
}

void BrowserImpl::SetUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(mutex_);
    url_ = url;
}

std::string BrowserImpl::Url() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return url_;
}

CefRefPtr<CefClient> BrowserImpl::MarkClosed()
{
    // The flag is set before the lock is taken, so sends stop even while another thread still
    // holds the mutex; only the first call finds a client to hand back.
    closed_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    CefRefPtr<CefClient> client = client_;
    client_ = nullptr;
    return client;
}

bool BrowserImpl::SendFrame(const std::string& frame)
{
    // False when closed or without a connection; otherwise whatever the connection's Send reports.
    if (closed_.load() || !connection_)
        return false;
    return connection_->Send(frame);
}

void BrowserImpl::RunScript(const CefString& code, const CefString& script_url, int start_line, uint32_t tag)
{
    if (closed_.load())
        return;
    // Fields go out in this order: browser id, code, script URL, start line, tag.
    WireWriter w(Wire::kExecuteJavaScript);
    w.I32(id_);
    w.Str(code.utf8());
    w.Str(script_url.utf8());
    w.I32(start_line);
    w.U32(tag);
    SendFrame(w.Finish());
}

bool BrowserImpl::SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message)
{
    // Only the renderer can be a target; a null message or a closed browser gives false and sends
    // nothing.
    if (target_process != PID_RENDERER || !message || closed_.load())
        return false;
    WireWriter w(Wire::kProcessMessage);
    w.I32(id_);
    w.Str(message->GetName().utf8());
    w.U32(message->GetScriptTag());
    w.List(*message->GetArgumentList());
    return SendFrame(w.Finish());
}

void BrowserImpl::CloseBrowser(bool /*force_close*/)
{
    // The exchange makes the request one-shot: any later call returns here, even when the first
    // send failed.
    if (closed_.load() || close_requested_.exchange(true))
        return;
    WireWriter w(Wire::kCloseBrowser);
    w.I32(id_);
    if (!SendFrame(w.Finish())) {
        // No render process to ask: the browser is closed here.
        CefRefPtr<BrowserImpl> self(this);
        // The registry is UI-thread only, so removal is posted there; the captured self keeps this
        // object alive until the task runs.
        CefPostTask(TID_UI, [self]() { EngineContext::OnBrowserGone(self->GetIdentifier()); });
    }
}

void BrowserImpl::WasResized()
{
    // Only windowless browsers report a size to the render process.
    if (!windowless_ || closed_.load())
        return;
    CefRefPtr<BrowserImpl> self(this);
    CefPostTask(TID_UI, [self]() {
        // Read on the UI thread at run time, because MarkClosed may have cleared the client since
        // the post.
        CefRefPtr<CefClient> client = self->GetClient();
        if (!client)
            return;
        CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler();
        // Used as is when the client has no render handler; otherwise the handler may overwrite
        // it.
        CefRect rect(0, 0, 640, 360);
        if (handler)
            handler->GetViewRect(self.get(), rect);
        WireWriter w(Wire::kResize);
        w.I32(self->GetIdentifier());
        w.I32(rect.width);
        w.I32(rect.height);
        self->SendFrame(w.Finish());
    });
}

void BrowserImpl::ShowDevTools(const CefWindowInfo&, CefRefPtr<CefClient>, const CefBrowserSettings&, const CefPoint&)
{
    // No closed check here; SendFrame drops the frame once the browser is closed.
    WireWriter w(Wire::kShowDevTools);
    w.I32(id_);
    SendFrame(w.Finish());
}

}  // namespace internal
}  // namespace engine
