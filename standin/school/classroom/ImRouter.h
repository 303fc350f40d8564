#pragma once

#include "ClassroomOutbox.h"
#include "MessageRecord.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

namespace classroom {

class UserSigner;

// Instant-messaging side of the classroom service: signed-in sessions, groups and
// the routing of one-to-one, group and system messages. Not thread-safe; the
// service calls it under its own lock. Connection 0 stands for a user that a test
// drives through the control interface: what it receives is kept in an inbox.
class ImRouter {
public:
    ImRouter(const UserSigner& signer, std::int64_t sdkAppId);

    void SetSdkAppId(std::int64_t sdkAppId) { sdkAppId_ = sdkAppId; }

    // Requests of a connection.
    ClassroomReply Login(std::uint64_t connection, const Json::Value& request, Outbox& out);
    ClassroomReply Logout(std::uint64_t connection);
    void Disconnected(std::uint64_t connection);
    // The signed-in user of a connection, empty when none.
    std::string UserOf(std::uint64_t connection) const;
    // Forgets every session that came over a connection (the service stopped).
    void DropConnections();

    // Group and message operations on behalf of a signed-in user (from a connection
    // or from the control interface).
    ClassroomReply CreateGroup(const std::string& user, const Json::Value& param);
    ClassroomReply DeleteGroup(const std::string& user, const std::string& groupId, Outbox& out);
    ClassroomReply JoinGroup(const std::string& user, const std::string& groupId, Outbox& out);
    ClassroomReply QuitGroup(const std::string& user, const std::string& groupId, Outbox& out);
    ClassroomReply SendMessage(const std::string& user, const std::string& convId, int convType,
                               const Json::Value& message, Outbox& out);

    // Control interface.
    void SignInLocal(const std::string& user, Outbox& out);
    void SignOut(const std::string& user, Outbox& out);
    bool IsOnline(const std::string& user) const;
    std::uint64_t ConnectionOf(const std::string& user) const;  // 0 when none or driven locally
    bool RemoveMember(const std::string& groupId, const std::string& user, Outbox& out);
    bool Dismiss(const std::string& groupId, Outbox& out);
    void SendSystem(const std::string& user, const Json::Value& elements, Outbox& out);
    void Kick(const std::string& user, Outbox& out);
    void SignatureExpired(const std::string& user, Outbox& out);
    std::vector<std::string> Members(const std::string& groupId) const;
    // What a user driven locally received, the latest (see MessageRecord), in order.
    std::vector<std::string> Inbox(const std::string& user) const;
    // The latest messages a user asked to send (see MessageRecord), as they came in
    // (before the service stamps sender and times), written compactly, in order.
    std::vector<std::string> Sent(const std::string& user) const;

private:
    struct Group {
        std::string name;
        std::string owner;
        int type = 0;
        std::vector<std::string> members;  // in joining order
    };

    void Deliver(const std::string& user, const Json::Value& message, Outbox& out);
    void EndSession(const std::string& user, const char* event, Outbox& out);
    Json::Value TipsMessage(const std::string& groupId, int tipType, const std::vector<std::string>& users,
                            const std::string& opUser) const;
    static bool IsValidGroupId(const std::string& groupId);
    static bool Contains(const std::vector<std::string>& list, const std::string& value);

    const UserSigner& signer_;
    std::int64_t sdkAppId_;
    std::map<std::string, std::uint64_t> sessions_;     // user -> connection (0: driven locally)
    std::map<std::uint64_t, std::string> connections_;  // connection -> user
    std::map<std::string, Group> groups_;
    std::map<std::string, MessageRecord> inboxes_;
    std::map<std::string, MessageRecord> sent_;
};

}  // namespace classroom
