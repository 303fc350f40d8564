/*
 * Keeps instant-messaging state: sessions mapping each user to a connection (0 for a local session
 * whose messages go to an inbox), the reverse map from connection to user, and groups with an
 * owner and ordered members. Requests are answered with a ClassroomReply. Frames for other
 * connections are pushed into the caller's Outbox as entries of connection, text and a flag that
 * is true where the session ends. Deliver is the common path: live messages reach online users
 * only. It either wraps them for the user's connection or stores them raw in a local user's inbox.
 */
#include "ImRouter.h"

#include "NuvixKeys.h"
#include "UserSigner.h"
#include "wire/ClassroomCodes.h"
#include "LogText.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

#include <algorithm>
#include <cstdio>

namespace classroom {

using namespace nuvix_keys;

namespace {

// Wraps one message in an "im_messages" event frame, as a one-element "messages" array.
Json::Value MessagesFrame(const Json::Value& message)
{
    Json::Value frame = EventFrame("im_messages");
    frame["messages"] = Json::Value(Json::arrayValue);
    frame["messages"].append(message);
    return frame;
}

ClassroomReply Fail(int code, const char* desc)
{
    ClassroomReply reply;
    reply.code = code;
    reply.desc = desc;
    return reply;
}

}  // namespace

ImRouter::ImRouter(const UserSigner& signer, std::int64_t sdkAppId) : signer_(signer), sdkAppId_(sdkAppId)
{
}

bool ImRouter::IsValidGroupId(const std::string& groupId)
{
    // Accepts 1 to 48 characters of letters, digits, '_', '-', '@' and '#'; "class-7#a" passes,
    // "class 7" fails on the space.
    if (groupId.empty() || groupId.size() > 48)
        return false;
    return std::all_of(groupId.begin(), groupId.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' ||
               c == '@' || c == '#';
    });
}

bool ImRouter::Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

ClassroomReply ImRouter::Login(std::uint64_t connection, const Json::Value& request, Outbox& out)
{
    const std::string user = common::StringMember(request, "user_id");
    const std::string sig = common::StringMember(request, "user_sig");
    ClassroomReply refused;
    refused.closeAfter = true;
    // Checked before anything else, and this reply leaves closeAfter unset, so the connection
    // stays open and keeps its first user.
    if (connections_.count(connection)) {
        // One session per connection: a second sign-in here would leave the first
        // user's messages flowing to whoever signs in next.
        ClassroomReply reply;
        reply.code = codes::kLoginInProgress;
        reply.desc = "already signed in on this connection";
        return reply;
    }
    // Every refusal below sets closeAfter; checks run in order: missing fields, app id, then
    // signature.
    if (user.empty() || sig.empty()) {
        refused.code = codes::kInvalidParameter;
        refused.desc = "user id or user sig missing";
        return refused;
    }
    if (common::Int64Member(request, "sdk_app_id") != sdkAppId_) {
        refused.code = codes::kSdkAppIdMismatch;
        refused.desc = "sdk app id mismatch";
        return refused;
    }
    switch (signer_.Verify(user, sig)) {
    case UserSigner::Check::Invalid:
        refused.code = codes::kUserSigInvalid;
        refused.desc = "user sig invalid";
        std::fprintf(stderr, "[classroom] login of %s refused: signature invalid\n",
                     common::EscapedForLog(user).c_str());
        return refused;
    case UserSigner::Check::Expired:
        refused.code = codes::kUserSigExpired;
        refused.desc = "user sig expired";
        std::fprintf(stderr, "[classroom] login of %s refused: signature expired\n",
                     common::EscapedForLog(user).c_str());
        return refused;
    case UserSigner::Check::Valid:
        break;
    }
    // EndSession also drops the old connection from connections_, so that connection no longer
    // maps to this user.
    if (sessions_.count(user))
        EndSession(user, "im_kicked", out);  // a second sign-in pushes the first one out
    // Both maps are written together so that UserOf and ConnectionOf stay consistent for this
    // pair.
    sessions_[user] = connection;
    connections_[connection] = user;
    std::fprintf(stderr, "[classroom] %s signed in (connection %llu)\n", common::EscapedForLog(user).c_str(),
                 static_cast<unsigned long long>(connection));
    ClassroomReply reply;
    reply.desc = "OK";
    return reply;
}

ClassroomReply ImRouter::Logout(std::uint64_t connection)
{
    // Unknown connections still get an OK reply that closes the connection.
    const std::string user = UserOf(connection);
    if (!user.empty()) {
        sessions_.erase(user);
        connections_.erase(connection);
        std::fprintf(stderr, "[classroom] %s signed out\n", common::EscapedForLog(user).c_str());
    }
    ClassroomReply reply;
    reply.desc = "OK";
    reply.closeAfter = true;
    return reply;
}

