/*
 * Keeps chat rooms in memory and answers the client protocol's login, enter-token, room entry,
 * send, member and history requests. It collects every frame to send in an Outbox rather than
 * writing it. A client logs in with the per-account token from MakeToken, asks for a short-lived
 * single-use enter token for a room, then spends it on a link that enters the room; clients_,
 * enterTokens_ with clientTokens_, and entries_ hold these three stages by connection id. Members
 * are keyed by account and count as online while their presence set is non-empty; presence 0
 * stands for an in-process member whose frames go to a bounded inbox instead of a socket. Room
 * history and inboxes are trimmed by count and bytes, and history answers are metered per account.
 */
#include "ChatRooms.h"

#include "JsonMembers.h"
#include "wire/Wire.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace classroom {

namespace {

constexpr int kOk = 200;
constexpr int kWrongToken = 302;
constexpr int kWrongAppKey = 403;
constexpr int kNotFound = 404;
constexpr int kNotLoggedIn = 1000;
constexpr int kRoomNotFound = 13002;
constexpr int kRoomClosed = 13005;
constexpr int kMemberMuted = 13004;
constexpr int kRoomMuted = 13006;
constexpr int kInvalid = 414;  // also a message above the size limit: the client shows the code
constexpr int kHistoryMax = 100;
// What a kept message costs beyond its texts (the JSON value's nodes and numbers).
constexpr std::size_t kMessageOverheadBytes = 256;
// Room in the reply frame for everything around a history answer's list.
constexpr std::size_t kReplyEnvelopeBytes = 1024;
// Unused enter tokens a client session keeps: a newer one pushes out the oldest.
constexpr std::size_t kEnterTokensPerClient = 16;

// Ids carried in the chatroom_notification events that Notify builds.
constexpr int kNotifyEntered = 301;
constexpr int kNotifyLeft = 302;
constexpr int kNotifyMuted = 304;
constexpr int kNotifyUnmuted = 305;
constexpr int kNotifyKicked = 306;
constexpr int kNotifyClosed = 310;
// Reasons carried by the chatroom_exit frame that EndEntries sends to each link it ends.
constexpr int kExitRoomClosed = 1;
constexpr int kExitKicked = 2;

// Returns 2 * bytes lowercase hex digits of libsodium randomness, high nibble first; RandomHex(16)
// gives 32 characters, the size of every token and server message id here.
std::string RandomHex(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : raw) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// Wall-clock milliseconds, stamped as a message's time and compared with History's start; token
// expiry uses steady_clock instead.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reply with only a code and description; callers that answer with a payload set data afterwards.
ClassroomReply Code(int code, const char* desc)
{
    ClassroomReply reply;
    reply.code = code;
    reply.desc = desc;
    return reply;
}

Json::Value Event(const char* name)
{
    return EventFrame(name);
}

// Length in bytes of the string member key, or 0 when it is absent or not a string; find looks the
// key up without adding it, so the message is left as it was.
std::size_t StringBytes(const Json::Value& message, const char* key)
{
    const Json::Value* value = message.find(key, key + std::strlen(key));
    const char* begin = nullptr;
    const char* end = nullptr;
    return value != nullptr && value->isString() && value->getString(&begin, &end) ? std::size_t(end - begin) : 0;
}

// The account's connections in the map (client sessions or room links) beyond the
// newest keep - 1, other than except, oldest first: they go to make room for one
// more. Connection ids grow with time, so the map's order is the oldest first.
template <typename Sessions>
std::vector<std::uint64_t> OldestBeyond(const Sessions& sessions, const std::string& account, std::uint64_t except,
                                        std::size_t keep)
{
    // Example: with keep 3 and the account's other connections 5, 9, 12 and 20, others is 2, so 5
    // and 9 are returned and 12, 20 plus the new one make three; keep 0 is handled like 1 and
    // returns them all.
    std::vector<std::uint64_t> own;
    for (const auto& [connection, session] : sessions)
        if (connection != except && session.account == account)
            own.push_back(connection);
    const std::size_t others = keep > 0 ? keep - 1 : 0;
    if (own.size() <= others)
        return {};
    own.resize(own.size() - others);
    return own;
}

// The bytes a stored message holds, reckoned from its texts alone so that storing
// and dropping it count the same.
std::size_t KeptBytes(const Json::Value& message)
{
    // Example: a 1000-byte attachment, a 5-byte id and nick and the 32-character server message id
    // reckon 256 + 1000 + 5 + 5 + 32 = 1298 bytes.
    return kMessageOverheadBytes + StringBytes(message, "msg_attach") + StringBytes(message, "from_id") +
           StringBytes(message, "from_nick") + StringBytes(message, "client_msg_id");
}

}  // namespace

