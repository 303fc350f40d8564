#pragma once

// Relay of the board callbacks to the classroom window, handed to the join as the
// option's board callback. Forwarded to the window's slots of the same names:
// onSLXError, onSLXWarning (each also written to Qt's debug output first),
// onSLXInit, onSLXHistroyDataSyncCompleted, onSLXUndoStatusChanged,
// onSLXRedoStatusChanged, onSLXImageStatusChanged and onSLXSwitchFile; the other
// board callbacks are ignored. Texts are handed on as in VyncListener: at once on
// the window's thread, else queued with the relay's own copies.

#include "SlatrixCallback.h"

#include <QObject>
#include <QPointer>

class WhiteBoardListener : public QObject, public SlatrixCallback {
    Q_OBJECT

public:
    // target: the window whose slots receive the callbacks (not owned; may be null).
    WhiteBoardListener(QObject* target, QObject* parent);
    ~WhiteBoardListener() override;

    void onSLXError(SlatrixErrorCode code, const char* msg) override;
    void onSLXWarning(SlatrixWarningCode code, const char* msg) override;
    void onSLXInit() override;
    void onSLXHistroyDataSyncCompleted() override;
    void onSLXUndoStatusChanged(bool canUndo) override;
    void onSLXRedoStatusChanged(bool canRedo) override;
    void onSLXImageStatusChanged(const char* boardId, const char* url, SlatrixImageStatus status) override;
    void onSLXSwitchFile(const char* fileId) override;

private:
    void ForwardNoArguments(const char* slot);
    void ForwardFlag(const char* slot, bool flag);

    QPointer<QObject> target_;
};
