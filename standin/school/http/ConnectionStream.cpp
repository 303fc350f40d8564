/*
 * Wraps one accepted socket, plain or TLS, for an HTTP server. An event loop calls BeginTls and
 * then HandshakeStep until Done. It then calls ReadAvailable and ReadMore to buffer a request
 * without blocking, and SetRequest to mark how many buffered bytes belong to that request. The
 * HTTP parser takes those bytes through read and answers through write, which waits with poll up
 * to writeTimeoutMs_. After Step::Waiting, wantsWrite_ tells the loop which readiness to wait for.
 * Refuse and Drop set dropped_, after which write fails; EndWriting only half-closes.
 */
#include "http/ConnectionStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <pthread.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace school {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 4096;
// What one TLS write takes at most: a retried write must repeat the same bytes.
constexpr size_t kTlsWriteChunk = 1024 * 1024;
// What Refuse() reads and throws away at most before closing: enough for what a
// client has in flight when the answer reaches it.
constexpr size_t kDiscardedBytes = 4 * 1024 * 1024;
// Refuse stops draining after this long even if the peer keeps sending.
constexpr int kDiscardMs = 1000;
// The interim answer to a client that waits before it sends its body.
const char* const kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Families other than IPv4 and IPv6 leave ip empty and port unchanged.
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

int msLeft(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    // Clamped at zero because poll treats a negative timeout as waiting forever.
    return static_cast<int>(std::max<long long>(left, 0));
}

// What a TLS call that did not complete waits for: POLLIN, POLLOUT, or 0 when it failed.
short tlsWaitsFor(SSL* ssl, int result)
{
    // Any other error, including a clean TLS close, ends the connection.
    switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
        return POLLIN;
    case SSL_ERROR_WANT_WRITE:
        return POLLOUT;
    default:
        return 0;
    }
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, int writeTimeoutMs) : fd_(fd), writeTimeoutMs_(writeTimeoutMs)
{
}

// Only the TLS state is freed; the descriptor is not closed here.
ConnectionStream::~ConnectionStream()
{
    if (ssl_) {
        SSL_free(ssl_);
    }
}

void ConnectionStream::BlockPipeSignal()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // SSL_write sends through OpenSSL's socket BIO without MSG_NOSIGNAL, so blocking SIGPIPE keeps
    // a vanished peer from killing the process.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

bool ConnectionStream::BeginTls(SSL_CTX* context)
{
    ssl_ = SSL_new(context);
    // On failure ssl_ may already be set; the destructor frees it.
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
        return false;
    }
    SSL_set_accept_state(ssl_);
    return true;
}

ConnectionStream::Step ConnectionStream::HandshakeStep()
{
    // The thread's error queue may hold errors of another connection's calls.
    ERR_clear_error();
    const int result = SSL_accept(ssl_);
    if (result == 1) {
        return Step::Done;
    }
    const short waitsFor = tlsWaitsFor(ssl_, result);
    ERR_clear_error();
    if (waitsFor == 0) {
        return Step::Ended;
    }
    // Tells the event loop whether to wait for the socket to become writable or readable before
    // the next step.
    wantsWrite_ = waitsFor == POLLOUT;
    return Step::Waiting;
}

bool ConnectionStream::HasWholeHead() const
{
    return buffer_.find("\r\n\r\n", bufferPos_) != std::string::npos;
}

ConnectionStream::Step ConnectionStream::ReadAvailable()
{
    // What the parser was handed is done with, whether or not it read all of it.
    const size_t done = std::max(bufferPos_, requestEnd_);
    // Example: the parser read 300 bytes of a 500-byte request, so 500 bytes are erased and a
    // pipelined next request starts at offset 0.
    if (done > 0) {
        buffer_.erase(0, done);
        bufferPos_ = 0;
        requestEnd_ = 0;
    }
    // The per-request flags are reset so that one request's state does not carry into the next.
    bodyTooLarge_ = false;
    continueSent_ = false;
    // Shrinks only when the leftover bytes fit in a head; a buffer still holding more keeps its
    // capacity.
    if (buffer_.capacity() > 2 * kMaxHeadBytes && buffer_.size() <= kMaxHeadBytes) {
        // A large body read before keeps no memory while the connection waits.
        buffer_.shrink_to_fit();
    }
    return Fill(kMaxHeadBytes, true);
}

