/*
 * Joins the listener to request handling and to the in-memory instant-messaging, audio/video and
 * chat-room state, and offers a control surface that acts on that state directly. Nearly every
 * method follows one pattern: under the single mutex it changes state and collects outgoing frames
 * in an Outbox, then releases the lock and lets Flush hand them to the listener, so no socket
 * write happens under the lock. Frames arrive through OnFrame on the listener's worker threads and
 * closes through OnClose. Start copies the current limits into the listener and chat rooms, so
 * SetLimits counts from the next Start on. Stop ends the connections before dropping what they
 * left in the state.
 */
#include "ClassroomService.h"

#include "AvRooms.h"
#include "ChatRooms.h"
#include "ClassroomListener.h"
#include "ClassroomOutbox.h"
#include "ClassroomRequests.h"
#include "ImRouter.h"
#include "NuvixKeys.h"
#include "SettingsDefaults.h"
#include "UserSigner.h"
#include "wire/ClassroomCodes.h"
#include "wire/Wire.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace classroom {

using namespace nuvix_keys;

namespace {

// The environment variable overrides the built-in id only when all of it parses as a decimal
// integer. For example, "1400" gives 1400, while "14x" or an empty value falls back to
// kCloudAppId.
std::int64_t DefaultSdkAppId()
{
    const char* value = std::getenv(settings_defaults::kCloudAppIdVariable);
    if (value != nullptr && *value != '\0') {
        char* end = nullptr;
        const long long parsed = std::strtoll(value, &end, 10);
        if (end != nullptr && *end == '\0')
            return parsed;
    }
    return settings_defaults::kCloudAppId;
}

}  // namespace

class ClassroomService::Impl {
public:
    // Members are built in declaration order, so signer exists before im and av take it, and im
    // and av exist before requests keeps references to them. The id is read from the environment
    // once for each of im, av and sdkAppId.
    Impl() : im(signer, DefaultSdkAppId()), av(signer, DefaultSdkAppId()), requests(im, av), sdkAppId(DefaultSdkAppId())
    {
        // chat is owned here; requests only keeps its address, and both live in this Impl.
        requests.SetChatRooms(&chat);
        const char* appKey = std::getenv(settings_defaults::kNimAppKeyVariable);
        // With the variable unset, the chat side gets an empty app key.
        chat.SetAppKey(appKey != nullptr ? appKey : "");
    }

    // Whether the connection has signed in.
    bool OnFrame(std::uint64_t connection, const std::string& payload);
    void OnClose(std::uint64_t connection);
    void Flush(Outbox& out);

    UserSigner signer;
    ClassroomListener listener;
    mutable std::mutex mutex;  // guards everything below; never held while writing to sockets
    ImRouter im;
    AvRooms av;
    ChatRooms chat;
    ClassroomRequests requests;
    std::int64_t sdkAppId;
    ClassroomLimits limits;
};

// Turns the collected items into frames and hands each to its connection's queue. An item with a
// ready frame is sent as is. An item with only a shared value is serialised, reusing the last text
// while consecutive items share the same value. For example, a room event built once for 30
// members is serialised once; items alternating between two values are serialised every time.
void ClassroomService::Impl::Flush(Outbox& out)
{
    // Queued per connection: a member that does not read holds up nobody here.
    // Items that share a value follow one another: each value is written once.
    std::shared_ptr<const Json::Value> written;
    std::string text;
    for (const Outgoing& item : out) {
        const std::string* frame = &item.frame;
        if (item.frame.empty() && item.value) {
            if (item.value != written) {
                text = wire::WriteCompact(*item.value);
                written = item.value;
            }
            frame = &text;
        }
        // An item with neither frame nor value sends nothing, but its closeAfter still takes
        // effect.
        if (!frame->empty())
            listener.Send(item.connection, *frame);
        // Close comes after Send, and the listener ends the connection only once what was queued
        // before is written, so a closing answer still reaches its peer.
        if (item.closeAfter)
            listener.Close(item.connection);
    }
    out.clear();
}

