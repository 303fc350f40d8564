/*
 * Keeps one login session to the service in link_, with linkId_ naming the current one; reply,
 * event and close handlers capture the id they were made with and ignore anything once linkId_
 * moves on. Login and the automatic relogin both go through Connect, which builds the sign-in
 * request from the stored app key, account and token and starts a session whose first frame is
 * that request. When a logged-in link closes, OnClosed reports the disconnect and schedules
 * relogins, retrying after connection loss up to retryMax_ times. Sessions that are let go are
 * closed by Retire and queued in retired_, to be freed by DestroyRetired on the callback thread or
 * in Cleanup.
 */
#include "NimClient.h"

#include "wire/ServiceLog.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

#include <sys/stat.h>

#include <cerrno>

namespace nim_standin {

namespace wire = classroom::wire;

namespace {

// Pause before each relogin attempt.
constexpr auto kReloginDelay = std::chrono::milliseconds(200);

const wire::ServiceLog& Log()
{
    static const auto* log = new wire::ServiceLog("nim");  // outlives static destruction
    return *log;
}

std::string LoginJson(int code, int step)
{
    Json::Value value(Json::objectValue);
    value[nim_keys::kErrCode] = code;
    value[nim_keys::kLoginStep] = step;
    return wire::WriteCompact(value);
}

std::string CodeJson(int code)
{
    Json::Value value(Json::objectValue);
    value[nim_keys::kErrCode] = code;
    return wire::WriteCompact(value);
}

// Creates each prefix of path that ends before a slash, then the whole path, with mode 0700; for
// example, "/a/b" makes "/a", then "/a/b". The search starts at index 1, so a leading slash never
// gives an empty prefix. It stops at the first failure other than an existing folder, and reports
// nothing.
void MakeFolders(const std::string& path)
{
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (at == std::string::npos)
            return;
    }
}

}  // namespace

NimClient& NimClient::Instance()
{
    // Never destroyed: nothing of the library runs during static destruction.
    static NimClient* instance = new NimClient();
    return *instance;
}

bool NimClient::Init(const char* dataDir, const char* configJson)
{
    Json::Value config;
    // A missing or non-object configuration, or one without an app key, fails before any state
    // changes.
    if (configJson == nullptr || !wire::ParseObject(configJson, config)) {
        Log().Write("init: the configuration is not a JSON object");
        return false;
    }
    const std::string appKey = common::StringMember(config, nim_keys::kAppKey);
    if (appKey.empty()) {
        Log().Write("init: no application key");
        return false;
    }
    const Json::Value& global = common::Member(config, nim_keys::kGlobalConfig);
    // A folder that cannot be made does not fail Init.
    if (dataDir != nullptr && *dataDir != '\0')
        MakeFolders(dataDir);
    std::lock_guard<std::mutex> lock(mutex_);
    appKey_ = appKey;
    // Bounds the automatic relogin. With the default 5, a link that keeps failing with a lost
    // connection is tried 5 times.
    retryMax_ = common::Int32Member(global, nim_keys::kLoginRetryMaxTimes, 5);
    initialised_ = true;
    callbacks_.Start("nim-client-cb");
    return true;
}

void NimClient::PostJson(NimJsonCallback cb, const void* userData, const std::string& json)
{
    // Nothing is posted for a null cb; json is copied so the task owns it.
    if (cb == nullptr)
        return;
    callbacks_.Post([cb, userData, json] { cb(json.c_str(), userData); });
}

void NimClient::Retire(std::shared_ptr<wire::ServiceSession> link)
{
    if (!link)
        return;
    link->Close();
    {
        // Held here, the caller keeps no reference that could be the last one.
        std::lock_guard<std::mutex> lock(mutex_);
        retired_.push_back(std::move(link));
    }
    // Once the thread is stopped the work is dropped and the next Cleanup destroys them.
    callbacks_.Post([this] { DestroyRetired(); });
}

void NimClient::DestroyRetired()
{
    std::vector<std::shared_ptr<wire::ServiceSession>> retired;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        retired.swap(retired_);
    }
    // Each destructor joins its link's reader thread, outside the lock the reader may want.
}

