#pragma once

// Reading of the chat-room SDK's callback texts. The texts come from outside and
// are read leniently (JsonMembers.h): a missing or mistyped member reads as the
// record's default, a text that is not JSON reads as an empty record or list.
// Nothing here throws or interprets the texts' contents (messages and nicks are
// carried as data).

#include "NimSdk.h"

#include <QVector>

#include <list>
#include <string>

namespace chatroom {

struct LoginResult {
    int code = 0;  // "err_code"
    int step = 0;  // "login_step"
};

struct MultiSpotNotice {
    int type = 0;                // "multi_spot_notiy_type"
    bool otherPcClient = false;  // one of "other_clients_pres" has "client_type" 4
};

LoginResult ReadLoginResult(const char* json);
MultiSpotNotice ReadMultiSpotNotice(const char* json);
// Members of a member answer (an array); items that are not objects are skipped.
QVector<nim_chatroom::ChatRoomMemberInfo> ReadMembers(const char* json);
nim_chatroom::ChatRoomMessage ReadMessage(const char* json);
// Messages of a history answer (an array), in the order given.
std::list<nim_chatroom::ChatRoomMessage> ReadMessages(const char* json);
nim_chatroom::ChatRoomNotification ReadNotification(const char* json);

// The decimal value of a chat-room id text as a 32-bit signed number, widened:
// leading blanks and a sign, then the leading digits; no digits gives 0, a value
// beyond 32 bits is held at the nearest end of the range.
std::int64_t ReadRoomId(const std::string& text);

}  // namespace chatroom
