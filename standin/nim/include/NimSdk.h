#pragma once

// The chat-room SDK as this project's stand-in defines it: the exported plain C
// functions of libnim.so (client part) and libnim_chatroom.so (chat-room part),
// their callback forms, the codes and steps they report, the records a caller
// reads and the JSON keys the callbacks carry.
//
// Threads: every callback runs on a thread of the library that calls it (one
// callback thread per library), never inside the caller's call. Once
// nim_client_cleanup / nim_chatroom_cleanup has returned, no callback of that
// library runs any more (called from one of its own callbacks, the clean-up drops
// whatever is still queued and the running callback is the last).

#include <cstdint>
#include <list>
#include <string>

namespace nim {

// Result codes of both parts, 32 bits.
using NIMResCode = std::int32_t;

namespace code {
constexpr NIMResCode kSuccess = 200;
constexpr NIMResCode kWrongToken = 302;
constexpr NIMResCode kWrongAppKey = 403;
constexpr NIMResCode kNotFound = 404;
constexpr NIMResCode kTimeout = 408;
constexpr NIMResCode kConnectionLost = 415;
constexpr NIMResCode kNotReady = 1000;  // call before init or login
constexpr NIMResCode kRoomNotFound = 13002;
constexpr NIMResCode kMemberMuted = 13004;
constexpr NIMResCode kRoomMuted = 13006;
}  // namespace code

// Login steps ("login_step"); the callback at kVerification carries the result.
namespace login_step {
constexpr int kConnecting = 1;
constexpr int kConnected = 2;
constexpr int kVerification = 3;
}  // namespace login_step

// Client types ("client_type").
namespace client_type {
constexpr int kAndroid = 1;
constexpr int kIos = 2;
constexpr int kPc = 4;
constexpr int kWeb = 16;
}  // namespace client_type

// Multi-spot notices ("multi_spot_notiy_type").
constexpr int kMultiSpotOtherOnline = 2;
constexpr int kMultiSpotOtherOffline = 1;
// Logout type for a change of account.
constexpr int kLogoutChangeAccount = 1;

// Start-up configuration, the "global_config" member of nim_client_init's text.
struct SDKConfig {
    std::string databaseKey;     // "db_encrypt_key"
    bool preloadAttach = true;   // "preload_attach"
    int loginRetryMaxTimes = 0;  // "login_retry_max_times"
    bool useHttps = false;       // "use_https"
};

// A one-to-one message of the client part; the chat room only carries lists of it.
struct IMMessage {
    std::string senderAccount;
    std::string receiverAccount;
    std::string content;
    std::int64_t timeTag = 0;
    int type = 0;
};

}  // namespace nim

namespace nim_chatroom {

// Chat-room enter steps; the callback at kAuthenticated carries the entry's result.
namespace enter_step {
constexpr int kConnecting = 1;
constexpr int kConnected = 3;
constexpr int kAuthenticated = 5;
}  // namespace enter_step

// Why the room was left (the exit callback's reason).
namespace exit_reason {
constexpr int kOwnExit = 0;
constexpr int kRoomClosed = 1;
constexpr int kKicked = 2;
constexpr int kLinkLost = 4;
}  // namespace exit_reason

// Message types ("msg_type").
constexpr int kMessageText = 0;
constexpr int kMessageCustom = 100;

// Notification ids ("id").
namespace notification {
constexpr int kMemberEntered = 301;
constexpr int kMemberLeft = 302;
constexpr int kMemberMuted = 304;
constexpr int kMemberUnmuted = 305;
constexpr int kMemberKicked = 306;
constexpr int kRoomClosed = 310;
}  // namespace notification

// A chat-room message.
struct ChatRoomMessage {
    std::int64_t roomId = 0;   // "room_id"
    std::string fromAccount;   // "from_id"
    std::string fromNick;      // "from_nick"
    std::int64_t timeTag = 0;  // "time": milliseconds since 1970
    int type = 0;              // "msg_type": 0 text, 100 custom
    std::string attachment;    // "msg_attach": the text, or the custom JSON text
    std::string clientMsgId;   // "client_msg_id"
    std::string body;          // "body"
};

// A member of a chat room.
struct ChatRoomMemberInfo {
    std::int64_t roomId = 0;  // "room_id"
    std::string account;      // "account_id"
    std::string nick;         // "nick"
    std::string avatar;       // "avatar"
    int onlineState = 0;      // "online_state": 0 offline, 1 online
    int guestFlag = 0;        // "guest_flag": 1 guest
    bool muted = false;       // "is_muted"
};

// A chat-room notification.
struct ChatRoomNotification {
    int id = 0;                             // "id"
    std::string ext;                        // "ext"
    std::string operatorAccount;            // "operator"
    std::string operatorNick;               // "operator_nick"
    std::list<std::string> targetNicks;     // "target_nick"
    std::list<std::string> targetAccounts;  // "target", in the order of targetNicks
};

}  // namespace nim_chatroom

