#pragma once

#include "ChatRoomTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// Connects one player window to the chat room of a live lesson over the chat-room
// SDK (loaded at run time). Keeps no user interface: every result is handed to the
// owner by invoking its slot by name ("onNIMChatLoginSuccess", ...) through Qt's
// event queue (queued calls, also when the SDK calls back on the owner's thread).
//
// Order of use: construct, Init; on true SetOwner and Login; the rest follows the
// owner's slots. Any thread may call the operations; SDK callbacks come on the
// SDK's threads. Cleanup is a barrier: once it returns, no SDK callback runs into
// this object any more, and it may be deleted.
class ChatAPI : public QObject {
    Q_OBJECT
public:
    // Registers the SDK records' meta types under the names the owner's slots use.
    ChatAPI();
    ~ChatAPI() override;

    // Starts both SDK parts (data folder: the working directory + "/bin/") with
    // the application and database keys of the settings, and registers the nine
    // callbacks. False when a library, a function or a start failed.
    bool Init();
    // The object whose slots receive the results; held weakly (a deleted owner
    // gets nothing). Replaces the previous one.
    void SetOwner(QObject* owner);
    // Logs in with the chat account and token and enters the room (its id text is
    // read as a decimal 32-bit number; not a number gives 0).
    void Login(const QString& account, const QString& token, const QString& roomId);
    // Asks for the room's fixed members, then its temporary ones (offline guests
    // left out); the owner hears of them only when the fixed members came.
    void QueryMembers();
    // Asks for the newest 100 text messages of the room; a failed answer is dropped.
    void QueryHistory(const QString& roomId);
    // Sends a text to the room; the owner hears the send result
    // ("onNIMChatRoomSendMsgRes").
    void SendTextMessage(const QString& text);
    // Sends a custom message (attachment unchanged) to the room; its send result is
    // not reported.
    void SendCustomMessage(const std::string& attachment);
    // Leaves the room; any exit, the server's too, then logs out.
    void ExitRoom();
    // As ExitRoom; once logged out the owner is told to log in again
    // ("onNIMChatAccountReLogin").
    void ExitRoomForRelogin();
    // Logs the chat account out; the owner hears only the reason asked for by the
    // Leave... and ExitRoomForRelogin operations.
    void Logout();
    // Leaves the room (or only logs out when not in it); once logged out the owner
    // closes the main window ("onNIMChatAccountCloseMainWindow").
    void LeaveAndCloseMainWindow();
    // As LeaveAndCloseMainWindow, for closing the player window ("onNIMChatCloseWindow").
    void LeaveAndCloseWindow();
    // A close asked for by LeaveAndCloseWindow that the logout has not acted on yet
    // is dropped: the window has taken another lesson meanwhile.
    void CancelCloseWindow();
    // Process-wide SDK teardown (see the class comment).
    void Cleanup();

private:
    static void OnLogin(const char* json, const void* self);
    static void OnLogout(const char* json, const void* self);
    static void OnDisconnect(const char* json, const void* self);
    static void OnMultiSpot(const char* json, const void* self);
    static void OnRelogin(const char* json, const void* self);
    static void OnEnterToken(int code, const char* token, const char* ext, const void* self);
    static void OnEnter(std::int64_t roomId, int step, int code, const char* result, const char* ext, const void* self);
    static void OnExit(std::int64_t roomId, int code, int reason, const char* ext, const void* self);
    static void OnMessage(std::int64_t roomId, const char* json, const char* ext, const void* self);
    static void OnSendAck(std::int64_t roomId, int code, const char* json, const char* ext, const void* self);
    static void OnLinkCondition(std::int64_t roomId, int condition, const char* ext, const void* self);
    static void OnNotification(std::int64_t roomId, const char* json, const char* ext, const void* self);
    static void OnFixedMembers(std::int64_t roomId, int code, const char* json, const char* ext, const void* self);
    static void OnTemporaryMembers(std::int64_t roomId, int code, const char* json, const char* ext, const void* self);
    static void OnHistory(std::int64_t roomId, int code, const char* json, const char* ext, const void* self);

    void Send(int type, const std::string& attachment);
    void Leave();
    // The owner to invoke a slot of; null before SetOwner or once it died.
    QPointer<QObject> Owner();

    std::string appKey_;
    std::atomic<std::int64_t> roomId_{0};
    std::string notifyExt_;                              // always empty
    QVector<nim_chatroom::ChatRoomMemberInfo> members_;  // touched only by the two member answers
    std::mutex ownerMutex_;
    QPointer<QObject> owner_;
    std::atomic<bool> reloginPending_{false};
    std::atomic<bool> clientLoggedIn_{false};
    std::atomic<bool> inRoom_{false};
    std::atomic<bool> closeMainWindowPending_{false};
    std::atomic<bool> closeWindowPending_{false};
    std::atomic<bool> multiSpotPending_{false};
    std::atomic<bool> initialised_{false};
};
