/*
 * Turns a parsed event or reply payload from the classroom service into a MevokeServiceFrame value
 * without touching any session state. Read dispatches on the event name, checks the keys that
 * event needs and returns a Dropped frame carrying a log line when they are missing or the name is
 * unknown. ReadReplyData fills members, volumes and devices from a reply's data. Both share the
 * device and volume helpers in the anonymous namespace.
 */
#include "MevokeServiceFrame.h"

#include "JsonMembers.h"
#include "wire/Wire.h"

#include <algorithm>

namespace mevoke {

namespace wire = classroom::wire;

namespace {

MevokeServiceFrame Dropped(const char* problem)
{
    MevokeServiceFrame frame;
    frame.kind = MevokeServiceFrame::Kind::Dropped;
    frame.problem = problem;
    return frame;
}

// Each of the three keys is read only when it holds an array; otherwise its optional stays empty
// so the caller keeps that list. Entries without an id are skipped and the id is passed as the
// default name, e.g. [{"id":"c1"}] under cameras gives cameras [(c1, c1)] and leaves mics and
// speakers unset.
MevokeServiceFrame::DeviceLists ReadDevices(const Json::Value& devices)
{
    MevokeServiceFrame::DeviceLists lists;
    for (auto [key, list] : {std::pair{"cameras", &lists.cameras}, std::pair{"mics", &lists.mics},
                             std::pair{"speakers", &lists.speakers}}) {
        const Json::Value& array = common::Member(devices, key);
        if (!array.isArray())
            continue;
        MevokeServiceFrame::Devices read;
        for (const Json::Value& entry : array) {
            const std::string id = common::StringMember(entry, "id");
            if (!id.empty())
                read.emplace_back(id, common::StringMember(entry, "name", id));
        }
        *list = std::move(read);
    }
    return lists;
}

std::vector<std::pair<std::string, int>> ReadVolumes(const Json::Value& volumes)
{
    std::vector<std::pair<std::string, int>> read;
    // Every key of the object becomes a user id; values are not clamped here, so each caller
    // decides.
    for (const std::string& user : volumes.getMemberNames())
        read.emplace_back(user, common::Int32Member(volumes, user.c_str()));
    return read;
}

}  // namespace

MevokeServiceFrame MevokeServiceFrame::ReadReplyData(const Json::Value& data)
{
    MevokeServiceFrame frame;
    frame.kind = Kind::Reply;
    const Json::Value& members = common::Member(data, "members");
    if (members.isArray()) {
        for (const Json::Value& entry : members) {
            Member member;
            member.userId = common::StringMember(entry, "user_id");
            // Members without a user id are left out rather than kept with an empty id.
            if (member.userId.empty())
                continue;
            member.video = common::BoolMember(entry, "video");
            member.audio = common::BoolMember(entry, "audio");
            member.screen = common::BoolMember(entry, "screen");
            frame.members.push_back(std::move(member));
        }
    }
    const Json::Value& volumes = common::Member(data, "volumes");
    if (volumes.isObject())
        frame.volumes = ReadVolumes(volumes);
    const Json::Value& devices = common::Member(data, "devices");
    if (devices.isObject())
        frame.devices = ReadDevices(devices);
    return frame;
}

MevokeServiceFrame MevokeServiceFrame::Read(const std::string& event, const Json::Value& value)
{
    MevokeServiceFrame frame;
    frame.event = event;
    // The user id is read for every event, so frames of other kinds may carry one too.
    frame.userId = common::StringMember(value, "user_id");
    if (event == "av_user_enter" || event == "av_user_exit") {
        if (frame.userId.empty())
            return Dropped("dropped a room event from the classroom service: keys missing");
        frame.kind = event == "av_user_enter" ? Kind::UserEnter : Kind::UserExit;
        frame.reason = common::Int32Member(value, "reason");
    } else if (event == "av_video" || event == "av_audio" || event == "av_screen") {
        const Json::Value& available = common::Member(value, "available");
        // available must be a JSON boolean; a string or number drops the event.
        if (frame.userId.empty() || !available.isBool())
            return Dropped("dropped a room event from the classroom service: keys missing");
        frame.kind = Kind::Stream;
        frame.available = available.asBool();
    } else if (event == "av_volumes") {
        const Json::Value& volumes = common::Member(value, "volumes");
        if (!volumes.isObject())
            return Dropped("dropped a volume event from the classroom service: no \"volumes\" object");
        frame.kind = Kind::Volumes;
        frame.volumes = ReadVolumes(volumes);
        // Only event volumes are clamped, e.g. 150 becomes 100 and -5 becomes 0; reply volumes
        // keep what was sent.
        for (auto& entry : frame.volumes)
            entry.second = std::clamp(entry.second, 0, 100);
    } else if (event == "av_error" || event == "av_warning") {
        if (!common::ToInt32(common::Member(value, "code"), frame.code))
            return Dropped("dropped an error event from the classroom service: no \"code\"");
        frame.kind = event == "av_error" ? Kind::Error : Kind::Warning;
        frame.text = common::StringMember(value, "text");
    } else if (event == "av_devices") {
        const Json::Value& devices = common::Member(value, "devices");
        if (!devices.isObject())
            return Dropped("dropped a device event from the classroom service: no \"devices\" object");
        frame.kind = Kind::Devices;
        frame.devices = ReadDevices(devices);
    } else if (event == "av_exit_room") {
        frame.kind = Kind::ExitRoom;
        // An exit-room event needs no keys; 2 is passed as the default reason when none is given.
        frame.reason = common::Int32Member(value, "reason", 2);
    } else {
        return Dropped("dropped an event from the classroom service: unknown \"event\"");
    }
    return frame;
}

}  // namespace mevoke
