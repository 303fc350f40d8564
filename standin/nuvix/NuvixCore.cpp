#include "NuvixCore.h"

#include "NuvixLog.h"
#include "NuvixServiceFrame.h"
#include "SettingsDefaults.h"
#include "wire/ClassroomCodes.h"
#include "wire/LogText.h"
#include "wire/MainContextQueue.h"
#include "wire/Wire.h"
#include "wire/WireClient.h"

#include <cstdlib>

namespace nuvix {

namespace codes = classroom::codes;
namespace wire = classroom::wire;

namespace {

std::string ClassroomAddress()
{
    const char* value = std::getenv(settings_defaults::kClassroomAddressVariable);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(settings_defaults::kClassroomAddress);
}

}  // namespace

NuvixCore& NuvixCore::Instance()
{
    // Never destroyed: library threads and GUI-thread work may outlive static
    // destruction of a host that exits without ZOLUninit.
    static NuvixCore* core = new NuvixCore;
    return *core;
}

NuvixCore::NuvixCore() : queue_(wire::MainContextQueue::Create()) {}

int32_t NuvixCore::Init(uint64_t sdkAppId, const char* config)
{
    Json::Value settings(Json::objectValue);
    if (config != nullptr && *config != '\0' && !wire::ParseObject(config, settings)) {
        NuvixLog::Write("ZOLInit refused: the configuration is not a JSON object");
        return codes::kInvalidParameter;
    }
    if (sdkAppId == 0) {
        NuvixLog::Write("ZOLInit refused: application id 0");
        return codes::kInvalidParameter;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (initialised_)
            return codes::kOk;
        initialised_ = true;
        sdkAppId_ = sdkAppId;
    }
    NuvixLog::SetFolder(wire::StringMember(settings, "sdk_config_log_file_path"));
    NuvixLog::Write("initialised for application %llu", static_cast<unsigned long long>(sdkAppId));
    return codes::kOk;
}

int32_t NuvixCore::Uninit()
{
    std::unique_ptr<Session> session;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!initialised_)
            return codes::kNotInitialised;
        initialised_ = false;
        ++generation_;
        session = std::move(session_);
        WaitForCallOuts(lock);
    }
    if (session)
        session->client->Close();  // joins the reader thread; the lock is free for it
    queue_->Clear();
    NuvixLog::Write("uninitialised");
    return codes::kOk;
}

int32_t NuvixCore::SetConfig(const char* config, ZOLCommCallback cb, void* userData)
{
    Json::Value settings;
    if (config == nullptr || !wire::ParseObject(config, settings))
        return codes::kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    const Json::Value& userConfig = settings["set_config_user_config"];
    if (userConfig.isObject())
        syncReport_ = wire::BoolMember(userConfig, "user_config_is_sync_report", syncReport_);
    if (cb != nullptr)
        PostCompletion(Pending {cb, userData, "set_config"}, codes::kOk, "OK", std::string());
    return codes::kOk;
}

int32_t NuvixCore::Login(const char* userId, const char* userSig, ZOLCommCallback cb, void* userData)
{
    if (userId == nullptr || *userId == '\0' || userSig == nullptr || *userSig == '\0')
        return codes::kInvalidParameter;
    std::unique_ptr<Session> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return codes::kNotInitialised;
        if (session_ && session_->state != SessionState::Ended)
            return codes::kLoginInProgress;
        old = std::move(session_);
        auto session = std::make_unique<Session>();
        session->serial = nextSerial_++;
        session->userId = userId;
        const std::uint64_t serial = session->serial;
        session->client = std::make_shared<wire::WireClient>(
            [this, serial](const std::string& payload) { OnFrame(serial, payload); },
            [this, serial](bool connected) { OnClosed(serial, connected); });
        Json::Value frame(Json::objectValue);
        frame["op"] = "im_login";
        frame["seq"] = Json::Int64(session->nextSeq);
        frame["user_id"] = userId;
        frame["user_sig"] = userSig;
        frame["sdk_app_id"] = Json::UInt64(sdkAppId_);
        session->pending[session->nextSeq++] = Pending {cb, userData, "im_login"};
        session->client->Start(ClassroomAddress(), wire::WriteCompact(frame), "nuvix-session");
        session_ = std::move(session);
        NuvixLog::Write("login of %s started", wire::LogText(userId).c_str());
    }
    if (old)
        old->client->Close();  // an ended session: its reader thread is finishing or done
    return codes::kOk;
}

