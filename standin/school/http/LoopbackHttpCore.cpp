#include "http/LoopbackHttpCore.h"

#include "http/ConnectionStream.h"

#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace school {

namespace {

constexpr int kReadTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 5000;
constexpr int kKeepAliveTimeoutMs = 5000;
constexpr size_t kKeepAliveMaxCount = 100;
// Held and delayed requests each keep a worker, so allow plenty of them.
constexpr size_t kWorkerThreads = 32;

thread_local ConnectionStream* tCurrentConnection = nullptr;

}  // namespace

LoopbackHttpCore::LoopbackHttpCore(SSL_CTX* tls) : tls_(tls)
{
    // The library's default turns on SO_REUSEPORT, which would let a second server
    // share the port and take part of the traffic; address reuse alone is enough.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_address_family(AF_INET);
    new_task_queue = [this] {
        auto* pool = new httplib::ThreadPool(kWorkerThreads);
        workersReady_ = true;
        return pool;
    };
}

LoopbackHttpCore::~LoopbackHttpCore()
{
    if (tls_) {
        SSL_CTX_free(tls_);
    }
}

void LoopbackHttpCore::CloseAllConnections()
{
    closing_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto sock : open_) {
        ::shutdown(sock, SHUT_RDWR);
    }
}

ConnectionStream* LoopbackHttpCore::CurrentConnection()
{
    return tCurrentConnection;
}

bool LoopbackHttpCore::process_and_close_socket(socket_t sock)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_) {
            ::close(sock);
            return false;
        }
        open_.insert(sock);
    }

    bool ok = false;
    {
        ConnectionStream stream(sock, kReadTimeoutMs, kWriteTimeoutMs);
        if (tls_) {
            // TLS writes to the socket with plain write(): a client that went away
            // must not raise SIGPIPE in the process that hosts the server.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        }
        const bool ready = !tls_ || stream.StartTls(tls_);
        tCurrentConnection = &stream;
        size_t remaining = kKeepAliveMaxCount;
        while (ready && remaining > 0 && !closing_ && stream.WaitForRequest(kKeepAliveTimeoutMs)) {
            stream.BeginRequest();
            bool connectionClosed = false;
            ok = process_request(stream, remaining == 1, connectionClosed, nullptr);
            if (!ok || connectionClosed || stream.Dropped()) {
                break;
            }
            --remaining;
        }
        tCurrentConnection = nullptr;
    }

    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace school
