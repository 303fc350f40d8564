/*
 * Runs request/reply calls and events over one WireClient link to the classroom service. Each call
 * takes the next sequence number and files its handler in waiting_ under that number before the
 * frame goes out. OnFrame, running on the client's reader thread, matches replies to handlers and
 * passes events to onEvent_. When the link ends, OnClosed answers every waiting handler with a
 * lost-link reply carrying lostCode_, while Close ends the session without calling them; in both
 * cases ended_ shuts out later calls.
 */
#include "wire/ServiceSession.h"

#include "SettingsDefaults.h"
#include "wire/ServiceLog.h"
#include "wire/Wire.h"
#include "wire/WireClient.h"

#include <cstdlib>
#include <vector>

namespace classroom::wire {

std::string ServiceAddress()
{
    const char* value = std::getenv(settings_defaults::kClassroomAddressVariable);
    // An unset or empty variable falls back to the default address.
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(settings_defaults::kClassroomAddress);
}

ServiceSession::ServiceSession(const ServiceLog& log, int lostCode, EventHandler onEvent, ClosedHandler onClosed)
    : log_(log),
      lostCode_(lostCode),
      onEvent_(std::move(onEvent)),
      onClosed_(std::move(onClosed))
{
    // The client calls back only while its reader thread runs, which Close() and the
    // destructor join before this object goes.
    client_ = std::make_unique<WireClient>([this](const std::string& payload) { OnFrame(payload); },
                                           [this](bool connected) { OnClosed(connected); }, log_);
}

ServiceSession::~ServiceSession()
{
    Close();
}

std::string ServiceSession::Frame(const char* op, Json::Value body, ReplyHandler handler)
{
    // Under mutex_.
    const std::int64_t seq = nextSeq_++;
    // The handler is filed before the frame is sent, so a fast reply finds it waiting.
    waiting_[seq] = std::move(handler);
    body["op"] = op;
    body["seq"] = Json::Int64(seq);
    return WriteCompact(body);
}

void ServiceSession::Start(const char* op, Json::Value body, ReplyHandler handler, const std::string& threadName)
{
    std::string first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Start does not check ended_; the first frame goes to the client together with the
        // address.
        first = Frame(op, std::move(body), std::move(handler));
    }
    client_->Start(ServiceAddress(), first, threadName);
}

bool ServiceSession::Call(const char* op, Json::Value body, ReplyHandler handler)
{
    std::string frame;
    std::int64_t seq = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_)
            return false;
        seq = nextSeq_;
        frame = Frame(op, std::move(body), std::move(handler));
    }
    if (client_->Send(frame))
        return true;
    // Not sent. Unless the end of the link has already taken the call (its handler
    // then runs with the lost link), it is taken back and never answered.
    std::lock_guard<std::mutex> lock(mutex_);
    // If OnClosed has already swapped waiting_ out, erase finds nothing and ended_ is true, so the
    // call counts as made and its handler gets the lost-link reply. Otherwise the handler is taken
    // back and false is returned.
    return waiting_.erase(seq) == 0 && ended_;
}

void ServiceSession::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        // Waiting handlers are discarded here without being called.
        waiting_.clear();
    }
    client_->Close();
}

void ServiceSession::OnFrame(const std::string& payload)
{
    ServiceFrame frame = ServiceFrame::Read(payload);
    if (frame.kind == ServiceFrame::Kind::Dropped) {
        log_.Write("%s", frame.problem.c_str());
        return;
    }
    if (frame.kind == ServiceFrame::Kind::Event) {
        onEvent_(frame.event, frame.value);
        return;
    }
    ReplyHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = waiting_.find(frame.reply.seq);
        if (found != waiting_.end()) {
            // The handler is moved out under the lock and called after it, so a handler may issue
            // a new Call without blocking on mutex_.
            handler = std::move(found->second);
            waiting_.erase(found);
        }
    }
    if (!handler) {
        log_.Write("dropped a reply from the classroom service: no call waits for it");
        return;
    }
    handler(frame.reply);
}

void ServiceSession::OnClosed(bool connected)
{
    std::map<std::int64_t, ReplyHandler> unanswered;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // After Close, neither the waiting handlers nor onClosed_ are called.
        if (ended_)
            return;  // closed meanwhile
        ended_ = true;
        unanswered.swap(waiting_);
    }
    for (auto& [seq, handler] : unanswered) {
        ServiceReply lost;
        lost.seq = seq;
        lost.code = lostCode_;
        lost.desc = connected ? "connection to the classroom service lost" : "cannot reach the classroom service";
        lost.linkLost = true;
        // Handlers run outside the lock, each with its own seq and the same lost-link code.
        handler(lost);
    }
    onClosed_(connected);
}

}  // namespace classroom::wire
