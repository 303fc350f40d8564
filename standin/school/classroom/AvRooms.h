#pragma once

#include "ClassroomAvTypes.h"
#include "ClassroomOutbox.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

namespace classroom {

class UserSigner;

// Audio/video side of the classroom service: rooms, their members, the streams each
// member publishes and their volumes, and the device list. Not thread-safe; the
// service calls it under its own lock. Connection 0 stands for a member that a test
// drives through the control interface.
class AvRooms {
public:
    AvRooms(const UserSigner& signer, std::int64_t sdkAppId);

    void SetSdkAppId(std::int64_t sdkAppId) { sdkAppId_ = sdkAppId; }

    // Requests of a connection.
    ClassroomReply Enter(std::uint64_t connection, const Json::Value& request, Outbox& out);
    ClassroomReply Exit(std::uint64_t connection, Outbox& out);
    ClassroomReply Publish(std::uint64_t connection, const Json::Value& request, Outbox& out);
    ClassroomReply StartDevice(bool camera) const;
    void Disconnected(std::uint64_t connection, Outbox& out);
    std::string UserOf(std::uint64_t connection) const;
    std::uint64_t ConnectionOf(const std::string& user) const;  // 0 when none or driven locally
    // Forgets every member that came over a connection (the service stopped).
    void DropConnections();

    // Control interface.
    void EnterLocal(const std::string& user, std::uint32_t roomId, Outbox& out);
    void ExitLocal(const std::string& user, Outbox& out);
    bool SetStream(const std::string& user, const char* stream, bool on, Outbox& out);
    bool SetVolume(const std::string& user, int volume, Outbox& out);
    bool Raise(const std::string& user, bool warning, int code, const std::string& text, Outbox& out);
    void SetDevices(std::vector<AvDevice> cameras, std::vector<AvDevice> mics, std::vector<AvDevice> speakers,
                    Outbox& out);
    AvMemberState StateOf(const std::string& user) const;
    std::vector<std::string> RoomMembers(std::uint32_t roomId) const;
    Json::Value DevicesJson() const;

private:
    struct Member {
        std::uint64_t connection = 0;
        AvMemberState state;
    };

    void Join(const std::string& user, std::uint64_t connection, std::uint32_t roomId, bool video, bool audio,
              bool screen, Outbox& out);
    void Leave(const std::string& user, int reason, Outbox& out);
    void ToOthers(const std::string& user, const Json::Value& frame, Outbox& out) const;
    void ToRoom(std::uint32_t roomId, const Json::Value& frame, Outbox& out) const;
    Json::Value VolumesFrame(std::uint32_t roomId) const;
    static Json::Value StreamFrame(const char* event, const std::string& user, bool available);

    const UserSigner& signer_;
    std::int64_t sdkAppId_;
    std::map<std::string, Member> members_;                    // user -> membership (one room per user)
    std::map<std::uint64_t, std::string> connections_;         // connection -> user
    std::map<std::uint32_t, std::vector<std::string>> rooms_;  // room -> users in entering order
    std::set<std::uint64_t> deviceWatchers_;                   // connections told about device changes
    std::vector<AvDevice> cameras_;
    std::vector<AvDevice> mics_;
    std::vector<AvDevice> speakers_;
};

}  // namespace classroom