// One token per account, made on first use and returned unchanged after that, so repeated calls
// hand out the same value that Login compares with.
std::string ChatRooms::MakeToken(const std::string& account)
{
    std::string& token = tokens_[account];
    if (token.empty())
        token = RandomHex(16);
    return token;
}

// True when the id is a logged-in client session, a link in a room, or both.
bool ChatRooms::Known(std::uint64_t connection) const
{
    return clients_.count(connection) != 0 || entries_.count(connection) != 0;
}

// Dispatches one request by op name; returns false, leaving reply untouched, when op is none of
// these, and true with reply set otherwise.
bool ChatRooms::Handle(std::uint64_t connection, const std::string& op, const Json::Value& request,
                       ClassroomReply& reply, Outbox& out)
{
    if (op == "nim_login") {
        reply = Login(connection, request, out);
    } else if (op == "nim_logout") {
        // Logging out ends only the client session and its enter tokens; a room entry on the same
        // connection stays until chatroom_exit or disconnection.
        if (clients_.erase(connection) == 0) {
            reply = Code(kNotLoggedIn, "not logged in");
        } else {
            DropEnterTokens(connection);
            reply = Code(kOk, "");
        }
    } else if (op == "nim_enter_token") {
        reply = IssueEnterToken(connection, request);
    } else if (op == "chatroom_enter") {
        reply = Enter(connection, request, out);
    } else if (op == "chatroom_exit") {
        reply = LeaveEntry(connection, out) ? Code(kOk, "") : Code(kNotFound, "not in a room");
    } else if (op == "chatroom_send") {
        reply = Send(connection, request, out);
    } else if (op == "chatroom_members") {
        reply = Members(connection, request);
    } else if (op == "chatroom_history") {
        reply = History(connection, request);
    } else {
        return false;
    }
    return true;
}

// The application key is checked first, so an empty appKey_ refuses every login; then the token
// must equal the account's MakeToken value. On success the account's other sessions are told, the
// oldest beyond kClientsPerAccount are ended, and this connection is recorded; logging in again on
// the same connection replaces its record.
ClassroomReply ChatRooms::Login(std::uint64_t connection, const Json::Value& request, Outbox& out)
{
    const std::string account = common::StringMember(request, "account");
    const std::string token = common::StringMember(request, "token");
    if (appKey_.empty() || common::StringMember(request, "app_key") != appKey_)
        return Code(kWrongAppKey, "wrong application key");
    const auto known = tokens_.find(account);
    if (account.empty() || known == tokens_.end() || known->second != token)
        return Code(kWrongToken, "wrong account or token");
    const int clientType = common::Int32Member(request, "client_type");
    // The account's other clients learn of this one.
    for (const auto& [other, client] : clients_) {
        if (other == connection || client.account != account)
            continue;
        Json::Value notice = Event("nim_multispot");
        notice["multi_spot_notiy_type"] = 2;
        Json::Value present(Json::objectValue);
        present["client_type"] = clientType;
        notice["other_clients_pres"].append(present);
        out.push_back(Outgoing{other, wire::WriteCompact(notice), false});
    }
    // A few sessions per account: a newer one ends the oldest.
    for (const std::uint64_t oldest : OldestBeyond(clients_, account, connection, kClientsPerAccount)) {
        clients_.erase(oldest);
        DropEnterTokens(oldest);
        out.push_back(Outgoing{oldest, std::string(), true});
    }
    clients_[connection] = Client{account, clientType};
    return Code(kOk, "");
}

// Gives a logged-in session a 32-character token for an open room, bound to the account, the room
// and this session, and valid for enterTokenLifetime_ on the steady clock.
ClassroomReply ChatRooms::IssueEnterToken(std::uint64_t connection, const Json::Value& request)
{
    const auto client = clients_.find(connection);
    const std::int64_t roomId = common::Int64Member(request, "room_id");
    const Room* room = FindRoom(roomId);
    // The room is looked up before but checked after the login test, so a request without login
    // gets kNotLoggedIn whatever room it names.
    if (client == clients_.end())
        return Code(kNotLoggedIn, "not logged in");
    if (room == nullptr || room->closed)
        return Code(kRoomNotFound, "no such room");
    std::deque<std::string>& issued = clientTokens_[connection];
    const auto now = std::chrono::steady_clock::now();
    // Tokens of a session are in issuing order: the expired ones are at the front.
    while (!issued.empty()) {
        const auto oldest = enterTokens_.find(issued.front());
        if (oldest != enterTokens_.end() && oldest->second.expires > now && issued.size() < kEnterTokensPerClient)
            break;
        if (oldest != enterTokens_.end())
            enterTokens_.erase(oldest);
        issued.pop_front();
    }
    const std::string token = RandomHex(16);
    enterTokens_[token] = EnterToken{client->second.account, roomId, connection, now + enterTokenLifetime_};
    issued.push_back(token);
    ClassroomReply reply = Code(kOk, "");
    reply.data = Json::Value(Json::objectValue);
    reply.data["token"] = token;
    return reply;
}