ConnectionStream::Step ConnectionStream::ReadMore(size_t upTo)
{
    return Fill(upTo, false);
}

// Reads until upTo bytes are buffered or, with toHeadEnd, a blank line ends the head. Returns Done
// if anything was read, Waiting if the socket had nothing yet, and Ended on end of stream or
// error.
ConnectionStream::Step ConnectionStream::Fill(size_t upTo, bool toHeadEnd)
{
    bool read = false;
    char chunk[kReadChunk];
    while (buffer_.size() < upTo && !(toHeadEnd && HasWholeHead())) {
        // Example: upTo 10000 with 8000 bytes buffered asks for min(4096, 2000) = 2000 bytes, so
        // the buffer never passes upTo.
        const size_t wanted = std::min(sizeof chunk, upTo - buffer_.size());
        ssize_t n;
        if (ssl_) {
            ERR_clear_error();
            n = SSL_read(ssl_, chunk, static_cast<int>(wanted));
            if (n <= 0) {
                const short waitsFor = tlsWaitsFor(ssl_, static_cast<int>(n));
                ERR_clear_error();
                if (waitsFor == 0) {
                    return Step::Ended;
                }
                wantsWrite_ = waitsFor == POLLOUT;
                // Breaking out instead of returning still reports bytes read earlier in this call
                // as Done.
                break;
            }
        } else {
            n = ::recv(fd_, chunk, wanted, 0);
            if (n == 0) {
                return Step::Ended;
            }
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    return Step::Ended;
                }
                wantsWrite_ = false;
                break;
            }
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        read = true;
    }
    return read ? Step::Done : Step::Waiting;
}

void ConnectionStream::SetRequest(size_t bytes, bool bodyTooLarge)
{
    // Clamped so that read never goes past what is actually buffered.
    requestEnd_ = std::min(bytes, buffer_.size());
    bodyTooLarge_ = bodyTooLarge;
}

