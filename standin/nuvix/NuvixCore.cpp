/*
 * NuvixCore turns the exported calls into frames on a ServiceSession link and hands answers and
 * service events back to the host's callbacks through a main-context queue. One mutex guards all
 * state: the current session, retired sessions whose sign-out answer is still due, the receivers
 * and notifiers, and a generation count. Each session carries a serial that every link callback
 * captures, so SessionOf sends a late answer to the session it belongs to and never to a newer
 * one. Init must come before Login, and a successful login before Request; Uninit bumps the
 * generation so queued deliveries are skipped, then closes every link outside the lock.
 */
#include "NuvixCore.h"

#include "NuvixServiceFrame.h"
#include "wire/ClassroomCodes.h"
#include "LogText.h"
#include "wire/MainContextQueue.h"
#include "wire/ServiceLog.h"
#include "wire/ServiceSession.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

namespace nuvix {

namespace codes = classroom::codes;
namespace wire = classroom::wire;

namespace {

// "[nuvix]" on stderr and "nuvix.log" in the folder ZOLInit names.
wire::ServiceLog& Log()
{
    static wire::ServiceLog* log = new wire::ServiceLog("nuvix");  // outlives static destruction
    return *log;
}

}  // namespace

NuvixCore& NuvixCore::Instance()
{
    // Never destroyed: library threads and GUI-thread work may outlive static
    // destruction of a host that exits without ZOLUninit.
    static NuvixCore* core = new NuvixCore;
    return *core;
}

// Every host callback runs from a task posted to this queue, never on the link's reader thread.
NuvixCore::NuvixCore() : queue_(wire::MainContextQueue::Create())
{
}

int32_t NuvixCore::Init(uint64_t sdkAppId, const char* config)
{
    Json::Value settings(Json::objectValue);
    // A null or empty configuration is taken as {}; only non-empty text that is not a JSON object
    // is refused, and that check runs before any state changes.
    if (config != nullptr && *config != '\0' && !wire::ParseObject(config, settings)) {
        Log().Write("ZOLInit refused: the configuration is not a JSON object");
        return codes::kInvalidParameter;
    }
    if (sdkAppId == 0) {
        Log().Write("ZOLInit refused: application id 0");
        return codes::kInvalidParameter;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A repeated Init returns kOk and keeps the first application id and log folder.
        if (initialised_)
            return codes::kOk;
        initialised_ = true;
        sdkAppId_ = sdkAppId;
    }
    Log().SetFolder(common::StringMember(settings, "sdk_config_log_file_path"));
    Log().Write("initialised for application %llu", static_cast<unsigned long long>(sdkAppId));
    return codes::kOk;
}

int32_t NuvixCore::Uninit()
{
    std::vector<std::unique_ptr<Session>> sessions;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!initialised_)
            return codes::kNotInitialised;
        initialised_ = false;
        // A completion, message or end notice that is already queued compares its captured
        // generation with this one under the same mutex, so after the bump none of them calls the
        // host.
        ++generation_;
        // Retired and current sessions are gathered so they can be closed once the lock is
        // released.
        sessions.swap(retiring_);
        if (session_)
            sessions.push_back(std::move(session_));
        callOuts_.Wait(lock);
    }
    // Closing happens after the lock is released because Close joins the reader thread, and that
    // thread's handlers take mutex_; closing under the lock could deadlock.
    for (const std::unique_ptr<Session>& session : sessions)
        session->link->Close();  // joins the reader thread; the lock is free for it
    queue_->Clear();
    Log().Write("uninitialised");
    return codes::kOk;
}

int32_t NuvixCore::SetConfig(const char* config, ZOLCommCallback cb, void* userData)
{
    Json::Value settings;
    if (config == nullptr || !wire::ParseObject(config, settings))
        return codes::kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    // Only "user_config_is_sync_report" inside "set_config_user_config" is read; a missing key
    // keeps the current value, and the call needs neither Init nor a login.
    const Json::Value& userConfig = settings["set_config_user_config"];
    if (userConfig.isObject())
        syncReport_ = common::BoolMember(userConfig, "user_config_is_sync_report", syncReport_);
    if (cb != nullptr)
        PostCompletion(Pending{cb, userData, "set_config"}, codes::kOk, "OK", std::string());
    return codes::kOk;
}

