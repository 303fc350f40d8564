/*
 * Runs the render-process end of the socket to the browser process. A socket notifier calls
 * OnReadable, which drains the socket into a frame buffer and hands each whole frame to Handle.
 * Handle creates, changes or closes the RenderBrowser objects kept by id in browsers_. Incoming
 * scripts are queued per browser and marked in dirty_, and each marked browser is flushed once
 * after the read, so a burst of scripts goes out as one batch. Replies go through Send, which
 * stops for good after a failed write, a read error, end of file or a malformed frame.
 */
#include "RenderProcess.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <cerrno>

#include "RenderBrowser.h"
#include "engine/CefLogging.h"
#include "engine/CefProcessMessage.h"

namespace engine {
namespace internal {

RenderProcess::RenderProcess(int fd, const Settings& settings, CefRefPtr<CefRenderProcessHandler> handler)
    : fd_(fd),
      notifier_(fd, QSocketNotifier::Read),
      handler_(handler)
{
    // The socket is made non-blocking so the read loop can end on EAGAIN once it is empty. If
    // F_GETFL fails, the flags stay as they are.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0)
        fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    if (settings.user_data_path.empty()) {
        // With no user data path, the profile has no storage name, which Qt treats as off the
        // record.
        profile_ = new QWebEngineProfile(this);  // off the record
    } else {
        // A named profile keeps its storage under the given path across runs.
        profile_ = new QWebEngineProfile(QStringLiteral("engine"), this);
        profile_->setPersistentStoragePath(QString::fromStdString(settings.user_data_path));
    }
    if (settings.cache_path.empty()) {
        // With no cache path, the HTTP cache lives in memory only.
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    } else {
        profile_->setCachePath(QString::fromStdString(settings.cache_path));
        profile_->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    }
    connect(&notifier_, &QSocketNotifier::activated, this, &RenderProcess::OnReadable);
}

RenderProcess::~RenderProcess()
{
    // Reads stop before the browsers go, so no frame is handled while teardown is under way.
    notifier_.setEnabled(false);
    std::map<int, RenderBrowser*> browsers;
    // Swapping the map out leaves browsers_ empty during teardown, so nothing reached from the
    // callbacks below finds a browser that is being deleted.
    browsers.swap(browsers_);
    for (auto& b : browsers) {
        // Contexts are released before the handler hears of the destruction, in the same order
        // CloseBrowser uses.
        b.second->ReleaseContexts();
        if (handler_)
            handler_->OnBrowserDestroyed(b.second->cef().get());
        // The browser is deleted at once here, not with deleteLater as in CloseBrowser, because
        // the whole process object is going away.
        delete b.second;
    }
    delete profile_;
    profile_ = nullptr;
    ::close(fd_);
}

void RenderProcess::Send(const std::string& frame)
{
    // After a disconnect, frames are dropped silently.
    if (!connected_)
        return;
    // A failed write leaves the stream's position unknown, so the connection is dropped.
    if (!SendAll(fd_, frame.data(), frame.size()))
        Disconnect();
}

void RenderProcess::Disconnect()
{
    if (!connected_)
        return;
    // Because of the guard above, disconnected() is emitted at most once.
    connected_ = false;
    notifier_.setEnabled(false);
    emit disconnected();
}

void RenderProcess::OnReadable()
{
    bool eof = false;
    for (;;) {
        // Reads chunks of up to 256 KiB until the socket reports it is empty; each Commit grows
        // the buffer only by the bytes that actually arrived.
        char* tail = buffer_.Reserve(256 * 1024);
        const ssize_t n = ::recv(fd_, tail, 256 * 1024, 0);
        if (n > 0) {
            buffer_.Commit(static_cast<size_t>(n));
            continue;
        }
        // The read was interrupted by a signal, so it is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // A return of 0 (the peer closed) or any other error ends the connection, but only after
        // the bytes already read have been handled.
        eof = true;
        break;
    }
    Wire type;
    const char* payload;
    size_t size;
    bool corrupt = false;
    // Frames already buffered are still handled after end of file. The loop stops early if a
    // failed Send disconnects partway. Next sets corrupt when a frame cannot be decoded.
    while (connected_ && buffer_.Next(type, payload, size, corrupt))
        Handle(type, payload, size);
    // Any partial frame is moved to the front, so the next read appends to it.
    buffer_.Compact();
    // Scripts that arrived in this read run as one batch per browser.
    std::set<int> dirty;
    // The set is swapped out before the loop, so ids marked during the flushes wait for the next
    // read instead of changing the set being iterated.
    dirty.swap(dirty_);
    for (int id : dirty) {
        auto it = browsers_.find(id);
        // A browser that a later frame in the same read closed is no longer in the map and is
        // skipped.
        if (it != browsers_.end())
            it->second->FlushScripts();
    }
    if (corrupt)
        LOG(ERROR) << "Malformed frame from the browser process";
    // After a malformed frame, the start of the next frame cannot be found, so the connection
    // ends.
    if (eof || corrupt)
        Disconnect();
}

RenderBrowser* RenderProcess::CreatePopup(RenderBrowser* opener)
{
    if (!connected_)
        return nullptr;
    RenderBrowser::Options options;
    // Popup ids count up from 1 << 30 (1073741824); the browser half learns each one from the
    // kPopupCreated frame below.
    options.id = next_popup_id_++;
    // A popup is windowless exactly when its opener is.
    options.windowless = opener->windowless();
    options.popup = true;
    RenderBrowser* popup = new RenderBrowser(this, options, profile_, handler_);
    browsers_[options.id] = popup;
    if (handler_)
        handler_->OnBrowserCreated(popup->cef().get());
    // The frame carries the opener id, the popup id, the windowless flag, the window id and an
    // empty string.
    WireWriter w(Wire::kPopupCreated);
    w.I32(opener->id());
    w.I32(options.id);
    w.U8(options.windowless ? 1 : 0);
    w.U64(popup->WindowId());
    w.Str(std::string());
    Send(w.Finish());
    return popup;
}

void RenderProcess::CloseBrowser(int id, bool tell_browser_half)
{
    auto it = browsers_.find(id);
    if (it == browsers_.end())
        return;
    RenderBrowser* browser = it->second;
    // The entry is erased before the callbacks, so a second close of the same id finds nothing and
    // returns.
    browsers_.erase(it);
    browser->ReleaseContexts();
    if (handler_)
        handler_->OnBrowserDestroyed(browser->cef().get());
    if (tell_browser_half) {
        WireWriter w(Wire::kBrowserClosed);
        w.I32(id);
        Send(w.Finish());
    }
    // Deletion is deferred to the event loop, so the object stays intact for any of its own code
    // still on the stack.
    browser->deleteLater();
}

void RenderProcess::Handle(Wire type, const char* payload, size_t size)
{
    WireReader r(payload, size);
    // Every frame starts with a browser id; for kCreateBrowser it is the id of the new browser.
    const int id = r.I32();
    if (type == Wire::kCreateBrowser) {
        RenderBrowser::Options options;
        options.id = id;
        options.windowless = r.U8() != 0;
        const std::string url = r.Str();
        options.x = r.I32();
        options.y = r.I32();
        options.width = r.I32();
        options.height = r.I32();
        options.visible = r.U8() != 0;
        // All fields are read before the single ok() check. A short frame, or an id already in
        // use, is ignored without a reply.
        if (!r.ok() || browsers_.count(id))
            return;
        RenderBrowser* browser = new RenderBrowser(this, options, profile_, handler_);
        browsers_[id] = browser;
        if (handler_)
            handler_->OnBrowserCreated(browser->cef().get());
        // The window id (0 when windowless) is reported before the load starts.
        WireWriter w(Wire::kBrowserCreated);
        w.I32(id);
        w.U64(browser->WindowId());
        Send(w.Finish());
        browser->Load(url);
        return;
    }
    // Frames for an unknown id, such as one already closed, are dropped.
    auto it = browsers_.find(id);
    if (it == browsers_.end())
        return;
    RenderBrowser* browser = it->second;
    switch (type) {
    case Wire::kCloseBrowser:
        CloseBrowser(id, true);
        return;
    case Wire::kExecuteJavaScript: {
        std::string code = r.Str();
        std::string url = r.Str();
        r.I32();  // the line: the page's engine numbers lines itself
        const uint32_t tag = r.U32();
        if (!r.ok())
            return;
        browser->QueueScript(std::move(code), std::move(url), tag);
        // The script is only queued here; OnReadable flushes each marked browser once the whole
        // read is handled.
        dirty_.insert(id);
        return;
    }
    case Wire::kResize: {
        const int width = r.I32();
        const int height = r.I32();
        if (r.ok())
            browser->ResizeView(width, height);
        return;
    }
    case Wire::kShowDevTools:
        browser->ShowDevTools();
        return;
    case Wire::kContextMenuShow: {
        const int request = r.I32();
        const uint32_t n = r.U32();
        std::vector<std::pair<int, std::string>> items;
        // The loop stops at the first failed read, so a count of 1000 in a frame holding one item
        // does not loop 1000 times.
        for (uint32_t i = 0; i < n && r.ok(); ++i) {
            const int command = r.I32();
            std::string label = r.Str();
            items.emplace_back(command, std::move(label));
        }
        if (r.ok())
            browser->ShowContextMenu(request, items);
        return;
    }
    case Wire::kContextMenuDefault: {
        const int command = r.I32();
        if (r.ok())
            browser->RunDefaultCommand(command);
        return;
    }
    case Wire::kProcessMessage: {
        // The name, script tag and argument list are read in that order. The message is created
        // before ok() is checked and is simply dropped if the frame is short.
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(CefString(r.Str()));
        message->SetScriptTag(r.U32());
        if (!r.ok() || !r.List(message->GetArgumentList()))
            return;
        if (handler_)
            handler_->OnProcessMessageReceived(browser->cef().get(), PID_BROWSER, message);
        return;
    }
    default:
        // Unknown types are logged but the connection stays open, since the frame was complete and
        // the next one can still be found.
        LOG(WARNING) << "Unknown frame type " << static_cast<int>(type) << " from the browser process";
    }
}

}  // namespace internal
}  // namespace engine
