#pragma once

#include "ClassroomOutbox.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

namespace classroom {

// Chat-room side of the classroom service, reached by the chat-room SDK stand-in:
// chat accounts with their tokens, client sessions (a few per account, with
// multi-spot notices), one-shot enter tokens (each client
// session keeps its latest few, for a limited time, until it logs out), rooms with fixed
// and temporary members, history, text and custom messages to every member,
// mute, kick and closing. Not thread-safe; the service calls it under its lock.
// Connection 0 stands for an account driven from the control interface: what it
// receives is kept in an inbox.
//
// What a room keeps is bounded: a message's attachment above kMaxAttachmentBytes
// (or the limit set with SetMaxAttachmentBytes) is refused (414, nothing stored or sent); the history keeps the newest
// kHistoryKept messages within kHistoryBytesKept, and each inbox the newest
// kInboxKept frames within kInboxBytesKept. An account holds at most
// kClientsPerAccount client sessions and kLinksPerAccount room links: a newer one
// ends the account's oldest, so one account cannot take every connection of the
// service. History answers are rationed per account (SetHistoryAllowance).
class ChatRooms {
public:
    static constexpr std::size_t kMaxAttachmentBytes = 64 * 1024;
    static constexpr std::size_t kHistoryKept = 1000;
    static constexpr std::size_t kHistoryBytesKept = 4 * 1024 * 1024;
    static constexpr std::size_t kInboxKept = 4000;
    static constexpr std::size_t kInboxBytesKept = 4 * 1024 * 1024;
    static constexpr std::size_t kClientsPerAccount = 4;
    static constexpr std::size_t kLinksPerAccount = 4;
    // The code of a request refused for coming too often.
    static constexpr int kTooFrequent = 416;

    // The application key clients must log in with.
    void SetAppKey(const std::string& appKey) { appKey_ = appKey; }
    // The largest attachment a message may carry (kMaxAttachmentBytes by default).
    void SetMaxAttachmentBytes(std::size_t bytes) { maxAttachmentBytes_ = bytes; }
    // Registers (or re-keys) an account; returns the token.
    std::string MakeToken(const std::string& account);
    void SetToken(const std::string& account, const std::string& token) { tokens_[account] = token; }
    // How long an enter token stays usable (default a minute).
    void SetEnterTokenLifetime(std::chrono::milliseconds lifetime) { enterTokenLifetime_ = lifetime; }
    // What each account's history requests may have answered, over all its links:
    // answers and bytes a second on average, twice that at once. A request while
    // either is used up is answered kTooFrequent, without the history, and its link
    // is not read until the allowance is back (a second at most).
    void SetHistoryAllowance(double answersPerSecond, double bytesPerSecond);

    // Requests of a connection (ops "nim_login", "nim_logout", "nim_enter_token",
    // "chatroom_enter", "chatroom_exit", "chatroom_send", "chatroom_members",
    // "chatroom_history"); false when the op is none of them.
    bool Handle(std::uint64_t connection, const std::string& op, const Json::Value& request, ClassroomReply& reply,
                Outbox& out);
    void Disconnected(std::uint64_t connection, Outbox& out);
    void DropConnections();
    bool Known(std::uint64_t connection) const;