void ImRouter::Disconnected(std::uint64_t connection)
{
    const auto found = connections_.find(connection);
    if (found == connections_.end())
        return;
    const auto session = sessions_.find(found->second);
    // The user's session is removed only if it still names this connection; otherwise it belongs
    // to a newer sign-in.
    if (session != sessions_.end() && session->second == connection)
        sessions_.erase(session);
    connections_.erase(found);
}

void ImRouter::DropConnections()
{
    // Local sessions (connection 0) have no connections_ entry, so they survive this sweep.
    for (const auto& entry : connections_) {
        const auto session = sessions_.find(entry.second);
        if (session != sessions_.end() && session->second == entry.first)
            sessions_.erase(session);
    }
    connections_.clear();
}

std::string ImRouter::UserOf(std::uint64_t connection) const
{
    const auto found = connections_.find(connection);
    return found == connections_.end() ? std::string() : found->second;
}

void ImRouter::EndSession(const std::string& user, const char* event, Outbox& out)
{
    const auto session = sessions_.find(user);
    if (session == sessions_.end())
        return;
    const std::uint64_t connection = session->second;
    sessions_.erase(session);
    // A local session has no connection, so the event is stored in its inbox as a small JSON
    // object instead.
    if (connection == 0) {
        inboxes_[user].Add(std::string("{\"event\":\"") + event + "\"}");
        return;
    }
    connections_.erase(connection);
    // Flag true: the ended session's connection gets the event frame and is marked to end with it.
    out.push_back({connection, wire::WriteCompact(EventFrame(event)), true});
    std::fprintf(stderr, "[classroom] session of %s ended (%s)\n", common::EscapedForLog(user).c_str(), event);
}

void ImRouter::Deliver(const std::string& user, const Json::Value& message, Outbox& out)
{
    const auto session = sessions_.find(user);
    if (session == sessions_.end())
        return;  // offline users miss live messages
    // Local users get the bare message text; connected users get it inside an im_messages frame.
    if (session->second == 0)
        inboxes_[user].Add(wire::WriteCompact(message));
    else
        out.push_back({session->second, wire::WriteCompact(MessagesFrame(message)), false});
}

Json::Value ImRouter::TipsMessage(const std::string& groupId, int tipType, const std::vector<std::string>& users,
                                  const std::string& opUser) const
{
    Json::Value element(Json::objectValue);
    element[kElemType] = kElemGroupTips;
    element[kTipType] = tipType;
    element[kTipGroupId] = groupId;
    element[kTipOpUser] = opUser;
    element[kTipUserArray] = Json::Value(Json::arrayValue);
    for (const std::string& user : users)
        element[kTipUserArray].append(user);
    Json::Value message(Json::objectValue);
    message[kConvId] = groupId;
    message[kConvType] = kConvGroup;
    // The empty sender is what SendMessage never produces, since it always sets the real sender.
    message[kSender] = "";  // the service's own, as its system messages: no member sends without a sender
    // Client and server times are both the current time, since no client wrote this message.
    message[kClientTime] = Json::Int64(UnixNow());
    message[kServerTime] = Json::Int64(UnixNow());
    message[kElemArray] = Json::Value(Json::arrayValue);
    message[kElemArray].append(element);
    return message;
}

ClassroomReply ImRouter::CreateGroup(const std::string& user, const Json::Value& param)
{
    const std::string groupId = common::StringMember(param, kCreateGroupId);
    if (!IsValidGroupId(groupId))
        return Fail(codes::kInvalidGroupId, "invalid group id");
    if (groups_.count(groupId))
        return Fail(codes::kGroupIdInUse, "group id in use");
    // The creator becomes owner and first member; no tips are sent for a new group.
    Group group;
    group.owner = user;
    group.name = common::StringMember(param, kCreateGroupName, groupId);
    group.type = common::Int32Member(param, kCreateGroupType);
    group.members.push_back(user);
    const Json::Value& members = common::Member(param, kCreateGroupMemberArray);
    if (members.isArray()) {
        for (const Json::Value& member : members) {
            // Members may be listed as plain strings or as objects carrying an identifier; for
            // example ["s1", {identifier "s1"}, ""] adds s1 once.
            std::string id =
                member.isString() ? member.asString() : common::StringMember(member, kGroupMemberIdentifier);
            if (!id.empty() && !Contains(group.members, id))
                group.members.push_back(id);
        }
    }
    groups_[groupId] = group;
    ClassroomReply reply;
    reply.desc = "OK";
    reply.data[kCreateGroupResultId] = groupId;
    return reply;
}

