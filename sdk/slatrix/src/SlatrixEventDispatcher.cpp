/*
 * Hands a controller's board events to its registered callbacks on the host's main thread, through
 * a singleton notify window. Each event method delivers directly when already on that thread;
 * otherwise it copies its arguments into a closure holding a reference to the owner and posts it,
 * and the posted closure re-enters the same method, which then delivers. Sync data first goes to
 * an optional sender run on the calling thread, and a record of senders in progress lets a sender
 * be replaced only once no other thread is still running one. Windowless frames are copied into
 * one shared frame holder, and each posted delivery hands on whatever frame the holder has when it
 * runs.
 */
#include "SlatrixEventDispatcher.h"

#include "ScopeTrace.h"
#include "SlatrixNotifyWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Posted closures capture `this` together with `keep`, a reference to the owner
// that holds this dispatcher as a member, so the dispatcher outlives the closure.

SlatrixEventDispatcher::SlatrixEventDispatcher(CefBaseRefCounted* owner) : owner_(owner)
{
}

void SlatrixEventDispatcher::AddCallback(SlatrixCallback* callback)
{
    // A null callback is never stored, so the delivery loops can call through every entry without
    // a check.
    if (!callback)
        return;
    std::lock_guard<std::mutex> lock(callbackMutex_);
    // Removing any earlier entry before appending keeps the list free of duplicates and moves a
    // callback added again to the end, so it is then called last.
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
    callbacks_.push_back(callback);
}

void SlatrixEventDispatcher::RemoveCallback(SlatrixCallback* callback)
{
    std::lock_guard<std::mutex> lock(callbackMutex_);
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
}

void SlatrixEventDispatcher::ClearCallbacks()
{
    std::lock_guard<std::mutex> lock(callbackMutex_);
    callbacks_.clear();
}

std::vector<SlatrixCallback*> SlatrixEventDispatcher::Callbacks() const
{
    std::lock_guard<std::mutex> lock(callbackMutex_);
    // Returns a copy, so callers iterate without the lock and a callback that adds or removes
    // callbacks cannot invalidate the loop it runs in.
    return callbacks_;
}

void SlatrixEventDispatcher::SetSyncDataSender(std::function<void(const std::string&)> sender)
{
    std::unique_lock<std::mutex> lock(senderMutex_);
    syncDataSender_ = std::move(sender);
    // After the swap, this waits until every sender call still recorded belongs to this thread.
    // Calls on other threads, which may still be running a sender they copied earlier, must finish
    // first, while a sender that replaces the sender from inside itself does not wait on its own
    // record.
    const std::thread::id self = std::this_thread::get_id();
    senderIdle_.wait(lock, [&] {
        return std::all_of(senderCalls_.begin(), senderCalls_.end(),
                           [&](std::thread::id call) { return call == self; });
    });
}

bool SlatrixEventDispatcher::HasSyncDataSender() const
{
    std::lock_guard<std::mutex> lock(senderMutex_);
    return static_cast<bool>(syncDataSender_);
}

bool SlatrixEventDispatcher::RunSyncDataSender(const std::string& data)
{
    // Ends the record of the call, also when the sender throws. It notifies under
    // the lock: the owner may be destroyed as soon as a waiting SetSyncDataSender
    // sees the record gone.
    class CallRecord {
    public:
        CallRecord(SlatrixEventDispatcher& events, std::thread::id thread) : events_(events), thread_(thread) {}
        ~CallRecord()
        {
            std::lock_guard<std::mutex> lock(events_.senderMutex_);
            std::vector<std::thread::id>& calls = events_.senderCalls_;
            calls.erase(std::find(calls.begin(), calls.end(), thread_));
            events_.senderIdle_.notify_all();
        }
        CallRecord(const CallRecord&) = delete;
        CallRecord& operator=(const CallRecord&) = delete;

    private:
        SlatrixEventDispatcher& events_;
        const std::thread::id thread_;
    };

    // The sender is copied and the thread recorded under the lock, then run without it, so a slow
    // sender blocks neither other senders nor SetSyncDataSender until it reaches its wait.
    const std::thread::id self = std::this_thread::get_id();
    std::function<void(const std::string&)> sender;
    {
        std::lock_guard<std::mutex> lock(senderMutex_);
        if (!syncDataSender_)
            return false;
        sender = syncDataSender_;
        // The entry is pushed before the record exists, so the find in the record's destructor
        // always finds it; nested calls on one thread push one entry each and each record erases
        // one.
        senderCalls_.push_back(self);
    }
    CallRecord record(*this, self);
    sender(data);
    // Dropping the copy here releases whatever the sender captured while the call is still
    // recorded, before a waiting SetSyncDataSender can return.
    sender = nullptr;
    return true;
}

bool SlatrixEventDispatcher::OnMainThread() const
{
    return SlatrixNotifyWindow::Instance().IsMainThread();
}

bool SlatrixEventDispatcher::PostToMain(std::function<void()> closure)
{
    return SlatrixNotifyWindow::Instance().Post(std::move(closure));
}

