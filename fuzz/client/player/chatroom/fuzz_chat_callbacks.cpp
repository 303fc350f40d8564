// Every callback text the chat-room client reads (login and relogin results,
// multi-spot notices, member and history answers, messages, notifications) and
// the room id texts: any input gives a record, never a crash.
#include "ChatCallbackReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* json = text.c_str();  // the SDK hands texts over NUL-terminated
    chatroom::ReadLoginResult(json);
    chatroom::ReadMultiSpotNotice(json);
    for (const auto& member : chatroom::ReadMembers(json))
        (void)member.account.size();
    for (const auto& message : chatroom::ReadMessages(json))
        (void)message.attachment.size();
    chatroom::ReadMessage(json);
    const nim_chatroom::ChatRoomNotification notification = chatroom::ReadNotification(json);
    (void)notification.targetNicks.size();
    const std::int64_t room = chatroom::ReadRoomId(text);
    if (room < INT32_MIN || room > INT32_MAX)
        std::abort();
    return 0;
}
