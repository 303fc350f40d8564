/*
 * Parses one group custom message from JSON into a TeacherControlMessage that the dispatcher can
 * act on. to_user_id picks the table: "all" goes to KindForAll(), the own id goes to KindForOwn(),
 * and any other target is ignored. Every kind except enabledCamera must come from teacherId_. Only
 * user lists carry members, and MembersOf() cleans those up. Any rejection returns the message as
 * it was default-constructed.
 */
#include "TeacherControlReader.h"

#include "GuardedJson.h"
#include "JsonMembers.h"
#include "LogText.h"
#include "TeacherControlKeys.h"
#include "WebAddress.h"

#include <QString>

#include <glog/logging.h>
#include <json/json.h>

#include <utility>

namespace {

using namespace teacher_control_keys;
using Kind = TeacherControlMessage::Kind;

bool IsWebUrl(const std::string& url)
{
    // A photo counts only if common::IsAddressFor accepts it with an http or https scheme.
    return common::IsAddressFor(QString::fromStdString(url), {"http", "https"});
}

std::vector<TeacherControlMember> MembersOf(const Json::Value& message)
{
    std::vector<TeacherControlMember> members;
    for (const Json::Value& entry : common::ArrayMember(message, kUserList)) {
        // Entries that are not objects, or that have no user id, are skipped, so every member
        // returned has a non-empty id.
        if (!entry.isObject())
            continue;
        TeacherControlMember member;
        member.userId = common::StringMember(entry, kUserId);
        if (member.userId.empty())
            continue;
        member.userName = common::StringMember(entry, kUserName);
        member.videoActive = common::BoolMember(entry, kVideoActive);
        member.photo = common::StringMember(entry, kPhoto);
        // A photo that is not a web address is cleared rather than dropping the member, so the
        // student still gets a name and a tile.
        if (!IsWebUrl(member.photo))
            member.photo.clear();
        members.push_back(std::move(member));
    }
    return members;
}

Kind KindForAll(const std::string& type)
{
    // Only broadcast types are valid here. Example: "get out" sent to "all" is not in this table
    // and becomes Ignored.
    if (type == kUserNames)
        return Kind::UserList;
    if (type == kSwitchWhiteboard)
        return Kind::SwitchWhiteboard;
    if (type == kSwitchScreenShare)
        return Kind::SwitchScreenShare;
    if (type == kEnabledCamera)
        return Kind::EnabledCamera;
    return Kind::Ignored;
}

Kind KindForOwn(const std::string& type)
{
    // These types count only when addressed to this user; broadcast, they fall through
    // KindForAll() to Ignored.
    if (type == kWhiteboardControl)
        return Kind::WhiteboardControl;
    if (type == kCameraControl)
        return Kind::CameraControl;
    if (type == kMicControl)
        return Kind::MicControl;
    if (type == kGetOut)
        return Kind::GetOut;
    if (type == kCanOpenCamera)
        return Kind::CameraAnswer;
    return Kind::Ignored;
}

}  // namespace

TeacherControlReader::TeacherControlReader(std::string ownUserId, std::string teacherId)
    : ownUserId_(std::move(ownUserId)),
      teacherId_(std::move(teacherId))
{
}

TeacherControlMessage TeacherControlReader::Read(const std::string& fromUserId, const std::string& data) const
{
    TeacherControlMessage result;
    Json::Value message;
    if (common::ReadJson(data, message, "Group custom message") != common::JsonRead::Ok || !message.isObject())
        return result;

    const std::string to = common::StringMember(message, kToUserId);
    const std::string type = common::StringMember(message, kType);
    Kind kind = Kind::Ignored;
    // The emptiness check keeps an empty own id from matching a message whose to_user_id is empty.
    if (to == kToAll)
        kind = KindForAll(type);
    else if (!ownUserId_.empty() && to == ownUserId_)
        kind = KindForOwn(type);
    if (kind == Kind::Ignored)
        return result;

    // enabledCamera is the one kind taken from any sender, since each student broadcasts its own
    // camera state. An empty teacherId_ rejects every other kind.
    if (kind != Kind::EnabledCamera && (teacherId_.empty() || fromUserId != teacherId_)) {
        // Any member of the group can send these, as often as it likes: a verbose
        // line only, never one per message in the default log.
        VLOG(1) << "Teacher control \"" << common::EscapedForLog(type) << "\" from "
                << common::EscapedForLog(fromUserId) << ", who is not the teacher; ignored";
        return result;
    }
    result.kind = kind;
    result.fromUserId = fromUserId;
    // Read for every kind; kinds that carry no flag simply leave it unused.
    result.check = common::BoolMember(message, kCheck);
    if (kind == Kind::UserList)
        result.members = MembersOf(message);
    return result;
}
