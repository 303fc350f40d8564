/*
 * Keeps one service session per room in links_, each tagged with an id from nextLinkId_. Every
 * reply, event and close handler captures that id and does nothing once the room's entry carries
 * another id, so a replaced, dropped or exited link falls silent. Enter starts a session whose
 * first frame is the entry; replies pass through OnReply onto the callback thread, where
 * EnterHandler marks the link entered, retries time-outs or drops the link. Exit, Send and Query
 * go through SendRequest, and when no link takes the call their completion is still posted.
 * Registered callbacks are copied under mutex_ and called outside it on callbacks_, which Init
 * starts and Cleanup stops.
 */
#include "NimChatRoom.h"

#include "wire/ServiceLog.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

namespace nim_standin {

namespace wire = classroom::wire;

namespace {

// Pause before an entry that timed out is sent again. With kEnterRetryMax 20 and attempts counted
// from 1, a room that keeps timing out is sent the entry 20 times in all before it is dropped.
constexpr auto kEnterRetryDelay = std::chrono::milliseconds(100);
constexpr int kEnterRetryMax = 20;

const wire::ServiceLog& Log()
{
    static const auto* log = new wire::ServiceLog("nim_chatroom");  // outlives static destruction
    return *log;
}

}  // namespace

NimChatRoom& NimChatRoom::Instance()
{
    // Never destroyed: nothing of the library runs during static destruction.
    static NimChatRoom* instance = new NimChatRoom();
    return *instance;
}

// Every call returns true. Until this has run, and again after Cleanup, Enter returns false and
// Exit, Send and Query do nothing.
bool NimChatRoom::Init()
{
    std::lock_guard<std::mutex> lock(mutex_);
    initialised_ = true;
    callbacks_.Start("nim-room-cb");
    return true;
}

// The enter callback is read when the task runs, not when it is posted, so a RegEnter in between
// is honoured. It is called without mutex_ held, so it can call back into this class without
// deadlocking. result is copied into the task so it outlives the caller's string.
void NimChatRoom::CallEnter(std::int64_t roomId, int step, int code, const std::string& result)
{
    callbacks_.Post([this, roomId, step, code, result] {
        Registered<NimChatRoomEnterCallback> target;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            target = enter_;
        }
        if (target.cb != nullptr)
            target.cb(roomId, step, code, result.c_str(), "", target.userData);
    });
}

// Same pattern as CallEnter, for the exit callback.
void NimChatRoom::CallExit(std::int64_t roomId, int code, int reason)
{
    callbacks_.Post([this, roomId, code, reason] {
        Registered<NimChatRoomExitCallback> target;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            target = exit_;
        }
        if (target.cb != nullptr)
            target.cb(roomId, code, reason, "", target.userData);
    });
}

bool NimChatRoom::Enter(std::int64_t roomId, const char* token, const char* enterInfo)
{
    Json::Value info;
    // A missing or unparsable enterInfo counts as an empty object, so notify_ext is read from an
    // empty object.
    if (enterInfo == nullptr || !wire::ParseObject(enterInfo, info))
        info = Json::Value(Json::objectValue);
    Json::Value request(Json::objectValue);
    request["room_id"] = Json::Int64(roomId);
    request["token"] = token != nullptr ? token : "";
    request["notify_ext"] = common::StringMember(info, nim_keys::kNotifyExt);
    std::shared_ptr<wire::ServiceSession> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return false;
        // operator[] creates the entry on the first entry to a room. A second Enter for the same
        // room reuses the entry: the old session is moved out and the entry is reset, so entered
        // is false again.
        Link& link = links_[roomId];
        old = std::move(link.session);
        link = Link();
        // Ids come from one counter starting at 1 and are never reused. The fresh id makes every
        // handler of the old session ignore what it still delivers.
        const std::uint64_t linkId = link.id = nextLinkId_++;
        link.session = std::make_shared<wire::ServiceSession>(
            Log(), nim::code::kConnectionLost,
            [this, roomId, linkId](const std::string& event, const Json::Value& frame) {
                OnEvent(roomId, linkId, event, frame);
            },
            [this, roomId, linkId](bool) { OnClosed(roomId, linkId); });
        // The entry is the link's first frame.
        link.session->Start("chatroom_enter", request,
                            OnReply(roomId, linkId, EnterHandler(roomId, linkId, request, 1)), "nim-room-io");
    }
    // The old session is let go outside the lock, because its destructor joins its reader thread,
    // and that thread may be waiting for mutex_ with a reply.
    old.reset();
    // Reported once the session is started; the authenticated step comes later from EnterHandler.
    CallEnter(roomId, nim_chatroom::enter_step::kConnecting, nim::code::kSuccess, "{}");
    return true;
}