ClassroomReply ImRouter::DeleteGroup(const std::string& user, const std::string& groupId, Outbox& out)
{
    if (!IsValidGroupId(groupId))
        return Fail(codes::kInvalidGroupId, "invalid group id");
    const auto group = groups_.find(groupId);
    if (group == groups_.end())
        return Fail(codes::kGroupNotFound, "group not found");
    // Only the owner may delete; Dismiss then notifies every member and removes the group.
    if (group->second.owner != user)
        return Fail(codes::kNoPermission, "only the owner may delete the group");
    Dismiss(groupId, out);
    ClassroomReply reply;
    reply.desc = "OK";
    return reply;
}

ClassroomReply ImRouter::JoinGroup(const std::string& user, const std::string& groupId, Outbox& out)
{
    if (!IsValidGroupId(groupId))
        return Fail(codes::kInvalidGroupId, "invalid group id");
    const auto group = groups_.find(groupId);
    if (group == groups_.end())
        return Fail(codes::kGroupNotFound, "group not found");
    if (Contains(group->second.members, user))
        return Fail(codes::kAlreadyGroupMember, "already group member");
    // The joiner is added before the tip loop, so it receives its own join tip too.
    group->second.members.push_back(user);
    const Json::Value tips = TipsMessage(groupId, kTipMembersJoined, {user}, user);
    ClassroomReply reply;
    reply.desc = "OK";
    // The reply goes out before these: the joiner sees its own tip after its completion.
    for (const std::string& member : group->second.members)
        Deliver(member, tips, out);
    return reply;
}

ClassroomReply ImRouter::QuitGroup(const std::string& user, const std::string& groupId, Outbox& out)
{
    if (!IsValidGroupId(groupId))
        return Fail(codes::kInvalidGroupId, "invalid group id");
    const auto group = groups_.find(groupId);
    if (group == groups_.end())
        return Fail(codes::kGroupNotFound, "group not found");
    std::vector<std::string>& members = group->second.members;
    const auto self = std::find(members.begin(), members.end(), user);
    if (self == members.end())
        return Fail(codes::kNotGroupMember, "not a group member");
    // Erased before the tips go out, so the quitter does not receive its own quit tip.
    members.erase(self);
    const Json::Value tips = TipsMessage(groupId, kTipMemberQuit, {user}, user);
    for (const std::string& member : members)
        Deliver(member, tips, out);
    ClassroomReply reply;
    reply.desc = "OK";
    return reply;
}

// Unlike the request handlers, this skips group id validation and returns false when the group or
// member is missing; the owner is named as the operator.
bool ImRouter::RemoveMember(const std::string& groupId, const std::string& user, Outbox& out)
{
    const auto group = groups_.find(groupId);
    if (group == groups_.end() || !Contains(group->second.members, user))
        return false;
    const Json::Value tips = TipsMessage(groupId, kTipMembersRemoved, {user}, group->second.owner);
    // Tips go out before the erase, so the removed member also learns of the removal.
    for (const std::string& member : group->second.members)
        Deliver(member, tips, out);
    std::vector<std::string>& members = group->second.members;
    members.erase(std::find(members.begin(), members.end(), user));
    return true;
}

bool ImRouter::Dismiss(const std::string& groupId, Outbox& out)
{
    const auto group = groups_.find(groupId);
    if (group == groups_.end())
        return false;
    Json::Value element(Json::objectValue);
    element[kElemType] = kElemGroupReport;
    element[kReportType] = kReportGroupDissolved;
    element[kReportGroupId] = groupId;
    element[kReportOpUser] = group->second.owner;
    Json::Value message(Json::objectValue);
    message[kConvId] = groupId;
    // Sent as a system conversation report rather than a group tip, with the owner as operator.
    message[kConvType] = kConvSystem;
    message[kSender] = "";
    message[kClientTime] = Json::Int64(UnixNow());
    message[kServerTime] = Json::Int64(UnixNow());
    message[kElemArray] = Json::Value(Json::arrayValue);
    message[kElemArray].append(element);
    // Members are copied because erasing the group destroys the vector the iterator points into.
    const std::vector<std::string> members = group->second.members;
    groups_.erase(group);
    for (const std::string& member : members)
        Deliver(member, message, out);
    std::fprintf(stderr, "[classroom] group %s dismissed\n", common::EscapedForLog(groupId).c_str());
    return true;
}