bool ClassroomService::Impl::OnFrame(std::uint64_t connection, const std::string& payload)
{
    Json::Value request;
    // An unreadable frame gets no answer; Read has already logged it.
    if (!ClassroomRequests::Read(connection, payload, request))
        return false;
    Outbox out;
    bool signedIn = false;
    std::chrono::milliseconds rest{0};
    {
        std::lock_guard<std::mutex> lock(mutex);
        rest = requests.Handle(connection, request, out);
        // SignedIn is asked under the same lock as Handle, so it reflects what this very request
        // did, such as a successful im_login.
        signedIn = requests.SignedIn(connection);
    }
    // The answer goes out first, before what the request sends the others (a
    // message to every member of a room): the caller does not wait for them.
    if (!out.empty() && out.front().connection == connection) {
        Outbox answer;
        answer.push_back(std::move(out.front()));
        out.erase(out.begin());
        Flush(answer);
        listener.Answered(connection, signedIn);
    }
    Flush(out);
    // Rest only applies when the handler asked the caller to slow down; otherwise restFor is zero.
    if (rest.count() > 0)
        listener.Rest(connection, rest);
    return signedIn;
}

// The connection's sessions and room memberships are dropped under the lock. Any notices this
// produces for the remaining members are flushed after it is released.
void ClassroomService::Impl::OnClose(std::uint64_t connection)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(mutex);
        im.Disconnected(connection);
        av.Disconnected(connection, out);
        chat.Disconnected(connection, out);
    }
    Flush(out);
}

ClassroomService::ClassroomService() : impl_(std::make_unique<Impl>())
{
}

ClassroomService::~ClassroomService()
{
    Stop();
}

bool ClassroomService::Start(std::uint16_t port)
{
    Impl* impl = impl_.get();
    // The limits are copied under the lock, so a concurrent SetLimits cannot tear them while the
    // listener starts.
    ClassroomLimits limits;
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        limits = impl->limits;
        impl->chat.SetEnterTokenLifetime(limits.enterTokenLifetime);
        impl->chat.SetHistoryAllowance(limits.historyAnswersPerSecond, limits.historyBytesPerSecond);
    }
    // The handlers capture the raw Impl pointer. This stays valid because impl_ lives as long as
    // the service, and the destructor calls Stop, which joins the listener's threads first.
    const bool started = impl->listener.Start(
        port, limits,
        [impl](std::uint64_t connection, const std::string& payload) { return impl->OnFrame(connection, payload); },
        [impl](std::uint64_t connection) { impl->OnClose(connection); });
    if (started)
        std::fprintf(stderr, "[classroom] listening on 127.0.0.1:%u\n", unsigned(impl->listener.Port()));
    return started;
}

// The listener goes first, so no handler is running while sessions are dropped. Stop does not call
// the close handler, so the im, av and chat states are cleared here instead. Held answers are
// discarded, since their connections are gone.
void ClassroomService::Stop()
{
    impl_->listener.Stop();
    // Connections ended by Stop leave no sessions or room members behind.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.TakeHeld();
    impl_->im.DropConnections();
    impl_->av.DropConnections();
    impl_->chat.DropConnections();
}

// Takes effect at the next Start; a running listener keeps the limits it was started with.
void ClassroomService::SetLimits(const ClassroomLimits& limits)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->limits = limits;
}

std::uint16_t ClassroomService::Port() const
{
    return impl_->listener.Port();
}

std::string ClassroomService::Address() const
{
    return "127.0.0.1:" + std::to_string(Port());
}

std::int64_t ClassroomService::SdkAppId() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->sdkAppId;
}

// im and av get the new id as well, so they stay in step with the value SdkAppId returns.
void ClassroomService::SetSdkAppId(std::int64_t sdkAppId)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->sdkAppId = sdkAppId;
    impl_->im.SetSdkAppId(sdkAppId);
    impl_->av.SetSdkAppId(sdkAppId);
}

std::string ClassroomService::MakeUserSig(const std::string& userId, std::int64_t validSeconds) const
{
    // The signer is used here without the service lock.
    return impl_->signer.Make(userId, validSeconds);
}

void ClassroomService::SignIn(const std::string& userId)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->im.SignInLocal(userId, out);
    }
    impl_->Flush(out);
}

void ClassroomService::SignOut(const std::string& userId)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->im.SignOut(userId, out);
    }
    impl_->Flush(out);
}

bool ClassroomService::IsOnline(const std::string& userId) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->im.IsOnline(userId);
}

// Built like a client's group_create param, with the id also used as the group's name. Nothing is
// flushed because creating a group queues no frames here.
int ClassroomService::CreateGroup(const std::string& ownerId, const std::string& groupId)
{
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        Json::Value param(Json::objectValue);
        param[kCreateGroupId] = groupId;
        param[kCreateGroupName] = groupId;
        code = impl_->im.CreateGroup(ownerId, param).code;
    }
    return code;
}