int32_t NuvixCore::Login(const char* userId, const char* userSig, ZOLCommCallback cb, void* userData)
{
    if (userId == nullptr || *userId == '\0' || userSig == nullptr || *userSig == '\0')
        return codes::kInvalidParameter;
    std::vector<std::unique_ptr<Session>> ended;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return codes::kNotInitialised;
        // Only a session that is logging in or signed in blocks a new login; a session that is
        // ended or logging out can be replaced.
        if (session_ && (session_->state == SessionState::LoggingIn || session_->state == SessionState::LoggedIn))
            return codes::kLoginInProgress;
        // Retired sessions that have since ended are moved out here and closed after the lock is
        // released.
        for (auto it = retiring_.begin(); it != retiring_.end();) {
            if ((*it)->state == SessionState::Ended) {
                ended.push_back(std::move(*it));
                it = retiring_.erase(it);
            } else {
                ++it;
            }
        }
        if (session_ && session_->state == SessionState::LoggingOut) {
            // Its sign-out is on its way or done; the answer may come late and must
            // find that session, never the new one.
            Log().Write("login of %s while the logout of %s is unanswered", common::EscapedForLog(userId).c_str(),
                        common::EscapedForLog(session_->userId).c_str());
            retiring_.push_back(std::move(session_));
        } else if (session_) {
            // Reaching this branch means the old session has ended, so it is closed rather than
            // retired.
            ended.push_back(std::move(session_));
        }
        auto session = std::make_unique<Session>();
        // Serials only grow, so a handler that captured serial 3 can never match the session
        // created with serial 4.
        session->serial = nextSerial_++;
        session->userId = userId;
        const std::uint64_t serial = session->serial;
        session->link = std::make_shared<wire::ServiceSession>(
            Log(), codes::kNetworkFailed,
            [this, serial](const std::string& event, const Json::Value& frame) { OnEvent(serial, event, frame); },
            [this, serial](bool connected) { OnClosed(serial, connected); });
        Json::Value frame(Json::objectValue);
        frame["user_id"] = userId;
        frame["user_sig"] = userSig;
        frame["sdk_app_id"] = Json::UInt64(sdkAppId_);
        // The session is stored only after Start, but the lock is still held, so an early reply
        // from the reader thread waits for the lock and then finds the session through SessionOf.
        session->link->Start("im_login", std::move(frame), ReplyHandler(serial, Pending{cb, userData, "im_login"}),
                             "nuvix-session");
        session_ = std::move(session);
        Log().Write("login of %s started", common::EscapedForLog(userId).c_str());
    }
    for (const std::unique_ptr<Session>& session : ended)
        session->link->Close();  // an ended session: its reader thread is finishing or done
    return codes::kOk;
}

int32_t NuvixCore::Logout(ZOLCommCallback cb, void* userData)
{
    return Request("im_logout", Json::Value(Json::objectValue), cb, userData, Then::SignOut);
}

int32_t NuvixCore::Request(const char* op, Json::Value body, ZOLCommCallback cb, void* userData, Then then)
{
    std::shared_ptr<wire::ServiceSession> link;
    std::uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return codes::kNotInitialised;
        // A session still logging in takes no requests and gets kNotLoggedIn.
        if (!session_ || session_->state != SessionState::LoggedIn)
            return codes::kNotLoggedIn;
        // A sign-out: from here the session takes no call but its answer, and a new
        // sign-in may replace it before that answer comes.
        if (then == Then::SignOut)
            session_->state = SessionState::LoggingOut;
        // The link and serial are copied so Call runs without the lock; the shared_ptr keeps the
        // link alive even if a new Login replaces the session meanwhile.
        link = session_->link;
        serial = session_->serial;
    }
    if (link->Call(op, std::move(body), ReplyHandler(serial, Pending{cb, userData, op})))
        return codes::kOk;
    if (then == Then::SignOut) {
        // The link has ended: so has the session.
        std::lock_guard<std::mutex> lock(mutex_);
        // The lookup is by serial again, because session_ may have been replaced while the lock
        // was free.
        if (Session* session = SessionOf(serial))
            session->state = SessionState::Ended;
    }
    return codes::kNetworkFailed;
}

