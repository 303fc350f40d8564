#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>

namespace school {

class ConnectionStream;

// The HTTP library's server with our own connection loop. Internal to HttpServer.
// Every accepted connection is tracked so that closeAllConnections ends idle
// keep-alive waits and reads at once: stopping never waits for a client.
class LoopbackHttpCore final : public httplib::Server {
public:
    LoopbackHttpCore();

    // Shuts down every open connection and refuses new ones. Any thread.
    void closeAllConnections();
    // The connection whose request the calling thread is handling, or null.
    static ConnectionStream* currentConnection();

private:
    bool process_and_close_socket(socket_t sock) override;

    std::atomic<bool> closing_{false};
    std::mutex mutex_;
    std::set<socket_t> open_;
};

}  // namespace school