// Invalidates every unspent token the session issued, so none can enter a room after it logs out,
// is evicted or disconnects.
void ChatRooms::DropEnterTokens(std::uint64_t client)
{
    const auto issued = clientTokens_.find(client);
    if (issued == clientTokens_.end())
        return;
    for (const std::string& token : issued->second)
        enterTokens_.erase(token);
    clientTokens_.erase(issued);
}

// Spends an enter token on this connection, which need not be the session that asked for it: the
// account comes from the token. The token must be non-empty, known, for the same room and
// unexpired; it is removed from both maps only once the room is found open, so a token for a
// closed room stays unspent.
ClassroomReply ChatRooms::Enter(std::uint64_t connection, const Json::Value& request, Outbox& out)
{
    const std::string token = common::StringMember(request, "token");
    const std::int64_t roomId = common::Int64Member(request, "room_id");
    const auto found = enterTokens_.find(token);
    if (token.empty() || found == enterTokens_.end() || found->second.roomId != roomId ||
        found->second.expires <= std::chrono::steady_clock::now())
        return Code(kWrongToken, "wrong enter token");
    Room* room = FindRoom(roomId);
    if (room == nullptr || room->closed)
        return Code(kRoomClosed, "room closed");
    const std::string account = found->second.account;
    const auto issued = clientTokens_.find(found->second.client);
    if (issued != clientTokens_.end()) {
        std::deque<std::string>& tokens = issued->second;
        tokens.erase(std::remove(tokens.begin(), tokens.end(), token), tokens.end());
    }
    enterTokens_.erase(found);
    // A link is in one room at a time: entering another leaves the one it was in.
    const auto previous = entries_.find(connection);
    // Entering the same room again as the same account keeps the existing presence and sends no
    // notices.
    if (previous != entries_.end() && (previous->second.roomId != roomId || previous->second.account != account))
        LeaveEntry(connection, out);
    // A few links per account, in whatever rooms: a newer one ends the oldest.
    for (const std::uint64_t oldest : OldestBeyond(entries_, account, connection, kLinksPerAccount)) {
        LeaveEntry(oldest, out);
        out.push_back(Outgoing{oldest, std::string(), true});
    }
    // operator[] makes the account a member if it was not one; a nick already set is kept, and an
    // empty request nick falls back to the account.
    Member& member = room->members[account];
    const std::string nick = common::StringMember(request, "nick");
    if (member.nick.empty())
        member.nick = nick.empty() ? account : nick;
    // Entered is announced only when the account had no presence before, so a second link or an
    // in-process presence of the same account stays silent; the entering link itself is left out.
    const bool wasOnline = !member.presence.empty();
    member.presence.insert(connection);
    entries_[connection] = Entry{roomId, account};
    if (!wasOnline)
        Notify(roomId, kNotifyEntered, account, {account}, connection, out);
    ClassroomReply reply = Code(kOk, "");
    reply.data = Json::Value(Json::objectValue);
    Json::Value info(Json::objectValue);
    info["id"] = Json::Int64(roomId);
    info["creator_id"] = room->creator;
    // online_count counts accounts with any presence, this one included.
    info["online_count"] = Json::UInt64(OnlineMembers(roomId).size());
    reply.data["room_info"] = info;
    reply.data["my_info"] = MemberJson(roomId, account, member);
    return reply;
}

// A limit of 0 or less means no limit; members come in the room map's account order and the limit
// cuts that order.
ClassroomReply ChatRooms::Members(std::uint64_t connection, const Json::Value& request) const
{
    const auto entry = entries_.find(connection);
    if (entry == entries_.end())
        return Code(kNotFound, "not in a room");
    const Room* room = FindRoom(entry->second.roomId);
    if (room == nullptr)
        return Code(kRoomNotFound, "no such room");
    const int type = common::Int32Member(request, "type");
    const std::int64_t limit = common::Int64Member(request, "limit");
    Json::Value list(Json::arrayValue);
    for (const auto& [account, member] : room->members) {
        const bool online = !member.presence.empty();
        // Fixed: every fixed member, online or not. Temporary: others that are online.
        const bool listed = type == 0 ? member.fixed : (!member.fixed && online);
        if (!listed)
            continue;
        if (limit > 0 && list.size() >= static_cast<Json::ArrayIndex>(limit))
            break;
        list.append(MemberJson(entry->second.roomId, account, member));
    }
    ClassroomReply reply = Code(kOk, "");
    reply.data = Json::Value(Json::objectValue);
    reply.data["members"] = list;
    return reply;
}