int32_t NuvixCore::AddReceiver(ZOLRecvNewMsgCallback cb, void* userData)
{
    if (cb == nullptr)
        return codes::kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    // Each callback is stored at most once, so it is called once per message batch.
    for (Receiver& receiver : receivers_) {
        if (receiver.cb == cb) {
            receiver.userData = userData;
            return codes::kOk;
        }
    }
    receivers_.push_back(Receiver{cb, userData});
    return codes::kOk;
}

int32_t NuvixCore::RemoveReceiver(ZOLRecvNewMsgCallback cb)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto it = receivers_.begin(); it != receivers_.end(); ++it) {
        if (it->cb == cb) {
            receivers_.erase(it);
            break;
        }
    }
    // Wait is called with the lock held after the list change, so it covers deliveries to a
    // receiver that is no longer listed.
    callOuts_.Wait(lock);
    return codes::kOk;
}

int32_t NuvixCore::SetKickedOffline(ZOLKickedOfflineCallback cb, void* userData)
{
    std::unique_lock<std::mutex> lock(mutex_);
    kicked_ = cb;
    // A null callback also clears the stored data, so no stale pointer is kept.
    kickedData_ = cb != nullptr ? userData : nullptr;
    callOuts_.Wait(lock);
    return codes::kOk;
}

int32_t NuvixCore::SetUserSigExpired(ZOLUserSigExpiredCallback cb, void* userData)
{
    std::unique_lock<std::mutex> lock(mutex_);
    sigExpired_ = cb;
    sigExpiredData_ = cb != nullptr ? userData : nullptr;
    callOuts_.Wait(lock);
    return codes::kOk;
}

// nullptr means the session has been dropped, and the caller then discards the late answer or
// event.
NuvixCore::Session* NuvixCore::SessionOf(std::uint64_t serial)
{
    if (session_ && session_->serial == serial)
        return session_.get();
    for (const std::unique_ptr<Session>& session : retiring_) {
        if (session->serial == serial)
            return session.get();
    }
    return nullptr;
}

std::function<void(const wire::ServiceReply&)> NuvixCore::ReplyHandler(std::uint64_t serial, Pending pending)
{
    return [this, serial, pending = std::move(pending)](const wire::ServiceReply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Session* session = SessionOf(serial))
            HandleReply(*session, pending, reply);
    };
}

// The frame is parsed before the lock is taken; events from a retired session are ignored because
// only the current serial passes.
void NuvixCore::OnEvent(std::uint64_t serial, const std::string& event, const Json::Value& value)
{
    const NuvixServiceFrame frame = NuvixServiceFrame::Read(event, value);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_ || session_->serial != serial)
        return;
    switch (frame.kind) {
    case NuvixServiceFrame::Kind::Messages:
        for (const std::string& line : frame.droppedMessages)
            Log().Write("%s", line.c_str());
        if (!frame.messagesJson.empty())
            PostMessages(frame.messagesJson);
        break;
    case NuvixServiceFrame::Kind::SessionEnded:
        HandleSessionEnd(*session_, frame.kicked);
        break;
    case NuvixServiceFrame::Kind::Dropped:
        Log().Write("%s", frame.problem.c_str());
        break;
    }
}

void NuvixCore::HandleReply(Session& session, const Pending& pending, const wire::ServiceReply& reply)
{
    const int32_t code = reply.code;
    // Any code other than kOk ends the session, so a later Login is accepted.
    if (pending.op == "im_login") {
        session.state = code == codes::kOk ? SessionState::LoggedIn : SessionState::Ended;
        Log().Write("login of %s: code %d", common::EscapedForLog(session.userId).c_str(), code);
    } else if (pending.op == "im_logout" && session.state == SessionState::LoggingOut) {
        // A refused sign-out leaves the current session signed in; a retired one
        // is over whatever the answer.
        const bool current = &session == session_.get();
        // Traced cases: for the current session, kOk gives Ended, and a refusal gives LoggedIn so
        // requests work again; a retired session gives Ended whatever the code. A logout answer
        // for a session that is no longer logging out changes no state, but the host still gets
        // its completion.
        session.state = code == codes::kOk || !current ? SessionState::Ended : SessionState::LoggedIn;
        if (code == codes::kOk)
            Log().Write("logout of %s", common::EscapedForLog(session.userId).c_str());
        else
            Log().Write("logout of %s: code %d", common::EscapedForLog(session.userId).c_str(), code);
    }
    // Failures are completed too; when the reply has null data, an empty string is passed.
    PostCompletion(pending, code, reply.desc, reply.data.isNull() ? std::string() : wire::WriteCompact(reply.data));
}