int ClassroomService::JoinGroup(const std::string& userId, const std::string& groupId)
{
    Outbox out;
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        code = impl_->im.JoinGroup(userId, groupId, out).code;
    }
    impl_->Flush(out);
    return code;
}

int ClassroomService::QuitGroup(const std::string& userId, const std::string& groupId)
{
    Outbox out;
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        code = impl_->im.QuitGroup(userId, groupId, out).code;
    }
    impl_->Flush(out);
    return code;
}

bool ClassroomService::RemoveFromGroup(const std::string& groupId, const std::string& userId)
{
    Outbox out;
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        removed = impl_->im.RemoveMember(groupId, userId, out);
    }
    impl_->Flush(out);
    return removed;
}

bool ClassroomService::DismissGroup(const std::string& groupId)
{
    Outbox out;
    bool dismissed = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        dismissed = impl_->im.Dismiss(groupId, out);
    }
    impl_->Flush(out);
    return dismissed;
}

std::vector<std::string> ClassroomService::GroupMembers(const std::string& groupId) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->im.Members(groupId);
}

// The message is parsed before the lock is taken. A sender who is not online gets kNotLoggedIn and
// nothing is queued, so the early return inside the lock leaves nothing to flush.
int ClassroomService::SendMessageJson(const std::string& fromId, int convType, const std::string& convId,
                                      const std::string& messageJson)
{
    Json::Value message;
    if (!wire::ParseObject(messageJson, message))
        return codes::kInvalidParameter;
    Outbox out;
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (!impl_->im.IsOnline(fromId))
            return codes::kNotLoggedIn;
        code = impl_->im.SendMessage(fromId, convId, convType, message, out).code;
    }
    impl_->Flush(out);
    return code;
}

// A one-element message of text type. It is serialised here and parsed again in SendMessageJson,
// so it takes the same path as a caller's JSON.
int ClassroomService::SendText(const std::string& fromId, int convType, const std::string& convId,
                               const std::string& text)
{
    Json::Value element(Json::objectValue);
    element[kElemType] = kElemText;
    element[kTextContent] = text;
    Json::Value message(Json::objectValue);
    message[kElemArray].append(element);
    return SendMessageJson(fromId, convType, convId, wire::WriteCompact(message));
}

int ClassroomService::SendCustom(const std::string& fromId, int convType, const std::string& convId,
                                 const std::string& data, const std::string& ext)
{
    Json::Value element(Json::objectValue);
    element[kElemType] = kElemCustom;
    element[kCustomData] = data;
    if (!ext.empty())
        element[kCustomExt] = ext;
    Json::Value message(Json::objectValue);
    message[kElemArray].append(element);
    return SendMessageJson(fromId, convType, convId, wire::WriteCompact(message));
}

// points is a flat list of x,y pairs, so it needs at least one pair and an even count. For
// example, 4 values make two points, while 3 or 0 are refused.
int ClassroomService::DrawStroke(const std::string& fromId, const std::string& groupId,
                                 const std::vector<double>& points, const std::string& colour, int width,
                                 const std::string& boardId)
{
    if (points.size() < 2 || points.size() % 2 != 0)
        return codes::kInvalidParameter;
    Json::Value item(Json::objectValue);
    // The counter is pre-incremented, so a sender's first stroke gets the id "<fromId>-stroke-1".
    item["id"] = fromId + "-stroke-" + std::to_string(++strokeCount_);
    item["t"] = "pen";
    item["c"] = colour;
    item["w"] = width;
    item["pts"] = Json::Value(Json::arrayValue);
    for (double point : points)
        item["pts"].append(point);
    Json::Value op(Json::objectValue);
    op["v"] = 1;
    op["op"] = "item";
    op["b"] = boardId;
    op["item"] = item;
    // The stroke goes out as a custom message in conversation groupId, with conversation type 2
    // and this ext tag.
    return SendCustom(fromId, 2, groupId, wire::WriteCompact(op), "QVWhiteBoardExt");
}

void ClassroomService::SendSystemMessage(const std::string& userId, const std::string& elementsJson)
{
    Json::Value wrapper;
    // Wrapping the caller's text as a member lets a bare JSON array be parsed as an object. For
    // example, "[{...}]" becomes {"e":[{...}]}. Malformed text, or a value that is not an array,
    // sends nothing.
    if (!wire::ParseObject("{\"e\":" + elementsJson + "}", wrapper) || !wrapper["e"].isArray())
        return;
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->im.SendSystem(userId, wrapper["e"], out);
    }
    impl_->Flush(out);
}

