/*
 * Listens on a system-chosen loopback port and serves on a background thread. Serve polls the
 * listening socket and hands each accepted connection to ServeConnection, either on that thread or
 * on a thread of its own. ServeConnection reads the request head, calls the handler with a Send
 * that writes in polled slices, then closes the connection. Every loop polls in 50 ms slices and
 * checks stopping_, so stopping is noticed within about one slice.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The plain handler is wrapped to ignore the head, so both constructors share one serving path.
LoopbackHttpServer::LoopbackHttpServer(Handler handler)
    : LoopbackHttpServer(HeadHandler([handler = std::move(handler)](const std::string& requestLine, const std::string&,
                                                                    const Send& send) { handler(requestLine, send); }))
{
}

LoopbackHttpServer::LoopbackHttpServer(HeadHandler handler, EachConnection each)
    : handler_(std::move(handler)),
      each_(each)
{
    // On any failure here listenFd_ stays -1 and no thread starts, which Listening() reports.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // The zeroed port lets the system pick a free one, and getsockname reads it back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    listenFd_ = fd;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Set before joining, so Serve and the connection threads leave within their next poll.
    // Connection threads are joined after thread_ because only Serve adds to connections_.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    for (std::thread& connection : connections_)
        connection.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

void LoopbackHttpServer::Serve()
{
    while (!stopping_) {
        pollfd waiting{listenFd_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (each_ == EachConnection::InTurn) {
            ServeConnection(client);
        } else {
            const std::lock_guard<std::mutex> lock(connectionsMutex_);
            connections_.emplace_back([this, client] { ServeConnection(client); });
        }
    }
}

void LoopbackHttpServer::ServeConnection(int client)
{
    // The request head, up to its blank line (bodies are not expected).
    std::string head;
    char buffer[4096];
    // Reading stops at the blank line, on close or error, on stop, or once the head reaches 64
    // KiB. A head without a blank line never reaches the handler.
    while (!stopping_ && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, std::size_t(n));
    }
    if (head.find("\r\n\r\n") != std::string::npos) {
        ++requests_;
        const Send send = [this, client](const std::string& bytes) {
            std::size_t done = 0;
            while (done < bytes.size()) {
                if (stopping_)
                    return false;
                pollfd writable{client, POLLOUT, 0};
                // A poll timeout loops back to the stopping_ check, so an endless answer the
                // client never reads still ends when the server stops.
                if (::poll(&writable, 1, 50) <= 0)
                    continue;
                const ssize_t n = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                done += std::size_t(n);
            }
            return true;
        };
        const std::size_t end = head.find("\r\n\r\n");
        // The head keeps its last header line's CRLF but not the blank line. For "GET /
        // HTTP/1.1\r\nHost: x\r\n\r\n", end is 23, so head is "GET / HTTP/1.1\r\nHost: x\r\n" and
        // the request line is "GET / HTTP/1.1".
        handler_(head.substr(0, head.find("\r\n")), head.substr(0, end + 2), send);
    }
    ::close(client);
}