int32_t NuvixCore::Logout(ZOLCommCallback cb, void* userData)
{
    return Request("im_logout", Json::Value(Json::objectValue), cb, userData);
}

int32_t NuvixCore::Request(const char* op, Json::Value body, ZOLCommCallback cb, void* userData)
{
    std::shared_ptr<wire::WireClient> client;
    std::int64_t seq = 0;
    std::uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return codes::kNotInitialised;
        if (!session_ || session_->state != SessionState::LoggedIn)
            return codes::kNotLoggedIn;
        seq = session_->nextSeq++;
        session_->pending[seq] = Pending {cb, userData, op};
        client = session_->client;
        serial = session_->serial;
    }
    body["op"] = op;
    body["seq"] = Json::Int64(seq);
    if (client->Send(wire::WriteCompact(body)))
        return codes::kOk;
    std::lock_guard<std::mutex> lock(mutex_);
    if (session_ && session_->serial == serial && session_->pending.erase(seq) != 0)
        return codes::kNetworkFailed;
    return codes::kOk;  // the connection ended first and already queued this call's completion
}

int32_t NuvixCore::AddReceiver(ZOLRecvNewMsgCallback cb, void* userData)
{
    if (cb == nullptr)
        return codes::kInvalidParameter;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Receiver& receiver : receivers_) {
        if (receiver.cb == cb) {
            receiver.userData = userData;
            return codes::kOk;
        }
    }
    receivers_.push_back(Receiver {cb, userData});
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
    WaitForCallOuts(lock);
    return codes::kOk;
}

int32_t NuvixCore::SetKickedOffline(ZOLKickedOfflineCallback cb, void* userData)
{
    std::unique_lock<std::mutex> lock(mutex_);
    kicked_ = cb;
    kickedData_ = cb != nullptr ? userData : nullptr;
    WaitForCallOuts(lock);
    return codes::kOk;
}

int32_t NuvixCore::SetUserSigExpired(ZOLUserSigExpiredCallback cb, void* userData)
{
    std::unique_lock<std::mutex> lock(mutex_);
    sigExpired_ = cb;
    sigExpiredData_ = cb != nullptr ? userData : nullptr;
    WaitForCallOuts(lock);
    return codes::kOk;
}

void NuvixCore::OnFrame(std::uint64_t serial, const std::string& payload)
{
    const NuvixServiceFrame frame = NuvixServiceFrame::Read(payload);
    if (frame.kind == NuvixServiceFrame::Kind::NotAnObject) {
        NuvixLog::Write("dropped a frame from the classroom service: not a JSON object (%zu bytes)", payload.size());
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_ || session_->serial != serial)
        return;
    switch (frame.kind) {
    case NuvixServiceFrame::Kind::Reply:
        HandleReply(*session_, frame);
        break;
    case NuvixServiceFrame::Kind::Messages:
        for (const std::string& line : frame.droppedMessages)
            NuvixLog::Write("%s", line.c_str());
        if (!frame.messagesJson.empty())
            PostMessages(frame.messagesJson);
        break;
    case NuvixServiceFrame::Kind::SessionEnded:
        HandleSessionEnd(*session_, frame.kicked);
        break;
    case NuvixServiceFrame::Kind::Dropped:
    case NuvixServiceFrame::Kind::NotAnObject:
        NuvixLog::Write("%s", frame.problem.c_str());
        break;
    }
}