void NimClient::Login(const char* appKey, const char* account, const char* token, NimJsonCallback cb,
                      const void* userData)
{
    std::shared_ptr<wire::ServiceSession> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_) {
            Log().Write("login before init; ignored");
            return;
        }
        // An empty or null appKey keeps the one set by Init.
        if (appKey != nullptr && *appKey != '\0')
            appKey_ = appKey;
        account_ = account != nullptr ? account : "";
        token_ = token != nullptr ? token : "";
        loggedIn_ = false;
        // The old link is taken out and linkId_ raised, so its pending replies, events and close
        // are ignored. Connect raises the id again for the new link.
        old = std::move(link_);
        ++linkId_;
    }
    Retire(std::move(old));
    // The caller's cb hears twice: first the connecting step here, then the verification step with
    // the reply's code.
    PostJson(cb, userData, LoginJson(nim::code::kSuccess, nim::login_step::kConnecting));
    Connect(false, [this, cb, userData](int code, const Json::Value&) {
        // Only a successful login sets loggedIn_; OnClosed relies on it to decide whether to
        // report a disconnect and relogin.
        if (code == nim::code::kSuccess) {
            std::lock_guard<std::mutex> lock(mutex_);
            loggedIn_ = true;
        }
        if (cb != nullptr)
            cb(LoginJson(code, nim::login_step::kVerification).c_str(), userData);
    });
}

bool NimClient::Connect(bool relogin, ReplyHandler onLogin)
{
    std::shared_ptr<wire::ServiceSession> replaced;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked under the same lock as the link is made: a relogin that passed a
        // check of its own could take the place of the caller's login after it.
        if (relogin && (!initialised_ || link_))
            return false;  // cleaned up, or a login of the caller's own came first
        // The new link's id; its replies and events count only while linkId_ stays at this value.
        const std::uint64_t id = ++linkId_;
        Json::Value request(Json::objectValue);
        request["app_key"] = appKey_;
        request["account"] = account_;
        request["token"] = token_;
        request["client_type"] = nim::client_type::kPc;
        request["relogin"] = relogin;
        // A relogin made since the caller's login let go of the last link gives way.
        replaced = std::move(link_);
        link_ = std::make_shared<wire::ServiceSession>(
            Log(), nim::code::kConnectionLost,
            [this, id](const std::string& event, const Json::Value& frame) { OnEvent(id, event, frame); },
            [this, id](bool) { OnClosed(id); });
        link_->Start("nim_login", std::move(request), OnReply(id, std::move(onLogin)), "nim-client-io");
    }
    // Not destroyed under the lock: its reader thread, joined by the destructor, may
    // be waiting for the lock with a reply.
    Retire(std::move(replaced));
    return true;
}

wire::ServiceSession::ReplyHandler NimClient::OnReply(std::uint64_t link, ReplyHandler handler)
{
    return [this, link, handler = std::move(handler)](const wire::ServiceReply& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A reply for an older link, or any reply after Cleanup, is dropped.
        if (link != linkId_)
            return;
        const int code = reply.code;
        const Json::Value data = reply.data;
        callbacks_.Post([handler, code, data] { handler(code, data); });
    };
}

bool NimClient::SendRequest(const char* op, Json::Value request, ReplyHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns false with no current link or when Call refuses the request. The reply is bound to
    // the current id.
    return link_ && link_->Call(op, std::move(request), OnReply(linkId_, std::move(handler)));
}

void NimClient::OnEvent(std::uint64_t link, const std::string& event, const Json::Value& frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (link != linkId_)
        return;
    // Only multi-spot events are passed on, as a fresh object holding the frame's two members;
    // other events are ignored.
    if (event == "nim_multispot") {
        Json::Value notice(Json::objectValue);
        notice[nim_keys::kMultiSpotNotifyType] = common::Member(frame, nim_keys::kMultiSpotNotifyType);
        notice[nim_keys::kOtherClientsPres] = common::Member(frame, nim_keys::kOtherClientsPres);
        const std::string json = wire::WriteCompact(notice);
        callbacks_.Post([this, json] {
            Registered target;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                target = multiSpot_;
            }
            if (target.cb != nullptr)
                target.cb(json.c_str(), target.userData);
        });
    }
}

void NimClient::OnClosed(std::uint64_t link)
{
    std::shared_ptr<wire::ServiceSession> closed;
    bool wasLoggedIn = false;
    {
        // The calls still waiting have had their completion with the lost link already.
        std::lock_guard<std::mutex> lock(mutex_);
        // A close of a stale link, including one already retired, does nothing.
        if (link != linkId_)
            return;
        wasLoggedIn = loggedIn_;
        loggedIn_ = false;
        closed = std::move(link_);
        ++linkId_;
    }
    Retire(std::move(closed));
    // A link that never signed in, such as a failed login, closes without a disconnect notice or a
    // relogin.
    if (!wasLoggedIn)
        return;
    callbacks_.Post([this] {
        Registered target;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            target = disconnect_;
        }
        if (target.cb != nullptr)
            target.cb(CodeJson(nim::code::kConnectionLost).c_str(), target.userData);
    });
    ScheduleRelogin(1);
}

