/*
 * Converts the JSON texts that the chat-room SDK passes to its callbacks into login results,
 * multi-spot notices, member lists, messages and notifications, using Qt's JSON classes. Each
 * public Read function parses its text once through Parse and then reads fields with the helpers
 * below. The helpers never fail: a missing key, a value of the wrong type or a number that does
 * not fit yields 0, an empty text or false. Text that is null, or not JSON of the expected shape,
 * thus reads as a record of defaults or an empty list. ReadRoomId stands apart and reads a decimal
 * room id from plain text.
 */
#include "ChatCallbackReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <cmath>
#include <limits>

namespace chatroom {

namespace {

QJsonDocument Parse(const char* json)
{
    // A null text reads as an empty document, so every Read function can be handed a null pointer
    // from the SDK.
    if (json == nullptr)
        return QJsonDocument();
    return QJsonDocument::fromJson(QByteArray(json));
}

QJsonObject ParseObject(const char* json)
{
    return Parse(json).object();  // empty unless the text is an object
}

QJsonArray ParseArray(const char* json)
{
    return Parse(json).array();  // empty unless the text is an array
}

std::int64_t Int64Of(const QJsonValue& value, std::int64_t fallback = 0)
{
    // JSON numbers arrive as doubles; strings, booleans, null and missing values give the
    // fallback.
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // Whole numbers within the range only (2^63 itself is outside it).
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0)
        return fallback;
    // The checks above keep this cast defined: 12.0 gives 12, while 12.5, NaN or 1e19 give the
    // fallback.
    return static_cast<std::int64_t>(number);
}

int IntOf(const QJsonValue& value, int fallback = 0)
{
    // Reads through Int64Of first, then rejects what int cannot hold: 3000000000 passes Int64Of
    // but exceeds the int maximum, so the fallback is returned rather than a wrapped value.
    const std::int64_t wide = Int64Of(value, fallback);
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(wide);
}

std::string TextOf(const QJsonValue& value)
{
    // Only JSON strings count; a number such as 42 yields an empty text, not "42".
    return value.isString() ? value.toString().toStdString() : std::string();
}

nim_chatroom::ChatRoomMessage MessageOf(const QJsonObject& object)
{
    // Each field is read on its own, so a message missing some keys still comes back with the
    // others filled.
    nim_chatroom::ChatRoomMessage message;
    message.roomId = Int64Of(object.value(nim_keys::kRoomId));
    message.fromAccount = TextOf(object.value(nim_keys::kFromId));
    message.fromNick = TextOf(object.value(nim_keys::kFromNick));
    message.timeTag = Int64Of(object.value(nim_keys::kTime));
    message.type = IntOf(object.value(nim_keys::kMsgType));
    message.attachment = TextOf(object.value(nim_keys::kMsgAttach));
    message.clientMsgId = TextOf(object.value(nim_keys::kClientMsgId));
    message.body = TextOf(object.value(nim_keys::kBody));
    return message;
}

std::list<std::string> TextsOf(const QJsonValue& value)
{
    std::list<std::string> texts;
    // toArray gives an empty array for a non-array value. A non-string item reads as an empty text
    // but keeps its place, so parallel account and nick lists stay aligned.
    for (const QJsonValue& item : value.toArray())
        texts.push_back(TextOf(item));
    return texts;
}

}  // namespace

LoginResult ReadLoginResult(const char* json)
{
    const QJsonObject object = ParseObject(json);
    return LoginResult {IntOf(object.value(nim_keys::kErrCode)), IntOf(object.value(nim_keys::kLoginStep))};
}

MultiSpotNotice ReadMultiSpotNotice(const char* json)
{
    const QJsonObject object = ParseObject(json);
    MultiSpotNotice notice;
    notice.type = IntOf(object.value(nim_keys::kMultiSpotNotifyType));
    for (const QJsonValue& client : object.value(nim_keys::kOtherClientsPres).toArray()) {
        // A client entry that is not an object reads as an empty object, so its type is 0. Any one
        // PC entry sets the flag, and later entries never clear it.
        if (IntOf(client.toObject().value(nim_keys::kClientType)) == nim::client_type::kPc)
            notice.otherPcClient = true;
    }
    return notice;
}

QVector<nim_chatroom::ChatRoomMemberInfo> ReadMembers(const char* json)
{
    QVector<nim_chatroom::ChatRoomMemberInfo> members;
    for (const QJsonValue& item : ParseArray(json)) {
        // Items that are not objects are skipped, so the result can be shorter than the array.
        if (!item.isObject())
            continue;
        const QJsonObject object = item.toObject();
        nim_chatroom::ChatRoomMemberInfo member;
        member.roomId = Int64Of(object.value(nim_keys::kRoomId));
        member.account = TextOf(object.value(nim_keys::kAccountId));
        member.nick = TextOf(object.value(nim_keys::kNick));
        member.avatar = TextOf(object.value(nim_keys::kAvatar));
        member.onlineState = IntOf(object.value(nim_keys::kOnlineState));
        member.guestFlag = IntOf(object.value(nim_keys::kGuestFlag));
        // toBool gives false for anything but a JSON true, including a missing key.
        member.muted = object.value(nim_keys::kIsMuted).toBool();
        members.push_back(member);
    }
    return members;
}

nim_chatroom::ChatRoomMessage ReadMessage(const char* json)
{
    return MessageOf(ParseObject(json));
}

std::list<nim_chatroom::ChatRoomMessage> ReadMessages(const char* json)
{
    std::list<nim_chatroom::ChatRoomMessage> messages;
    // Non-object items are dropped; the rest keep their array order.
    for (const QJsonValue& item : ParseArray(json)) {
        if (item.isObject())
            messages.push_back(MessageOf(item.toObject()));
    }
    return messages;
}

nim_chatroom::ChatRoomNotification ReadNotification(const char* json)
{
    const QJsonObject object = ParseObject(json);
    nim_chatroom::ChatRoomNotification notification;
    notification.id = IntOf(object.value(nim_keys::kNotificationId));
    notification.ext = TextOf(object.value(nim_keys::kExt));
    notification.operatorAccount = TextOf(object.value(nim_keys::kOperator));
    notification.operatorNick = TextOf(object.value(nim_keys::kOperatorNick));
    notification.targetAccounts = TextsOf(object.value(nim_keys::kTarget));
    notification.targetNicks = TextsOf(object.value(nim_keys::kTargetNick));
    return notification;
}

std::int64_t ReadRoomId(const std::string& text)
{
    // Skips leading white space, takes an optional sign, then reads digits up to the first
    // non-digit: "  42ab" gives 42, and "abc" or "" gives 0.
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::int64_t value = 0;
    // The magnitude is capped at the 32-bit bounds before the sign is applied: "99999999999" stops
    // at 2147483647, and "-99999999999" stops at 2147483648, giving -2147483648.
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // Before this step, value is at most the limit, so value*10+9 stays far inside int64 and
        // cannot overflow.
        value = value * 10 + (text[at] - '0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return negative ? -value : value;
}

}  // namespace chatroom
