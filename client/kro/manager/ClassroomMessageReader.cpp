/*
 * Turns one received batch into sink calls. The text is parsed once and each message is routed by
 * its conversation type. Person-to-person messages pass their text and custom elements straight
 * on. Class-group messages pass text and untagged custom elements on, and turn the service's
 * member tips into join and quit lists. System messages yield the classroom's end when the class
 * group is dissolved. After the loop the whole text goes to the sink, unless the batch's last
 * group message held an element tagged for another channel.
 */
#include "ClassroomMessageReader.h"

#include "ClassroomMessageKeys.h"
#include "GuardedJson.h"
#include "JsonMembers.h"
#include "LogText.h"
#include "NuvixKeys.h"

#include <glog/logging.h>
#include <json/json.h>

#include <utility>

namespace {

using namespace classroom_message_keys;
using namespace nuvix_keys;

// The texts of an array member; items of another type are skipped (they name no user).
std::vector<std::string> TextsOf(const Json::Value& object, const char* key)
{
    // Each item goes through common::ToString, and only the items it accepts are kept, in their
    // array order.
    std::vector<std::string> texts;
    for (const Json::Value& entry : common::ArrayMember(object, key)) {
        std::string text;
        if (common::ToString(entry, text))
            texts.push_back(std::move(text));
    }
    return texts;
}

// Matches the two tags exactly: a custom element with an empty or unknown ext stays with the
// classroom manager.
bool IsOtherChannel(const std::string& ext)
{
    return ext == kBoardSyncExt || ext == kOfflineRecordExt;
}

// The service stamps every member's message with the member's id; what it writes
// itself (group tips and reports) has no sender.
bool FromService(const std::string& sender, const char* what)
{
    // An empty sender is the only case accepted. The check runs only after the element type has
    // matched, so it logs only for tips or reports that carry a sender.
    if (sender.empty())
        return true;
    LOG(WARNING) << "Ignored " << what << " from member " << common::EscapedForLog(sender);
    return false;
}

}  // namespace

ClassroomMessageReader::ClassroomMessageReader(std::string groupId, std::string ownUserId)
    : groupId_(std::move(groupId)),
      ownUserId_(std::move(ownUserId))
{
}

// With an empty groupId_, even a message whose conversation id is empty does not count as the
// class group.
bool ClassroomMessageReader::IsClassGroup(const std::string& groupId) const
{
    // Before the first join there is no class group, and no message names it.
    return !groupId_.empty() && groupId == groupId_;
}

void ClassroomMessageReader::Read(const std::string& jsonMsgArray, ClassroomMessageSink& sink) const
{
    // An empty text gives no sink call at all, not even WholeMessage.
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

    // This decides the final WholeMessage: it reflects only the last group message seen, whatever
    // group that message belongs to.
    bool tagged = false;
    for (const Json::Value& message : messages) {
        if (!message.isObject())
            continue;
        const std::int64_t convType = common::Int64Member(message, kConvType);
        const std::string sender = common::StringMember(message, kSender);
        // Person-to-person elements are passed on without any check of the sender, which may be
        // empty text.
        if (convType == kConvC2C) {
            for (const Json::Value& element : common::ArrayMember(message, kElemArray)) {
                if (!element.isObject())
                    continue;
                const std::int64_t type = common::Int64Member(element, kElemType);
                if (type == kElemText)
                    sink.TextMessage(sender, common::StringMember(element, kTextContent));
                else if (type == kElemCustom)
                    sink.CustomMessage(sender, common::StringMember(element, kCustomData));
            }
        } else if (convType == kConvGroup) {
            // Reset before the group check, so a later group message of any group clears a tag set
            // by an earlier one.
            tagged = false;
            if (!IsClassGroup(common::StringMember(message, kConvId)))
                continue;
            for (const Json::Value& element : common::ArrayMember(message, kElemArray)) {
                if (!element.isObject())
                    continue;
                const std::int64_t type = common::Int64Member(element, kElemType);
                if (type == kElemText) {
                    sink.GroupTextMessage(sender, common::StringMember(element, kTextContent));
                } else if (type == kElemCustom) {
                    // A tagged element reaches no sink call, but it marks the batch, and that can
                    // hold back WholeMessage.
                    if (IsOtherChannel(common::StringMember(element, kCustomExt)))
                        tagged = true;
                    else
                        sink.GroupCustomMessage(sender, common::StringMember(element, kCustomData));
                } else if (type == kElemGroupTips && FromService(sender, "group tips")) {
                    // Tip types other than these three are read and dropped.
                    const std::int64_t tipType = common::Int64Member(element, kTipType);
                    if (tipType == kTipMembersJoined) {
                        std::vector<std::string> joined;
                        for (std::string& user : TextsOf(element, kTipUserArray)) {
                            // The signed-in user is left out of the list. If only that user
                            // joined, MemberJoin still runs, with an empty list.
                            if (user != ownUserId_)
                                joined.push_back(std::move(user));
                        }
                        sink.MemberJoin(joined);
                    } else if (tipType == kTipMemberQuit) {
                        // A quit names its one operator. This gives a one-element list even when
                        // that member is missing and reads as empty text.
                        sink.MemberQuit({common::StringMember(element, kTipOpUser)});
                    } else if (tipType == kTipMembersRemoved) {
                        // Removed members are passed on as listed, without leaving out the
                        // signed-in user.
                        sink.MemberQuit(TextsOf(element, kTipUserArray));
                    }
                }
            }
        } else if (convType == kConvSystem) {
            for (const Json::Value& element : common::ArrayMember(message, kElemArray)) {
                if (!element.isObject() || common::Int64Member(element, kElemType) != kElemGroupReport ||
                    !FromService(sender, "group report"))
                    continue;
                // The dissolved group must be the class group, so a report about any other group
                // is ignored.
                if (common::Int64Member(element, kReportType) == kReportGroupDissolved &&
                    IsClassGroup(common::StringMember(element, kReportGroupId)))
                    sink.ClassroomDestroy();
            }
        }
    }
    // When the batch holds no group message, tagged stays false, so WholeMessage runs.
    if (!tagged)
        sink.WholeMessage(jsonMsgArray);
}
