#pragma once

// Relay of the classroom manager's received messages to the classroom window: all
// five are forwarded to the window's slots of the same names (std::string
// arguments) with Qt's automatic connection.

#include "KROListeners.h"

#include <QObject>
#include <QPointer>

class MessageListener : public QObject, public KROMessageListener {
    Q_OBJECT

public:
    // target: the window whose slots receive the messages (not owned; may be null).
    MessageListener(QObject* target, QObject* parent);

    void onKRORecvTextMessage(const std::string& fromUserId, const std::string& text) override;
    void onKRORecvCustomMessage(const std::string& fromUserId, const std::string& data) override;
    void onKRORecvGroupTextMessage(const std::string& fromUserId, const std::string& text) override;
    void onKRORecvGroupCustomMessage(const std::string& fromUserId, const std::string& data) override;
    void onKRORecvMessage(const std::string& jsonMsg) override;

private:
    void Forward(const char* slot, const std::string& fromUserId, const std::string& text);

    QPointer<QObject> target_;
};
