#pragma once

#include "ChatRoomTypes.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <list>

// Stands in for the player window: has the slots ChatAPI invokes by name, with
// their exact argument types, and records what arrived (and whether it arrived on
// the owner's own thread).
class ChatOwner : public QObject {
    Q_OBJECT
public:
    QStringList calls;  // slot names in arrival order
    QList<int> codes;   // codes of the login-failure, send-result and relogin slots
    QVector<nim_chatroom::ChatRoomMemberInfo> members;
    QList<nim_chatroom::ChatRoomMessage> received;
    std::list<nim_chatroom::ChatRoomMessage> history;
    QList<nim_chatroom::ChatRoomNotification> notifications;
    bool offThread = false;

    int Count(const QString& slot) const { return calls.count(slot); }

public slots:
    void onNIMChatLoginSuccess() { Note("onNIMChatLoginSuccess"); }
    void onNIMChatLoginFaild(nim::NIMResCode code)
    {
        Note("onNIMChatLoginFaild");
        codes << code;
    }
    void onNIMChatRoomMemberInfoInit(QVector<nim_chatroom::ChatRoomMemberInfo> list)
    {
        Note("onNIMChatRoomMemberInfoInit");
        members = list;
    }
    void onNIMChatRoomMessageRecv(nim_chatroom::ChatRoomMessage message)
    {
        Note("onNIMChatRoomMessageRecv");
        received << message;
    }
    void onNIMChatRoomSendMsgRes(int code)
    {
        Note("onNIMChatRoomSendMsgRes");
        codes << code;
    }
    void onNIMChatDisconnect() { Note("onNIMChatDisconnect"); }
    void onNIMChatRoomLogMessageRecv(std::list<nim_chatroom::ChatRoomMessage> messages)
    {
        Note("onNIMChatRoomLogMessageRecv");
        history = messages;
    }
    void onNIMChatRoomNotification(nim_chatroom::ChatRoomNotification notification)
    {
        Note("onNIMChatRoomNotification");
        notifications << notification;
    }
    void onNIMChatReLoginRes(nim::NIMResCode code)
    {
        Note("onNIMChatReLoginRes");
        codes << code;
    }
    void onNIMChatAccountCloseMainWindow() { Note("onNIMChatAccountCloseMainWindow"); }
    void onNIMChatAccountReLogin() { Note("onNIMChatAccountReLogin"); }
    void onNIMChatCloseWindow() { Note("onNIMChatCloseWindow"); }
    void onNIMChatMultiSpotLogin() { Note("onNIMChatMultiSpotLogin"); }

private:
    void Note(const char* slot)
    {
        if (QThread::currentThread() != thread())
            offThread = true;
        calls << QString::fromLatin1(slot);
    }
};
