#pragma once

#include "NimCallbackThread.h"
#include "NimSdk.h"
#include "wire/ServiceSession.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <json/value.h>

namespace nim_standin {

// The chat-room part of the SDK stand-in (libnim_chatroom.so): one link to the
// classroom service per entered room, entry with its steps (an entry answered
// with 408 is tried again by itself), messages, member and history queries, and
// the room's messages, notifications and exits. One process-wide instance; every
// callback runs on its callback thread.
class NimChatRoom {
public:
    static NimChatRoom& Instance();

    bool Init();
    bool Enter(std::int64_t roomId, const char* token, const char* enterInfo);
    void Exit(std::int64_t roomId);
    void Cleanup();
    void Send(std::int64_t roomId, const char* message);
    void Query(std::int64_t roomId, const char* op, const char* parameters, NimChatRoomQueryCallback cb,
               const void* userData);

    void RegEnter(NimChatRoomEnterCallback cb, const void* userData);
    void RegExit(NimChatRoomExitCallback cb, const void* userData);
    void RegReceive(NimChatRoomTextCallback cb, const void* userData);
    void RegNotification(NimChatRoomTextCallback cb, const void* userData);
    void RegSendAck(NimChatRoomAckCallback cb, const void* userData);
    void RegLinkCondition(NimChatRoomLinkCallback cb, const void* userData);

private:
    template <typename Fn>
    struct Registered {
        Fn cb = nullptr;
        const void* userData = nullptr;
    };
    using ReplyHandler = std::function<void(int code, const Json::Value& data)>;
    struct Link {
        std::uint64_t id = 0;
        std::shared_ptr<classroom::wire::ServiceSession> session;
        bool entered = false;
    };

    NimChatRoom() = default;
    ReplyHandler EnterHandler(std::int64_t roomId, std::uint64_t linkId, Json::Value request, int attempt);
    bool SendRequest(std::int64_t roomId, const char* op, Json::Value request, ReplyHandler handler);
    // The session's handler of a reply: handler runs on the callback thread while the link is current.
    classroom::wire::ServiceSession::ReplyHandler OnReply(std::int64_t roomId, std::uint64_t linkId,
                                                          ReplyHandler handler);
    void OnEvent(std::int64_t roomId, std::uint64_t linkId, const std::string& event, const Json::Value& frame);
    void OnClosed(std::int64_t roomId, std::uint64_t linkId);
    void DropLink(std::int64_t roomId);
    void CallEnter(std::int64_t roomId, int step, int code, const std::string& result);
    void CallExit(std::int64_t roomId, int code, int reason);

    std::mutex mutex_;  // guards everything below
    bool initialised_ = false;
    std::map<std::int64_t, Link> links_;
    std::uint64_t nextLinkId_ = 1;
    Registered<NimChatRoomEnterCallback> enter_;
    Registered<NimChatRoomExitCallback> exit_;
    Registered<NimChatRoomTextCallback> receive_;
    Registered<NimChatRoomTextCallback> notification_;
    Registered<NimChatRoomAckCallback> ack_;
    Registered<NimChatRoomLinkCallback> link_;
    NimCallbackThread callbacks_;
};

}  // namespace nim_standin
