#pragma once

// One link of a stand-in library to the classroom service: the connection, the
// sequence numbers of its calls, the calls waiting for their replies and the one
// reading of what the service sends. A library keeps only its own operations.

#include "wire/ServiceFrame.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <json/value.h>

namespace classroom::wire {

class ServiceLog;
class WireClient;

// The classroom service's "host:port": CLASSVUE_CLASSROOM_ADDRESS, else the default.
std::string ServiceAddress();

class ServiceSession {
public:
    // Every handler runs on the session's reader thread, with no lock of the
    // session held; it must not destroy the session.
    using ReplyHandler = std::function<void(const ServiceReply& reply)>;
    using EventHandler = std::function<void(const std::string& event, const Json::Value& frame)>;
    using ClosedHandler = std::function<void(bool connected)>;

    // lostCode is the code a call gets when the link ends before its reply. Frames
    // that are not a usable reply or event are logged to log (which must outlive
    // the session) and dropped.
    ServiceSession(const ServiceLog& log, int lostCode, EventHandler onEvent, ClosedHandler onClosed);
    // Close(); must not run on the reader thread.
    ~ServiceSession();

    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

    // Connects to ServiceAddress() on a reader thread named threadName (at most 15
    // characters) with the call op as the link's first frame; called once. The
    // call's handler runs exactly once unless Close() comes first.
    void Start(const char* op, Json::Value body, ReplyHandler handler, const std::string& threadName);

    // Sends a call (body gets "op" and "seq") from any thread; never waits for the
    // service. True: handler runs exactly once, with the reply or, when the link
    // ends first, with lostCode and linkLost set (unless Close() comes first).
    // False: the link has ended or the call could not be sent; handler never runs.
    bool Call(const char* op, Json::Value body, ReplyHandler handler);

    // Ends the link without running onClosed or any waiting call's handler, and
    // joins the reader thread (from the reader thread itself, only ends the link).
    void Close();

private:
    std::string Frame(const char* op, Json::Value body, ReplyHandler handler);
    void OnFrame(const std::string& payload);
    void OnClosed(bool connected);

    const ServiceLog& log_;
    const int lostCode_;
    EventHandler onEvent_;
    ClosedHandler onClosed_;
    std::mutex mutex_;  // guards the members below
    std::int64_t nextSeq_ = 1;
    std::map<std::int64_t, ReplyHandler> waiting_;
    bool ended_ = false;  // closed, or the link ended: no call is taken any more
    std::unique_ptr<WireClient> client_;
};

}  // namespace classroom::wire