ClassroomReply ImRouter::SendMessage(const std::string& user, const std::string& convId, int convType,
                                     const Json::Value& message, Outbox& out)
{
    sent_[user].Add(wire::WriteCompact(message));
    const Json::Value& elements = common::Member(message, kElemArray);
    // A message needs at least one element; the element types are checked next.
    if (!elements.isArray() || elements.empty())
        return Fail(codes::kInvalidParameter, "message has no elements");
    // Group tips and reports come from the service alone: a member's could make
    // others' clients drop the teacher or the whole class.
    for (const Json::Value& element : elements) {
        // Elements without a type count as text, so they pass this check.
        const int type = common::Int32Member(element, kElemType, kElemText);
        if (type == kElemGroupTips || type == kElemGroupReport)
            return Fail(codes::kInvalidParameter, "group tips and reports are the service's own");
    }
    if (convId.empty())
        return Fail(codes::kInvalidParameter, "conversation id missing");
    std::vector<std::string> recipients;
    Json::Value delivered = message;
    if (convType == kConvC2C) {
        recipients.push_back(convId);
        // For example, "a" sending to "b" reaches b with conversation id "a", while a's reply
        // below keeps "b".
        delivered[kConvId] = user;  // the receiver's conversation is the sender
    } else if (convType == kConvGroup) {
        const auto group = groups_.find(convId);
        if (group == groups_.end())
            return Fail(codes::kGroupNotFound, "group not found");
        if (!Contains(group->second.members, user))
            return Fail(codes::kNoPermission, "not a group member");
        recipients = group->second.members;
        delivered[kConvId] = convId;
    } else {
        return Fail(codes::kInvalidParameter, "unknown conversation type");
    }
    // The service, not the client, says who sent a message and when it arrived.
    delivered[kConvType] = convType;
    delivered[kSender] = user;
    delivered[kServerTime] = Json::Int64(UnixNow());
    std::int64_t clientTime = 0;
    // A client time that converts to an integer is kept; anything else is replaced by the current
    // time.
    if (!common::ToInt64(delivered[kClientTime], clientTime))
        delivered[kClientTime] = Json::Int64(UnixNow());
    for (const std::string& recipient : recipients) {
        if (recipient != user)
            Deliver(recipient, delivered, out);  // never echoed to the sender
    }
    ClassroomReply reply;
    reply.desc = "OK";
    reply.data = delivered;
    // The reply shows the message as the sender's conversation sees it: same fields, but the
    // original conversation id.
    reply.data[kConvId] = convId;
    return reply;
}

void ImRouter::SignInLocal(const std::string& user, Outbox& out)
{
    if (sessions_.count(user))
        EndSession(user, "im_kicked", out);
    // Connection 0 marks a local session; its messages collect in the inbox created on the next
    // line.
    sessions_[user] = 0;
    inboxes_[user];
}

void ImRouter::SignOut(const std::string& user, Outbox& out)
{
    const auto session = sessions_.find(user);
    if (session == sessions_.end())
        return;
    if (session->second != 0) {
        // An empty text with the flag set asks for the connection to end without an event frame,
        // unlike EndSession.
        out.push_back({session->second, std::string(), true});
        connections_.erase(session->second);
    }
    sessions_.erase(session);
}

bool ImRouter::IsOnline(const std::string& user) const
{
    return sessions_.count(user) != 0;
}

std::uint64_t ImRouter::ConnectionOf(const std::string& user) const
{
    const auto session = sessions_.find(user);
    // Returns 0 both for an offline user and for a local session; IsOnline tells the two apart.
    return session == sessions_.end() ? 0 : session->second;
}

void ImRouter::SendSystem(const std::string& user, const Json::Value& elements, Outbox& out)
{
    Json::Value message(Json::objectValue);
    message[kConvId] = "";
    message[kConvType] = kConvSystem;
    message[kSender] = "";
    message[kClientTime] = Json::Int64(UnixNow());
    message[kServerTime] = Json::Int64(UnixNow());
    // Elements that are not an array become an empty array, so the message is still delivered.
    message[kElemArray] = elements.isArray() ? elements : Json::Value(Json::arrayValue);
    Deliver(user, message, out);
}

void ImRouter::Kick(const std::string& user, Outbox& out)
{
    EndSession(user, "im_kicked", out);
}

void ImRouter::SignatureExpired(const std::string& user, Outbox& out)
{
    EndSession(user, "im_sig_expired", out);
}

std::vector<std::string> ImRouter::Members(const std::string& groupId) const
{
    const auto group = groups_.find(groupId);
    return group == groups_.end() ? std::vector<std::string>() : group->second.members;
}

std::vector<std::string> ImRouter::Inbox(const std::string& user) const
{
    const auto inbox = inboxes_.find(user);
    // Users who never had a local session get an empty list.
    return inbox == inboxes_.end() ? std::vector<std::string>() : inbox->second.Texts();
}

std::vector<std::string> ImRouter::Sent(const std::string& user) const
{
    const auto sent = sent_.find(user);
    // Every call to SendMessage records the message here, whatever its outcome.
    return sent == sent_.end() ? std::vector<std::string>() : sent->second.Texts();
}

}  // namespace classroom
