#include "http/ConnectionStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace school {

namespace {

constexpr size_t kReadChunk = 4096;
// What Refuse() reads and throws away at most before closing: enough for what a
// client has in flight when the answer reaches it.
constexpr size_t kDiscardedBytes = 4 * 1024 * 1024;
constexpr int kDiscardMs = 1000;

void addressOf(const sockaddr_storage& addr, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    }
    ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, int readTimeoutMs, int writeTimeoutMs)
    : fd_(fd),
      readTimeoutMs_(readTimeoutMs),
      writeTimeoutMs_(writeTimeoutMs)
{
}

ConnectionStream::~ConnectionStream()
{
    if (ssl_) {
        SSL_free(ssl_);
    }
}

bool ConnectionStream::StartTls(SSL_CTX* context)
{
    ssl_ = SSL_new(context);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
        return false;
    }
    // The socket blocks; a client that never completes the handshake is ended by
    // the server's stop, which shuts the socket down.
    return SSL_accept(ssl_) == 1;
}

bool ConnectionStream::TlsPending() const
{
    return ssl_ && SSL_pending(ssl_) > 0;
}

bool ConnectionStream::PollFor(short events, int timeoutMs) const
{
    pollfd p{fd_, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n > 0;
    }
}

bool ConnectionStream::is_readable() const
{
    return bufferPos_ < buffer_.size() || TlsPending() || PollFor(POLLIN, readTimeoutMs_);
}

bool ConnectionStream::is_writable() const
{
    return !dropped_ && PollFor(POLLOUT, writeTimeoutMs_);
}

bool ConnectionStream::WaitForRequest(int timeoutMs) const
{
    return bufferPos_ < buffer_.size() || TlsPending() || PollFor(POLLIN, timeoutMs);
}

ssize_t ConnectionStream::read(char* ptr, size_t size)
{
    if (bufferPos_ >= buffer_.size()) {
        if (dropped_ || (!TlsPending() && !PollFor(POLLIN, readTimeoutMs_))) {
            return -1;
        }
        buffer_.resize(kReadChunk);
        ssize_t n;
        if (ssl_) {
            n = SSL_read(ssl_, &buffer_[0], static_cast<int>(kReadChunk));
        } else {
            do {
                n = ::recv(fd_, &buffer_[0], kReadChunk, 0);
            } while (n < 0 && errno == EINTR);
        }
        if (n <= 0) {
            buffer_.clear();
            bufferPos_ = 0;
            return n;
        }
        buffer_.resize(static_cast<size_t>(n));
        bufferPos_ = 0;
    }
    const size_t n = std::min(size, buffer_.size() - bufferPos_);
    std::copy_n(buffer_.data() + bufferPos_, n, ptr);
    if (captured_.size() < kCapturedBytes) {
        captured_.append(buffer_.data() + bufferPos_, std::min(n, kCapturedBytes - captured_.size()));
    }
    consumed_ += n;
    bufferPos_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size)
{
    if (!is_writable()) {
        return -1;
    }
    if (ssl_) {
        // Blocking TLS writes all of it or fails; SIGPIPE is blocked on the
        // server's TLS threads (see LoopbackHttpCore).
        const int n = size == 0 ? 0 : SSL_write(ssl_, ptr, static_cast<int>(size));
        return n > 0 ? n : -1;
    }
    ssize_t n;
    do {
        n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    port = 0;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        addressOf(addr, ip, port);
    }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    port = 0;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        addressOf(addr, ip, port);
    }
}

bool ConnectionStream::PeerClosed() const
{
    pollfd p{fd_, POLLRDHUP, 0};
    int n;
    do {
        n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n < 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void ConnectionStream::Refuse(const char* answer, size_t size)
{
    for (size_t written = 0; written < size;) {
        const ssize_t n = write(answer + written, size - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (ssl_ && !dropped_) {
        SSL_shutdown(ssl_);
    }
    ::shutdown(fd_, SHUT_WR);
    buffer_.clear();
    bufferPos_ = 0;
    char sink[kReadChunk];
    size_t discarded = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDiscardMs);
    while (discarded < kDiscardedBytes) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !PollFor(POLLIN, static_cast<int>(left))) {
            break;
        }
        // Under TLS too the raw bytes are thrown away: nothing more is decrypted.
        const ssize_t n = ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            break;
        }
        if (n > 0) {
            discarded += static_cast<size_t>(n);
        }
    }
    dropped_ = true;
    ::shutdown(fd_, SHUT_RDWR);
}

void ConnectionStream::Drop()
{
    if (ssl_ && !dropped_) {
        // Tell a TLS client that the stream ends here, so an answer framed by the
        // connection's end reads as complete rather than cut off.
        SSL_shutdown(ssl_);
    }
    dropped_ = true;
    ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace school
