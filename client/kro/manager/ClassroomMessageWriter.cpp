/*
 * Builds the JSON texts that the classroom manager sends. A message holds one element plus the
 * conversation, the optional sender and the current time. The offline record information is a
 * separate data text, wrapped in a tagged group message without a sender. All output is written
 * compactly with jsoncpp.
 */
#include "ClassroomMessageWriter.h"

#include "ClassroomMessageKeys.h"
#include "NuvixKeys.h"

#include <json/json.h>

#include <ctime>

namespace classroom_message_writer {

namespace {

using namespace classroom_message_keys;
using namespace nuvix_keys;

std::string WriteCompact(const Json::Value& value)
{
    // An empty indentation makes jsoncpp write the whole value on one line, without line breaks or
    // padding.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// The element array always holds exactly this one element, and convType is written as the plain
// integer it was given.
std::string MessageWith(const Json::Value& element, const std::string& sender, const std::string& convId, int convType)
{
    Json::Value message(Json::objectValue);
    Json::Value elements(Json::arrayValue);
    elements.append(element);
    // One reading of the clock in whole seconds is used as both client and server time, so the two
    // are always equal.
    const Json::Int64 now = static_cast<Json::Int64>(std::time(nullptr));
    message[kElemArray] = elements;
    message[kSender] = sender;
    message[kClientTime] = now;
    message[kServerTime] = now;
    message[kConvId] = convId;
    message[kConvType] = convType;
    return WriteCompact(message);
}

}  // namespace

std::string TextMessage(const std::string& sender, const std::string& convId, int convType, const std::string& text)
{
    Json::Value element(Json::objectValue);
    element[kElemType] = kElemText;
    element[kTextContent] = text;
    return MessageWith(element, sender, convId, convType);
}

std::string CustomMessage(const std::string& sender, const std::string& convId, int convType, const std::string& data)
{
    Json::Value element(Json::objectValue);
    element[kElemType] = kElemCustom;
    element[kCustomData] = data;
    return MessageWith(element, sender, convId, convType);
}

std::string OfflineRecordData(uint32_t tickMs, int64_t localMs, int64_t networkMs)
{
    Json::Value data(Json::objectValue);  // the writer puts the keys in ascending order
    // The tick is widened to 64 bits without a sign, so a wrapped counter near 4294967295 is
    // written as that positive number.
    data["avsdk_time"] = Json::Int64(tickMs);
    data["board_time"] = Json::Int64(localMs);
    data["time_line"] = Json::Int64(networkMs);
    data["type"] = 1008;
    return WriteCompact(data);
}

// There is no sender member, unlike MessageWith. The ext tag marks the element for the offline
// record channel, and a reader holding the same keys sets it aside.
std::string OfflineRecordMessage(const std::string& groupId, const std::string& data)
{
    Json::Value element(Json::objectValue);
    element[kElemType] = kElemCustom;
    element[kCustomData] = data;
    element[kCustomExt] = kOfflineRecordExt;
    Json::Value elements(Json::arrayValue);
    elements.append(element);
    const Json::Int64 now = static_cast<Json::Int64>(std::time(nullptr));
    Json::Value message(Json::objectValue);
    message[kElemArray] = elements;
    message[kClientTime] = now;
    message[kServerTime] = now;
    message[kConvId] = groupId;
    message[kConvType] = kConvGroup;
    return WriteCompact(message);
}

std::string GroupIdOf(int32_t classId)
{
    // For example, class id 42 gives "42" and -7 gives "-7". There is no padding or prefix.
    return std::to_string(classId);
}

}  // namespace classroom_message_writer
