#include "BrowserImpl.h"

#include <chrono>

#include "EngineContext.h"
#include "FrameImpl.h"
#include "RenderConnection.h"
#include "Wire.h"
#include "engine/CefProcessMessage.h"
#include "engine/CefRenderHandler.h"
#include "engine/CefTask.h"

namespace engine {
namespace internal {

BrowserImpl::BrowserImpl(int id, CefRefPtr<CefClient> client, bool windowless, bool popup, std::string url,
                         std::shared_ptr<RenderConnection> connection)
    : id_(id), windowless_(windowless), popup_(popup), connection_(std::move(connection)), client_(client),
      url_(std::move(url)) {}

CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() { return new FrameImpl(this, true, Url()); }

CefRefPtr<CefClient> BrowserImpl::GetClient() {
  std::lock_guard<std::mutex> lock(mutex_);
  return client_;
}

void BrowserImpl::SetUrl(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  url_ = url;
}

std::string BrowserImpl::Url() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return url_;
}

CefRefPtr<CefClient> BrowserImpl::MarkClosed() {
  closed_.store(true);
  std::lock_guard<std::mutex> lock(mutex_);
  CefRefPtr<CefClient> client = client_;
  client_ = nullptr;
  return client;
}

bool BrowserImpl::SendFrame(const std::string& frame) {
  if (closed_.load() || !connection_) return false;
  return connection_->Send(frame);
}

void BrowserImpl::RunScript(const CefString& code, const CefString& script_url, int start_line, uint32_t tag) {
  if (closed_.load()) return;
  WireWriter w(Wire::kExecuteJavaScript);
  w.I32(id_);
  w.Str(code.utf8());
  w.Str(script_url.utf8());
  w.I32(start_line);
  w.U32(tag);
  SendFrame(w.Finish());
}

bool BrowserImpl::SendProcessMessage(CefProcessId target_process, CefRefPtr<CefProcessMessage> message) {
  if (target_process != PID_RENDERER || !message || closed_.load()) return false;
  WireWriter w(Wire::kProcessMessage);
  w.I32(id_);
  w.Str(message->GetName().utf8());
  w.U32(message->GetScriptTag());
  w.List(*message->GetArgumentList());
  return SendFrame(w.Finish());
}

void BrowserImpl::CloseBrowser(bool /*force_close*/) {
  if (closed_.load() || close_requested_.exchange(true)) return;
  WireWriter w(Wire::kCloseBrowser);
  w.I32(id_);
  if (!SendFrame(w.Finish())) {
    // No render process to ask: the browser is closed here.
    CefRefPtr<BrowserImpl> self(this);
    CefPostTask(TID_UI, [self]() { EngineContext::OnBrowserGone(self->GetIdentifier()); });
  }
}

void BrowserImpl::WasResized() {
  if (!windowless_ || closed_.load()) return;
  CefRefPtr<BrowserImpl> self(this);
  CefPostTask(TID_UI, [self]() {
    CefRefPtr<CefClient> client = self->GetClient();
    if (!client) return;
    CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler();
    CefRect rect(0, 0, 640, 360);
    if (handler) handler->GetViewRect(self.get(), rect);
    WireWriter w(Wire::kResize);
    w.I32(self->GetIdentifier());
    w.I32(rect.width);
    w.I32(rect.height);
    self->SendFrame(w.Finish());
  });
}

void BrowserImpl::ShowDevTools(const CefWindowInfo&, CefRefPtr<CefClient>, const CefBrowserSettings&,
                               const CefPoint&) {
  WireWriter w(Wire::kShowDevTools);
  w.I32(id_);
  SendFrame(w.Finish());
}

}  // namespace internal
}  // namespace engine

namespace engine {
namespace internal {

bool BrowserImpl::WaitForScriptAnswer(uint32_t tag, int timeout_ms,
                                      const std::function<bool(CefRefPtr<CefProcessMessage>)>& claim,
                                      const std::function<bool()>& done) {
  if (tag == 0 || timeout_ms <= 0 || closed_.load() || !connection_ || EngineContext::CurrentlyOn(TID_UI))
    return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto take = [this, tag, &claim](const RenderConnection::Frame& frame) {
    if (frame.type != Wire::kProcessMessage) return false;
    WireReader r(frame.payload, frame.size);
    if (r.I32() != id_) return false;
    const std::string name = r.Str();
    const uint32_t script_tag = r.U32();
    if (!r.ok() || script_tag != tag) return false;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(CefString(name));
    message->SetScriptTag(script_tag);
    // A malformed message is the UI thread's to report.
    if (!r.List(message->GetArgumentList())) return false;
    CefRefPtr<CefClient> client = GetClient();
    if (!client || !claim(message)) return false;
    client->OnProcessMessageReceived(this, PID_RENDERER, message);
    return true;
  };
  return connection_->Lead(deadline, take, done);
}

}  // namespace internal
}  // namespace engine
