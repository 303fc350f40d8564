#pragma once

#include "NuvixApi.h"
#include "wire/CallOuts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

namespace classroom::wire {
class MainContextQueue;
class ServiceSession;
struct ServiceReply;
}  // namespace classroom::wire

namespace nuvix {

// The process's one instance of the library behind the C functions: registrations,
// the signed-in session with its connection to the classroom service, and the
// hand-over of every result to the GUI thread.
//
// Lock discipline: mutex_ guards all state and is never held while calling out or
// writing to the socket. Every call-out on the GUI thread runs through callOuts_ so
// that removals and ZOLUninit made on another thread wait for a call-out in progress.
class NuvixCore {
public:
    static NuvixCore& Instance();

    int32_t Init(uint64_t sdkAppId, const char* config);
    int32_t Uninit();
    int32_t SetConfig(const char* config, ZOLCommCallback cb, void* userData);
    int32_t Login(const char* userId, const char* userSig, ZOLCommCallback cb, void* userData);
    int32_t Logout(ZOLCommCallback cb, void* userData);
    // What a request does to its session: nothing, or sign it out (it takes no
    // other call from then on).
    enum class Then { Stay, SignOut };
    // A request of a signed-in session; body gets "op" and "seq" added.
    int32_t Request(const char* op, Json::Value body, ZOLCommCallback cb, void* userData, Then then = Then::Stay);

    int32_t AddReceiver(ZOLRecvNewMsgCallback cb, void* userData);
    int32_t RemoveReceiver(ZOLRecvNewMsgCallback cb);
    int32_t SetKickedOffline(ZOLKickedOfflineCallback cb, void* userData);
    int32_t SetUserSigExpired(ZOLUserSigExpiredCallback cb, void* userData);

private:
    struct Pending {
        ZOLCommCallback cb = nullptr;
        void* userData = nullptr;
        std::string op;
    };
    enum class SessionState { LoggingIn, LoggedIn, LoggingOut, Ended };
    struct Session {
        std::uint64_t serial = 0;
        std::string userId;
        SessionState state = SessionState::LoggingIn;
        bool endNotified = false;
        std::shared_ptr<classroom::wire::ServiceSession> link;
    };
    struct Receiver {
        ZOLRecvNewMsgCallback cb = nullptr;
        void* userData = nullptr;
    };

    NuvixCore();

    // The session of a link: the current one or one being retired; null when none.
    // The caller holds mutex_.
    Session* SessionOf(std::uint64_t serial);
    // The handler of a call's reply, on the link's reader thread.
    std::function<void(const classroom::wire::ServiceReply&)> ReplyHandler(std::uint64_t serial, Pending pending);
    void OnEvent(std::uint64_t serial, const std::string& event, const Json::Value& frame);
    void OnClosed(std::uint64_t serial, bool connected);
    void HandleReply(Session& session, const Pending& pending, const classroom::wire::ServiceReply& reply);
    void HandleSessionEnd(Session& session, bool kicked);
    // Queue work for the GUI thread; the caller holds mutex_.
    void PostCompletion(const Pending& pending, int32_t code, std::string desc, std::string json);
    void PostSessionEnd(bool kicked);
    void PostMessages(std::string arrayText);

    std::shared_ptr<classroom::wire::MainContextQueue> queue_;
    std::mutex mutex_;
    classroom::wire::CallOuts callOuts_;
    std::uint64_t generation_ = 1;  // bumped by Uninit: older posted work is dropped
    bool initialised_ = false;
    std::uint64_t sdkAppId_ = 0;
    bool syncReport_ = false;
    std::unique_ptr<Session> session_;
    // Sessions still signing out when a new sign-in replaced them. Their calls keep
    // their own answers (a late sign-out answer completes that sign-out and touches
    // nothing else); each is closed once ended, at a later sign-in or ZOLUninit.
    std::vector<std::unique_ptr<Session>> retiring_;
    std::uint64_t nextSerial_ = 1;
    std::vector<Receiver> receivers_;
    ZOLKickedOfflineCallback kicked_ = nullptr;
    void* kickedData_ = nullptr;
    ZOLUserSigExpiredCallback sigExpired_ = nullptr;
    void* sigExpiredData_ = nullptr;
};

}  // namespace nuvix
