/*
 * Converts the JSON texts that the chat-room SDK passes to its callbacks into login results,
 * multi-spot notices, member lists, messages and notifications, parsing with RapidJSON. Parse
 * turns each text into a document once. Fields are then read through the common::...Member helpers
 * and ToString, whose results for missing or mistyped members decide the defaults. Functions that
 * expect an array return an empty list when the document is not one, and they skip items that are
 * not objects. ReadRoomId reads a decimal room id from plain text, with no JSON involved.
 */
#include "ChatCallbackReader.h"

#include "GuardedRapidJson.h"
#include "RapidJsonMembers.h"

#include <rapidjson/document.h>

#include <cctype>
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
    // A null pointer is never handed to strlen; it leaves the document in its default null state.
    if (json != nullptr)
        common::ReadRapidJson(std::string_view(json, std::strlen(json)), document, "Chat-room callback text");
    return document;
}

// The texts of an array, in order; an item of another type reads as an empty text
// and keeps its place, so that parallel lists (accounts and nicks) stay aligned.
std::list<std::string> TextsOf(const Value& value)
{
    std::list<std::string> texts;
    // A value that is not an array, such as a member that is missing, gives an empty list.
    if (value.IsArray()) {
        for (const Value& item : value.GetArray()) {
            std::string text;
            common::ToString(item, text);
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

nim_chatroom::ChatRoomMessage MessageOf(const Value& object)
{
    nim_chatroom::ChatRoomMessage message;
    // Each field is read on its own, so missing keys leave only those fields at their defaults.
    message.roomId = common::Int64Member(object, nim_keys::kRoomId);
    message.fromAccount = common::StringMember(object, nim_keys::kFromId);
    message.fromNick = common::StringMember(object, nim_keys::kFromNick);
    message.timeTag = common::Int64Member(object, nim_keys::kTime);
    message.type = common::Int32Member(object, nim_keys::kMsgType);
    message.attachment = common::StringMember(object, nim_keys::kMsgAttach);
    message.clientMsgId = common::StringMember(object, nim_keys::kClientMsgId);
    message.body = common::StringMember(object, nim_keys::kBody);
    return message;
}

}  // namespace

LoginResult ReadLoginResult(const char* json)
{
    const rapidjson::Document document = Parse(json);
    // The error code comes first, then the login step, in the order of LoginResult's members.
    return LoginResult{common::Int32Member(document, nim_keys::kErrCode),
                       common::Int32Member(document, nim_keys::kLoginStep)};
}

MultiSpotNotice ReadMultiSpotNotice(const char* json)
{
    const rapidjson::Document document = Parse(json);
    MultiSpotNotice notice;
    notice.type = common::Int32Member(document, nim_keys::kMultiSpotNotifyType);
    for (const Value& client : common::ArrayMember(document, nim_keys::kOtherClientsPres).GetArray()) {
        // Any one entry of PC client type sets the flag, and later entries never clear it.
        if (common::Int32Member(client, nim_keys::kClientType) == nim::client_type::kPc)
            notice.otherPcClient = true;
    }
    return notice;
}

QVector<nim_chatroom::ChatRoomMemberInfo> ReadMembers(const char* json)
{
    QVector<nim_chatroom::ChatRoomMemberInfo> members;
    const rapidjson::Document document = Parse(json);
    // A text that is not a JSON array, or not JSON at all, yields no members rather than an error.
    if (!document.IsArray())
        return members;
    for (const Value& item : document.GetArray()) {
        // Non-object items are skipped, so the list can be shorter than the array.
        if (!item.IsObject())
            continue;
        nim_chatroom::ChatRoomMemberInfo member;
        member.roomId = common::Int64Member(item, nim_keys::kRoomId);
        member.account = common::StringMember(item, nim_keys::kAccountId);
        member.nick = common::StringMember(item, nim_keys::kNick);
        member.avatar = common::StringMember(item, nim_keys::kAvatar);
        member.onlineState = common::Int32Member(item, nim_keys::kOnlineState);
        member.guestFlag = common::Int32Member(item, nim_keys::kGuestFlag);
        member.muted = common::BoolMember(item, nim_keys::kIsMuted);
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
    // As with members, a non-array text gives an empty list; object items keep their array order.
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
    notification.id = common::Int32Member(document, nim_keys::kNotificationId);
    notification.ext = common::StringMember(document, nim_keys::kExt);
    notification.operatorAccount = common::StringMember(document, nim_keys::kOperator);
    notification.operatorNick = common::StringMember(document, nim_keys::kOperatorNick);
    // Targets and their nicks are read as two separate lists. Because TextsOf keeps positions,
    // items at the same index stay paired as they were in the JSON arrays.
    notification.targetAccounts = TextsOf(common::Member(document, nim_keys::kTarget));
    notification.targetNicks = TextsOf(common::Member(document, nim_keys::kTargetNick));
    return notification;
}

std::int64_t ReadRoomId(const std::string& text)
{
    std::size_t at = 0;
    // Leading white space and one optional sign are accepted, and reading stops at the first
    // non-digit: "+7x" gives 7, and "x7" gives 0.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::int64_t value = 0;
    // The cap depends on the sign: "-2147483649" stops at 2147483648 and returns -2147483648,
    // while "2147483648" stops at 2147483647.
    const std::int64_t limit =
        negative ? -std::int64_t(std::numeric_limits<std::int32_t>::min()) : std::numeric_limits<std::int32_t>::max();
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // Before this multiply, value never exceeds the limit, so value*10+9 stays far inside
        // int64 and cannot overflow.
        value = value * 10 + (text[at] - '0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return negative ? -value : value;
}

}  // namespace chatroom
