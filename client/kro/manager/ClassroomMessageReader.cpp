#include "ClassroomMessageReader.h"

#include "ClassroomMessageKeys.h"
#include "GuardedJson.h"

#include <glog/logging.h>
#include <json/json.h>

#include <utility>

namespace {

using namespace classroom_message_keys;

std::string TextOf(const Json::Value& object, const char* key)
{
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

// Integral members only; any other type (a fraction, a text, a missing member) is 0.
Json::Int64 IntOf(const Json::Value& object, const char* key)
{
    const Json::Value& value = object[key];
    if (value.isInt64())
        return value.asInt64();
    return 0;
}

std::vector<std::string> TextsOf(const Json::Value& object, const char* key)
{
    std::vector<std::string> texts;
    const Json::Value& value = object[key];
    if (!value.isArray())
        return texts;
    for (const Json::Value& entry : value) {
        if (entry.isString())
            texts.push_back(entry.asString());
    }
    return texts;
}

const Json::Value& ElementsOf(const Json::Value& message)
{
    static const Json::Value empty(Json::arrayValue);
    const Json::Value& elements = message[kElemArray];
    return elements.isArray() ? elements : empty;
}

bool IsOtherChannel(const std::string& ext)
{
    return ext == kBoardSyncExt || ext == kOfflineRecordExt;
}

}  // namespace

ClassroomMessageReader::ClassroomMessageReader(std::string groupId, std::string ownUserId)
    : groupId_(std::move(groupId)),
      ownUserId_(std::move(ownUserId))
{
}

bool ClassroomMessageReader::IsClassGroup(const std::string& groupId) const
{
    // Before the first join there is no class group, and no message names it.
    return !groupId_.empty() && groupId == groupId_;
}

void ClassroomMessageReader::Read(const std::string& jsonMsgArray, ClassroomMessageSink& sink) const
{
    if (jsonMsgArray.empty())
        return;
    Json::Value messages;
    if (common::ReadJson(jsonMsgArray, messages, "Received messages") != common::JsonRead::Ok) {
        LOG(WARNING) << "Received messages are not JSON; ignored";
        return;
    }
    if (!messages.isArray()) {
        LOG(WARNING) << "Received messages are not a JSON array; ignored";
        return;
    }

    bool tagged = false;
    for (const Json::Value& message : messages) {
        if (!message.isObject())
            continue;
        const Json::Int64 convType = IntOf(message, kConvType);
        const std::string sender = TextOf(message, kSender);
        if (convType == kConvC2C) {
            for (const Json::Value& element : ElementsOf(message)) {
                if (!element.isObject())
                    continue;
                const Json::Int64 type = IntOf(element, kElemType);
                if (type == kElemText)
                    sink.TextMessage(sender, TextOf(element, kTextContent));
                else if (type == kElemCustom)
                    sink.CustomMessage(sender, TextOf(element, kCustomData));
            }
        } else if (convType == kConvGroup) {
            tagged = false;
            if (!IsClassGroup(TextOf(message, kConvId)))
                continue;
            for (const Json::Value& element : ElementsOf(message)) {
                if (!element.isObject())
                    continue;
                const Json::Int64 type = IntOf(element, kElemType);
                if (type == kElemText) {
                    sink.GroupTextMessage(sender, TextOf(element, kTextContent));
                } else if (type == kElemCustom) {
                    if (IsOtherChannel(TextOf(element, kCustomExt)))
                        tagged = true;
                    else
                        sink.GroupCustomMessage(sender, TextOf(element, kCustomData));
                } else if (type == kElemGroupTips) {
                    const Json::Int64 tipType = IntOf(element, kTipType);
                    if (tipType == kTipMembersJoined) {
                        std::vector<std::string> joined;
                        for (std::string& user : TextsOf(element, kTipUserArray)) {
                            if (user != ownUserId_)
                                joined.push_back(std::move(user));
                        }
                        sink.MemberJoin(joined);
                    } else if (tipType == kTipMemberQuit) {
                        sink.MemberQuit({TextOf(element, kTipOpUser)});
                    } else if (tipType == kTipMembersRemoved) {
                        sink.MemberQuit(TextsOf(element, kTipUserArray));
                    }
                }
            }
        } else if (convType == kConvSystem) {
            for (const Json::Value& element : ElementsOf(message)) {
                if (!element.isObject() || IntOf(element, kElemType) != kElemGroupReport)
                    continue;
                if (IntOf(element, kReportType) == kReportGroupDissolved &&
                    IsClassGroup(TextOf(element, kReportGroupId)))
                    sink.ClassroomDestroy();
            }
        }
    }
    if (!tagged)
        sink.WholeMessage(jsonMsgArray);
}