    // Control interface.
    void CreateRoom(std::int64_t roomId, const std::string& creator);
    // A member known to the room: fixed members are listed by the fixed query
    // whether online or not; guests carry guest_flag 1.
    void AddMember(std::int64_t roomId, const std::string& account, const std::string& nick, bool fixed, bool guest);
    // The account enters or leaves as a member driven from here.
    void EnterLocal(std::int64_t roomId, const std::string& account, const std::string& nick, Outbox& out);
    void LeaveLocal(std::int64_t roomId, const std::string& account, Outbox& out);
    int Post(std::int64_t roomId, const std::string& fromAccount, int type, const std::string& attachment, Outbox& out);
    void SetMuted(std::int64_t roomId, const std::string& account, bool muted, Outbox& out);
    void SetRoomMuted(std::int64_t roomId, bool muted);
    bool Kick(std::int64_t roomId, const std::string& account, Outbox& out);
    bool Close(std::int64_t roomId, Outbox& out);
    // Another client of the account (of clientType) logs in: its other sessions get the notice.
    void LoginElsewhere(const std::string& account, int clientType, Outbox& out);
    // Connections of the account's client sessions / room entries (to drop them).
    std::vector<std::uint64_t> ClientConnections(const std::string& account) const;
    std::vector<std::uint64_t> RoomConnections(std::int64_t roomId, const std::string& account) const;
    std::size_t InboxSize(std::int64_t roomId, const std::string& account) const;
    std::vector<std::string> Inbox(std::int64_t roomId, const std::string& account) const;
    // The frames that arrived after the first `seen` the account ever received in
    // the room (those pushed out unread are skipped); `seen` becomes the number
    // received so far. Copies only the new frames.
    std::vector<std::string> InboxSince(std::int64_t roomId, const std::string& account, std::uint64_t& seen) const;
    std::vector<std::string> OnlineMembers(std::int64_t roomId) const;

private:
    struct Member {
        std::string nick;
        std::string avatar;
        bool fixed = false;
        bool guest = false;
        bool muted = false;
        std::set<std::uint64_t> presence;  // connections in the room (0: driven from here)
    };
    struct Room {
        std::string creator;
        std::map<std::string, Member> members;
        std::deque<Json::Value> history;  // oldest first
        std::size_t historyBytes = 0;     // KeptBytes of the history's messages
        bool closed = false;
        bool muted = false;  // only the creator may post
    };
    struct Client {
        std::string account;
        int clientType = 0;
    };
    struct Entry {
        std::int64_t roomId = 0;
        std::string account;
    };
    struct EnterToken {
        std::string account;
        std::int64_t roomId = 0;
        std::uint64_t client = 0;  // the client session that took it
        std::chrono::steady_clock::time_point expires;
    };
    // An account's history allowance: what it may still take now (below zero
    // when the last answer took more than was left), refilled as time goes.
    struct HistoryAllowance {
        double answers = 0;
        double bytes = 0;
        std::chrono::steady_clock::time_point refilled;
    };
    struct InboxFrames {
        std::deque<std::string> frames;  // oldest first
        std::size_t bytes = 0;
        std::uint64_t received = 0;  // frames ever received, those pushed out included
    };

    ClassroomReply Login(std::uint64_t connection, const Json::Value& request, Outbox& out);
    ClassroomReply IssueEnterToken(std::uint64_t connection, const Json::Value& request);
    // Forgets the unused enter tokens of a client session that ends.
    void DropEnterTokens(std::uint64_t client);
    ClassroomReply Enter(std::uint64_t connection, const Json::Value& request, Outbox& out);
    // The connection leaves the room it is in, if any; false when it is in none.
    bool LeaveEntry(std::uint64_t connection, Outbox& out);
    ClassroomReply Members(std::uint64_t connection, const Json::Value& request) const;
    ClassroomReply History(std::uint64_t connection, const Json::Value& request);
    // Whether the account may have a history answer now, refilling its allowance.
    bool MayAnswerHistory(const std::string& account);
    // How long a link of the account refused a history answer rests unread.
    std::chrono::milliseconds HistoryWait(const std::string& account) const;

    ClassroomReply Send(std::uint64_t connection, const Json::Value& request, Outbox& out);
    void Leave(std::int64_t roomId, const std::string& account, std::uint64_t connection, Outbox& out);
    void Keep(Room& room, Json::Value message);
    static void Deliver(InboxFrames& inbox, const std::string& frame);
    void Broadcast(const Room& room, std::int64_t roomId, Json::Value frame, std::uint64_t except, Outbox& out,
                   const std::string& exceptAccount = std::string());
    void Notify(std::int64_t roomId, int id, const std::string& operatorAccount,
                const std::vector<std::string>& targets, std::uint64_t except, Outbox& out);
    void EndEntries(std::int64_t roomId, const std::string& account, int reason, Outbox& out);
    Json::Value MemberJson(std::int64_t roomId, const std::string& account, const Member& member) const;
    Room* FindRoom(std::int64_t roomId);
    const Room* FindRoom(std::int64_t roomId) const;

    std::string appKey_;
    std::size_t maxAttachmentBytes_ = kMaxAttachmentBytes;

    std::map<std::string, std::string> tokens_;                      // account -> token
    std::map<std::uint64_t, Client> clients_;                        // logged-in client connections
    std::map<std::uint64_t, Entry> entries_;                         // chat-room connections
    std::map<std::string, EnterToken> enterTokens_;                  // one-shot
    std::map<std::uint64_t, std::deque<std::string>> clientTokens_;  // client connection -> its tokens, oldest first
    std::chrono::milliseconds enterTokenLifetime_{60000};
    double historyAnswersPerSecond_ = 4;
    double historyBytesPerSecond_ = 4.0 * 1024 * 1024;
    std::map<std::string, HistoryAllowance> historyAllowances_;  // account -> its allowance
    std::map<std::int64_t, Room> rooms_;
    std::map<std::pair<std::int64_t, std::string>, InboxFrames> inboxes_;
};

}  // namespace classroom
