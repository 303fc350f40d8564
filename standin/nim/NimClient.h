#pragma once

#include "NimCallbackThread.h"
#include "NimSdk.h"
#include "wire/ServiceSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

namespace nim_standin {

// The client part of the chat-room SDK stand-in (libnim.so): one login session
// with the classroom service, its notices, the automatic relogin after a lost
// connection and the chat-room enter tokens. One process-wide instance; every
// callback runs on its callback thread.
class NimClient {
public:
    static NimClient& Instance();

    bool Init(const char* dataDir, const char* configJson);
    void Login(const char* appKey, const char* account, const char* token, NimJsonCallback cb, const void* userData);
    void Logout(NimJsonCallback cb, const void* userData);
    void Cleanup();
    void RegDisconnect(NimJsonCallback cb, const void* userData);
    void RegMultiSpot(NimJsonCallback cb, const void* userData);
    void RegAutoRelogin(NimJsonCallback cb, const void* userData);
    void RequestEnterToken(std::int64_t roomId, NimEnterTokenCallback cb, const void* userData);

private:
    struct Registered {
        NimJsonCallback cb = nullptr;
        const void* userData = nullptr;
    };
    using ReplyHandler = std::function<void(int code, const Json::Value& data)>;

    NimClient() = default;
    // Makes a new current link that signs in; a relogin only while there is no link
    // (not after a cleanup, nor over a login of the caller's own). False when not made.
    bool Connect(bool relogin, ReplyHandler onLogin);
    // The session's handler of a reply: handler runs on the callback thread while link is current.
    classroom::wire::ServiceSession::ReplyHandler OnReply(std::uint64_t link, ReplyHandler handler);
    void OnEvent(std::uint64_t link, const std::string& event, const Json::Value& frame);
    void OnClosed(std::uint64_t link);
    void ScheduleRelogin(int attempt);
    bool SendRequest(const char* op, Json::Value request, ReplyHandler handler);
    void PostJson(NimJsonCallback cb, const void* userData, const std::string& json);
    // Closes link and hands it to the callback thread, which destroys it: it may be
    // let go on its own reader thread, which cannot destroy (join) itself.
    void Retire(std::shared_ptr<classroom::wire::ServiceSession> link);
    // Destroys the retired links; never on a link's reader thread, never under mutex_.
    void DestroyRetired();

    std::mutex mutex_;  // guards everything below
    bool initialised_ = false;
    std::string appKey_;
    int retryMax_ = 5;
    std::string account_;
    std::string token_;
    bool loggedIn_ = false;
    std::shared_ptr<classroom::wire::ServiceSession> link_;
    std::uint64_t linkId_ = 0;  // which link is current; frames of older links are ignored
    std::vector<std::shared_ptr<classroom::wire::ServiceSession>> retired_;  // closed, not yet destroyed
    Registered disconnect_;
    Registered multiSpot_;
    Registered relogin_;
    NimCallbackThread callbacks_;
};

}  // namespace nim_standin
