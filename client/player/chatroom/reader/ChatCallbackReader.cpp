#include "ChatCallbackReader.h"

#include "GuardedRapidJson.h"

#include <rapidjson/document.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace chatroom {

namespace {

using rapidjson::Value;

// The text as a document. A text that is not JSON (or nests too deep) gives a null
// document, which has no members and no items.
rapidjson::Document Parse(const char* json)
{
    rapidjson::Document document;
    if (json != nullptr)
        common::ReadRapidJson(std::string_view(json, std::strlen(json)), document, "Chat-room callback text");
    return document;
}

const Value& Null()
{
    static const Value null;
    return null;
}

// object[key] when object is an object that has it (the first of duplicates), else null.
const Value& Member(const Value& object, const char* key)
{
    if (!object.IsObject())
        return Null();
    const auto it = object.FindMember(key);
    return it == object.MemberEnd() ? Null() : it->value;
}

std::int64_t Int64Of(const Value& value, std::int64_t fallback = 0)
{
    if (value.IsInt64())
        return value.GetInt64();
    if (!value.IsDouble())
        return fallback;
    const double number = value.GetDouble();
    // Whole numbers within the range only (2^63 itself is outside it).
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0)
        return fallback;
    return static_cast<std::int64_t>(number);
}

int IntOf(const Value& value, int fallback = 0)
{
    const std::int64_t wide = Int64Of(value, fallback);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(wide);
}

std::string TextOf(const Value& value)
{
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : std::string();
}

nim_chatroom::ChatRoomMessage MessageOf(const Value& object)
{
    nim_chatroom::ChatRoomMessage message;
    message.roomId = Int64Of(Member(object, nim_keys::kRoomId));
    message.fromAccount = TextOf(Member(object, nim_keys::kFromId));
    message.fromNick = TextOf(Member(object, nim_keys::kFromNick));
    message.timeTag = Int64Of(Member(object, nim_keys::kTime));
    message.type = IntOf(Member(object, nim_keys::kMsgType));
    message.attachment = TextOf(Member(object, nim_keys::kMsgAttach));
    message.clientMsgId = TextOf(Member(object, nim_keys::kClientMsgId));
    message.body = TextOf(Member(object, nim_keys::kBody));
    return message;
}

std::list<std::string> TextsOf(const Value& value)
{
    std::list<std::string> texts;
    if (value.IsArray())
        for (const Value& item : value.GetArray())
            texts.push_back(TextOf(item));
    return texts;
}

}  // namespace

LoginResult ReadLoginResult(const char* json)
{
    const rapidjson::Document document = Parse(json);
    return LoginResult{IntOf(Member(document, nim_keys::kErrCode)), IntOf(Member(document, nim_keys::kLoginStep))};
}

MultiSpotNotice ReadMultiSpotNotice(const char* json)
{
    const rapidjson::Document document = Parse(json);
    MultiSpotNotice notice;
    notice.type = IntOf(Member(document, nim_keys::kMultiSpotNotifyType));
    const Value& clients = Member(document, nim_keys::kOtherClientsPres);
    if (clients.IsArray()) {
        for (const Value& client : clients.GetArray()) {
            if (IntOf(Member(client, nim_keys::kClientType)) == nim::client_type::kPc)
                notice.otherPcClient = true;
        }
    }
    return notice;
}

QVector<nim_chatroom::ChatRoomMemberInfo> ReadMembers(const char* json)
{
    QVector<nim_chatroom::ChatRoomMemberInfo> members;
    const rapidjson::Document document = Parse(json);
    if (!document.IsArray())
        return members;
    for (const Value& item : document.GetArray()) {
        if (!item.IsObject())
            continue;
        nim_chatroom::ChatRoomMemberInfo member;
        member.roomId = Int64Of(Member(item, nim_keys::kRoomId));
        member.account = TextOf(Member(item, nim_keys::kAccountId));
        member.nick = TextOf(Member(item, nim_keys::kNick));
        member.avatar = TextOf(Member(item, nim_keys::kAvatar));
        member.onlineState = IntOf(Member(item, nim_keys::kOnlineState));
        member.guestFlag = IntOf(Member(item, nim_keys::kGuestFlag));
        member.muted = Member(item, nim_keys::kIsMuted).IsTrue();
        members.push_back(member);
    }
    return members;
}

nim_chatroom::ChatRoomMessage ReadMessage(const char* json)
{
    return MessageOf(Parse(json));
}

std::list<nim_chatroom::ChatRoomMessage> ReadMessages(const char* json)
{
    std::list<nim_chatroom::ChatRoomMessage> messages;
    const rapidjson::Document document = Parse(json);
    if (!document.IsArray())
        return messages;
    for (const Value& item : document.GetArray()) {
        if (item.IsObject())
            messages.push_back(MessageOf(item));
    }
    return messages;
}

nim_chatroom::ChatRoomNotification ReadNotification(const char* json)
{
    const rapidjson::Document document = Parse(json);
    nim_chatroom::ChatRoomNotification notification;
    notification.id = IntOf(Member(document, nim_keys::kNotificationId));
    notification.ext = TextOf(Member(document, nim_keys::kExt));
    notification.operatorAccount = TextOf(Member(document, nim_keys::kOperator));
    notification.operatorNick = TextOf(Member(document, nim_keys::kOperatorNick));
    notification.targetAccounts = TextsOf(Member(document, nim_keys::kTarget));
    notification.targetNicks = TextsOf(Member(document, nim_keys::kTargetNick));
    return notification;
}

std::int64_t ReadRoomId(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::int64_t value = 0;
    const std::int64_t limit =
        negative ? -std::int64_t(std::numeric_limits<std::int32_t>::min()) : std::numeric_limits<std::int32_t>::max();
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return negative ? -value : value;
}

}  // namespace chatroom
