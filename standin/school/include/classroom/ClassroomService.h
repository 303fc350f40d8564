#pragma once

#include "ClassroomAvTypes.h"
#include "ClassroomLimits.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace classroom {

// The classroom service of the school stand-in: accounts and user signatures,
// instant-messaging groups and message routing, and audio/video rooms, reached by
// the instant-messaging and audio/video libraries over TCP on 127.0.0.1 (the
// libraries find it through the setting CLASSVUE_CLASSROOM_ADDRESS).
//
// It runs on its own threads; every method is thread-safe and never waits for a
// library's client. The control methods let a test act as the teacher or another
// student and inject what the client must survive. Nothing it logs carries a
// signature or key.
class ClassroomService {
public:
    ClassroomService();
    ~ClassroomService();  // stops the service

    ClassroomService(const ClassroomService&) = delete;
    ClassroomService& operator=(const ClassroomService&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port). False when binding failed or
    // the service already runs.
    bool Start(std::uint16_t port = 0);
    // Ends every connection and joins every thread of the service; state is kept.
    void Stop();
    // The limits the next Start applies to connections (defaults: ClassroomLimits).
    void SetLimits(const ClassroomLimits& limits);
    std::uint16_t Port() const;
    std::string Address() const;  // "127.0.0.1:<port>"

    // Cloud application id the service accepts; default CLASSVUE_CLOUD_APP_ID or 1400000001.
    std::int64_t SdkAppId() const;
    void SetSdkAppId(std::int64_t sdkAppId);

    // A user signature for userId that this service accepts for validSeconds; the web
    // service stand-in hands these out with the lesson entry data.
    std::string MakeUserSig(const std::string& userId, std::int64_t validSeconds = 7 * 86400) const;

    // --- Instant messaging, acting as another user (teacher or student) ---
    // Signs userId in as a user driven from here (a signed-in client of the same user
    // is pushed out, as by any second sign-in). Messages to it collect in its inbox.
    void SignIn(const std::string& userId);
    void SignOut(const std::string& userId);
    bool IsOnline(const std::string& userId) const;
    // Group operations as userId; return the service's result code (0 success).
    int CreateGroup(const std::string& ownerId, const std::string& groupId);
    int JoinGroup(const std::string& userId, const std::string& groupId);
    int QuitGroup(const std::string& userId, const std::string& groupId);
    // Removes a member by the owner's hand (tips type 3 to every member, the removed included).
    bool RemoveFromGroup(const std::string& groupId, const std::string& userId);
    // Dissolves a group: every member gets the group report (type 5).
    bool DismissGroup(const std::string& groupId);
    std::vector<std::string> GroupMembers(const std::string& groupId) const;
    // Messages from userId (must be signed in here); convType 1 one-to-one, 2 group.
    int SendText(const std::string& fromId, int convType, const std::string& convId, const std::string& text);
    int SendCustom(const std::string& fromId, int convType, const std::string& convId, const std::string& data,
                   const std::string& ext = std::string());
    int SendMessageJson(const std::string& fromId, int convType, const std::string& convId,
                        const std::string& messageJson);
    // A pen stroke drawn by fromId on board boardId of every member's board page in
    // the group, as a whiteboard sends it: the page's sync data {"v":1,"op":"item",
    // "b":boardId,"item":{"id","t":"pen","c":colour,"w":width,"pts":points}} in one
    // "QVWhiteBoardExt" custom element. points are x0, y0, x1, y1, ... in 0..1 board
    // units (at least one point); the item id is "<fromId>-stroke-<n>", n counting
    // from 1 per service. Returns the send's result code (6017 for bad points).
    int DrawStroke(const std::string& fromId, const std::string& groupId, const std::vector<double>& points,
                   const std::string& colour = "rgba(255, 0, 0, 1)", int width = 100,
                   const std::string& boardId = "#DEFAULT");
    // A system message (conversation type 3) with the given element array JSON to userId.
    void SendSystemMessage(const std::string& userId, const std::string& elementsJson);
    // Messages received by a user driven from here, as JSON texts in order: the
    // latest 1000 (and no more than 16 MB of text; the newest is always there);
    // session ends show as {"event":"im_kicked"} / {"event":"im_sig_expired"}.
    std::vector<std::string> ReceivedMessages(const std::string& userId) const;
    // Messages userId sent (from its client or from here), as the service received
    // them, before it stamps the sender and the times; compact JSON texts in order,
    // the latest as for ReceivedMessages.
    std::vector<std::string> SentMessages(const std::string& userId) const;

    // --- Instant messaging, what the client must survive ---
    // Ends the user's session as if it signed in elsewhere (kicked-offline notifier).
    void KickUser(const std::string& userId);
    // Every signature of userId made so far stops working; a signed-in session ends
    // with the user-signature-expired notifier.
    void ExpireSignature(const std::string& userId);
    // Writes one frame with this payload (need not be JSON) to the client of userId.
    bool SendRawImFrame(const std::string& userId, const std::string& payload);
    bool SendRawAvFrame(const std::string& userId, const std::string& payload);

