#pragma once

// Delivers a controller's board events to the host's callbacks on the host's main
// thread.
//
// Every dispatcher may be called from any thread. On the main thread it calls
// every registered callback at once, in list order, before it returns. On another
// thread it copies its arguments into a closure, together with a reference to the
// owning controller, and posts it to the main thread, where the closures run in
// the order posted; an event that cannot be posted (no main-thread delivery yet)
// is dropped. The callback list is copied under its mutex and called outside it,
// so a callback may add or remove callbacks: the change takes effect from the
// next event.

#include "SlatrixCallback.h"
#include "SlatrixEngine.h"
#include "SlatrixListImpl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SlatrixEventDispatcher {
public:
    // owner is the reference-counted object that holds this dispatcher; posted
    // events hold a reference to it until they have run.
    explicit SlatrixEventDispatcher(CefBaseRefCounted* owner);
    SlatrixEventDispatcher(const SlatrixEventDispatcher&) = delete;
    SlatrixEventDispatcher& operator=(const SlatrixEventDispatcher&) = delete;

    // The callback list (not owned, no duplicates). Any thread.
    // Add moves a callback that is already there to the end; null is ignored.
    void AddCallback(SlatrixCallback* callback);
    void RemoveCallback(SlatrixCallback* callback);
    void ClearCallbacks();
    std::vector<SlatrixCallback*> Callbacks() const;

    // When set, sync data goes out through sender (on the calling thread) instead
    // of reaching the host as onSLXSyncData.
    void SetSyncDataSender(std::function<void(const std::string&)> sender);

    // One dispatcher per callback operation, named after it.
    void onError(int32_t code, CefString msg);
    void onWarning(int32_t code, CefString msg);
    void onInit();
    void onHistroyDataSyncCompleted();
    void onSyncData(CefString data);
    void onUndoStatusChanged(bool canUndo);
    void onRedoStatusChanged(bool canRedo);
    void onImageStatusChanged(CefString boardId, CefString url, int32_t status);
    void onSetBackgroundImage(CefString url);
    void onBackgroundH5StatusChanged(CefString first, CefString second, int32_t status);
    void onAddBoard(SlatrixListImpl boardList, CefString fileId);
    void onDeleteBoard(SlatrixListImpl boardList, CefString fileId);
    void onGotoBoard(CefString boardId, CefString fileId);
    void onAddFile(CefString fileId);
    void onAddH5PPTFile(CefString fileId);
    void onDeleteFile(CefString fileId);
    void onSwitchFile(CefString fileId);
    void onFileUploadProgress(CefString path, int32_t first, int32_t second, int32_t third);
    void onFileUploadStatus(CefString path, int32_t status, CefString msg);

    // A windowless frame of width x height BGRA pixels. Off the main thread the
    // frame is copied into the controller's frame holder (its buffer reused, grown
    // only when needed) and the frame held when the posted delivery runs is the one
    // delivered, so paints that come faster than the main thread runs overwrite
    // each other. The paint callbacks run without the holder's lock, so the next
    // frame can be copied in meanwhile (into another buffer while one is being
    // delivered). Not traced.
    void onOffscreenPaint(const void* buffer, int width, int height);

private:
    // Runs deliver(callback) for a copy of the list, under the scope trace name,
    // on the main thread; posts the whole dispatch there from other threads.
    bool OnMainThread() const;
    bool PostToMain(std::function<void()> closure);
    template <class Deliver>
    void DeliverToCallbacks(const char* traceName, Deliver&& deliver);
    void DeliverHeldFrame();

    CefBaseRefCounted* const owner_;

    mutable std::mutex callbackMutex_;
    std::vector<SlatrixCallback*> callbacks_;

    std::mutex senderMutex_;
    std::function<void(const std::string&)> syncDataSender_;

    // The frame holder: the last windowless frame, under its own lock (held only
    // while a frame is copied in or taken for delivery). A delivery keeps its own
    // reference, so a frame being delivered is never written.
    struct HeldFrame {
        std::vector<uint8_t> pixels;
        int width = 640;
        int height = 360;
    };
    std::mutex frameMutex_;
    std::shared_ptr<HeldFrame> frame_;
};