std::vector<std::string> ClassroomService::ReceivedMessages(const std::string& userId) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->im.Inbox(userId);
}

std::vector<std::string> ClassroomService::SentMessages(const std::string& userId) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->im.Sent(userId);
}

void ClassroomService::KickUser(const std::string& userId)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->im.Kick(userId, out);
    }
    impl_->Flush(out);
}

void ClassroomService::ExpireSignature(const std::string& userId)
{
    // The signature is revoked before the im side is told, and the signer is used outside the
    // lock.
    impl_->signer.Revoke(userId);
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->im.SignatureExpired(userId, out);
    }
    impl_->Flush(out);
}

bool ClassroomService::SendRawImFrame(const std::string& userId, const std::string& payload)
{
    std::uint64_t connection = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        connection = impl_->im.ConnectionOf(userId);
    }
    // Ids given by the listener start at 1, so 0 means the user has no connection. Send runs after
    // the lock is released.
    return connection != 0 && impl_->listener.Send(connection, payload);
}

bool ClassroomService::SendRawAvFrame(const std::string& userId, const std::string& payload)
{
    std::uint64_t connection = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        connection = impl_->av.ConnectionOf(userId);
    }
    return connection != 0 && impl_->listener.Send(connection, payload);
}

void ClassroomService::FailNext(const std::string& kind, int code, const std::string& desc)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.FailNext(kind, code, desc);
}

void ClassroomService::HoldNext(const std::string& kind)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.HoldNext(kind);
}

std::size_t ClassroomService::HeldCount() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests.HeldCount();
}

void ClassroomService::ReleaseHeld()
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Held answers are flushed in the order they were held, after the lock is released.
        out = impl_->requests.TakeHeld();
    }
    impl_->Flush(out);
}

void ClassroomService::EnterRoom(const std::string& userId, std::uint32_t roomId)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->av.EnterLocal(userId, roomId, out);
    }
    impl_->Flush(out);
}

void ClassroomService::ExitRoom(const std::string& userId)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->av.ExitLocal(userId, out);
    }
    impl_->Flush(out);
}

namespace {

// Takes the lock only around the av call, so each Publish method can flush after it returns,
// outside the lock.
bool SetStream(std::mutex& mutex, AvRooms& av, const std::string& userId, const char* stream, bool on, Outbox& out)
{
    std::lock_guard<std::mutex> lock(mutex);
    return av.SetStream(userId, stream, on, out);
}

}  // namespace

bool ClassroomService::PublishCamera(const std::string& userId, bool on)
{
    Outbox out;
    const bool done = SetStream(impl_->mutex, impl_->av, userId, "video", on, out);
    impl_->Flush(out);
    return done;
}

bool ClassroomService::PublishMic(const std::string& userId, bool on)
{
    Outbox out;
    const bool done = SetStream(impl_->mutex, impl_->av, userId, "audio", on, out);
    impl_->Flush(out);
    return done;
}

bool ClassroomService::PublishScreen(const std::string& userId, bool on)
{
    Outbox out;
    const bool done = SetStream(impl_->mutex, impl_->av, userId, "screen", on, out);
    impl_->Flush(out);
    return done;
}

bool ClassroomService::SetVolume(const std::string& userId, int volume)
{
    Outbox out;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        done = impl_->av.SetVolume(userId, volume, out);
    }
    impl_->Flush(out);
    return done;
}

bool ClassroomService::RaiseAvError(const std::string& userId, int code, const std::string& text)
{
    Outbox out;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        done = impl_->av.Raise(userId, false, code, text, out);
    }
    impl_->Flush(out);
    return done;
}

bool ClassroomService::RaiseAvWarning(const std::string& userId, int code, const std::string& text)
{
    Outbox out;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        done = impl_->av.Raise(userId, true, code, text, out);
    }
    impl_->Flush(out);
    return done;
}

void ClassroomService::SetDevices(const std::vector<AvDevice>& cameras, const std::vector<AvDevice>& mics,
                                  const std::vector<AvDevice>& speakers)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->av.SetDevices(cameras, mics, speakers, out);
    }
    impl_->Flush(out);
}

AvMemberState ClassroomService::AvMember(const std::string& userId) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->av.StateOf(userId);
}

std::vector<std::string> ClassroomService::RoomMembers(std::uint32_t roomId) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->av.RoomMembers(roomId);
}

