#pragma once

// A classroom service made by a test, for the client side of the protocol.

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace wiretest {

// A listening socket on 127.0.0.1 that accepts one connection.
class LoopbackService {
public:
    LoopbackService()
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            ::listen(listenFd_, 4) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            qFatal("cannot listen on 127.0.0.1");
        port_ = ntohs(local.sin_port);
    }
    ~LoopbackService()
    {
        if (peerFd_ >= 0)
            ::close(peerFd_);
        ::close(listenFd_);
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // The accepted connection, -1 when none came within 5 s.
    int Accept()
    {
        pollfd waiting{listenFd_, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) == 1)
            peerFd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        return peerFd_;
    }

    // Ends the accepted connection (a sender stuck in a write gets an error).
    void Drop()
    {
        if (peerFd_ >= 0)
            ::close(peerFd_);
        peerFd_ = -1;
    }

private:
    int listenFd_ = -1;
    int peerFd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace wiretest