template <class Deliver>
void SlatrixEventDispatcher::DeliverToCallbacks(const char* traceName, Deliver&& deliver)
{
    // The trace covers the whole delivery, every callback included.
    ScopeTrace trace(traceName);
    // Callbacks are called from a copy taken under the list mutex, so additions and removals made
    // by a callback apply from the next event.
    const std::vector<SlatrixCallback*> callbacks = Callbacks();
    for (SlatrixCallback* callback : callbacks)
        deliver(callback);
}

void SlatrixEventDispatcher::onError(int32_t code, CefString msg)
{
    if (!OnMainThread()) {
        // The reference held by the closure keeps the owning controller, and so this dispatcher,
        // alive until the posted call has run. The result of PostToMain is not checked, so an
        // event that cannot be posted is dropped.
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        // The message is captured by value; the re-entered call on the main thread takes the
        // delivering branch.
        PostToMain([this, keep, code, msg] { onError(code, msg); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onError", [&](SlatrixCallback* callback) {
        // The text lives only for this callback's call, so the pointer a callback receives is
        // valid only until it returns.
        const std::string text = msg.ToString();
        callback->onSLXError(static_cast<SlatrixErrorCode>(code), text.c_str());
    });
}

void SlatrixEventDispatcher::onWarning(int32_t code, CefString msg)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, code, msg] { onWarning(code, msg); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onWarning", [&](SlatrixCallback* callback) {
        const std::string text = msg.ToString();
        callback->onSLXWarning(static_cast<SlatrixWarningCode>(code), text.c_str());
    });
}

void SlatrixEventDispatcher::onInit()
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep] { onInit(); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onInit", [](SlatrixCallback* callback) { callback->onSLXInit(); });
}

void SlatrixEventDispatcher::onHistroyDataSyncCompleted()
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep] { onHistroyDataSyncCompleted(); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onHistroyDataSyncCompleted",
                       [](SlatrixCallback* callback) { callback->onSLXHistroyDataSyncCompleted(); });
}

void SlatrixEventDispatcher::onSyncData(CefString data)
{
    // The sender, when set, runs first and on whatever thread calls this, before any thread check,
    // and when it runs no callback receives onSLXSyncData for this data.
    if (RunSyncDataSender(data.ToString()))
        return;
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, data] { onSyncData(data); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onSyncData", [&](SlatrixCallback* callback) {
        const std::string text = data.ToString();
        callback->onSLXSyncData(text.c_str());
    });
}

void SlatrixEventDispatcher::onUndoStatusChanged(bool canUndo)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, canUndo] { onUndoStatusChanged(canUndo); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onUndoStatusChanged",
                       [&](SlatrixCallback* callback) { callback->onSLXUndoStatusChanged(canUndo); });
}

void SlatrixEventDispatcher::onRedoStatusChanged(bool canRedo)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, canRedo] { onRedoStatusChanged(canRedo); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onRedoStatusChanged",
                       [&](SlatrixCallback* callback) { callback->onSLXRedoStatusChanged(canRedo); });
}

void SlatrixEventDispatcher::onImageStatusChanged(CefString boardId, CefString url, int32_t status)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, boardId, url, status] { onImageStatusChanged(boardId, url, status); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onImageStatusChanged", [&](SlatrixCallback* callback) {
        const std::string board = boardId.ToString();
        const std::string address = url.ToString();
        callback->onSLXImageStatusChanged(board.c_str(), address.c_str(), static_cast<SlatrixImageStatus>(status));
    });
}

void SlatrixEventDispatcher::onSetBackgroundImage(CefString url)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, url] { onSetBackgroundImage(url); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onSetBackgroundImage", [&](SlatrixCallback* callback) {
        const std::string address = url.ToString();
        callback->onSLXSetBackgroundImage(address.c_str());
    });
}

void SlatrixEventDispatcher::onBackgroundH5StatusChanged(CefString first, CefString second, int32_t status)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, first, second, status] { onBackgroundH5StatusChanged(first, second, status); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onBackgroundH5StatusChanged", [&](SlatrixCallback* callback) {
        const std::string a = first.ToString();
        const std::string b = second.ToString();
        callback->onSLXH5BackgroundStatusChanged(a.c_str(), b.c_str(), status);
    });
}

void SlatrixEventDispatcher::onAddBoard(SlatrixListImpl boardList, CefString fileId)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, boardList, fileId] { onAddBoard(boardList, fileId); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onAddBoard", [&](SlatrixCallback* callback) {
        // Each callback gets a list constructed from boardList for its own call, and the pointer
        // is valid only during that call.
        SlatrixListImpl list(boardList);
        const std::string file = fileId.ToString();
        callback->onSLXAddBoard(&list, file.c_str());
    });
}

void SlatrixEventDispatcher::onDeleteBoard(SlatrixListImpl boardList, CefString fileId)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, boardList, fileId] { onDeleteBoard(boardList, fileId); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onDeleteBoard", [&](SlatrixCallback* callback) {
        // As in onAddBoard, each callback receives a list constructed for its call alone.
        SlatrixListImpl list(boardList);
        const std::string file = fileId.ToString();
        callback->onSLXDeleteBoard(&list, file.c_str());
    });
}

