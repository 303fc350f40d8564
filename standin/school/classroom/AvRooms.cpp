/*
 * Keeps the audio/video room state of the classroom service: which user is in which room over
 * which connection, the streams and volume of each member, and the device lists. Request handlers
 * and control calls change these maps but never write to a connection themselves. Instead they
 * append frames, each addressed to a connection, to the caller's Outbox, and Enter, Exit and
 * Publish also return a ClassroomReply for the requester. Only Join and Leave add or remove
 * members, keeping members_, rooms_ and connections_ consistent. ToOthers and ToRoom fan a frame
 * out to the connected members of a room.
 */
#include "AvRooms.h"

#include "UserSigner.h"
#include "wire/ClassroomCodes.h"
#include "LogText.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

#include <algorithm>
#include <cstdio>

namespace classroom {

namespace {

// Keeps list order; an empty list gives an empty array.
Json::Value DeviceArray(const std::vector<AvDevice>& devices)
{
    Json::Value array(Json::arrayValue);
    for (const AvDevice& device : devices) {
        Json::Value entry(Json::objectValue);
        entry["id"] = device.id;
        entry["name"] = device.name;
        array.append(entry);
    }
    return array;
}

}  // namespace

// Each instance starts with one camera, one microphone and one speaker, so StartDevice succeeds
// until SetDevices empties a list.
AvRooms::AvRooms(const UserSigner& signer, std::int64_t sdkAppId)
    : signer_(signer),
      sdkAppId_(sdkAppId),
      cameras_({{"camera-0", "Classroom Camera"}}),
      mics_({{"mic-0", "Classroom Microphone"}}),
      speakers_({{"speaker-0", "Classroom Speaker"}})
{
}

Json::Value AvRooms::StreamFrame(const char* event, const std::string& user, bool available)
{
    Json::Value frame = EventFrame(event);
    frame["user_id"] = user;
    frame["available"] = available;
    return frame;
}

// Nothing is queued when the user is unknown or its room is missing, and the sender itself and
// members with connection 0 are skipped. The frame is serialised once, and the same text is queued
// for every recipient.
void AvRooms::ToOthers(const std::string& user, const Json::Value& frame, Outbox& out) const
{
    const auto self = members_.find(user);
    if (self == members_.end())
        return;
    const auto room = rooms_.find(self->second.state.roomId);
    if (room == rooms_.end())
        return;
    const std::string text = wire::WriteCompact(frame);
    for (const std::string& other : room->second) {
        const auto member = members_.find(other);
        if (other != user && member != members_.end() && member->second.connection != 0)
            out.push_back({member->second.connection, text, false});
    }
}

// Like ToOthers, but every connected member of the room is included, the subject too.
void AvRooms::ToRoom(std::uint32_t roomId, const Json::Value& frame, Outbox& out) const
{
    const auto room = rooms_.find(roomId);
    if (room == rooms_.end())
        return;
    const std::string text = wire::WriteCompact(frame);
    for (const std::string& user : room->second) {
        const auto member = members_.find(user);
        if (member != members_.end() && member->second.connection != 0)
            out.push_back({member->second.connection, text, false});
    }
}

// Maps each room member's user id to its volume; an unknown room gives an empty volumes object.
// The at() call relies on every user listed in rooms_ having an entry in members_, which Join and
// Leave maintain together.
Json::Value AvRooms::VolumesFrame(std::uint32_t roomId) const
{
    Json::Value frame = EventFrame("av_volumes");
    frame["volumes"] = Json::Value(Json::objectValue);
    const auto room = rooms_.find(roomId);
    if (room != rooms_.end()) {
        for (const std::string& user : room->second)
            frame["volumes"][user] = members_.at(user).state.volume;
    }
    return frame;
}

// Checks run in a fixed order. A second enter on a connection already bound to a user fails
// without closing it. An app id mismatch, a bad room or user id, or a signature that fails
// verification returns a reply that closes the connection.
ClassroomReply AvRooms::Enter(std::uint64_t connection, const Json::Value& request, Outbox& out)
{
    ClassroomReply refused;
    refused.closeAfter = true;
    const std::string user = common::StringMember(request, "user_id");
    const std::string sig = common::StringMember(request, "user_sig");
    const std::int64_t roomId = common::Int64Member(request, "room_id");
    if (connections_.count(connection)) {
        ClassroomReply reply;
        reply.code = codes::kAvEnterFailed;
        reply.desc = "already in a room on this connection";
        return reply;
    }
    if (common::Int64Member(request, "sdk_app_id") != sdkAppId_) {
        refused.code = codes::kAvEnterAppIdMismatch;
        refused.desc = "sdk app id mismatch";
        return refused;
    }
    // room_id must be positive and fit in 32 bits. For example, 4294967296 (0x100000000) is
    // refused, while 4294967295 is accepted and then cast to uint32.
    if (roomId <= 0 || roomId > 0xffffffffLL || user.empty()) {
        refused.code = codes::kAvEnterInvalidRoom;
        refused.desc = "invalid room id or user id";
        return refused;
    }
    switch (signer_.Verify(user, sig)) {
    case UserSigner::Check::Invalid:
        refused.code = codes::kAvEnterSigInvalid;
        refused.desc = "user sig invalid";
        return refused;
    case UserSigner::Check::Expired:
        refused.code = codes::kAvEnterSigExpired;
        refused.desc = "user sig expired";
        return refused;
    case UserSigner::Check::Valid:
        break;
    }
    // A user already present, over another connection or driven locally, is removed with reason 2.
    // Its old connection, if any, then receives av_exit_room with reason 2 and the close flag set.
    if (members_.count(user)) {
        // Read before Leave erases the member, which would lose the old connection.
        const std::uint64_t previous = members_[user].connection;
        Leave(user, 2, out);  // the same user entering again replaces the earlier entry
        if (previous != 0) {
            Json::Value exited = EventFrame("av_exit_room");
            exited["reason"] = 2;
            out.push_back({previous, wire::WriteCompact(exited), true});
        }
    }
    // The members list is gathered before Join, so it shows only the users already in the room and
    // not the newcomer. Volumes are read after Join, so they include the newcomer.
    ClassroomReply reply;
    reply.desc = "OK";
    reply.data["members"] = Json::Value(Json::arrayValue);
    const auto room = rooms_.find(static_cast<std::uint32_t>(roomId));
    if (room != rooms_.end()) {
        for (const std::string& other : room->second) {
            const AvMemberState& state = members_.at(other).state;
            Json::Value entry(Json::objectValue);
            entry["user_id"] = other;
            entry["video"] = state.video;
            entry["audio"] = state.audio;
            entry["screen"] = state.screen;
            reply.data["members"].append(entry);
        }
    }
    reply.data["devices"] = DevicesJson();
    // Screen sharing is always off on entry; only video and audio come from the request.
    Join(user, connection, static_cast<std::uint32_t>(roomId), common::BoolMember(request, "video"),
         common::BoolMember(request, "audio"), false, out);
    reply.data["volumes"] = VolumesFrame(static_cast<std::uint32_t>(roomId))["volumes"];
    std::fprintf(stderr, "[classroom] %s entered room %lld\n", common::EscapedForLog(user).c_str(),
                 static_cast<long long>(roomId));
    return reply;
}

// Overwrites any existing entry for the user, so callers call Leave first. The user is appended to
// the room's list, and only a real connection is mapped back to the user and added to the device
// watchers. Others in the room get av_user_enter, then av_video or av_audio for streams that are
// already on.
void AvRooms::Join(const std::string& user, std::uint64_t connection, std::uint32_t roomId, bool video, bool audio,
                   bool screen, Outbox& out)
{
    Member member;
    member.connection = connection;
    member.state.inRoom = true;
    member.state.roomId = roomId;
    member.state.video = video;
    member.state.audio = audio;
    member.state.screen = screen;
    members_[user] = member;
    rooms_[roomId].push_back(user);
    if (connection != 0) {
        connections_[connection] = user;
        deviceWatchers_.insert(connection);
    }
    Json::Value entered = EventFrame("av_user_enter");
    entered["user_id"] = user;
    ToOthers(user, entered, out);
    if (video)
        ToOthers(user, StreamFrame("av_video", user, true), out);
    if (audio)
        ToOthers(user, StreamFrame("av_audio", user, true), out);
}

// The others are told before the user is removed, while ToOthers can still find the user's room.
// An emptied room is erased, so rooms_ never holds an empty list.
void AvRooms::Leave(const std::string& user, int reason, Outbox& out)
{
    const auto member = members_.find(user);
    if (member == members_.end())
        return;
    Json::Value exited = EventFrame("av_user_exit");
    exited["user_id"] = user;
    exited["reason"] = reason;
    ToOthers(user, exited, out);
    const std::uint32_t roomId = member->second.state.roomId;
    std::vector<std::string>& room = rooms_[roomId];
    room.erase(std::remove(room.begin(), room.end(), user), room.end());
    if (room.empty())
        rooms_.erase(roomId);
    if (member->second.connection != 0)
        connections_.erase(member->second.connection);
    members_.erase(member);
}

// Reason 0 marks a requested exit. The reply closes the connection even when it was in no room,
// and the connection stops watching devices either way.
ClassroomReply AvRooms::Exit(std::uint64_t connection, Outbox& out)
{
    const std::string user = UserOf(connection);
    if (!user.empty()) {
        Leave(user, 0, out);
        std::fprintf(stderr, "[classroom] %s left its room\n", common::EscapedForLog(user).c_str());
    }
    deviceWatchers_.erase(connection);
    ClassroomReply reply;
    reply.desc = "OK";
    reply.closeAfter = true;
    return reply;
}

// Only the stream keys present in the request change, and absent keys leave their streams as they
// are. SetStream queues a frame only for an actual change.
ClassroomReply AvRooms::Publish(std::uint64_t connection, const Json::Value& request, Outbox& out)
{
    const std::string user = UserOf(connection);
    ClassroomReply reply;
    if (user.empty()) {
        reply.code = codes::kAvNotInRoom;
        reply.desc = "not in a room";
        return reply;
    }
    for (const char* stream : {"video", "audio", "screen"}) {
        if (request.isMember(stream))
            SetStream(user, stream, common::BoolMember(request, stream), out);
    }
    reply.desc = "OK";
    return reply;
}

// Only checks that at least one device of that kind is listed; nothing is recorded.
ClassroomReply AvRooms::StartDevice(bool camera) const
{
    ClassroomReply reply;
    if (camera && cameras_.empty()) {
        reply.code = codes::kAvCameraStartFailed;
        reply.desc = "no camera";
    } else if (!camera && mics_.empty()) {
        reply.code = codes::kAvMicStartFailed;
        reply.desc = "no microphone";
    } else {
        reply.desc = "OK";
    }
    return reply;
}

// Reason 1 marks a lost connection.
void AvRooms::Disconnected(std::uint64_t connection, Outbox& out)
{
    deviceWatchers_.erase(connection);
    const std::string user = UserOf(connection);
    if (!user.empty())
        Leave(user, 1, out);
}

std::string AvRooms::UserOf(std::uint64_t connection) const
{
    const auto found = connections_.find(connection);
    return found == connections_.end() ? std::string() : found->second;
}

std::uint64_t AvRooms::ConnectionOf(const std::string& user) const
{
    const auto member = members_.find(user);
    return member == members_.end() ? 0 : member->second.connection;
}

// Users are copied out first because Leave erases from connections_, which would break a loop over
// that map. Frames go to a discarded outbox. Members with connection 0 never appear in
// connections_, so they stay.
void AvRooms::DropConnections()
{
    Outbox ignored;
    std::vector<std::string> users;
    for (const auto& entry : connections_)
        users.push_back(entry.second);
    for (const std::string& user : users)
        Leave(user, 1, ignored);
    connections_.clear();
    deviceWatchers_.clear();
}

// A user already present, whether local or connected, is first removed with reason 0, so calling
// this again moves a local user to the new room.
void AvRooms::EnterLocal(const std::string& user, std::uint32_t roomId, Outbox& out)
{
    if (members_.count(user))
        Leave(user, 0, out);
    Join(user, 0, roomId, false, false, false, out);
}

// Only members with connection 0 are removed; a user who entered over a connection is left alone.
void AvRooms::ExitLocal(const std::string& user, Outbox& out)
{
    const auto member = members_.find(user);
    if (member != members_.end() && member->second.connection == 0)
        Leave(user, 0, out);
}

// Any stream name other than video or audio is treated as screen. Setting a flag to its current
// value returns true without queuing a frame.
bool AvRooms::SetStream(const std::string& user, const char* stream, bool on, Outbox& out)
{
    const auto member = members_.find(user);
    if (member == members_.end())
        return false;
    AvMemberState& state = member->second.state;
    const std::string name(stream);
    bool* flag = name == "video" ? &state.video : name == "audio" ? &state.audio : &state.screen;
    if (*flag == on)
        return true;
    *flag = on;
    const char* event = name == "video" ? "av_video" : name == "audio" ? "av_audio" : "av_screen";
    ToOthers(user, StreamFrame(event, user, on), out);
    return true;
}

// Volume is clamped into 0..100, so 150 becomes 100 and -5 becomes 0. The whole room, the user
// included, then receives the refreshed volumes map.
bool AvRooms::SetVolume(const std::string& user, int volume, Outbox& out)
{
    const auto member = members_.find(user);
    if (member == members_.end())
        return false;
    member->second.state.volume = std::clamp(volume, 0, 100);
    ToRoom(member->second.state.roomId, VolumesFrame(member->second.state.roomId), out);
    return true;
}

// The frame goes only to the user's own connection, so a local member cannot receive it and gets
// false, like an unknown user.
bool AvRooms::Raise(const std::string& user, bool warning, int code, const std::string& text, Outbox& out)
{
    const auto member = members_.find(user);
    if (member == members_.end() || member->second.connection == 0)
        return false;
    Json::Value frame = EventFrame(warning ? "av_warning" : "av_error");
    frame["code"] = code;
    frame["text"] = text;
    out.push_back({member->second.connection, wire::WriteCompact(frame), false});
    return true;
}

// The new lists replace the old ones wholesale, and every connection in deviceWatchers_ receives
// the full set.
void AvRooms::SetDevices(std::vector<AvDevice> cameras, std::vector<AvDevice> mics, std::vector<AvDevice> speakers,
                         Outbox& out)
{
    cameras_ = std::move(cameras);
    mics_ = std::move(mics);
    speakers_ = std::move(speakers);
    Json::Value frame = EventFrame("av_devices");
    frame["devices"] = DevicesJson();
    const std::string text = wire::WriteCompact(frame);
    for (std::uint64_t connection : deviceWatchers_)
        out.push_back({connection, text, false});
}

Json::Value AvRooms::DevicesJson() const
{
    Json::Value devices(Json::objectValue);
    devices["cameras"] = DeviceArray(cameras_);
    devices["mics"] = DeviceArray(mics_);
    devices["speakers"] = DeviceArray(speakers_);
    return devices;
}

// An unknown user gets a default-constructed state.
AvMemberState AvRooms::StateOf(const std::string& user) const
{
    const auto member = members_.find(user);
    return member == members_.end() ? AvMemberState() : member->second.state;
}

// Returns a copy in entering order, or an empty list for an unknown room.
std::vector<std::string> AvRooms::RoomMembers(std::uint32_t roomId) const
{
    const auto room = rooms_.find(roomId);
    return room == rooms_.end() ? std::vector<std::string>() : room->second;
}

}  // namespace classroom
