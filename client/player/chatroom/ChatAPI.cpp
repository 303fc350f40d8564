/*
 * Drives the chat-room SDK loaded through NimLibrary and passes its results to an owner object.
 * Init configures both SDK parts and registers static callbacks with this object as their user
 * data. Each callback recovers the object through Self and calls a named slot on the owner with a
 * queued invokeMethod; the owner is read under ownerMutex_ through a QPointer. Joining runs Login,
 * OnLogin, requestEnter, OnEnterToken, roomEnter and OnEnter, then the fixed and temporary member
 * queries. Leaving runs ExitRoom, OnExit, Logout and OnLogout, where the first pending flag found
 * decides what the owner is told.
 */
#include "ChatAPI.h"

#include "ChatCallbackReader.h"
#include "NimLibrary.h"
#include "Setting.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcChatApi, "classvue.player.chatroom")

const chatroom::NimLibrary& Sdk()
{
    return chatroom::NimLibrary::Get();
}

ChatAPI* Self(const void* self)
{
    // Each SDK callback gets back, as const void*, the pointer given at registration; the casts
    // undo that.
    return const_cast<ChatAPI*>(static_cast<const ChatAPI*>(self));
}

QByteArray Compact(const QJsonObject& object)
{
    // The SDK takes its arguments as JSON text, here without whitespace.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

ChatAPI::ChatAPI()
{
    // Registered so Q_ARG can pass these types through queued invokeMethod calls, which copy their
    // arguments.
    qRegisterMetaType<nim_chatroom::ChatRoomMessage>("nim_chatroom::ChatRoomMessage");
    qRegisterMetaType<QVector<nim::IMMessage>>("QVector<nim::IMMessage>");
    qRegisterMetaType<std::list<nim_chatroom::ChatRoomMessage>>("std::list<nim_chatroom::ChatRoomMessage>");
    qRegisterMetaType<nim::NIMResCode>("nim::NIMResCode");
    qRegisterMetaType<nim_chatroom::ChatRoomNotification>("nim_chatroom::ChatRoomNotification");
    qRegisterMetaType<std::list<nim_chatroom::ChatRoomMemberInfo>>("std::list<nim_chatroom::ChatRoomMemberInfo>");
    qRegisterMetaType<QVector<nim_chatroom::ChatRoomMemberInfo>>("QVector<nim_chatroom::ChatRoomMemberInfo>");
}

ChatAPI::~ChatAPI() = default;

bool ChatAPI::Init()
{
    const chatroom::NimLibrary& sdk = Sdk();
    // Read before the load check, so appKey_ is set even when Init fails.
    appKey_ = platform::NimAppKey().toStdString();
    if (!sdk.clientLoaded)
        return false;
    // Global options: the platform's database key, no attachment preloading, at most 5 login
    // retries, and HTTPS.
    QJsonObject global;
    global.insert(nim_keys::kDbEncryptKey, platform::NimDatabaseKey());
    global.insert(nim_keys::kPreloadAttach, false);
    global.insert(nim_keys::kLoginRetryMaxTimes, 5);
    global.insert(nim_keys::kUseHttps, true);
    QJsonObject config;
    config.insert(nim_keys::kGlobalConfig, global);
    config.insert(nim_keys::kAppKey, QString::fromStdString(appKey_));
    // The Linux form of the SDK's "<working directory>\bin\" data folder.
    const QByteArray dataDir = (QDir::currentPath() + QStringLiteral("/bin/")).toUtf8();
    // The client part starts before the room part. If either fails, Init returns false and no
    // callback is registered.
    if (!sdk.clientInit(dataDir.constData(), "", Compact(config).constData())) {
        qCWarning(lcChatApi) << "chat-room SDK client part did not start";
        return false;
    }
    if (!sdk.roomLoaded || !sdk.roomInit("", "")) {
        qCWarning(lcChatApi) << "chat-room SDK room part did not start";
        return false;
    }
    // Registered only after both parts have started; each callback carries this, so the object has
    // to outlive the registrations until Cleanup.
    sdk.regDisconnect("", &ChatAPI::OnDisconnect, this);
    sdk.regMultiSpot("", &ChatAPI::OnMultiSpot, this);
    sdk.regAutoRelogin("", &ChatAPI::OnRelogin, this);
    sdk.regEnter("", &ChatAPI::OnEnter, this);
    sdk.regExit("", &ChatAPI::OnExit, this);
    sdk.regReceive("", &ChatAPI::OnMessage, this);
    sdk.regSendAck("", &ChatAPI::OnSendAck, this);
    sdk.regLinkCondition("", &ChatAPI::OnLinkCondition, this);
    sdk.regNotification("", &ChatAPI::OnNotification, this);
    // Set last: Login, the queries, Send, ExitRoom and Logout do nothing until this flag is set.
    initialised_ = true;
    return true;
}

void ChatAPI::SetOwner(QObject* owner)
{
    // Locked because SDK callbacks read the owner from their own threads.
    std::lock_guard<std::mutex> lock(ownerMutex_);
    owner_ = owner;
}

QPointer<QObject> ChatAPI::Owner()
{
    std::lock_guard<std::mutex> lock(ownerMutex_);
    return owner_;
}

void ChatAPI::Login(const QString& account, const QString& token, const QString& roomId)
{
    // Reset and stored before the initialised check, so even a failed Init leaves both flags false
    // and the new room id in place.
    clientLoggedIn_ = false;
    inRoom_ = false;
    roomId_ = chatroom::ReadRoomId(roomId.toStdString());
    if (!initialised_)
        return;
    // The outcome arrives in OnLogin.
    Sdk().clientLogin(appKey_.c_str(), account.toUtf8().constData(), token.toUtf8().constData(), "", &ChatAPI::OnLogin,
                      this);
}

void ChatAPI::OnLogin(const char* json, const void* self)
{
    ChatAPI* api = Self(self);
    const chatroom::LoginResult result = chatroom::ReadLoginResult(json);
    // A failure at any step is reported; success counts only at the verification step, so earlier
    // steps return quietly.
    if (result.code != nim::code::kSuccess) {
        if (QPointer<QObject> owner = api->Owner())
            QMetaObject::invokeMethod(owner, "onNIMChatLoginFaild", Qt::QueuedConnection,
                                      Q_ARG(nim::NIMResCode, result.code));
        return;
    }
    if (result.step != nim::login_step::kVerification)
        return;
    api->clientLoggedIn_ = true;
    // Requests the enter token for the room id stored by the last Login; the answer goes to
    // OnEnterToken.
    Sdk().requestEnter(api->roomId_, "", &ChatAPI::OnEnterToken, api);
}

void ChatAPI::OnEnterToken(int /*code*/, const char* token, const char* /*ext*/, const void* self)
{
    // The code is not looked at: a failed request still enters, and that entry fails.
    ChatAPI* api = Self(self);
    QJsonObject info;
    // With no notify extension the value is the two-character text of an empty JSON string, not an
    // empty value.
    info.insert(nim_keys::kNotifyExt,
                QString::fromStdString(api->notifyExt_.empty() ? std::string("\"\"") : api->notifyExt_));
    // A null token is passed as empty text; the entry result comes through the OnEnter callback
    // registered in Init.
    Sdk().roomEnter(api->roomId_, token != nullptr ? token : "", Compact(info).constData(), "");
}

void ChatAPI::OnEnter(std::int64_t /*roomId*/, int step, int code, const char* /*result*/, const char* /*ext*/,
                      const void* self)
{
    // Earlier entry steps are ignored; only the authenticated step decides the outcome.
    if (step != nim_chatroom::enter_step::kAuthenticated)
        return;
    ChatAPI* api = Self(self);
    if (code == nim::code::kSuccess) {
        api->inRoom_ = true;
        if (QPointer<QObject> owner = api->Owner())
            QMetaObject::invokeMethod(owner, "onNIMChatLoginSuccess", Qt::QueuedConnection);
        // Members are queried only after a successful entry.
        api->QueryMembers();
    } else if (code != nim::code::kTimeout) {  // after a time-out the SDK goes on trying
        if (QPointer<QObject> owner = api->Owner())
            QMetaObject::invokeMethod(owner, "onNIMChatLoginFaild", Qt::QueuedConnection, Q_ARG(nim::NIMResCode, code));
    }
}

void ChatAPI::QueryMembers()
{
    if (!initialised_)
        return;
    // Emptied before the fixed query; OnFixedMembers and then OnTemporaryMembers fill it, in that
    // order.
    members_.clear();
    // Query type 0 here and type 1 in OnFixedMembers; the two answers make up one list.
    const QJsonObject query{{nim_keys::kQueryType, 0}, {nim_keys::kOffset, 0}, {nim_keys::kLimit, 0}};
    Sdk().roomMembers(roomId_, Compact(query).constData(), "", &ChatAPI::OnFixedMembers, this);
}

void ChatAPI::OnFixedMembers(std::int64_t /*roomId*/, int /*code*/, const char* json, const char* /*ext*/,
                             const void* self)
{
    ChatAPI* api = Self(self);
    const QVector<nim_chatroom::ChatRoomMemberInfo> fixed = chatroom::ReadMembers(json);
    if (fixed.isEmpty())
        return;  // nothing is forwarded: the player keeps waiting for members
    for (const nim_chatroom::ChatRoomMemberInfo& member : fixed) {
        // Example: three fixed members, one of them a guest (guestFlag 1) who is offline
        // (onlineState 0), leave two; with four temporary members the owner then gets six.
        if (member.guestFlag == 1 && member.onlineState == 0)
            continue;  // offline guests
        api->members_.push_back(member);
    }
    const QJsonObject query{{nim_keys::kQueryType, 1}, {nim_keys::kOffset, 0}, {nim_keys::kLimit, 0}};
    // Chained here, so the temporary query starts only after the fixed list has been read.
    Sdk().roomMembers(api->roomId_, Compact(query).constData(), "", &ChatAPI::OnTemporaryMembers, api);
}

void ChatAPI::OnTemporaryMembers(std::int64_t /*roomId*/, int /*code*/, const char* json, const char* /*ext*/,
                                 const void* self)
{
    ChatAPI* api = Self(self);
    // Temporary members are all appended, online or not, and then the whole list goes to the
    // owner.
    api->members_ += chatroom::ReadMembers(json);
    if (QPointer<QObject> owner = api->Owner())
        QMetaObject::invokeMethod(owner, "onNIMChatRoomMemberInfoInit", Qt::QueuedConnection,
                                  Q_ARG(QVector<nim_chatroom::ChatRoomMemberInfo>, api->members_));
}

void ChatAPI::QueryHistory(const QString& roomId)
{
    if (!initialised_)
        return;
    // Up to 100 text messages from the start, in forward order, for the room given here rather
    // than the one logged into.
    QJsonObject query{{nim_keys::kStart, 0}, {nim_keys::kLimit, 100}, {nim_keys::kReverse, false}};
    query.insert(nim_keys::kMsgTypes, QJsonArray{nim_chatroom::kMessageText});
    Sdk().roomHistory(chatroom::ReadRoomId(roomId.toStdString()), Compact(query).constData(), "", &ChatAPI::OnHistory,
                      this);
}

void ChatAPI::OnHistory(std::int64_t /*roomId*/, int code, const char* json, const char* /*ext*/, const void* self)
{
    // A failed history query is dropped without telling the owner.
    if (code != nim::code::kSuccess)
        return;
    ChatAPI* api = Self(self);
    if (QPointer<QObject> owner = api->Owner())
        QMetaObject::invokeMethod(owner, "onNIMChatRoomLogMessageRecv", Qt::QueuedConnection,
                                  Q_ARG(std::list<nim_chatroom::ChatRoomMessage>, chatroom::ReadMessages(json)));
}

void ChatAPI::SendTextMessage(const QString& text)
{
    Send(nim_chatroom::kMessageText, text.toUtf8().toStdString());
}

void ChatAPI::SendCustomMessage(const std::string& attachment)
{
    Send(nim_chatroom::kMessageCustom, attachment);
}

void ChatAPI::Send(int type, const std::string& attachment)
{
    if (!initialised_)
        return;
    const chatroom::NimLibrary& sdk = Sdk();
    QJsonObject message;
    // roomId_ is atomic; load() gives the plain value for the JSON.
    message.insert(nim_keys::kRoomId, static_cast<qint64>(roomId_.load()));
    message.insert(nim_keys::kMsgType, type);
    message.insert(nim_keys::kMsgAttach, QString::fromUtf8(attachment.data(), int(attachment.size())));
    // Each send gets a new client message id from the SDK.
    message.insert(nim_keys::kClientMsgId, QString::fromUtf8(sdk.getUuid()));
    message.insert(nim_keys::kBody, QString());
    message.insert(nim_keys::kTime, 0);
    // No callback is passed here; the outcome arrives through the OnSendAck registered in Init.
    sdk.roomSend(roomId_, Compact(message).constData(), "");
}

void ChatAPI::OnSendAck(std::int64_t /*roomId*/, int code, const char* json, const char* /*ext*/, const void* self)
{
    // Only custom messages are filtered out; every other type reaches the owner with the send
    // code.
    if (chatroom::ReadMessage(json).type == nim_chatroom::kMessageCustom)
        return;  // custom messages (raise-hand) are not reported
    ChatAPI* api = Self(self);
    if (QPointer<QObject> owner = api->Owner())
        QMetaObject::invokeMethod(owner, "onNIMChatRoomSendMsgRes", Qt::QueuedConnection, Q_ARG(int, code));
}

void ChatAPI::ExitRoom()
{
    if (initialised_)
        Sdk().roomExit(roomId_, "");
}

void ChatAPI::ExitRoomForRelogin()
{
    // Set before exiting, so OnLogout, reached through OnExit, chooses the relogin slot.
    reloginPending_ = true;
    ExitRoom();
}

void ChatAPI::OnExit(std::int64_t /*roomId*/, int /*code*/, int /*reason*/, const char* /*ext*/, const void* self)
{
    // Any exit, the server's included, ends the login too.
    ChatAPI* api = Self(self);
    api->inRoom_ = false;
    // Because of this logout, every room exit ends in OnLogout, which tells the owner what was
    // pending.
    api->Logout();
}

void ChatAPI::Logout()
{
    if (initialised_)
        Sdk().clientLogout(nim::kLogoutChangeAccount, "", &ChatAPI::OnLogout, this);
}

void ChatAPI::OnLogout(const char* /*json*/, const void* self)
{
    qDebug() << "CallbackLogout Enter";
    ChatAPI* api = Self(self);
    // Each logout consumes one pending flag, in the order close main window, relogin, close
    // window, multi-spot. With relogin and close window both set, the owner gets the relogin slot
    // and closeWindowPending_ stays set for a later logout.
    api->clientLoggedIn_ = false;
    const char* slot = nullptr;
    // expected is reset to true before each exchange, because a failed exchange writes the flag's
    // current value into it.
    bool expected = true;
    if (api->closeMainWindowPending_.compare_exchange_strong(expected, false))
        slot = "onNIMChatAccountCloseMainWindow";
    else if ((expected = true, api->reloginPending_.compare_exchange_strong(expected, false)))
        slot = "onNIMChatAccountReLogin";
    else if ((expected = true, api->closeWindowPending_.compare_exchange_strong(expected, false)))
        slot = "onNIMChatCloseWindow";
    else if ((expected = true, api->multiSpotPending_.compare_exchange_strong(expected, false)))
        slot = "onNIMChatMultiSpotLogin";
    // With no flag set, as after an exit started by the server, nothing is forwarded.
    if (slot == nullptr)
        return;
    // Queued as every other result: the owner never runs inside the SDK's call,
    // whichever thread that is.
    if (QPointer<QObject> owner = api->Owner())
        QMetaObject::invokeMethod(owner, slot, Qt::QueuedConnection);
}

void ChatAPI::Leave()
{
    // In the room, the exit leads to a logout through OnExit; logged in only, the logout runs
    // directly. With neither, nothing runs and any pending flag the caller set stays set.
    if (inRoom_)
        ExitRoom();
    else if (clientLoggedIn_)
        Logout();
}

void ChatAPI::LeaveAndCloseMainWindow()
{
    closeMainWindowPending_ = true;
    Leave();
}

void ChatAPI::LeaveAndCloseWindow()
{
    closeWindowPending_ = true;
    Leave();
}

void ChatAPI::CancelCloseWindow()
{
    // Clears only the flag; a logout already under way then tells the owner nothing for it when it
    // reaches OnLogout.
    closeWindowPending_ = false;
}

void ChatAPI::OnMultiSpot(const char* json, const void* self)
{
    const chatroom::MultiSpotNotice notice = chatroom::ReadMultiSpotNotice(json);
    // Only another PC client coming online makes this client leave.
    if (notice.type != nim::kMultiSpotOtherOnline || !notice.otherPcClient)
        return;
    ChatAPI* api = Self(self);
    api->multiSpotPending_ = true;
    api->Leave();
}

void ChatAPI::OnDisconnect(const char* /*json*/, const void* self)
{
    ChatAPI* api = Self(self);
    if (QPointer<QObject> owner = api->Owner())
        QMetaObject::invokeMethod(owner, "onNIMChatDisconnect", Qt::QueuedConnection);
}

void ChatAPI::OnRelogin(const char* json, const void* self)
{
    const chatroom::LoginResult result = chatroom::ReadLoginResult(json);
    // Only the result of the verification step is reported, successful or not.
    if (result.step != nim::login_step::kVerification)
        return;
    ChatAPI* api = Self(self);
    if (QPointer<QObject> owner = api->Owner())
        QMetaObject::invokeMethod(owner, "onNIMChatReLoginRes", Qt::QueuedConnection,
                                  Q_ARG(nim::NIMResCode, result.code));
}

void ChatAPI::OnMessage(std::int64_t /*roomId*/, const char* json, const char* /*ext*/, const void* self)
{
    ChatAPI* api = Self(self);
    if (QPointer<QObject> owner = api->Owner())
        QMetaObject::invokeMethod(owner, "onNIMChatRoomMessageRecv", Qt::QueuedConnection,
                                  Q_ARG(nim_chatroom::ChatRoomMessage, chatroom::ReadMessage(json)));
}

void ChatAPI::OnNotification(std::int64_t /*roomId*/, const char* json, const char* /*ext*/, const void* self)
{
    ChatAPI* api = Self(self);
    if (QPointer<QObject> owner = api->Owner())
        QMetaObject::invokeMethod(owner, "onNIMChatRoomNotification", Qt::QueuedConnection,
                                  Q_ARG(nim_chatroom::ChatRoomNotification, chatroom::ReadNotification(json)));
}

void ChatAPI::OnLinkCondition(std::int64_t /*roomId*/, int /*condition*/, const char* /*ext*/, const void* /*self*/)
{
    // Registered as the SDK expects; link changes are not acted on.
}

void ChatAPI::Cleanup()
{
    // The exchange makes this run once and makes the other entry points do nothing from here on.
    if (!initialised_.exchange(false))
        return;
    const chatroom::NimLibrary& sdk = Sdk();
    sdk.regDisconnect("", nullptr, nullptr);
    sdk.regMultiSpot("", nullptr, nullptr);
    sdk.regAutoRelogin("", nullptr, nullptr);
    sdk.regEnter("", nullptr, nullptr);
    sdk.regExit("", nullptr, nullptr);
    sdk.regReceive("", nullptr, nullptr);
    sdk.regSendAck("", nullptr, nullptr);
    sdk.regLinkCondition("", nullptr, nullptr);
    sdk.regNotification("", nullptr, nullptr);
    // Both clean-ups return only once their callback threads have ended.
    sdk.roomCleanup("");
    // The client part is cleaned up last, the reverse of the start order in Init.
    sdk.clientCleanup("");
}