void NimClient::ScheduleRelogin(int attempt)
{
    callbacks_.Post(
        [this, attempt] {
            // When Connect refuses, because a link already exists or Cleanup has run, this handler
            // never runs and nothing is reported.
            Connect(true, [this, attempt](int code, const Json::Value&) {
                int retryMax = 0;
                Registered target;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (code == nim::code::kSuccess)
                        loggedIn_ = true;
                    retryMax = retryMax_;
                    target = relogin_;
                }
                // Only connection loss is retried. Any other code, success included, or a loss on
                // the last attempt, goes to the relogin callback. For example, with retryMax_ 5, a
                // loss on attempt 5 is reported.
                if (code == nim::code::kConnectionLost && attempt < retryMax) {
                    ScheduleRelogin(attempt + 1);
                    return;
                }
                if (target.cb != nullptr)
                    target.cb(LoginJson(code, nim::login_step::kVerification).c_str(), target.userData);
            });
        },
        kReloginDelay);
}

void NimClient::Logout(NimJsonCallback cb, const void* userData)
{
    bool connected = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return;
        connected = link_ != nullptr;
    }
    // The link is dropped only when the service answers the logout. Whatever code it answers with,
    // cb is then told of success.
    const bool sent = connected && SendRequest("nim_logout", Json::Value(Json::objectValue),
                                               [this, cb, userData](int, const Json::Value&) {
                                                   std::shared_ptr<wire::ServiceSession> old;
                                                   {
                                                       std::lock_guard<std::mutex> lock(mutex_);
                                                       loggedIn_ = false;
                                                       old = std::move(link_);
                                                       ++linkId_;
                                                   }
                                                   Retire(std::move(old));
                                                   if (cb != nullptr)
                                                       cb(CodeJson(nim::code::kSuccess).c_str(), userData);
                                               });
    // Without a link, or when the call is not taken, success is still reported. Before Init, cb is
    // never called.
    if (!sent)
        PostJson(cb, userData, CodeJson(nim::code::kSuccess));
}

void NimClient::Cleanup()
{
    std::shared_ptr<wire::ServiceSession> link;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        initialised_ = false;
        loggedIn_ = false;
        disconnect_ = Registered();
        multiSpot_ = Registered();
        relogin_ = Registered();
        link = std::move(link_);
        ++linkId_;
    }
    // The thread is stopped before the link is closed, so tasks queued after this point are not
    // run.
    callbacks_.Stop();
    if (link)
        link->Close();
    // Frees links retired earlier whose posted destruction the stopped thread may not have run.
    // This happens on the caller's thread, outside the lock.
    DestroyRetired();
}

void NimClient::RegDisconnect(NimJsonCallback cb, const void* userData)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the previous registration; a null cb turns the notice off.
    disconnect_ = Registered{cb, userData};
}

void NimClient::RegMultiSpot(NimJsonCallback cb, const void* userData)
{
    std::lock_guard<std::mutex> lock(mutex_);
    multiSpot_ = Registered{cb, userData};
}

void NimClient::RegAutoRelogin(NimJsonCallback cb, const void* userData)
{
    std::lock_guard<std::mutex> lock(mutex_);
    relogin_ = Registered{cb, userData};
}

void NimClient::RequestEnterToken(std::int64_t roomId, NimEnterTokenCallback cb, const void* userData)
{
    bool loggedIn = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialised_)
            return;
        loggedIn = loggedIn_;
    }
    Json::Value request(Json::objectValue);
    request["room_id"] = Json::Int64(roomId);
    // Sent only once logged in. Otherwise, or when the call is not taken, cb gets kNotReady with
    // an empty token on the callback thread. Before Init, cb is never called.
    const bool sent =
        loggedIn && SendRequest("nim_enter_token", request, [cb, userData](int code, const Json::Value& data) {
            if (cb != nullptr)
                cb(code, common::StringMember(data, "token").c_str(), "", userData);
        });
    if (!sent && cb != nullptr)
        callbacks_.Post([cb, userData] { cb(nim::code::kNotReady, "", "", userData); });
}

}  // namespace nim_standin
