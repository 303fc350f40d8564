/*
 * Turns one connection's frames into requests and answers. Read accepts only a JSON object with a
 * text op and an integer seq. Handle then either applies a fault injected for that op or
 * dispatches to instant messaging, audio/video rooms or chat rooms, and wraps the reply into a
 * "reply" frame that echoes the request's seq. The caller's answer goes to the front of the
 * outbox, ahead of what the dispatch queued for others, unless a hold for that op keeps it in
 * held_ until TakeHeld. An answer too large for one frame is replaced by an error, so the caller
 * still hears back.
 */
#include "ClassroomRequests.h"

#include "AvRooms.h"
#include "ChatRooms.h"
#include "ImRouter.h"
#include "wire/ClassroomCodes.h"
#include "LogText.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

#include <cstdio>

namespace classroom {

namespace {

// The chat service's code for a request it could not answer.
constexpr int kChatServerError = 500;

// Requests named by either prefix belong to the chat side, whose callers expect the chat service's
// error code rather than the classroom's when their answer cannot be sent.
bool IsChatRequest(const std::string& op)
{
    // rfind with position 0 only tests for a prefix: "nim_login" matches, while "get_nim_x" does
    // not.
    return op.rfind("nim_", 0) == 0 || op.rfind("chatroom_", 0) == 0;
}

}  // namespace

ClassroomRequests::ClassroomRequests(ImRouter& im, AvRooms& av) : im_(im), av_(av)
{
}

bool ClassroomRequests::Read(std::uint64_t connection, const std::string& payload, Json::Value& request)
{
    if (!wire::ParseObject(payload, request)) {
        std::fprintf(stderr, "[classroom] connection %llu sent a frame that is not a JSON object; dropped\n",
                     static_cast<unsigned long long>(connection));
        return false;
    }
    std::int64_t seq = 0;
    // Handle echoes seq in its reply, so a request without one could never be matched by the
    // caller; it is dropped here rather than answered.
    if (common::StringMember(request, "op").empty() || !common::ToInt64(request["seq"], seq)) {
        std::fprintf(stderr, "[classroom] connection %llu sent a request without op or seq; dropped\n",
                     static_cast<unsigned long long>(connection));
        return false;
    }
    return true;
}

std::chrono::milliseconds ClassroomRequests::Handle(std::uint64_t connection, const Json::Value& request, Outbox& out)
{
    const std::string op = common::StringMember(request, "op");
    ClassroomReply reply;
    // An injected fault is used once. It replaces the whole dispatch, so the request has no
    // effect, and it is erased so the next request of that op runs normally.
    const auto fault = failNext_.find(op);
    if (fault != failNext_.end()) {
        reply.code = fault->second.code;
        reply.desc = fault->second.desc;
        // A failed sign-in request (im_login or av_enter) also ends the connection once the answer
        // is written, because Flush calls Close for items with closeAfter.
        reply.closeAfter = op == "im_login" || op == "av_enter";
        failNext_.erase(fault);
    } else {
        reply = Dispatch(connection, op, request, out);
    }
    Json::Value frame(Json::objectValue);
    frame["op"] = "reply";
    // Int64Member is safe to use unchecked here, because Read already made sure seq is an integer.
    frame["seq"] = Json::Int64(common::Int64Member(request, "seq"));
    frame["code"] = reply.code;
    frame["desc"] = reply.desc;
    // A reply without data gets no data member at all, rather than a null one.
    if (!reply.data.isNull())
        frame["data"] = std::move(reply.data);
    std::string text = wire::WriteCompact(frame);
    // The size is only known after serialising. For example, a reply whose data pushes it past
    // kMaxFrameBytes loses data but keeps op and seq, and its code and desc are replaced.
    if (text.size() > wire::kMaxFrameBytes) {
        // No frame carries it: the caller gets its request's failure instead of silence.
        std::fprintf(stderr,
                     "[classroom] the answer to %s of connection %llu takes %zu bytes, over the frame limit; "
                     "answered with an error\n",
                     common::EscapedForLog(op).c_str(), static_cast<unsigned long long>(connection), text.size());
        frame.removeMember("data");
        // Which error code is used depends on the op alone, not on which side actually answered.
        frame["code"] = IsChatRequest(op) ? kChatServerError : codes::kInvalidParameter;
        frame["desc"] = "answer too large";
        text = wire::WriteCompact(frame);
    }
    // closeAfter travels with the answer, including when it is held back.
    Outgoing answer{connection, std::move(text), reply.closeAfter};
    const auto hold = holdNext_.find(op);
    // One hold keeps back one answer. holdNext_ is a multiset and erase by iterator removes a
    // single entry, so calling HoldNext twice for an op holds its next two answers.
    if (hold != holdNext_.end()) {
        holdNext_.erase(hold);
        held_.push_back(std::move(answer));
    } else {
        // The answer is put at the front, ahead of what the dispatch appended for others. OnFrame
        // relies on this to send the caller's answer first.
        out.insert(out.begin(), std::move(answer));
    }
    return reply.restFor;
}

// Signing in to any one of the three sides is enough. Chat counts only while a chat side is set.
bool ClassroomRequests::SignedIn(std::uint64_t connection) const
{
    return !im_.UserOf(connection).empty() || !av_.UserOf(connection).empty() ||
           (chat_ != nullptr && chat_->Known(connection));
}

// A map keyed by kind, so a second FailNext for the same kind replaces the first rather than
// queueing.
void ClassroomRequests::FailNext(const std::string& kind, int code, const std::string& desc)
{
    failNext_[kind] = Fault{code, desc};
}

void ClassroomRequests::HoldNext(const std::string& kind)
{
    holdNext_.insert(kind);
}

Outbox ClassroomRequests::TakeHeld()
{
    Outbox held;
    // The swap leaves held_ empty, so each held answer is handed out once.
    held.swap(held_);
    return held;
}

// The order of checks matters. The two sign-in requests and the other av requests go straight to
// their side, and chat gets the next chance. Only the remaining ops require an instant-messaging
// sign-in.
ClassroomReply ClassroomRequests::Dispatch(std::uint64_t connection, const std::string& op, const Json::Value& request,
                                           Outbox& out)
{
    if (op == "im_login")
        return im_.Login(connection, request, out);
    if (op == "av_enter")
        return av_.Enter(connection, request, out);
    if (op == "av_exit")
        return av_.Exit(connection, out);
    if (op == "av_publish")
        return av_.Publish(connection, request, out);
    if (op == "camera_start" || op == "mic_start")
        return av_.StartDevice(op == "camera_start");

    ClassroomReply reply;
    // Handle returns true when the chat side took the op; it has then filled reply itself.
    if (chat_ != nullptr && chat_->Handle(connection, op, request, reply, out))
        return reply;
    const std::string user = im_.UserOf(connection);
    // Group and message ops act as the signed-in user, so a connection without one is refused
    // before any op is looked at.
    if (user.empty()) {
        reply.code = codes::kNotLoggedIn;
        reply.desc = "not logged in";
        return reply;
    }
    // Read once for the three group ops that use it. It is empty when the member is absent, and
    // the im side decides what that means.
    const std::string groupId = common::StringMember(request, "group_id");
    if (op == "im_logout")
        return im_.Logout(connection);
    if (op == "group_create")
        return im_.CreateGroup(user, common::Member(request, "param"));
    if (op == "group_delete")
        return im_.DeleteGroup(user, groupId, out);
    if (op == "group_join")
        return im_.JoinGroup(user, groupId, out);
    if (op == "group_quit")
        return im_.QuitGroup(user, groupId, out);
    if (op == "msg_send") {
        return im_.SendMessage(user, common::StringMember(request, "conv_id"),
                               common::Int32Member(request, "conv_type"), common::Member(request, "message"), out);
    }
    // Any op not matched above, including ones the chat side declined, ends up here.
    reply.code = codes::kInvalidParameter;
    reply.desc = "unknown request";
    return reply;
}

}  // namespace classroom