// JSON keys of the callbacks' texts.
namespace nim_keys {
constexpr char kErrCode[] = "err_code";
constexpr char kLoginStep[] = "login_step";
constexpr char kMultiSpotNotifyType[] = "multi_spot_notiy_type";
constexpr char kOtherClientsPres[] = "other_clients_pres";
constexpr char kClientType[] = "client_type";
constexpr char kAppKey[] = "app_key";
constexpr char kGlobalConfig[] = "global_config";
constexpr char kDbEncryptKey[] = "db_encrypt_key";
constexpr char kPreloadAttach[] = "preload_attach";
constexpr char kLoginRetryMaxTimes[] = "login_retry_max_times";
constexpr char kUseHttps[] = "use_https";
constexpr char kNotifyExt[] = "notify_ext";
constexpr char kRoomInfo[] = "room_info";
constexpr char kMyInfo[] = "my_info";
constexpr char kRoomId[] = "room_id";
constexpr char kFromId[] = "from_id";
constexpr char kFromNick[] = "from_nick";
constexpr char kTime[] = "time";
constexpr char kMsgType[] = "msg_type";
constexpr char kMsgAttach[] = "msg_attach";
constexpr char kClientMsgId[] = "client_msg_id";
constexpr char kBody[] = "body";
constexpr char kAccountId[] = "account_id";
constexpr char kNick[] = "nick";
constexpr char kAvatar[] = "avatar";
constexpr char kMemberType[] = "type";
constexpr char kOnlineState[] = "online_state";
constexpr char kGuestFlag[] = "guest_flag";
constexpr char kIsMuted[] = "is_muted";
constexpr char kNotificationId[] = "id";
constexpr char kExt[] = "ext";
constexpr char kOperator[] = "operator";
constexpr char kOperatorNick[] = "operator_nick";
constexpr char kTarget[] = "target";
constexpr char kTargetNick[] = "target_nick";
// Queries.
constexpr char kQueryType[] = "type";  // members: 0 fixed, 1 temporary online
constexpr char kOffset[] = "offset";
constexpr char kLimit[] = "limit";
constexpr char kStart[] = "start";
constexpr char kReverse[] = "reverse";
constexpr char kMsgTypes[] = "msgtypes";
}  // namespace nim_keys