    // --- Faults for the next request of a kind ---
    // Kinds: "im_login", "im_logout", "group_create", "group_delete", "group_join",
    // "group_quit", "msg_send", "av_enter", "camera_start", "mic_start", and for chat
    // rooms "nim_login", "nim_enter_token", "chatroom_enter", "chatroom_send".
    // The next request of the kind is answered with code and desc and has no effect.
    void FailNext(const std::string& kind, int code, const std::string& desc = "injected failure");
    // The answer to the next request of the kind is kept back until ReleaseHeld.
    void HoldNext(const std::string& kind);
    std::size_t HeldCount() const;
    void ReleaseHeld();

    // --- Audio/video, acting as another user ---
    void EnterRoom(const std::string& userId, std::uint32_t roomId);
    void ExitRoom(const std::string& userId);
    bool PublishCamera(const std::string& userId, bool on);
    bool PublishMic(const std::string& userId, bool on);
    bool PublishScreen(const std::string& userId, bool on);
    // Speaking volume 0-100 of a member (a client's own entry included).
    bool SetVolume(const std::string& userId, int volume);
    // An error or warning raised at the client of userId while it is in a room.
    bool RaiseAvError(const std::string& userId, int code, const std::string& text);
    bool RaiseAvWarning(const std::string& userId, int code, const std::string& text);
    // The synthetic devices (one camera, one microphone, one speaker at start);
    // clients in a room get device-change callbacks.
    void SetDevices(const std::vector<AvDevice>& cameras, const std::vector<AvDevice>& mics,
                    const std::vector<AvDevice>& speakers);
    AvMemberState AvMember(const std::string& userId) const;
    std::vector<std::string> RoomMembers(std::uint32_t roomId) const;

    // --- Chat rooms (the chat-room SDK stand-in's service) ---
    // Application key that chat clients must log in with; default CLASSVUE_NIM_APP_KEY
    // (none when unset: every chat login then fails).
    void SetChatAppKey(const std::string& appKey);
    // The account's chat token, made on first use; the web service stand-in hands
    // these out with live-lesson entries.
    std::string MakeChatToken(const std::string& account);
    void SetChatToken(const std::string& account, const std::string& token);
    void CreateChatRoom(std::int64_t roomId, const std::string& creator);
    // Fixed members are listed by the fixed-member query whether online or not;
    // others only while online, by the temporary-member query.
    void AddChatRoomMember(std::int64_t roomId, const std::string& account, const std::string& nick, bool fixed,
                           bool guest = false);
    // The account enters or leaves as a member driven from here (teacher, other students).
    void EnterChatRoomAs(std::int64_t roomId, const std::string& account, const std::string& nick = std::string());
    void LeaveChatRoomAs(std::int64_t roomId, const std::string& account);
    // A message (type 0 text, 100 custom) from the account to every member; the
    // service's result code (200 success, 13004 muted, 414 for an attachment over
    // 64 KiB, which members' sends get too). A room's history keeps the newest
    // 1000 messages within 4 MiB.
    int PostChatMessage(std::int64_t roomId, const std::string& fromAccount, int type, const std::string& attachment);
    // Another chat service may let larger messages through: the largest attachment
    // accepted from now on, by members and PostChatMessage alike.
    void SetChatMessageLimit(std::size_t bytes);
    void MuteChatMember(std::int64_t roomId, const std::string& account, bool muted);
    // The whole room muted by the teacher: every post but the creator's is
    // answered with 13006 (room muted).
    void MuteChatRoom(std::int64_t roomId, bool muted);
    bool KickChatMember(std::int64_t roomId, const std::string& account);
    bool CloseChatRoom(std::int64_t roomId);
    // Another client of the account, of clientType, logs in: the multi-spot notice.
    void LoginChatElsewhere(const std::string& account, int clientType);
    // Ends the account's chat client connections (the client sees a disconnect and
    // logs in again by itself); how many there were.
    std::size_t DropChatClient(const std::string& account);
    // Writes one frame with this payload (need not be JSON) to the account's room connections.
    bool SendRawChatRoomFrame(std::int64_t roomId, const std::string& account, const std::string& payload);
    // What a member driven from here received in the room, as JSON frame texts in
    // order: the newest 4000 frames within 4 MiB.
    std::vector<std::string> ChatRoomInbox(std::int64_t roomId, const std::string& account) const;
    std::size_t ChatRoomInboxSize(std::int64_t roomId, const std::string& account) const;
    // Only what arrived after the first `seen` frames the member ever received
    // there (frames pushed out of the inbox unread are skipped); `seen` becomes the
    // number received so far. Start with 0. The lock is held only to copy the new frames.
    std::vector<std::string> ChatRoomInboxSince(std::int64_t roomId, const std::string& account,
                                                std::uint64_t& seen) const;
    std::vector<std::string> ChatRoomOnline(std::int64_t roomId) const;
    // Whether a chat client of the account is logged in.
    bool ChatClientOnline(const std::string& account) const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<unsigned> strokeCount_{0};
};

}  // namespace classroom
