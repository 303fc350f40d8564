#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <mutex>
#include <set>

namespace school {

class ConnectionStream;

// The HTTP library's server with our own connection loop. Internal to HttpServer.
// Every accepted connection is tracked so that CloseAllConnections ends idle
// keep-alive waits and reads at once: stopping never waits for a client. Given a
// TLS context, every connection starts with the TLS handshake.
class LoopbackHttpCore final : public httplib::Server {
public:
    // Takes ownership of the TLS context; null serves plain HTTP.
    explicit LoopbackHttpCore(SSL_CTX* tls = nullptr);
    ~LoopbackHttpCore() override;
    LoopbackHttpCore(const LoopbackHttpCore&) = delete;
    LoopbackHttpCore& operator=(const LoopbackHttpCore&) = delete;

    // Shuts down every open connection and refuses new ones. Any thread.
    void CloseAllConnections();
    // True once the worker threads exist (they are made when listening starts).
    bool WorkersReady() const { return workersReady_; }
    // The connection whose request the calling thread is handling, or null.
    static ConnectionStream* CurrentConnection();

private:
    bool process_and_close_socket(socket_t sock) override;

    SSL_CTX* tls_;
    std::atomic<bool> closing_{false};
    std::atomic<bool> workersReady_{false};
    std::mutex mutex_;
    std::set<socket_t> open_;
};

}  // namespace school
