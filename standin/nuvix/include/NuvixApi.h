#ifndef NUVIX_API_H
#define NUVIX_API_H

/*
 * Nuvix instant-messaging library (libnuvix.so): a flat C interface of JSON texts
 * and plain callbacks with a user-data pointer.
 *
 * Threads: every call may be made from any thread, though the classroom client
 * makes them on its GUI thread. Completions, receivers and notifiers run on the GUI
 * thread (from a source on the GLib default main context, which Qt's event loop
 * dispatches), never inside the call that caused them.
 *
 * Results: every call returns a 32-bit code, 0 meaning accepted. An accepted call
 * that takes a completion gets exactly one completion (code 0 on success); a call
 * that returns non-zero never calls its completion. ZOLUninit drops every
 * completion still outstanding: nothing is called once it has returned.
 *
 * Texts given to callbacks are valid only during the callback.
 *
 * Codes besides 0: 6002 connection to the service failed or lost, 6013 not
 * initialised, 6014 not logged in, 6017 invalid parameter, 6023 a session exists or
 * is being made, 10007 no permission, 10009 not a group member, 10010 no such group
 * (or dissolved), 10013 already a group member, 10015 invalid group id, 10021 group
 * id in use, 70001 user signature expired, 70003 user signature invalid, 70013
 * application id not accepted.
 */

#include <stdint.h>

#if defined(__GNUC__)
#define NUVIX_API __attribute__((visibility("default")))
#else
#define NUVIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Conversation types of "message_conv_type". */
enum ZOLConvType { kZOLConv_C2C = 1, kZOLConv_Group = 2, kZOLConv_System = 3 };

/* Completion: result code, description, result JSON text (may be empty), user data. */
typedef void (*ZOLCommCallback)(int32_t code, const char* desc, const char* json_params, void* user_data);
/* Receiver: JSON text of an array of received messages, user data. */
typedef void (*ZOLRecvNewMsgCallback)(const char* json_msg_array, void* user_data);
/* Notifier of the end of the session (signed in elsewhere / signature expired). */
typedef void (*ZOLKickedOfflineCallback)(void* user_data);
typedef void (*ZOLUserSigExpiredCallback)(void* user_data);

/* The library's version text; static storage. */
NUVIX_API const char* ZOLGetSDKVersion(void);

/* Starts the library for an application id. json_sdk_config (may be null) is an
 * object with "sdk_config_log_file_path" (folder of the library's log, made when
 * missing) and "sdk_config_config_file_path". A second call while started returns 0
 * and changes nothing. Returns 6017 for application id 0 or a config that is not a
 * JSON object. No connection is made until ZOLLogin. */
NUVIX_API int32_t ZOLInit(uint64_t sdk_app_id, const char* json_sdk_config);

/* Ends the session, stops and joins every thread of the library and drops every
 * outstanding completion; nothing is called after it returns. Registrations stay.
 * Returns 6013 when not started. */
NUVIX_API int32_t ZOLUninit(void);

/* Library settings {"set_config_user_config": {"user_config_is_sync_report": bool}};
 * works before ZOLInit. cb may be null. */
NUVIX_API int32_t ZOLSetConfig(const char* json_config, ZOLCommCallback cb, void* user_data);

/* Connects to the classroom service (setting CLASSVUE_CLASSROOM_ADDRESS, default
 * 127.0.0.1:18090) and signs in. The completion reports the service's answer, or 6002
 * when it cannot be reached. Signing in again elsewhere (same user) ends this
 * session with the kicked-offline notifier, once. 6023 while a session is being made
 * or is signed in; a login while the last logout awaits its answer starts the new
 * session at once, and that answer completes the logout alone. */
NUVIX_API int32_t ZOLLogin(const char* user_id, const char* user_sig, ZOLCommCallback cb, void* user_data);

/* Signs out; the completion follows the service's answer. 6014 when not signed in
 * (or already signing out): from this call on the session takes no other call. */
NUVIX_API int32_t ZOLLogout(ZOLCommCallback cb, void* user_data);

/* Group operations (need a signed-in session). Create takes an object with
 * "create_group_param_group_id", "create_group_param_group_type",
 * "create_group_param_group_name", "create_group_param_group_member_array",
 * "create_group_param_add_option". Join answers 10013 for a member, 10010 / 10015 for a
 * missing / invalid group; quit answers 10009 when not a member, 10010 when the
 * group is gone. hello_msg may be null. */
NUVIX_API int32_t ZOLGroupCreate(const char* json_group_create_param, ZOLCommCallback cb, void* user_data);
NUVIX_API int32_t ZOLGroupDelete(const char* group_id, ZOLCommCallback cb, void* user_data);
NUVIX_API int32_t ZOLGroupJoin(const char* group_id, const char* hello_msg, ZOLCommCallback cb, void* user_data);
NUVIX_API int32_t ZOLGroupQuit(const char* group_id, ZOLCommCallback cb, void* user_data);

/* Sends one message (a JSON object with "message_elem_array") to a user (type 1) or a
 * group (type 2). The service stamps "message_sender" and "message_server_time";
 * the sender is never sent its own message. The completion's JSON is the message as
 * delivered. */
NUVIX_API int32_t ZOLMsgSendNewMsg(const char* conv_id, enum ZOLConvType conv_type, const char* json_msg_param,
                                   ZOLCommCallback cb, void* user_data);

/* Receivers of new messages; several may be registered (registering one again only
 * replaces its user data). A received message's "message_sender" is the member who
 * sent it; what the service writes itself (group tips, group reports, system
 * messages) has an empty one. After ZOLRemoveRecvNewMsgCallback returns, that receiver
 * is not called again. Both work before ZOLInit. */
NUVIX_API int32_t ZOLAddRecvNewMsgCallback(ZOLRecvNewMsgCallback cb, void* user_data);
NUVIX_API int32_t ZOLRemoveRecvNewMsgCallback(ZOLRecvNewMsgCallback cb);

/* The end-of-session notifiers; (null, null) clears. */
NUVIX_API int32_t ZOLSetKickedOfflineCallback(ZOLKickedOfflineCallback cb, void* user_data);
NUVIX_API int32_t ZOLSetUserSigExpiredCallback(ZOLUserSigExpiredCallback cb, void* user_data);

#ifdef __cplusplus
}
#endif

#endif /* NUVIX_API_H */
