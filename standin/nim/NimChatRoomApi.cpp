// The exported functions of libnim_chatroom.so.
#include "NimChatRoom.h"

// Gives each function below C linkage and default symbol visibility, so it can be found by its
// plain name in the shared library even when other symbols are hidden.
#define NIM_API extern "C" __attribute__((visibility("default")))

using nim_standin::NimChatRoom;

// Both arguments are ignored; the result is NimChatRoom::Init's.
NIM_API bool nim_chatroom_init(const char* /*app_install_dir*/, const char* /*json_extension*/)
{
    return NimChatRoom::Instance().Init();
}

// request_enter_data is passed on as the room token, and enter_info as the JSON whose notify_ext
// is forwarded. Returns false before init; the entry's steps arrive through the enter callback.
NIM_API bool nim_chatroom_enter(std::int64_t room_id, const char* request_enter_data, const char* enter_info,
                                const char* /*json_extension*/)
{
    return NimChatRoom::Instance().Enter(room_id, request_enter_data, enter_info);
}

// Returns nothing; completion arrives through the callback registered with
// nim_chatroom_reg_exit_cb.
NIM_API void nim_chatroom_exit(std::int64_t room_id, const char* /*json_extension*/)
{
    NimChatRoom::Instance().Exit(room_id);
}

NIM_API void nim_chatroom_cleanup(const char* /*json_extension*/)
{
    NimChatRoom::Instance().Cleanup();
}

// The result arrives through the send-ack callback.
NIM_API void nim_chatroom_send_msg(std::int64_t room_id, const char* msg, const char* /*json_extension*/)
{
    NimChatRoom::Instance().Send(room_id, msg);
}

// The two query functions differ only in the op name, which also decides which list of the reply
// is passed to cb.
NIM_API void nim_chatroom_get_members_online_async(std::int64_t room_id, const char* query_json,
                                                   const char* /*json_extension*/, NimChatRoomQueryCallback cb,
                                                   const void* user_data)
{
    NimChatRoom::Instance().Query(room_id, "chatroom_members", query_json, cb, user_data);
}

NIM_API void nim_chatroom_get_msg_history_online_async(std::int64_t room_id, const char* parameters_json,
                                                       const char* /*json_extension*/, NimChatRoomQueryCallback cb,
                                                       const void* user_data)
{
    NimChatRoom::Instance().Query(room_id, "chatroom_history", parameters_json, cb, user_data);
}

// Like every registration below, ignores json_extension and replaces the previous callback.
NIM_API void nim_chatroom_reg_enter_cb(const char* /*json_extension*/, NimChatRoomEnterCallback cb,
                                       const void* user_data)
{
    NimChatRoom::Instance().RegEnter(cb, user_data);
}

NIM_API void nim_chatroom_reg_exit_cb(const char* /*json_extension*/, NimChatRoomExitCallback cb, const void* user_data)
{
    NimChatRoom::Instance().RegExit(cb, user_data);
}

NIM_API void nim_chatroom_reg_receive_msg_cb(const char* /*json_extension*/, NimChatRoomTextCallback cb,
                                             const void* user_data)
{
    NimChatRoom::Instance().RegReceive(cb, user_data);
}

NIM_API void nim_chatroom_reg_send_msg_ack_cb(const char* /*json_extension*/, NimChatRoomAckCallback cb,
                                              const void* user_data)
{
    NimChatRoom::Instance().RegSendAck(cb, user_data);
}

NIM_API void nim_chatroom_reg_link_condition_cb(const char* /*json_extension*/, NimChatRoomLinkCallback cb,
                                                const void* user_data)
{
    NimChatRoom::Instance().RegLinkCondition(cb, user_data);
}

NIM_API void nim_chatroom_reg_receive_notification_cb(const char* /*json_extension*/, NimChatRoomTextCallback cb,
                                                      const void* user_data)
{
    NimChatRoom::Instance().RegNotification(cb, user_data);
}
