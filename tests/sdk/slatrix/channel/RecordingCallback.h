/*
 * Turns each board callback into one text line in `calls`, in the order received, through Record.
 * Record also notes whether the call ran off the process's main thread and then runs the optional
 * `onCall` hook. The paint callback also keeps a copy of its pixels in `lastFrame`. Tests hand an
 * instance to a dispatcher, raise events, and then compare `calls`, `lastFrame` and
 * `allOnMainThread`. The hook runs after the line is appended, so a hook that edits the dispatcher
 * or reads `calls` already sees the current call.
 */
#pragma once

// A board callback that writes every call it receives as one line of text, with the
// thread it ran on.

#include "SlatrixCallback.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <sys/syscall.h>
#include <unistd.h>

class RecordingCallback : public SlatrixCallback {
public:
    // One entry per received call, as the event name followed by its arguments separated by
    // spaces, e.g. "gotoBoard b1 f1" or "uploadStatus p 3 m".
    QStringList calls;
    // Whether every call ran on the process's main thread.
    bool allOnMainThread = true;
    // Run inside every call, after it was recorded.
    std::function<void()> onCall;

    void onSLXError(SlatrixErrorCode code, const char* msg) override
    {
        Record(QStringLiteral("error %1 %2").arg(code).arg(QString::fromUtf8(msg)));
    }
    void onSLXWarning(SlatrixWarningCode code, const char* msg) override
    {
        Record(QStringLiteral("warning %1 %2").arg(code).arg(QString::fromUtf8(msg)));
    }
    void onSLXInit() override { Record(QStringLiteral("init")); }
    void onSLXHistroyDataSyncCompleted() override { Record(QStringLiteral("historyCompleted")); }
    void onSLXSyncData(const char* data) override { Record(QStringLiteral("syncData ") + QString::fromUtf8(data)); }
    void onSLXUndoStatusChanged(bool canUndo) override { Record(QStringLiteral("undo %1").arg(canUndo)); }
    void onSLXRedoStatusChanged(bool canRedo) override { Record(QStringLiteral("redo %1").arg(canRedo)); }
    // Keeps the pixels so a test can compare them after the call has returned, instead of reading
    // through `data` later.
    void onSLXOffscreenPaint(const void* data, int32_t width, int32_t height) override
    {
        // Assumes 4 bytes per pixel: an 800x600 frame copies 800*600*4 = 1,920,000 bytes, and a
        // 2x2 frame copies 16.
        lastFrame = QByteArray(static_cast<const char*>(data), width * height * 4);
        Record(QStringLiteral("paint %1x%2").arg(width).arg(height));
    }
    void onSLXImageStatusChanged(const char* boardId, const char* url, SlatrixImageStatus status) override
    {
        Record(
            QStringLiteral("imageStatus %1 %2 %3").arg(QString::fromUtf8(boardId), QString::fromUtf8(url)).arg(status));
    }
    void onSLXSetBackgroundImage(const char* url) override
    {
        Record(QStringLiteral("setBackgroundImage ") + QString::fromUtf8(url));
    }
    void onSLXH5BackgroundStatusChanged(const char* first, const char* second, int32_t status) override
    {
        Record(
            QStringLiteral("h5Status %1 %2 %3").arg(QString::fromUtf8(first), QString::fromUtf8(second)).arg(status));
    }
    void onSLXAddBoard(SlatrixList* boardList, const char* fileId) override
    {
        // Board ids are joined with commas inside brackets, so ids b1 and b2 with file f give
        // "addBoard [b1,b2] f".
        Record(QStringLiteral("addBoard [%1] %2").arg(Join(boardList), QString::fromUtf8(fileId)));
    }
    void onSLXDeleteBoard(SlatrixList* boardList, const char* fileId) override
    {
        Record(QStringLiteral("deleteBoard [%1] %2").arg(Join(boardList), QString::fromUtf8(fileId)));
    }
    void onSLXGotoBoard(const char* boardId, const char* fileId) override
    {
        Record(QStringLiteral("gotoBoard %1 %2").arg(QString::fromUtf8(boardId), QString::fromUtf8(fileId)));
    }
    void onSLXAddFile(const char* fileId) override { Record(QStringLiteral("addFile ") + QString::fromUtf8(fileId)); }
    void onSLXAddH5PPTFile(const char* fileId) override
    {
        Record(QStringLiteral("addH5PPTFile ") + QString::fromUtf8(fileId));
    }
    void onSLXDeleteFile(const char* fileId) override
    {
        Record(QStringLiteral("deleteFile ") + QString::fromUtf8(fileId));
    }
    void onSLXSwitchFile(const char* fileId) override
    {
        Record(QStringLiteral("switchFile ") + QString::fromUtf8(fileId));
    }
    void onSLXFileUploadProgress(const char* path, int32_t first, int32_t second, int32_t third) override
    {
        Record(QStringLiteral("uploadProgress %1 %2 %3 %4")
                   .arg(QString::fromUtf8(path))
                   .arg(first)
                   .arg(second)
                   .arg(third));
    }
    void onSLXFileUploadStatus(const char* path, int32_t status, const char* errorMsg) override
    {
        Record(QStringLiteral("uploadStatus %1 %2 %3")
                   .arg(QString::fromUtf8(path))
                   .arg(status)
                   .arg(QString::fromUtf8(errorMsg)));
    }

    QByteArray lastFrame;

private:
    // Reads the list by index from 0 to GetCount() and joins the items with commas. An empty list
    // gives an empty string, so the line shows "[]".
    static QString Join(SlatrixList* list)
    {
        QStringList items;
        for (uint32_t i = 0; i < list->GetCount(); ++i)
            items << QString::fromUtf8(list->Get(i));
        return items.join(QLatin1Char(','));
    }
    void Record(const QString& call)
    {
        // On Linux the main thread's thread id equals the process id, so any other thread differs.
        // The flag only ever goes from true to false and is never reset.
        if (::syscall(SYS_gettid) != ::getpid())
            allOnMainThread = false;
        calls << call;
        // The hook runs on the same thread and inside the same delivery as the call being
        // recorded.
        if (onCall)
            onCall();
    }
};