// request is held by value so each retry resends the same entry. attempt counts the sends; Enter
// starts it at 1.
NimChatRoom::ReplyHandler NimChatRoom::EnterHandler(std::int64_t roomId, std::uint64_t linkId, Json::Value request,
                                                    int attempt)
{
    return [this, roomId, linkId, request, attempt](int code, const Json::Value& data) {
        if (code == nim::code::kSuccess) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                const auto link = links_.find(roomId);
                // A reply for a link that was replaced, dropped or exited marks nothing and
                // reports nothing.
                if (link == links_.end() || link->second.id != linkId)
                    return;
                link->second.entered = true;
            }
            CallEnter(roomId, nim_chatroom::enter_step::kAuthenticated, code, wire::WriteCompact(data));
            return;
        }
        // Every failure is reported, a time-out that will be retried included. For example, a
        // time-out on attempt 3 is reported, and attempt 4 is sent 100 ms later. A caller can
        // therefore see several failed kAuthenticated steps before the final one.
        CallEnter(roomId, nim_chatroom::enter_step::kAuthenticated, code, "{}");
        if (code == nim::code::kTimeout && attempt < kEnterRetryMax) {
            // After a time-out the entry goes on by itself.
            callbacks_.Post(
                [this, roomId, linkId, request, attempt] {
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        const auto link = links_.find(roomId);
                        // The link may have been replaced, dropped or exited during the delay; the
                        // retry is then abandoned without a report.
                        if (link == links_.end() || link->second.id != linkId)
                            return;
                    }
                    // SendRequest fails when the room no longer has an entry or a session. That
                    // failure is reported as a lost connection.
                    if (!SendRequest(roomId, "chatroom_enter", request,
                                     EnterHandler(roomId, linkId, request, attempt + 1)))
                        CallEnter(roomId, nim_chatroom::enter_step::kAuthenticated, nim::code::kConnectionLost, "{}");
                },
                kEnterRetryDelay);
            return;
        }
        // Any other failure, or a time-out on the last allowed attempt, removes the room's entry
        // and closes its session.
        DropLink(roomId);
    };
}

// Returns false when the room has no entry, has no session, or Call refuses the request. The reply
// is bound to the entry's current id, so it is ignored if the link changes before it arrives.
bool NimChatRoom::SendRequest(std::int64_t roomId, const char* op, Json::Value request, ReplyHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto link = links_.find(roomId);
    return link != links_.end() && link->second.session &&
           link->second.session->Call(op, std::move(request), OnReply(roomId, link->second.id, std::move(handler)));
}

wire::ServiceSession::ReplyHandler NimChatRoom::OnReply(std::int64_t roomId, std::uint64_t linkId, ReplyHandler handler)
{
    return [this, roomId, linkId, handler = std::move(handler)](const wire::ServiceReply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto link = links_.find(roomId);
        // The posted task would outlive reply, which is only a reference for this call; so code
        // and data are copied out first.
        if (link == links_.end() || link->second.id != linkId)
            return;
        const int code = reply.code;
        const Json::Value data = reply.data;
        callbacks_.Post([handler, code, data] { handler(code, data); });
    };
}