void NuvixCore::HandleReply(Session& session, const NuvixServiceFrame& frame)
{
    const auto found = session.pending.find(frame.seq);
    if (found == session.pending.end()) {
        NuvixLog::Write("dropped a reply from the classroom service: no call waits for it");
        return;
    }
    const Pending pending = found->second;
    session.pending.erase(found);
    const int32_t code = frame.code;
    if (pending.op == "im_login") {
        session.state = code == codes::kOk ? SessionState::LoggedIn : SessionState::Ended;
        NuvixLog::Write("login of %s: code %d", wire::LogText(session.userId).c_str(), code);
    } else if (pending.op == "im_logout" && code == codes::kOk) {
        session.state = SessionState::Ended;
        NuvixLog::Write("logout of %s", wire::LogText(session.userId).c_str());
    }
    PostCompletion(pending, code, frame.desc, frame.dataJson);
}

void NuvixCore::HandleSessionEnd(Session& session, bool kicked)
{
    if (session.endNotified)
        return;
    session.endNotified = true;
    session.state = SessionState::Ended;
    NuvixLog::Write("session of %s ended: %s", wire::LogText(session.userId).c_str(),
                    kicked ? "signed in elsewhere" : "user signature expired");
    PostSessionEnd(kicked);
}

void NuvixCore::OnClosed(std::uint64_t serial, bool connected)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_ || session_->serial != serial)
        return;
    if (session_->state != SessionState::Ended || !session_->pending.empty()) {
        NuvixLog::Write(connected ? "connection to the classroom service lost"
                                  : "cannot reach the classroom service");
    }
    session_->state = SessionState::Ended;
    const char* desc = connected ? "connection to the classroom service lost" : "cannot reach the classroom service";
    for (const auto& entry : session_->pending)
        PostCompletion(entry.second, codes::kNetworkFailed, desc, std::string());
    session_->pending.clear();
}

void NuvixCore::PostCompletion(const Pending& pending, int32_t code, std::string desc, std::string json)
{
    if (pending.cb == nullptr)
        return;
    const std::uint64_t generation = generation_;
    queue_->Post([this, generation, pending, code, desc = std::move(desc), json = std::move(json)] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!BeginCallOut(lock, generation))
            return;
        lock.unlock();
        pending.cb(code, desc.c_str(), json.c_str(), pending.userData);
        lock.lock();
        EndCallOut(lock);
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
        if ((kicked ? kickedCb == nullptr : expiredCb == nullptr) || !BeginCallOut(lock, generation))
            return;
        lock.unlock();
        if (kicked)
            kickedCb(userData);
        else
            expiredCb(userData);
        lock.lock();
        EndCallOut(lock);
    });
}

void NuvixCore::PostMessages(std::string arrayText)
{
    const std::uint64_t generation = generation_;
    queue_->Post([this, generation, text = std::move(arrayText)] {
        std::unique_lock<std::mutex> lock(mutex_);
        std::vector<ZOLRecvNewMsgCallback> order;
        for (const Receiver& receiver : receivers_)
            order.push_back(receiver.cb);
        for (ZOLRecvNewMsgCallback cb : order) {
            // A receiver removed by an earlier one in this walk is skipped.
            void* userData = nullptr;
            bool registered = false;
            for (const Receiver& receiver : receivers_) {
                if (receiver.cb == cb) {
                    userData = receiver.userData;
                    registered = true;
                    break;
                }
            }
            if (!registered || !BeginCallOut(lock, generation))
                continue;
            lock.unlock();
            cb(text.c_str(), userData);
            lock.lock();
            EndCallOut(lock);
        }
    });
}

bool NuvixCore::BeginCallOut(std::unique_lock<std::mutex>& lock, std::uint64_t generation)
{
    (void)lock;
    if (generation != generation_)
        return false;
    ++callOuts_;
    callOutThread_ = std::this_thread::get_id();
    return true;
}

void NuvixCore::EndCallOut(std::unique_lock<std::mutex>& lock)
{
    (void)lock;
    if (--callOuts_ == 0)
        callOutDone_.notify_all();
}

void NuvixCore::WaitForCallOuts(std::unique_lock<std::mutex>& lock)
{
    // A call-out on this very thread (a callback removing itself) cannot be waited for.
    callOutDone_.wait(lock, [this] { return callOuts_ == 0 || callOutThread_ == std::this_thread::get_id(); });
}

}  // namespace nuvix