// Sets both refill rates and forgets every account's allowance, so each account starts again with
// a full burst.
void ChatRooms::SetHistoryAllowance(double answersPerSecond, double bytesPerSecond)
{
    historyAnswersPerSecond_ = answersPerSecond;
    historyBytesPerSecond_ = bytesPerSecond;
    historyAllowances_.clear();
}

// Per-account token bucket with a burst of two seconds' worth: an account seen for the first time
// starts full and is let through; otherwise both balances refill by elapsed time times rate,
// capped at the burst. Example: at 5 answers a second, an account left with 3 that asks 0.4 s
// later has min(10, 3 + 2) = 5. An answer needs one whole answer and a positive byte balance;
// History takes the charge only after answering.
bool ChatRooms::MayAnswerHistory(const std::string& account)
{
    const auto now = std::chrono::steady_clock::now();
    const auto found = historyAllowances_.find(account);
    if (found == historyAllowances_.end()) {
        HistoryAllowance& fresh = historyAllowances_[account];
        fresh.answers = 2 * historyAnswersPerSecond_;
        fresh.bytes = 2 * historyBytesPerSecond_;
        fresh.refilled = now;
        return true;
    }
    HistoryAllowance& allowance = found->second;
    const double seconds = std::chrono::duration<double>(now - allowance.refilled).count();
    allowance.refilled = now;
    allowance.answers = std::min(2 * historyAnswersPerSecond_, allowance.answers + seconds * historyAnswersPerSecond_);
    allowance.bytes = std::min(2 * historyBytesPerSecond_, allowance.bytes + seconds * historyBytesPerSecond_);
    return allowance.answers >= 1 && allowance.bytes > 0;
}