void NimChatRoom::DropLink(std::int64_t roomId)
{
    std::shared_ptr<wire::ServiceSession> client;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto link = links_.find(roomId);
        if (link == links_.end())
            return;
        // The session is moved out and the entry erased under the lock. Close and the final
        // release happen outside it.
        client = std::move(link->second.session);
        links_.erase(link);
    }
    if (client) {
        client->Close();
        // Never destroyed on its own reader thread.
        callbacks_.Post([client] {});
    }
}

void NimChatRoom::Exit(std::int64_t roomId)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return;
    }
    // Whatever code the service answers with, the link is dropped and that code is reported with
    // reason kOwnExit.
    const bool sent = SendRequest(roomId, "chatroom_exit", Json::Value(Json::objectValue),
                                  [this, roomId](int code, const Json::Value&) {
                                      DropLink(roomId);
                                      CallExit(roomId, code, nim_chatroom::exit_reason::kOwnExit);
                                  });
    // With no link to send on, the entry is still removed (DropLink does nothing when there is
    // none), and the exit is reported as not found.
    if (!sent) {
        DropLink(roomId);
        CallExit(roomId, nim::code::kNotFound, nim_chatroom::exit_reason::kOwnExit);
    }
}

void NimChatRoom::Send(std::int64_t roomId, const char* message)
{
    Json::Value parsed;
    // A missing or unparsable message is sent as an empty object.
    if (message == nullptr || !wire::ParseObject(message, parsed))
        parsed = Json::Value(Json::objectValue);
    Json::Value request(Json::objectValue);
    request["message"] = parsed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return;
    }
    // The ack carries the message the service echoed back when that is an object, and otherwise
    // the one that was sent. For example, a reply without a message member reports the caller's
    // parsed message.
    auto ack = [this, roomId, parsed](int code, const Json::Value& data) {
        Registered<NimChatRoomAckCallback> target;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            target = ack_;
        }
        const Json::Value& echoed = common::Member(data, "message");
        const std::string text = wire::WriteCompact(echoed.isObject() ? echoed : parsed);
        if (target.cb != nullptr)
            target.cb(roomId, code, text.c_str(), "", target.userData);
    };
    // Without a link the ack still arrives on the callback thread, with kNotReady and null data,
    // so it reports the sent message. Before Init no ack is made at all.
    if (!SendRequest(roomId, "chatroom_send", request, ack))
        callbacks_.Post([ack] { ack(nim::code::kNotReady, Json::Value()); });
}

void NimChatRoom::Query(std::int64_t roomId, const char* op, const char* parameters, NimChatRoomQueryCallback cb,
                        const void* userData)
{
    Json::Value request;
    if (parameters == nullptr || !wire::ParseObject(parameters, request))
        request = Json::Value(Json::objectValue);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return;
    }
    // Only chatroom_members reads the members list; every other op, chatroom_history included,
    // reads messages.
    const std::string listKey = std::string(op) == "chatroom_members" ? "members" : "messages";
    // Unlike the send ack, the query answers to the cb passed with this call, not to a registered
    // callback.
    auto answer = [roomId, cb, userData, listKey](int code, const Json::Value& data) {
        const Json::Value& list = common::Member(data, listKey.c_str());
        // The service's list as it came (a broken one included); none is an empty list.
        const std::string text = list.isNull() ? std::string("[]") : wire::WriteCompact(list);
        if (cb != nullptr)
            cb(roomId, code, text.c_str(), "", userData);
    };
    // As in Send, a call that no link takes is answered with kNotReady, which yields an empty
    // list.
    if (!SendRequest(roomId, op, request, answer))
        callbacks_.Post([answer] { answer(nim::code::kNotReady, Json::Value()); });
}

