#include "TeacherControlReader.h"

#include "GuardedJson.h"
#include "LogText.h"
#include "TeacherControlKeys.h"

#include <glog/logging.h>
#include <json/json.h>

#include <cstring>
#include <utility>

namespace {

using namespace teacher_control_keys;
using Kind = TeacherControlMessage::Kind;

std::string TextOf(const Json::Value& object, const char* key)
{
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

bool CheckOf(const Json::Value& object)
{
    const Json::Value& value = object[kCheck];
    if (value.isBool())
        return value.asBool();
    if (value.isNumeric())
        return value.asDouble() != 0.0;
    return false;
}

bool IsWebUrl(const std::string& url)
{
    auto startsWith = [&url](const char* prefix) {
        const size_t n = std::strlen(prefix);
        if (url.size() <= n)
            return false;
        for (size_t i = 0; i < n; ++i) {
            const char c = url[i];
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower != prefix[i])
                return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

std::vector<TeacherControlMember> MembersOf(const Json::Value& message)
{
    std::vector<TeacherControlMember> members;
    const Json::Value& list = message[kUserList];
    if (!list.isArray())
        return members;
    for (const Json::Value& entry : list) {
        if (!entry.isObject())
            continue;
        TeacherControlMember member;
        member.userId = TextOf(entry, kUserId);
        if (member.userId.empty())
            continue;
        member.userName = TextOf(entry, kUserName);
        const Json::Value& active = entry[kVideoActive];
        member.videoActive = active.isBool() && active.asBool();
        member.photo = TextOf(entry, kPhoto);
        if (!IsWebUrl(member.photo))
            member.photo.clear();
        members.push_back(std::move(member));
    }
    return members;
}

Kind KindForAll(const std::string& type)
{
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

    const std::string to = TextOf(message, kToUserId);
    const std::string type = TextOf(message, kType);
    Kind kind = Kind::Ignored;
    if (to == kToAll)
        kind = KindForAll(type);
    else if (!ownUserId_.empty() && to == ownUserId_)
        kind = KindForOwn(type);
    if (kind == Kind::Ignored)
        return result;

    if (kind != Kind::EnabledCamera && (teacherId_.empty() || fromUserId != teacherId_)) {
        // Any member of the group can send these, as often as it likes: a verbose
        // line only, never one per message in the default log.
        VLOG(1) << "Teacher control \"" << common::EscapedForLog(type) << "\" from "
                << common::EscapedForLog(fromUserId) << ", who is not the teacher; ignored";
        return result;
    }
    result.kind = kind;
    result.fromUserId = fromUserId;
    result.check = CheckOf(message);
    if (kind == Kind::UserList)
        result.members = MembersOf(message);
    return result;
}
