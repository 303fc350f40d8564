#pragma once

#include "http/ConnectionStream.h"
#include "http/RequestWorkers.h"

#include <QByteArray>

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace school {

// The HTTP library's request handling with our own connections. Internal to
// HttpServer. One event-driven thread accepts every connection, runs its TLS
// handshake (given a TLS context) and reads each request whole, its line and
// headers and then its body, without ever waiting for a client; only a request
// that has all come goes to a worker thread (RequestWorkers), which parses it from
// the buffer, runs the handler and writes the answer, then gives a kept-alive
// connection back to the loop to wait for its next request. Where a request ends is
// the loop's to say (RequestFraming): the parser reads no further, and a request
// whose end cannot be told for sure is answered 400 by the loop and its connection
// closed, so nothing sent behind it is taken for a request. So a client that sends
// its request slowly, or none, costs no worker and keeps no one else waiting: its
// handshake, its head, its whole request and the wait for its next request each
// have a time of their own, after which the connection is closed (a body that has
// not all come is answered 408 first). What the loop holds stays bounded: a head
// up to ConnectionStream::kMaxHeadBytes, a body up to its path's limit (a body
// announced larger goes to a worker unread, to be refused there), and all the
// bodies being gathered together up to kBodyBudget (a body that would take more is
// answered 503). Stop ends every connection at once: it never waits for a client.
class LoopbackHttpCore final : public httplib::Server {
public:
    // How long a TLS handshake may take, how long a connection may wait before
    // it sends a request (its first, or the next after an answer) and how long a
    // request's line and headers may take from their first byte to their end.
    static constexpr std::chrono::milliseconds kHandshakeTime{10000};
    static constexpr std::chrono::milliseconds kIdleTime{5000};
    static constexpr std::chrono::milliseconds kHeadTime{5000};
    // How long a whole request, head and body, may take from its first byte to its
    // end, unless SetRequestTime says otherwise.
    static constexpr std::chrono::milliseconds kRequestTime{30000};
    // What the bodies being read take at most together.
    static constexpr size_t kBodyBudget = 64 * 1024 * 1024;

    // The largest body a request for the path may have; called on the loop's thread.
    using BodyLimit = std::function<std::uint64_t(const std::string& path)>;

    // Takes ownership of the TLS context; null serves plain HTTP.
    explicit LoopbackHttpCore(SSL_CTX* tls = nullptr);
    ~LoopbackHttpCore() override;  // stops
    LoopbackHttpCore(const LoopbackHttpCore&) = delete;
    LoopbackHttpCore& operator=(const LoopbackHttpCore&) = delete;

    // Binds 127.0.0.1 on the port (0: one the system picks, never one shared with
    // another server) and starts serving; the bound port, or 0 when it cannot bind.
    // Routes and settings are made before.
    std::uint16_t Listen(std::uint16_t port);
    // Settings, before Listen. Without a body limit every body is read whole.
    void SetBodyLimit(BodyLimit limit) { bodyLimit_ = std::move(limit); }
    void SetRequestTime(std::chrono::milliseconds time) { requestTime_ = time; }
    // Closes every connection, lets the requests being answered end (their reads
    // and writes fail at once) and joins every thread. Not from a handler.
    void Stop();
    // The connection whose request the calling thread is handling, or null.
    static ConnectionStream* CurrentConnection();

private:
    struct Connection;
    using Clock = std::chrono::steady_clock;

    void Run();
    void AcceptReady();
    // Takes the connection as far as it goes without waiting: handshake, then its
    // request's head and body; a whole request (or a head too large, or a body over
    // its limit) goes to a worker.
    void Advance(const std::shared_ptr<Connection>& connection);
    // The body phase of Advance; the head is whole.
    void AdvanceBody(const std::shared_ptr<Connection>& connection);
    // On the loop: answers a request the loop ends itself and closes the connection
    // once the client has stopped sending (or after a while).
    void Answer(Connection& connection, const QByteArray& answer);
    // Throws away what a connection that is closing has sent.
    void Discard(Connection& connection);
    // Gives back what the connection's body took of the budget (any thread).
    void Release(Connection& connection);
    void HandOver(const std::shared_ptr<Connection>& connection, bool headTooLarge);
    // On a worker: answers the request whose head is buffered.
    void Serve(const std::shared_ptr<Connection>& connection, bool headTooLarge);
    // Ends the connections whose time is up; the next time one falls due.
    Clock::time_point Review(Clock::time_point now);
    // Has the loop wait for the socket to be readable (or writable, for a TLS step).
    void Watch(Connection& connection, bool forWriting);
    void Unwatch(Connection& connection);
    // On the loop: ends a connection it holds.
    void End(Connection& connection);
    // Closes the connection and forgets it (any thread).
    void Forget(Connection& connection);
    void Wake();

    SSL_CTX* tls_;
    BodyLimit bodyLimit_;
    std::chrono::milliseconds requestTime_ = kRequestTime;
    // The bodies' bytes the connections hold; only the loop adds to it.
    std::atomic<size_t> bodyBytes_{0};
    RequestWorkers workers_;
    std::thread loop_;
    int listenFd_ = -1;
    int pollFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::uint64_t nextId_ = 1;
    Clock::time_point acceptPausedUntil_{};
    bool acceptPaused_ = false;
    // The loop's own: the connections it holds (handshaking, idle or reading a request).
    std::map<std::uint64_t, std::shared_ptr<Connection>> watched_;

    std::mutex mutex_;  // guards the members below
    // Every open connection, in the loop's hands or a worker's.
    std::map<std::uint64_t, std::shared_ptr<Connection>> open_;
    // Connections workers have answered and give back to the loop.
    std::deque<std::shared_ptr<Connection>> returned_;
};

}  // namespace school