void NuvixCore::HandleSessionEnd(Session& session, bool kicked)
{
    // endNotified limits each session to one end notice, however many end frames arrive.
    if (session.endNotified)
        return;
    session.endNotified = true;
    session.state = SessionState::Ended;
    Log().Write("session of %s ended: %s", common::EscapedForLog(session.userId).c_str(),
                kicked ? "signed in elsewhere" : "user signature expired");
    PostSessionEnd(kicked);
}

void NuvixCore::OnClosed(std::uint64_t serial, bool connected)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Session* session = SessionOf(serial);
    if (session == nullptr)
        return;
    // Calls still waiting have had their completion with the lost link already.
    if (session == session_.get() && session->state != SessionState::Ended)
        Log().Write(connected ? "connection to the classroom service lost" : "cannot reach the classroom service");
    session->state = SessionState::Ended;
}

void NuvixCore::PostCompletion(const Pending& pending, int32_t code, std::string desc, std::string json)
{
    if (pending.cb == nullptr)
        return;
    // Callers hold mutex_, so generation_ is read consistently; the task checks it again when it
    // runs.
    const std::uint64_t generation = generation_;
    queue_->Post([this, generation, pending, code, desc = std::move(desc), json = std::move(json)] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (generation == generation_)
            callOuts_.Run(lock, [&] { pending.cb(code, desc.c_str(), json.c_str(), pending.userData); });
    });
}

void NuvixCore::PostSessionEnd(bool kicked)
{
    const std::uint64_t generation = generation_;
    queue_->Post([this, generation, kicked] {
        std::unique_lock<std::mutex> lock(mutex_);
        // The notifier registered when the end is delivered is the one called.
        ZOLKickedOfflineCallback kickedCb = kicked_;
        ZOLUserSigExpiredCallback expiredCb = sigExpired_;
        void* userData = kicked ? kickedData_ : sigExpiredData_;
        // The task is skipped when the matching notifier is null at delivery or Uninit has run
        // since posting.
        if ((kicked ? kickedCb == nullptr : expiredCb == nullptr) || generation != generation_)
            return;
        callOuts_.Run(lock, [&] {
            if (kicked)
                kickedCb(userData);
            else
                expiredCb(userData);
        });
    });
}

void NuvixCore::PostMessages(std::string arrayText)
{
    const std::uint64_t generation = generation_;
    queue_->Post([this, generation, text = std::move(arrayText)] {
        std::unique_lock<std::mutex> lock(mutex_);
        // The walk uses a snapshot of the callbacks, so a receiver may add or remove receivers
        // mid-walk. With receivers A and B, if A removes B, B is skipped; a receiver C that A adds
        // is not called for this batch.
        std::vector<ZOLRecvNewMsgCallback> order;
        for (const Receiver& receiver : receivers_)
            order.push_back(receiver.cb);
        for (ZOLRecvNewMsgCallback cb : order) {
            // A receiver removed by an earlier one in this walk is skipped.
            void* userData = nullptr;
            bool registered = false;
            // The user data is looked up again for each call, so an update made earlier in the
            // walk is used.
            for (const Receiver& receiver : receivers_) {
                if (receiver.cb == cb) {
                    userData = receiver.userData;
                    registered = true;
                    break;
                }
            }
            if (registered && generation == generation_)
                callOuts_.Run(lock, [&] { cb(text.c_str(), userData); });
        }
    });
}

}  // namespace nuvix
