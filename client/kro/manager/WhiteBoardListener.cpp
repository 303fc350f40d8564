/*
 * Relays whiteboard callbacks to the target window's slots of the same names through
 * relay::OnTargetThread, calling each slot directly once on the target's thread. Texts from the
 * library are copied before relaying, so a queued call never reads the library's memory. Errors
 * and warnings are also written to the debug log on the calling thread.
 */
#include "WhiteBoardListener.h"

#include "RelayForward.h"

#include <QDebug>
#include <QMetaObject>

#include <string>

namespace {

std::string TextOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

}  // namespace

WhiteBoardListener::WhiteBoardListener(QObject* target, QObject* parent) : QObject(parent), target_(target)
{
    relay::RegisterMetaTypes();
}

WhiteBoardListener::~WhiteBoardListener() = default;

void WhiteBoardListener::onSLXError(SlatrixErrorCode code, const char* msg)
{
    // The message is copied once and used both for the log line and, captured by value, for the
    // slot call. A null msg is logged and relayed as empty text.
    const std::string text = TextOf(msg);
    // The code is logged as a plain integer followed by the message text, without quotes or spaces
    // inserted by the stream.
    qDebug().nospace().noquote() << "error: " << static_cast<int>(code) << " " << QString::fromUtf8(text.c_str());
    relay::OnTargetThread(target_, [code, text](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, "onSLXError", Qt::DirectConnection,
                                                      Q_ARG(SlatrixErrorCode, code), Q_ARG(const char*, text.c_str())),
                            target, "onSLXError");
    });
}

void WhiteBoardListener::onSLXWarning(SlatrixWarningCode code, const char* msg)
{
    const std::string text = TextOf(msg);
    qDebug().nospace().noquote() << "warning: " << static_cast<int>(code) << " " << QString::fromUtf8(text.c_str());
    relay::OnTargetThread(target_, [code, text](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, "onSLXWarning", Qt::DirectConnection,
                                                      Q_ARG(SlatrixWarningCode, code),
                                                      Q_ARG(const char*, text.c_str())),
                            target, "onSLXWarning");
    });
}

void WhiteBoardListener::ForwardNoArguments(const char* slot)
{
    // slot is captured as a pointer, so it must outlive a queued call, which the literals passed
    // by the handlers below do.
    relay::OnTargetThread(target_, [slot](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, slot, Qt::DirectConnection), target, slot);
    });
}

void WhiteBoardListener::ForwardFlag(const char* slot, bool flag)
{
    // The flag is captured by value, so a queued call delivers the state as it was when the
    // library reported it.
    relay::OnTargetThread(target_, [slot, flag](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, slot, Qt::DirectConnection, Q_ARG(bool, flag)), target,
                            slot);
    });
}

void WhiteBoardListener::onSLXInit()
{
    ForwardNoArguments("onSLXInit");
}

void WhiteBoardListener::onSLXHistroyDataSyncCompleted()
{
    ForwardNoArguments("onSLXHistroyDataSyncCompleted");
}

void WhiteBoardListener::onSLXUndoStatusChanged(bool canUndo)
{
    ForwardFlag("onSLXUndoStatusChanged", canUndo);
}

void WhiteBoardListener::onSLXRedoStatusChanged(bool canRedo)
{
    ForwardFlag("onSLXRedoStatusChanged", canRedo);
}

void WhiteBoardListener::onSLXImageStatusChanged(const char* boardId, const char* url, SlatrixImageStatus status)
{
    // Both texts are copied into the lambda, so boardId and url stay readable in a queued call; a
    // null url reaches the slot as an empty string.
    relay::OnTargetThread(target_, [board = TextOf(boardId), link = TextOf(url), status](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, "onSLXImageStatusChanged", Qt::DirectConnection,
                                                      Q_ARG(const char*, board.c_str()),
                                                      Q_ARG(const char*, link.c_str()),
                                                      Q_ARG(SlatrixImageStatus, status)),
                            target, "onSLXImageStatusChanged");
    });
}

void WhiteBoardListener::onSLXSwitchFile(const char* fileId)
{
    relay::OnTargetThread(target_, [file = TextOf(fileId)](QObject* target) {
        relay::CheckInvoked(QMetaObject::invokeMethod(target, "onSLXSwitchFile", Qt::DirectConnection,
                                                      Q_ARG(const char*, file.c_str())),
                            target, "onSLXSwitchFile");
    });
}