void NimChatRoom::OnEvent(std::int64_t roomId, std::uint64_t linkId, const std::string& event, const Json::Value& frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto link = links_.find(roomId);
    // Events from a link that is no longer current are dropped.
    if (link == links_.end() || link->second.id != linkId)
        return;
    // The payload is serialised here, under the lock. Whether it goes to receive_ or notification_
    // is decided when the task runs.
    if (event == "chatroom_msg" || event == "chatroom_notification") {
        const bool message = event == "chatroom_msg";
        const std::string text = wire::WriteCompact(common::Member(frame, message ? "message" : "notification"));
        callbacks_.Post([this, roomId, text, message] {
            Registered<NimChatRoomTextCallback> target;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                target = message ? receive_ : notification_;
            }
            if (target.cb != nullptr)
                target.cb(roomId, text.c_str(), "", target.userData);
        });
    } else if (event == "chatroom_exit") {
        // An exit frame without a reason is reported as kKicked.
        const int reason = common::Int32Member(frame, "reason", nim_chatroom::exit_reason::kKicked);
        // The link ends with the exit; it is dropped on the callback thread.
        callbacks_.Post([this, roomId, reason] {
            DropLink(roomId);
            CallExit(roomId, nim::code::kSuccess, reason);
        });
        ++link->second.id;  // what still comes on this link is not for the caller
    }
}

void NimChatRoom::OnClosed(std::int64_t roomId, std::uint64_t linkId)
{
    bool entered = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto link = links_.find(roomId);
        // A close of a link that is stale, or already exited, reports nothing.
        if (link == links_.end() || link->second.id != linkId)
            return;
        // The calls still waiting have had their completion with the lost link already.
        entered = link->second.entered;
        // The link goes stale here, but its entry stays in links_ until the posted DropLink
        // removes it.
        ++link->second.id;
    }
    callbacks_.Post([this, roomId, entered] {
        Registered<NimChatRoomLinkCallback> target;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            target = link_;
        }
        // The link-condition callback hears of every lost link, entered or not. The exit with
        // kLinkLost follows only when the entry had succeeded.
        if (target.cb != nullptr)
            target.cb(roomId, 0, "", target.userData);
        DropLink(roomId);
        if (entered)
            CallExit(roomId, nim::code::kConnectionLost, nim_chatroom::exit_reason::kLinkLost);
    });
}

void NimChatRoom::Cleanup()
{
    std::map<std::int64_t, Link> links;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Registrations are cleared under the lock, so tasks that still run find no callback to
        // call.
        initialised_ = false;
        enter_ = {};
        exit_ = {};
        receive_ = {};
        notification_ = {};
        ack_ = {};
        link_ = {};
        links.swap(links_);
    }
    // The thread is stopped before the sessions are closed. Any handler of theirs that still fires
    // finds links_ empty and does nothing.
    callbacks_.Stop();
    for (auto& [roomId, link] : links)
        if (link.session)
            link.session->Close();
}

// Replaces the previous registration. A null cb turns the callback off, since every call site
// checks cb for null.
void NimChatRoom::RegEnter(NimChatRoomEnterCallback cb, const void* userData)
{
    std::lock_guard<std::mutex> lock(mutex_);
    enter_ = {cb, userData};
}

void NimChatRoom::RegExit(NimChatRoomExitCallback cb, const void* userData)
{
    std::lock_guard<std::mutex> lock(mutex_);
    exit_ = {cb, userData};
}

// Messages and notifications share one callback type; OnEvent chooses between receive_ and
// notification_.
void NimChatRoom::RegReceive(NimChatRoomTextCallback cb, const void* userData)
{
    std::lock_guard<std::mutex> lock(mutex_);
    receive_ = {cb, userData};
}

void NimChatRoom::RegNotification(NimChatRoomTextCallback cb, const void* userData)
{
    std::lock_guard<std::mutex> lock(mutex_);
    notification_ = {cb, userData};
}

void NimChatRoom::RegSendAck(NimChatRoomAckCallback cb, const void* userData)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ack_ = {cb, userData};
}

// OnClosed calls this callback for each link it finds current when it closes.
void NimChatRoom::RegLinkCondition(NimChatRoomLinkCallback cb, const void* userData)
{
    std::lock_guard<std::mutex> lock(mutex_);
    link_ = {cb, userData};
}

}  // namespace nim_standin