bool ConnectionStream::WriteNow(const char* data, size_t size)
{
    // Sends everything or fails; the plain send does not wait, so a full socket buffer returns
    // false.
    size_t written = 0;
    while (written < size) {
        ssize_t n;
        if (ssl_) {
            ERR_clear_error();
            n = SSL_write(ssl_, data + written, static_cast<int>(size - written));
            ERR_clear_error();
        } else {
            n = ::send(fd_, data + written, size - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) {
                continue;
            }
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // Remembering that 100 Continue went out lets write swallow the HTTP library's own copy of it;
    // this matches only when the data is exactly that text.
    if (std::string(data, size) == kContinue) {
        continueSent_ = true;
    }
    return true;
}

bool ConnectionStream::PollFor(short events, int timeoutMs) const
{
    pollfd p{fd_, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Returns false on timeout as well as on error.
        return n > 0;
    }
}

bool ConnectionStream::is_readable() const
{
    return bufferPos_ < requestEnd_;
}

bool ConnectionStream::is_writable() const
{
    // Blocks up to writeTimeoutMs_ until there is send space.
    return !dropped_ && PollFor(POLLOUT, writeTimeoutMs_);
}

ssize_t ConnectionStream::read(char* ptr, size_t size)
{
    // The event loop buffered the whole request: nothing is waited for beyond it.
    if (bufferPos_ >= requestEnd_) {
        return 0;
    }
    const size_t n = std::min(size, requestEnd_ - bufferPos_);
    std::copy_n(buffer_.data() + bufferPos_, n, ptr);
    // captured_ keeps only the first kCapturedBytes handed to the parser, while consumed_ counts
    // all of them.
    if (captured_.size() < kCapturedBytes) {
        captured_.append(buffer_.data() + bufferPos_, std::min(n, kCapturedBytes - captured_.size()));
    }
    consumed_ += n;
    bufferPos_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size)
{
    if (dropped_) {
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    if (continueSent_ && std::string(ptr, size) == kContinue) {
        // The event loop answered the client's expectation already.
        continueSent_ = false;
        return static_cast<ssize_t>(size);
    }
    // One deadline covers every retry in this call, so repeated spurious readiness cannot stretch
    // the wait.
    const auto until = Clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
    const size_t tlsSize = std::min(size, kTlsWriteChunk);
    for (;;) {
        short waitsFor = POLLOUT;
        if (ssl_) {
            // SIGPIPE is blocked on the server's threads (BlockPipeSignal).
            ERR_clear_error();
            const int n = SSL_write(ssl_, ptr, static_cast<int>(tlsSize));
            if (n > 0) {
                // Returns after one successful write with its count; the caller loops for the
                // rest, as Refuse does.
                return n;
            }
            waitsFor = tlsWaitsFor(ssl_, n);
            ERR_clear_error();
            if (waitsFor == 0) {
                return -1;
            }
        } else {
            // Plain sends offer the whole size; only TLS writes are cut to kTlsWriteChunk.
            const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
            if (n >= 0) {
                return n;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return -1;
            }
        }
        // A dropped stream, or no readiness before the deadline, ends the write with -1.
        if (dropped_ || !PollFor(waitsFor, msLeft(until))) {
            return -1;
        }
    }
}

// Pulls the rest of the request through read, so consumed_ and captured_ account for it too.
void ConnectionStream::ConsumeRest()
{
    char sink[kReadChunk];
    while (read(sink, sizeof sink) > 0) {
    }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    // port is zeroed first, so a failed lookup yields port 0 and leaves ip as the caller passed
    // it.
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
    // A zero timeout only inspects the current state; POLLRDHUP reports that the peer shut down
    // its writing side.
    pollfd p{fd_, POLLRDHUP, 0};
    int n;
    do {
        n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    // A failing poll is taken as a closed peer.
    return n < 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void ConnectionStream::Refuse(const char* answer, size_t size)
{
    // Writes the answer with the normal timed write, then sends close_notify under TLS and
    // half-closes so the client sees the end.
    for (size_t written = 0; written < size;) {
        const ssize_t n = write(answer + written, size - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (ssl_ && !dropped_) {
        ERR_clear_error();
        SSL_shutdown(ssl_);
        ERR_clear_error();
    }
    ::shutdown(fd_, SHUT_WR);
    buffer_.clear();
    bufferPos_ = 0;
    char sink[kReadChunk];
    size_t discarded = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(kDiscardMs);
    // Drains what the client still sends, up to 4 MiB or one second. Closing with unread bytes
    // would reset the connection and could discard the answer before the client reads it.
    while (discarded < kDiscardedBytes) {
        const int left = msLeft(until);
        if (left <= 0 || !PollFor(POLLIN, left)) {
            break;
        }
        // Under TLS too the raw bytes are thrown away: nothing more is decrypted.
        const ssize_t n = ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT);
        // EAGAIN and EINTR only retry the poll; end of stream or any other error stops draining.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            break;
        }
        if (n > 0) {
            discarded += static_cast<size_t>(n);
        }
    }
    // Set only now so that the answer above could still go through write.
    dropped_ = true;
    ::shutdown(fd_, SHUT_RDWR);
}

// Half-closes only: the peer learns that no more data comes, while reads stay possible.
void ConnectionStream::EndWriting()
{
    if (ssl_) {
        ERR_clear_error();
        SSL_shutdown(ssl_);
        ERR_clear_error();
    }
    ::shutdown(fd_, SHUT_WR);
}

void ConnectionStream::ForgetBytes()
{
    // Swapping with an empty string frees the capacity, which clear would keep.
    std::string().swap(buffer_);
    bufferPos_ = 0;
    requestEnd_ = 0;
}

void ConnectionStream::Drop()
{
    if (ssl_ && !dropped_) {
        // Tell a TLS client that the stream ends here, so an answer framed by the
        // connection's end reads as complete rather than cut off.
        ERR_clear_error();
        SSL_shutdown(ssl_);
        ERR_clear_error();
    }
    dropped_ = true;
    ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace school
