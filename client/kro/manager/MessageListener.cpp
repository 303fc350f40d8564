/*
 * Forwards each received message to the target window's slot of the same name. Qt's automatic
 * connection runs the slot directly on the target's thread and queues it from any other thread.
 * The target is held by QPointer, so a message for a window that is already destroyed is dropped.
 * A slot missing from the target is logged, not raised.
 */
#include "MessageListener.h"

#include "RelayForward.h"

#include <QMetaObject>

MessageListener::MessageListener(QObject* target, QObject* parent) : QObject(parent), target_(target)
{
    // Queued calls carry std::string by its registered name, so the type must be registered before
    // the first message arrives off the target's thread.
    relay::RegisterMetaTypes();
}

void MessageListener::Forward(const char* slot, const std::string& fromUserId, const std::string& text)
{
    QObject* target = target_.data();
    if (target == nullptr)
        return;
    relay::CheckInvoked(QMetaObject::invokeMethod(target, slot, Qt::AutoConnection, Q_ARG(std::string, fromUserId),
                                                  Q_ARG(std::string, text)),
                        target, slot);
}

void MessageListener::onKRORecvTextMessage(const std::string& fromUserId, const std::string& text)
{
    Forward("onKRORecvTextMessage", fromUserId, text);
}

void MessageListener::onKRORecvCustomMessage(const std::string& fromUserId, const std::string& data)
{
    Forward("onKRORecvCustomMessage", fromUserId, data);
}

void MessageListener::onKRORecvGroupTextMessage(const std::string& fromUserId, const std::string& text)
{
    Forward("onKRORecvGroupTextMessage", fromUserId, text);
}

void MessageListener::onKRORecvGroupCustomMessage(const std::string& fromUserId, const std::string& data)
{
    Forward("onKRORecvGroupCustomMessage", fromUserId, data);
}

void MessageListener::onKRORecvMessage(const std::string& jsonMsg)
{
    QObject* target = target_.data();
    if (target == nullptr)
        return;
    relay::CheckInvoked(
        QMetaObject::invokeMethod(target, "onKRORecvMessage", Qt::AutoConnection, Q_ARG(std::string, jsonMsg)), target,
        "onKRORecvMessage");
}