// Time until a refused request would pass: until answers climb back to 1 or bytes back to 0,
// whichever is longer, clamped to 50 ms to 1 s. Example: answers 0.5 at 5 a second wants 0.1 s and
// bytes -20000 at 100000 a second wants 0.2 s, so 200 ms. It reads the balances MayAnswerHistory
// has just refilled; an unknown account gets 0.
std::chrono::milliseconds ChatRooms::HistoryWait(const std::string& account) const
{
    const auto found = historyAllowances_.find(account);
    if (found == historyAllowances_.end())
        return std::chrono::milliseconds(0);
    const HistoryAllowance& allowance = found->second;
    double seconds = 0;
    if (allowance.answers < 1 && historyAnswersPerSecond_ > 0)
        seconds = (1 - allowance.answers) / historyAnswersPerSecond_;
    if (allowance.bytes <= 0 && historyBytesPerSecond_ > 0)
        seconds = std::max(seconds, -allowance.bytes / historyBytesPerSecond_);
    // Some rest, and never so long that the link's other requests wait for long.
    seconds = std::min(std::max(seconds, 0.05), 1.0);
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Answers from the link's room, newest first, with messages at or before start, where a start of 0
// or less means from the newest.
ClassroomReply ChatRooms::History(std::uint64_t connection, const Json::Value& request)
{
    const auto entry = entries_.find(connection);
    if (entry == entries_.end())
        return Code(kNotFound, "not in a room");
    const Room* room = FindRoom(entry->second.roomId);
    if (room == nullptr)
        return Code(kRoomNotFound, "no such room");
    // Refused before any of the work: what one account asks for cannot take the
    // service from the others.
    const std::string account = entry->second.account;
    if (!MayAnswerHistory(account)) {
        ClassroomReply refused = Code(kTooFrequent, "too many history requests");
        refused.restFor = HistoryWait(account);
        refused.data = Json::Value(Json::objectValue);
        refused.data["messages"] = Json::Value(Json::arrayValue);
        return refused;
    }
    // A limit that is missing, zero, negative or above kHistoryMax becomes kHistoryMax.
    std::int64_t limit = common::Int64Member(request, "limit", kHistoryMax);
    if (limit <= 0 || limit > kHistoryMax)
        limit = kHistoryMax;
    std::int64_t start = common::Int64Member(request, "start");
    if (start <= 0)
        start = INT64_MAX;
    // Only integer entries of msgtypes count; an empty or missing list lets every type through.
    std::set<int> types;
    const Json::Value& wanted = common::Member(request, "msgtypes");
    if (wanted.isArray()) {
        for (const Json::Value& item : wanted) {
            int type = 0;
            if (common::ToInt32(item, type))
                types.insert(type);
        }
    }
    Json::Value list(Json::arrayValue);
    // Newest first, going back from start, as many as one reply frame carries.
    std::size_t listBytes = 2;
    for (auto it = room->history.rbegin(); it != room->history.rend(); ++it) {
        if (list.size() >= static_cast<Json::ArrayIndex>(limit))
            break;
        // Messages newer than start are passed over; start itself is included.
        if (common::Int64Member(*it, "time") > start)
            continue;
        if (!types.empty() && types.count(common::Int32Member(*it, "msg_type")) == 0)
            continue;
        // listBytes tracks the array's compact text: 2 for the brackets, then each message's size
        // plus 1 for the comma before every one after the first. The walk stops at the first
        // message that does not fit rather than skipping it, so the answer is a run with no gaps.
        const std::size_t bytes = wire::WriteCompact(*it).size() + (list.empty() ? 0 : 1);
        if (listBytes + bytes > wire::kMaxFrameBytes - kReplyEnvelopeBytes)
            break;
        listBytes += bytes;
        list.append(*it);
    }
    // Charged after the walk, one answer and the bytes actually listed, even for an empty list.
    HistoryAllowance& allowance = historyAllowances_[account];
    allowance.answers -= 1;
    allowance.bytes -= double(listBytes);  // may go below zero: the next waits the longer
    ClassroomReply reply = Code(kOk, "");
    reply.data = Json::Value(Json::objectValue);
    reply.data["messages"] = std::move(list);
    return reply;
}

// The connection must be in a room, message must be an object, and msg_attach must fit
// maxAttachmentBytes_, checked in that order. Every reply carries a message: the stored one on
// success, otherwise the request's own (without its attachment when too large, or an empty object
// when it was not an object).
ClassroomReply ChatRooms::Send(std::uint64_t connection, const Json::Value& request, Outbox& out)
{
    const auto entry = entries_.find(connection);
    const Json::Value& message = common::Member(request, "message");
    ClassroomReply reply;
    if (entry == entries_.end()) {
        reply = Code(kNotFound, "not in a room");
    } else if (!message.isObject()) {
        reply = Code(kInvalid, "no message");
    } else if (StringBytes(message, "msg_attach") > maxAttachmentBytes_) {
        reply = Code(kInvalid, "message too large");
        // The refused attachment is not sent back.
        reply.data = Json::Value(Json::objectValue);
        reply.data["message"] = message;
        reply.data["message"].removeMember("msg_attach");
        return reply;
    } else {
        // Post also refuses muted senders and muted or closed rooms; its code becomes the reply
        // code as is.
        reply.code = Post(entry->second.roomId, entry->second.account, common::Int32Member(message, "msg_type"),
                          common::StringMember(message, "msg_attach"), out);
        // Post has put the stored message last in the room's history.
        const Room* room = FindRoom(entry->second.roomId);
        if (reply.code == kOk && room != nullptr && !room->history.empty()) {
            Json::Value stored = room->history.back();
            // The copy in the reply carries the client's own id, or an empty string if it sent
            // none, while the kept and broadcast message keep the server's random one.
            stored["client_msg_id"] = common::StringMember(message, "client_msg_id");
            reply.data = Json::Value(Json::objectValue);
            reply.data["message"] = std::move(stored);
            return reply;
        }
    }
    reply.data = Json::Value(Json::objectValue);
    reply.data["message"] = message.isObject() ? message : Json::Value(Json::objectValue);
    return reply;
}

// An account that is not a member may still post to an open, unmuted room, its nick falling back
// to the account; a room-wide mute lets only the creator through.
int ChatRooms::Post(std::int64_t roomId, const std::string& fromAccount, int type, const std::string& attachment,
                    Outbox& out)
{
    Room* room = FindRoom(roomId);
    if (room == nullptr)
        return kRoomNotFound;
    if (room->closed)
        return kRoomClosed;
    const auto sender = room->members.find(fromAccount);
    if (sender != room->members.end() && sender->second.muted)
        return kMemberMuted;
    if (room->muted && fromAccount != room->creator)
        return kRoomMuted;
    if (attachment.size() > maxAttachmentBytes_)
        return kInvalid;
    Json::Value message(Json::objectValue);
    message["room_id"] = Json::Int64(roomId);
    message["from_id"] = fromAccount;
    message["from_nick"] = sender != room->members.end() ? sender->second.nick : fromAccount;
    message["time"] = Json::Int64(NowMs());
    message["msg_type"] = type;
    message["msg_attach"] = attachment;
    message["client_msg_id"] = RandomHex(16);
    Json::Value frame = Event("chatroom_msg");
    // The frame takes a copy before Keep takes the message by move.
    frame["message"] = message;
    Keep(*room, std::move(message));
    // Every member but the sender.
    Broadcast(*room, roomId, std::move(frame), UINT64_MAX, out, fromAccount);
    return kOk;
}

// Appends, then drops the oldest while over kHistoryKept messages or kHistoryBytesKept bytes, but
// never the last one, so a single message larger than the byte cap is still kept alone. Both sides
// use KeptBytes, so historyBytes stays the sum over what is kept.
void ChatRooms::Keep(Room& room, Json::Value message)
{
    room.historyBytes += KeptBytes(message);
    room.history.push_back(std::move(message));
    while (room.history.size() > 1 && (room.history.size() > kHistoryKept || room.historyBytes > kHistoryBytesKept)) {
        room.historyBytes -= KeptBytes(room.history.front());
        room.history.pop_front();
    }
}

// Same trimming for an in-process member's inbox, by frame size; received counts every frame ever
// delivered, dropped or not, and InboxSince uses it as a cursor.
void ChatRooms::Deliver(InboxFrames& inbox, const std::string& frame)
{
    inbox.frames.push_back(frame);
    inbox.bytes += frame.size();
    ++inbox.received;
    while (inbox.frames.size() > 1 && (inbox.frames.size() > kInboxKept || inbox.bytes > kInboxBytesKept)) {
        inbox.bytes -= inbox.frames.front().size();
        inbox.frames.pop_front();
    }
}

// Reaches every presence of every member except the link except and, when exceptAccount is
// non-empty, every presence of that account.
void ChatRooms::Broadcast(const Room& room, std::int64_t roomId, Json::Value frame, std::uint64_t except, Outbox& out,
                          const std::string& exceptAccount)
{
    // Connections share the frame, written after the lock; only a member in this
    // process has it written here, for its inbox.
    const auto shared = std::make_shared<const Json::Value>(std::move(frame));
    std::string text;
    for (const auto& [account, member] : room.members) {
        if (!exceptAccount.empty() && account == exceptAccount)
            continue;
        for (std::uint64_t connection : member.presence) {
            if (connection == except)
                continue;
            if (connection == 0) {
                // Written at most once per call, and only if some member is in-process.
                if (text.empty())
                    text = wire::WriteCompact(*shared);
                Deliver(inboxes_[{roomId, account}], text);
            } else {
                out.push_back(Outgoing{connection, shared});
            }
        }
    }
}

// Names the operator and targets with their nicks, using the account itself for anyone not a
// member. Passing 0 as except leaves out every in-process presence, since each uses 0.
void ChatRooms::Notify(std::int64_t roomId, int id, const std::string& operatorAccount,
                       const std::vector<std::string>& targets, std::uint64_t except, Outbox& out)
{
    Room* room = FindRoom(roomId);
    if (room == nullptr)
        return;
    Json::Value notification(Json::objectValue);
    notification["id"] = id;
    notification["ext"] = "";
    notification["operator"] = operatorAccount;
    const auto op = room->members.find(operatorAccount);
    notification["operator_nick"] = op != room->members.end() ? op->second.nick : operatorAccount;
    notification["target"] = Json::Value(Json::arrayValue);
    notification["target_nick"] = Json::Value(Json::arrayValue);
    for (const std::string& target : targets) {
        const auto member = room->members.find(target);
        notification["target"].append(target);
        notification["target_nick"].append(member != room->members.end() ? member->second.nick : target);
    }
    Json::Value frame = Event("chatroom_notification");
    frame["room_id"] = Json::Int64(roomId);
    frame["notification"] = notification;
    Broadcast(*room, roomId, std::move(frame), except, out);
}

// Removes one presence; a left notice goes out only when it was the account's last and the room is
// open, leaving out the link that left. The member record stays.
void ChatRooms::Leave(std::int64_t roomId, const std::string& account, std::uint64_t connection, Outbox& out)
{
    Room* room = FindRoom(roomId);
    if (room == nullptr)
        return;
    const auto member = room->members.find(account);
    if (member == room->members.end())
        return;
    member->second.presence.erase(connection);
    if (member->second.presence.empty() && !room->closed)
        Notify(roomId, kNotifyLeft, account, {account}, connection, out);
}

// Ends every link in the room, or only the account's links when account is non-empty: each gets a
// chatroom_exit frame with reason and loses its presence and entry. No left notice is sent, and
// in-process presences are not in entries_, so callers clear those themselves.
void ChatRooms::EndEntries(std::int64_t roomId, const std::string& account, int reason, Outbox& out)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.roomId == roomId && (account.empty() || it->second.account == account)) {
            Json::Value frame = Event("chatroom_exit");
            frame["room_id"] = Json::Int64(roomId);
            frame["reason"] = reason;
            out.push_back(Outgoing{it->first, wire::WriteCompact(frame), false});
            Room* room = FindRoom(roomId);
            if (room != nullptr) {
                auto member = room->members.find(it->second.account);
                if (member != room->members.end())
                    member->second.presence.erase(it->first);
            }
            // erase returns the next iterator, keeping the walk valid while removing.
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns whether the connection was in a room.
bool ChatRooms::LeaveEntry(std::uint64_t connection, Outbox& out)
{
    const auto entry = entries_.find(connection);
    if (entry == entries_.end())
        return false;
    // Copied before the erase, which would invalidate entry->second.
    const Entry left = entry->second;
    entries_.erase(entry);
    Leave(left.roomId, left.account, connection, out);
    return true;
}

// One connection may be both a client session and a room link, so both roles are cleared.
void ChatRooms::Disconnected(std::uint64_t connection, Outbox& out)
{
    // A session that goes, logged out or not, takes its unused enter tokens along.
    if (clients_.erase(connection) != 0)
        DropEnterTokens(connection);
    LeaveEntry(connection, out);
}

// Forgets all connection-bound state without notices; rooms, members, history, inboxes and
// in-process presences stay.
void ChatRooms::DropConnections()
{
    clients_.clear();
    entries_.clear();
    enterTokens_.clear();
    clientTokens_.clear();
    // upper_bound(0) starts after id 0, so only the in-process presence survives in each member.
    for (auto& [id, room] : rooms_)
        for (auto& [account, member] : room.members)
            member.presence.erase(member.presence.upper_bound(0), member.presence.end());
}

// Creates the room or reopens an existing one, keeping its members, history and mute flag; the
// creator is set either way.
void ChatRooms::CreateRoom(std::int64_t roomId, const std::string& creator)
{
    Room& room = rooms_[roomId];
    room.creator = creator;
    room.closed = false;
}

// Does nothing for an unknown room; for a new or existing member it sets nick (the account when
// empty), fixed and guest, leaving presence and mute as they were.
void ChatRooms::AddMember(std::int64_t roomId, const std::string& account, const std::string& nick, bool fixed,
                          bool guest)
{
    Room* room = FindRoom(roomId);
    if (room == nullptr)
        return;
    Member& member = room->members[account];
    member.nick = nick.empty() ? account : nick;
    member.fixed = fixed;
    member.guest = guest;
}

// Gives an account an in-process presence in an open room; a non-empty nick replaces the stored
// one, whereas Enter keeps an existing nick.
void ChatRooms::EnterLocal(std::int64_t roomId, const std::string& account, const std::string& nick, Outbox& out)
{
    Room* room = FindRoom(roomId);
    if (room == nullptr || room->closed)
        return;
    Member& member = room->members[account];
    if (!nick.empty())
        member.nick = nick;
    if (member.nick.empty())
        member.nick = account;
    const bool wasOnline = !member.presence.empty();
    member.presence.insert(0);
    if (!wasOnline)
        Notify(roomId, kNotifyEntered, account, {account}, 0, out);
}

// The left notice goes out only if no link of the account remains, and with except 0 no in-process
// member receives it.
void ChatRooms::LeaveLocal(std::int64_t roomId, const std::string& account, Outbox& out)
{
    Leave(roomId, account, 0, out);
}

// Makes the account a member if needed, then tells the whole room with the creator as operator.
void ChatRooms::SetMuted(std::int64_t roomId, const std::string& account, bool muted, Outbox& out)
{
    Room* room = FindRoom(roomId);
    if (room == nullptr)
        return;
    room->members[account].muted = muted;
    Notify(roomId, muted ? kNotifyMuted : kNotifyUnmuted, room->creator, {account}, UINT64_MAX, out);
}

// Only sets the flag; no notice goes out, unlike SetMuted.
void ChatRooms::SetRoomMuted(std::int64_t roomId, bool muted)
{
    if (Room* room = FindRoom(roomId))
        room->muted = muted;
}

// The notice goes first, while the kicked account's links are still present and so receive it too;
// then its links get a kicked exit and its in-process presence is dropped. The member record, with
// nick and mute, stays; false when room or member is unknown.
bool ChatRooms::Kick(std::int64_t roomId, const std::string& account, Outbox& out)
{
    Room* room = FindRoom(roomId);
    if (room == nullptr || room->members.count(account) == 0)
        return false;
    Notify(roomId, kNotifyKicked, room->creator, {account}, UINT64_MAX, out);
    EndEntries(roomId, account, kExitKicked, out);
    room->members[account].presence.erase(0);
    return true;
}

// Notifies before marking closed, while every presence can still be reached; then each link gets a
// room-closed exit and all presences are cleared, so Leave sends no left notices afterwards. False
// for an unknown or already closed room.
bool ChatRooms::Close(std::int64_t roomId, Outbox& out)
{
    Room* room = FindRoom(roomId);
    if (room == nullptr || room->closed)
        return false;
    Notify(roomId, kNotifyClosed, room->creator, {}, UINT64_MAX, out);
    room->closed = true;
    EndEntries(roomId, std::string(), kExitRoomClosed, out);
    for (auto& [account, member] : room->members)
        member.presence.clear();
    return true;
}

// Sends each of the account's sessions the same nim_multispot notice Login sends, without ending
// any of them.
void ChatRooms::LoginElsewhere(const std::string& account, int clientType, Outbox& out)
{
    for (const auto& [connection, client] : clients_) {
        if (client.account != account)
            continue;
        Json::Value notice = Event("nim_multispot");
        notice["multi_spot_notiy_type"] = 2;
        Json::Value present(Json::objectValue);
        present["client_type"] = clientType;
        notice["other_clients_pres"].append(present);
        out.push_back(Outgoing{connection, wire::WriteCompact(notice), false});
    }
}

std::vector<std::uint64_t> ChatRooms::ClientConnections(const std::string& account) const
{
    std::vector<std::uint64_t> connections;
    for (const auto& [connection, client] : clients_)
        if (client.account == account)
            connections.push_back(connection);
    return connections;
}

std::vector<std::uint64_t> ChatRooms::RoomConnections(std::int64_t roomId, const std::string& account) const
{
    std::vector<std::uint64_t> connections;
    for (const auto& [connection, entry] : entries_)
        if (entry.roomId == roomId && entry.account == account)
            connections.push_back(connection);
    return connections;
}

std::size_t ChatRooms::InboxSize(std::int64_t roomId, const std::string& account) const
{
    const auto inbox = inboxes_.find({roomId, account});
    return inbox == inboxes_.end() ? 0 : inbox->second.frames.size();
}

std::vector<std::string> ChatRooms::Inbox(std::int64_t roomId, const std::string& account) const
{
    const auto inbox = inboxes_.find({roomId, account});
    if (inbox == inboxes_.end())
        return {};
    return std::vector<std::string>(inbox->second.frames.begin(), inbox->second.frames.end());
}

// seen is a cursor into the received count: frames since seen are returned and seen moves to
// received. Example: received 50 with 20 kept gives oldestKept 30; seen 45 returns the last 5,
// seen 10 returns all 20, seen 60 returns none; seen becomes 50 each time. A missing inbox resets
// seen to 0.
std::vector<std::string> ChatRooms::InboxSince(std::int64_t roomId, const std::string& account,
                                               std::uint64_t& seen) const
{
    const auto found = inboxes_.find({roomId, account});
    if (found == inboxes_.end()) {
        seen = 0;
        return {};
    }
    const InboxFrames& inbox = found->second;
    const std::uint64_t oldestKept = inbox.received - inbox.frames.size();
    const std::uint64_t from = std::max(std::min(seen, inbox.received), oldestKept);
    seen = inbox.received;
    return std::vector<std::string>(inbox.frames.begin() + static_cast<std::ptrdiff_t>(from - oldestKept),
                                    inbox.frames.end());
}

// Accounts with any presence, link or in-process, in the room map's order.
std::vector<std::string> ChatRooms::OnlineMembers(std::int64_t roomId) const
{
    std::vector<std::string> online;
    const Room* room = FindRoom(roomId);
    if (room != nullptr)
        for (const auto& [account, member] : room->members)
            if (!member.presence.empty())
                online.push_back(account);
    return online;
}

Json::Value ChatRooms::MemberJson(std::int64_t roomId, const std::string& account, const Member& member) const
{
    Json::Value value(Json::objectValue);
    value["room_id"] = Json::Int64(roomId);
    value["account_id"] = account;
    value["nick"] = member.nick;
    value["avatar"] = member.avatar;
    // online_state is 1 while any presence, link or in-process, remains.
    value["online_state"] = member.presence.empty() ? 0 : 1;
    value["guest_flag"] = member.guest ? 1 : 0;
    value["is_muted"] = member.muted;
    return value;
}

// Null for an unknown room; closed rooms are still found, so callers test closed themselves.
ChatRooms::Room* ChatRooms::FindRoom(std::int64_t roomId)
{
    const auto room = rooms_.find(roomId);
    return room == rooms_.end() ? nullptr : &room->second;
}

const ChatRooms::Room* ChatRooms::FindRoom(std::int64_t roomId) const
{
    const auto room = rooms_.find(roomId);
    return room == rooms_.end() ? nullptr : &room->second;
}

}  // namespace classroom
