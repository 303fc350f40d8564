#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A minimal HTTP server on 127.0.0.1 for answers the school stand-in never gives
// (redirects to other schemes, bodies that never end). It serves one connection at
// a time on a thread of its own, so a GUI thread blocked in a request cannot block
// it; made with EachConnection::OnItsOwnThread it serves every connection at once,
// each on a thread of its own, so that an answer it holds does not hold the next. The handler gets the request's first line ("GET /path HTTP/1.1") and writes
// the whole answer through Send; the connection is closed when the handler returns.
// A handler that also takes the request's head (its first line and header lines)
// may read the headers.
class LoopbackHttpServer {
public:
    // Writes bytes to the client; false once the client has gone (or the server is
    // stopping), so an endless answer ends.
    using Send = std::function<bool(const std::string& bytes)>;
    using Handler = std::function<void(const std::string& requestLine, const Send& send)>;
    using HeadHandler = std::function<void(const std::string& requestLine, const std::string& head, const Send& send)>;

    enum class EachConnection { InTurn, OnItsOwnThread };

    explicit LoopbackHttpServer(Handler handler);
    explicit LoopbackHttpServer(HeadHandler handler, EachConnection each = EachConnection::InTurn);
    ~LoopbackHttpServer();  // stops and joins

    bool Listening() const { return listenFd_ >= 0; }
    std::uint16_t Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Requests whose first line the handler has seen.
    int Requests() const { return requests_; }

private:
    void Serve();
    void ServeConnection(int client);

    HeadHandler handler_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    const EachConnection each_;
    std::thread thread_;
    std::mutex connectionsMutex_;
    std::vector<std::thread> connections_;  // OnItsOwnThread: joined at the end
};