void SlatrixEventDispatcher::onGotoBoard(CefString boardId, CefString fileId)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, boardId, fileId] { onGotoBoard(boardId, fileId); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onGotoBoard", [&](SlatrixCallback* callback) {
        const std::string board = boardId.ToString();
        const std::string file = fileId.ToString();
        callback->onSLXGotoBoard(board.c_str(), file.c_str());
    });
}

void SlatrixEventDispatcher::onAddFile(CefString fileId)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, fileId] { onAddFile(fileId); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onAddFile", [&](SlatrixCallback* callback) {
        const std::string file = fileId.ToString();
        callback->onSLXAddFile(file.c_str());
    });
}

void SlatrixEventDispatcher::onAddH5PPTFile(CefString fileId)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, fileId] { onAddH5PPTFile(fileId); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onAddH5PPTFile", [&](SlatrixCallback* callback) {
        const std::string file = fileId.ToString();
        callback->onSLXAddH5PPTFile(file.c_str());
    });
}

void SlatrixEventDispatcher::onDeleteFile(CefString fileId)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, fileId] { onDeleteFile(fileId); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onDeleteFile", [&](SlatrixCallback* callback) {
        const std::string file = fileId.ToString();
        callback->onSLXDeleteFile(file.c_str());
    });
}

void SlatrixEventDispatcher::onSwitchFile(CefString fileId)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, fileId] { onSwitchFile(fileId); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onSwitchFile", [&](SlatrixCallback* callback) {
        const std::string file = fileId.ToString();
        callback->onSLXSwitchFile(file.c_str());
    });
}

void SlatrixEventDispatcher::onFileUploadProgress(CefString path, int32_t first, int32_t second, int32_t third)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, path, first, second, third] { onFileUploadProgress(path, first, second, third); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onFileUploadProgress", [&](SlatrixCallback* callback) {
        const std::string text = path.ToString();
        callback->onSLXFileUploadProgress(text.c_str(), first, second, third);
    });
}

void SlatrixEventDispatcher::onFileUploadStatus(CefString path, int32_t status, CefString msg)
{
    if (!OnMainThread()) {
        CefRefPtr<CefBaseRefCounted> keep(owner_);
        PostToMain([this, keep, path, status, msg] { onFileUploadStatus(path, status, msg); });
        return;
    }
    DeliverToCallbacks("SlatrixControllerImpl::onFileUploadStatus", [&](SlatrixCallback* callback) {
        const std::string text = path.ToString();
        const std::string message = msg.ToString();
        callback->onSLXFileUploadStatus(text.c_str(), status, message.c_str());
    });
}

void SlatrixEventDispatcher::onOffscreenPaint(const void* buffer, int width, int height)
{
    // Negative sizes are dropped, and a null buffer passes only for an empty frame, such as 0 x
    // 360, which then copies nothing.
    if (width < 0 || height < 0 || (!buffer && width > 0 && height > 0))
        return;
    // On the main thread the engine's buffer is passed straight through, without a copy and
    // without a trace.
    if (OnMainThread()) {
        const std::vector<SlatrixCallback*> callbacks = Callbacks();
        for (SlatrixCallback* callback : callbacks)
            callback->onSLXOffscreenPaint(buffer, width, height);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        // A frame still referenced by a delivery is left to it; the others are
        // refilled in place (resize keeps the storage when the frame shrinks).
        if (!frame_ || frame_.use_count() > 1)
            frame_ = std::make_shared<HeldFrame>();
        // Four bytes per pixel; a 640 x 360 frame needs 640 * 360 * 4 = 921,600 bytes.
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        frame_->width = width;
        frame_->height = height;
        // resize keeps the existing storage when the new frame is no larger, so repeated paints of
        // one size reuse one buffer.
        frame_->pixels.resize(bytes);
        if (bytes)
            std::memcpy(frame_->pixels.data(), buffer, bytes);
    }
    CefRefPtr<CefBaseRefCounted> keep(owner_);
    // One delivery is posted per paint, but each delivers the frame held when it runs, so paints
    // that come faster than the main thread runs overwrite each other.
    PostToMain([this, keep] { DeliverHeldFrame(); });
}

void SlatrixEventDispatcher::DeliverHeldFrame()
{
    std::shared_ptr<const HeldFrame> frame;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        // Copying the shared pointer under the lock is what raises its use count, so the painting
        // thread leaves this frame untouched while the callbacks below read it without the lock.
        frame = frame_;
    }
    // frame_ is null only before any frame has been copied in off the main thread.
    if (!frame)
        return;
    const std::vector<SlatrixCallback*> callbacks = Callbacks();
    // The holder is not emptied after delivery, so a later posted delivery can hand the same
    // latest frame to the callbacks again.
    for (SlatrixCallback* callback : callbacks)
        callback->onSLXOffscreenPaint(frame->pixels.data(), frame->width, frame->height);
}