// --- Chat rooms ---

void ClassroomService::SetChatAppKey(const std::string& appKey)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->chat.SetAppKey(appKey);
}

std::string ClassroomService::MakeChatToken(const std::string& account)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->chat.MakeToken(account);
}

void ClassroomService::SetChatToken(const std::string& account, const std::string& token)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->chat.SetToken(account, token);
}

void ClassroomService::CreateChatRoom(std::int64_t roomId, const std::string& creator)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->chat.CreateRoom(roomId, creator);
}

void ClassroomService::AddChatRoomMember(std::int64_t roomId, const std::string& account, const std::string& nick,
                                         bool fixed, bool guest)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->chat.AddMember(roomId, account, nick, fixed, guest);
}

void ClassroomService::EnterChatRoomAs(std::int64_t roomId, const std::string& account, const std::string& nick)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->chat.EnterLocal(roomId, account, nick, out);
    }
    impl_->Flush(out);
}

void ClassroomService::LeaveChatRoomAs(std::int64_t roomId, const std::string& account)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->chat.LeaveLocal(roomId, account, out);
    }
    impl_->Flush(out);
}

void ClassroomService::SetChatMessageLimit(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->chat.SetMaxAttachmentBytes(bytes);
}

int ClassroomService::PostChatMessage(std::int64_t roomId, const std::string& fromAccount, int type,
                                      const std::string& attachment)
{
    Outbox out;
    int code = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        code = impl_->chat.Post(roomId, fromAccount, type, attachment, out);
    }
    impl_->Flush(out);
    return code;
}

void ClassroomService::MuteChatRoom(std::int64_t roomId, bool muted)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->chat.SetRoomMuted(roomId, muted);
}

void ClassroomService::MuteChatMember(std::int64_t roomId, const std::string& account, bool muted)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->chat.SetMuted(roomId, account, muted, out);
    }
    impl_->Flush(out);
}

bool ClassroomService::KickChatMember(std::int64_t roomId, const std::string& account)
{
    Outbox out;
    bool kicked = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        kicked = impl_->chat.Kick(roomId, account, out);
    }
    impl_->Flush(out);
    return kicked;
}

bool ClassroomService::CloseChatRoom(std::int64_t roomId)
{
    Outbox out;
    bool closed = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        closed = impl_->chat.Close(roomId, out);
    }
    impl_->Flush(out);
    return closed;
}

void ClassroomService::LoginChatElsewhere(const std::string& account, int clientType)
{
    Outbox out;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->chat.LoginElsewhere(account, clientType, out);
    }
    impl_->Flush(out);
}

// Each connection is asked to close outside the lock. Its chat state is cleared later, when the
// listener calls OnClose. The count is the number of connections asked to close, not the number
// already ended.
std::size_t ClassroomService::DropChatClient(const std::string& account)
{
    std::vector<std::uint64_t> connections;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        connections = impl_->chat.ClientConnections(account);
    }
    for (std::uint64_t connection : connections)
        impl_->listener.Close(connection);
    return connections.size();
}

// True when the account has a connection in the room, whatever the individual Sends returned.
bool ClassroomService::SendRawChatRoomFrame(std::int64_t roomId, const std::string& account, const std::string& payload)
{
    std::vector<std::uint64_t> connections;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        connections = impl_->chat.RoomConnections(roomId, account);
    }
    for (std::uint64_t connection : connections)
        impl_->listener.Send(connection, payload);
    return !connections.empty();
}

std::vector<std::string> ClassroomService::ChatRoomInbox(std::int64_t roomId, const std::string& account) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->chat.Inbox(roomId, account);
}

// seen is passed in and out: the chat side reads where the last call stopped and sets where this
// one ends.
std::vector<std::string> ClassroomService::ChatRoomInboxSince(std::int64_t roomId, const std::string& account,
                                                              std::uint64_t& seen) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->chat.InboxSince(roomId, account, seen);
}

std::size_t ClassroomService::ChatRoomInboxSize(std::int64_t roomId, const std::string& account) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->chat.InboxSize(roomId, account);
}

std::vector<std::string> ClassroomService::ChatRoomOnline(std::int64_t roomId) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->chat.OnlineMembers(roomId);
}

// Online means the account has at least one chat connection.
bool ClassroomService::ChatClientOnline(const std::string& account) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return !impl_->chat.ClientConnections(account).empty();
}

}  // namespace classroom
