#pragma once

// The board callback interface a host implements and registers with
// SlatrixController::AddCallback.
//
// Every operation is called on the host's main thread (the process's first thread),
// through the host's event loop, never inside a library call made from another
// thread. Texts are UTF-8 and valid only during the call. The library never deletes
// a callback object; the host removes it (RemoveCallback) before destroying it and
// keeps it alive until a delivery in progress has returned.
//
// The order of the operations is the order of the virtual table and is fixed.

#include "SlatrixTypes.h"

class SlatrixCallback {
public:
    // A board error: the page's codes, 1 when the board page failed to load,
    // 5 "NUVIX invalid" when the board data-sync channel could not be made.
    virtual void onSLXError(SlatrixErrorCode code, const char* msg) = 0;
    // A board warning: the page's codes, 2 "Sync data send failed".
    virtual void onSLXWarning(SlatrixWarningCode code, const char* msg) = 0;
    // The board is initialised and ready for commands.
    virtual void onSLXInit() = 0;
    // The board has caught up with the history of the class.
    virtual void onSLXHistroyDataSyncCompleted() {}
    // Board data the host is to carry to the other boards (only when the controller
    // has no data-sync channel of its own).
    virtual void onSLXSyncData(const char* data) { (void)data; }
    virtual void onSLXUndoStatusChanged(bool canUndo) { (void)canUndo; }
    virtual void onSLXRedoStatusChanged(bool canRedo) { (void)canRedo; }
    // A windowless frame: width x height pixels, 4 bytes each (B, G, R, A), rows top
    // to bottom. The bytes are valid only during the call.
    virtual void onSLXOffscreenPaint(const void* data, int32_t width, int32_t height)
    {
        (void)data;
        (void)width;
        (void)height;
    }
    virtual void onSLXImageStatusChanged(const char* boardId, const char* url, SlatrixImageStatus status)
    {
        (void)boardId;
        (void)url;
        (void)status;
    }
    virtual void onSLXSetBackgroundImage(const char* url) { (void)url; }
    // The two texts and the status as the page gives them.
    virtual void onSLXH5BackgroundStatusChanged(const char* first, const char* second, int32_t status)
    {
        (void)first;
        (void)second;
        (void)status;
    }
    // boardList belongs to the library and is valid only during the call; never
    // Release it.
    virtual void onSLXAddBoard(SlatrixList* boardList, const char* fileId)
    {
        (void)boardList;
        (void)fileId;
    }
    virtual void onSLXDeleteBoard(SlatrixList* boardList, const char* fileId)
    {
        (void)boardList;
        (void)fileId;
    }
    virtual void onSLXGotoBoard(const char* boardId, const char* fileId)
    {
        (void)boardId;
        (void)fileId;
    }
    virtual void onSLXAddFile(const char* fileId) { (void)fileId; }
    virtual void onSLXAddH5PPTFile(const char* fileId) { (void)fileId; }
    virtual void onSLXDeleteFile(const char* fileId) { (void)fileId; }
    virtual void onSLXSwitchFile(const char* fileId) { (void)fileId; }
    // The three numbers in the order the page sends them (the third truncated
    // toward zero).
    virtual void onSLXFileUploadProgress(const char* path, int32_t first, int32_t second, int32_t third)
    {
        (void)path;
        (void)first;
        (void)second;
        (void)third;
    }
    // status 2 with a failure text also when a local file given to AddFile or
    // SetBackgroundImage cannot be read.
    virtual void onSLXFileUploadStatus(const char* path, int32_t status, const char* errorMsg)
    {
        (void)path;
        (void)status;
        (void)errorMsg;
    }

protected:
    // Not virtual: the interface has exactly the 20 slots above.
    ~SlatrixCallback() = default;
};