extern "C" {

// --- libnim.so ---
// Every callback text is a JSON object (or an array for lists); user_data is handed back.
typedef void (*NimJsonCallback)(const char* json_params, const void* user_data);
// Enter-token answer: code and the token text (empty on failure).
typedef void (*NimEnterTokenCallback)(int error_code, const char* result, const char* json_extension,
                                      const void* user_data);

// config_json: {"app_key": text, "global_config": {...SDKConfig keys}}. False when
// the configuration has no application key. The data folder is created when missing.
typedef bool (*NimClientInitFn)(const char* app_data_dir, const char* app_install_dir, const char* config_json);
// Login callback texts: {"err_code": code, "login_step": step}.
typedef void (*NimClientLoginFn)(const char* app_key, const char* account, const char* token,
                                 const char* json_extension, NimJsonCallback cb, const void* user_data);
// Logout callback text: {"err_code": code}.
typedef void (*NimClientLogoutFn)(int logout_type, const char* json_extension, NimJsonCallback cb,
                                  const void* user_data);
typedef void (*NimClientCleanupFn)(const char* json_extension);
// Disconnect text: {"err_code": 415}; multi-spot text: {"multi_spot_notiy_type": 1|2,
// "other_clients_pres": [{"client_type": n, ...}]}; relogin texts as for the login.
typedef void (*NimClientRegCbFn)(const char* json_extension, NimJsonCallback cb, const void* user_data);
typedef void (*NimPluginChatroomRequestEnterAsyncFn)(std::int64_t room_id, const char* json_extension,
                                                     NimEnterTokenCallback cb, const void* user_data);
// A fresh identifier; the text stays valid until the next call on the same thread.
typedef const char* (*NimToolGetUuidFn)();

// --- libnim_chatroom.so ---
typedef void (*NimChatRoomEnterCallback)(std::int64_t room_id, int step, int error_code, const char* result,
                                         const char* json_extension, const void* user_data);
typedef void (*NimChatRoomExitCallback)(std::int64_t room_id, int error_code, int exit_reason,
                                        const char* json_extension, const void* user_data);
typedef void (*NimChatRoomTextCallback)(std::int64_t room_id, const char* result, const char* json_extension,
                                        const void* user_data);
typedef void (*NimChatRoomAckCallback)(std::int64_t room_id, int error_code, const char* result,
                                       const char* json_extension, const void* user_data);
typedef void (*NimChatRoomLinkCallback)(std::int64_t room_id, int condition, const char* json_extension,
                                        const void* user_data);
// Member answers: a JSON array of members; history answers: a JSON array of messages.
typedef void (*NimChatRoomQueryCallback)(std::int64_t room_id, int error_code, const char* result,
                                         const char* json_extension, const void* user_data);

typedef bool (*NimChatroomInitFn)(const char* app_install_dir, const char* json_extension);
// Enter result text: {"room_info": {...}, "my_info": member}. False when not initialised.
typedef bool (*NimChatroomEnterFn)(std::int64_t room_id, const char* request_enter_data, const char* enter_info,
                                   const char* json_extension);
typedef void (*NimChatroomExitFn)(std::int64_t room_id, const char* json_extension);
typedef void (*NimChatroomCleanupFn)(const char* json_extension);
typedef void (*NimChatroomSendMsgFn)(std::int64_t room_id, const char* msg, const char* json_extension);
// query: {"type": 0|1, "offset": n, "limit": n (0: all)}.
typedef void (*NimChatroomGetMembersOnlineAsyncFn)(std::int64_t room_id, const char* query_json,
                                                   const char* json_extension, NimChatRoomQueryCallback cb,
                                                   const void* user_data);
// parameters: {"start": ms (0: now), "limit": n, "reverse": bool, "msgtypes": [types]};
// not reversed means newest first, going back from start.
typedef void (*NimChatroomGetMsgHistoryOnlineAsyncFn)(std::int64_t room_id, const char* parameters_json,
                                                      const char* json_extension, NimChatRoomQueryCallback cb,
                                                      const void* user_data);
typedef void (*NimChatroomRegEnterCbFn)(const char* json_extension, NimChatRoomEnterCallback cb, const void* user_data);
typedef void (*NimChatroomRegExitCbFn)(const char* json_extension, NimChatRoomExitCallback cb, const void* user_data);
typedef void (*NimChatroomRegReceiveCbFn)(const char* json_extension, NimChatRoomTextCallback cb,
                                          const void* user_data);
typedef void (*NimChatroomRegSendMsgAckCbFn)(const char* json_extension, NimChatRoomAckCallback cb,
                                             const void* user_data);
typedef void (*NimChatroomRegLinkConditionCbFn)(const char* json_extension, NimChatRoomLinkCallback cb,
                                                const void* user_data);

}  // extern "C"
