/*
 * Loopback TCP helpers built on raw sockets. Binding to port 0 lets the kernel choose a free port,
 * which getsockname reads back. PickFreeLoopbackPort closes the socket at once and frees the port.
 * RefusingPort keeps its socket bound without listen, so connects are refused. SOCK_CLOEXEC keeps
 * these descriptors out of child processes such as nginx and ffmpeg.
 */
#include "media/LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace school::media {

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address are converted to network byte order.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds a new TCP socket to 127.0.0.1 on a port the system picks; -1 on failure.
int bindAnyPort(quint16* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

quint16 PickFreeLoopbackPort()
{
    quint16 port = 0;
    const int fd = bindAnyPort(&port);
    if (fd < 0) {
        return 0;
    }
    ::close(fd);
    return port;
}

bool AcceptsConnections(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const sockaddr_in address = loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

RefusingPort::RefusingPort()
{
    // When binding fails, fd_ is -1 and port_ stays 0, so Port() returns 0.
    fd_ = bindAnyPort(&port_);
}

RefusingPort::~RefusingPort()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace school::media
