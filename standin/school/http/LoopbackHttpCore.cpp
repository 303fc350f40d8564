/*
 * Runs one epoll thread that accepts loopback connections, carries each through its TLS handshake,
 * the wait for a request, and the reading of its head and body, then posts a whole request to the
 * worker pool, where Serve answers it. A Connection is held by shared_ptr in up to three places:
 * watched_ while the loop reads it, open_ (under mutex_) for as long as it is open, and returned_
 * when a worker gives a kept-alive one back and calls Wake. Each Run pass handles ready events,
 * then returned connections, then new ones, and ends with Review, which closes late connections
 * and sets the next wait. bodyBytes_ sums the body bytes buffered across connections; AdvanceBody
 * adds to it and Release takes a connection's share back.
 */
#include "http/LoopbackHttpCore.h"

#include "http/ConnectionStream.h"
#include "http/RequestFraming.h"

#include <QLoggingCategory>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace school {

Q_DECLARE_LOGGING_CATEGORY(lcHttp)

constexpr std::chrono::milliseconds LoopbackHttpCore::kHandshakeTime;
// These out-of-line definitions give the constexpr members storage, which calls that bind them to
// references, such as std::min(kHeadTime, requestTime_), need before C++17 made such members
// implicitly inline.
constexpr std::chrono::milliseconds LoopbackHttpCore::kIdleTime;
constexpr std::chrono::milliseconds LoopbackHttpCore::kHeadTime;
constexpr std::chrono::milliseconds LoopbackHttpCore::kRequestTime;
constexpr size_t LoopbackHttpCore::kBodyBudget;

namespace {

// What a worker waits at most for each write of an answer.
constexpr int kWriteTimeoutMs = 5000;
// What the loop reads and throws away at most, and for how long, of a request it
// answers itself, so that closing does not reset the connection before the client
// has read the answer.
constexpr size_t kDiscardedBytes = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds kDiscardTime{1000};
// Each connection serves at most this many requests: Serve counts remaining down and asks for the
// connection to close on the last one.
constexpr size_t kKeepAliveMaxCount = 100;
constexpr int kBacklog = 128;
constexpr int kEventsPerWait = 64;
// Bounds how long a flood of connections can keep the loop from the events of those it already
// holds; any left over make the listener ready again on the next wait.
constexpr int kAcceptsPerWake = 64;
// Out of descriptors: how long accepting rests rather than spin.
constexpr std::chrono::milliseconds kAcceptPause{50};
// Neither key can equal a connection id, since nextId_ starts at 1 and only counts up.
constexpr std::uint64_t kListenKey = 0;  // connection ids start at 1
constexpr std::uint64_t kWakeKey = ~std::uint64_t(0);

// Set by Serve only around process_request, so CurrentConnection is non-null on a worker only
// while it handles a request.
thread_local ConnectionStream* tCurrentConnection = nullptr;

// Turns a deadline into an epoll_wait timeout: max means wait without limit (-1), a past deadline
// means poll (0), and otherwise the rest is rounded up so the loop does not wake just before the
// deadline and spin; e.g. 1.2 ms left gives 2. Waits over a minute are cut to 60000 ms, after
// which Review computes the deadline again.
int timeoutMs(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point due)
{
    if (due == std::chrono::steady_clock::time_point::max()) {
        return -1;
    }
    if (due <= now) {
        return 0;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(std::min<long long>(left, 60000));
}

// A plain-text answer that closes the connection, its status line's text its body.
QByteArray closingAnswer(int status, const QByteArray& reason)
{
    // The body is the reason itself, so Content-Length is its size: "Bad Request" gives 11.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(reason.size()) +
           "\r\nConnection: close\r\n\r\n" + reason;
}

// Written with sizeof kContinue - 1, leaving out the terminating NUL.
const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

// One client connection's state, shared between the loop and at most one worker at a time; phase
// decides what Advance and Review do with it.
struct LoopbackHttpCore::Connection {
    enum class Phase {
        Handshake,  // TLS handshake under way
        Idle,       // waiting for a request's first byte
        Head,       // reading a request's line and headers
        Body,       // reading a request's body
        Answering,  // a worker has it
        Closing,    // answered by the loop: what the client still sends is thrown away
    };

    std::uint64_t id = 0;
    int fd = -1;  // -1 once closed; closed under the core's mutex
    std::unique_ptr<ConnectionStream> stream;
    Phase phase = Phase::Idle;
    Clock::time_point started{};  // the request's first byte
    Clock::time_point due{};      // when the loop ends it, in the loop's phases
    // In the body phase: the request's head, its path's body limit, and how far a
    // chunked body has been followed.
    RequestFraming framing;
    // The limit bodyLimit_ gave for the request's path, or the uint64_t maximum without one.
    std::uint64_t bodyLimit = 0;
    // Null for a body framed by Content-Length.
    std::unique_ptr<ChunkedBodyScan> chunks;
    bool continued = false;  // "100 Continue" written
    size_t charged = 0;      // its share of the core's body bytes
    size_t discarded = 0;    // in the closing phase
    // Requests this connection may still serve; starts at kKeepAliveMaxCount and is lowered by
    // Serve after each request.
    size_t remaining = kKeepAliveMaxCount;
    std::uint32_t watched = 0;  // the events the loop waits for; 0 when not registered
};

LoopbackHttpCore::LoopbackHttpCore(SSL_CTX* tls) : tls_(tls)
{
}

// Stopping first means no thread still uses tls_ when the context is freed.
LoopbackHttpCore::~LoopbackHttpCore()
{
    Stop();
    if (tls_) {
        SSL_CTX_free(tls_);
    }
}

std::uint16_t LoopbackHttpCore::Listen(std::uint16_t port)
{
    // Already listening: 0, as for any failure.
    if (listenFd_ >= 0) {
        return 0;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return 0;
    }
    // Address reuse only: port reuse would let a second server share the port and
    // take part of the traffic.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname writes the bound address back into local, which is how a port of 0 becomes the
    // one the system chose.
    socklen_t length = sizeof local;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int pollFd = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.u64 = kListenKey;
    epoll_event waking{};
    waking.events = EPOLLIN;
    waking.data.u64 = kWakeKey;
    // Any failing step closes whichever of the three descriptors were opened, so a failed Listen
    // leaves the members as they were and can be retried.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, kBacklog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || wakeFd < 0 || pollFd < 0 ||
        ::epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &listening) != 0 ||
        ::epoll_ctl(pollFd, EPOLL_CTL_ADD, wakeFd, &waking) != 0) {
        for (const int open : {fd, wakeFd, pollFd}) {
            if (open >= 0) {
                ::close(open);
            }
        }
        return 0;
    }
    listenFd_ = fd;
    wakeFd_ = wakeFd;
    pollFd_ = pollFd;
    // Reset so that a core stopped before can listen again.
    stopping_ = false;
    acceptPaused_ = false;
    // The thread starts only after the descriptors are stored, since Run reads them at once.
    loop_ = std::thread(&LoopbackHttpCore::Run, this);
    return ntohs(local.sin_port);
}

// The order matters: joining the loop first means nothing new is accepted or handed over; shutdown
// rather than close makes workers' reads and writes fail while their descriptor numbers stay
// taken, so none is reused under a worker; only after the workers stop are the descriptors closed.
void LoopbackHttpCore::Stop()
{
    if (listenFd_ < 0) {
        return;
    }
    stopping_ = true;
    Wake();
    if (loop_.joinable()) {
        loop_.join();
    }
    {
        // Reads and writes of the requests being answered fail from here on.
        std::lock_guard<std::mutex> lock(mutex_);
        // Every entry in open_ still has a descriptor: Forget erases a connection from open_ in
        // the same locked step that closes it.
        for (const auto& entry : open_) {
            ::shutdown(entry.second->fd, SHUT_RDWR);
        }
    }
    workers_.Stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : open_) {
            ::close(entry.second->fd);
            entry.second->fd = -1;
        }
        open_.clear();
        returned_.clear();
    }
    // The connections are dropped without Release, so their charges are cleared here at once;
    // clearing watched_ drops the loop's references.
    bodyBytes_ = 0;
    watched_.clear();
    ::close(pollFd_);
    ::close(wakeFd_);
    ::close(listenFd_);
    pollFd_ = wakeFd_ = listenFd_ = -1;
}

ConnectionStream* LoopbackHttpCore::CurrentConnection()
{
    return tCurrentConnection;
}

// Adding 1 to the eventfd counter makes wakeFd_ readable, which ends the loop's epoll_wait; Run
// reads the counter back to zero.
void LoopbackHttpCore::Wake()
{
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        // Full only when the loop has a wake-up waiting anyway.
    }
}

void LoopbackHttpCore::Run()
{
    pthread_setname_np(pthread_self(), "http-io");
    ConnectionStream::BlockPipeSignal();
    epoll_event events[kEventsPerWait];
    // No deadline until the first Review: the first wait lasts until an event.
    Clock::time_point due = Clock::time_point::max();
    while (!stopping_) {
        const int ready = ::epoll_wait(pollFd_, events, kEventsPerWait, timeoutMs(Clock::now(), due));
        // Stop sets stopping_ before waking the loop, so a wake-up caused by Stop ends the loop
        // here without touching any connection.
        if (stopping_) {
            return;
        }
        // On EINTR ready is negative, so no event is handled and the pass goes on to returned
        // connections and Review.
        if (ready < 0 && errno != EINTR) {
            qCWarning(lcHttp) << "cannot wait for connections: errno" << errno;
            return;
        }
        bool accepting = false;
        for (int i = 0; i < ready; ++i) {
            const std::uint64_t key = events[i].data.u64;
            // Accepting waits until the pass's other events are handled.
            if (key == kListenKey) {
                accepting = true;
            } else if (key == kWakeKey) {
                std::uint64_t count = 0;
                if (::read(wakeFd_, &count, sizeof count) < 0) {
                    // Nothing waiting: another wake-up was taken with it.
                }
            } else if (const auto found = watched_.find(key); found != watched_.end()) {
                // A fresh shared_ptr keeps the connection alive through Advance even when Unwatch
                // erases it from watched_.
                Advance(std::shared_ptr<Connection>(found->second));
            }
        }
        std::deque<std::shared_ptr<Connection>> returned;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Swapping keeps the lock short; the returned connections are advanced with the mutex
            // released.
            returned.swap(returned_);
        }
        // HandOver unregistered these, so watched is 0 and the next Watch adds the descriptor to
        // epoll again.
        for (const auto& connection : returned) {
            // Its next request may be buffered already (sent right behind the last).
            connection->phase = Connection::Phase::Idle;
            connection->due = Clock::now() + kIdleTime;
            watched_[connection->id] = connection;
            Advance(connection);
        }
        if (accepting) {
            AcceptReady();
        }
        const Clock::time_point now = Clock::now();
        // Resumes a listener that AcceptReady paused; Review counted acceptPausedUntil_ among the
        // deadlines, so the loop wakes for it.
        if (acceptPaused_ && now >= acceptPausedUntil_) {
            epoll_event listening{};
            listening.events = EPOLLIN;
            listening.data.u64 = kListenKey;
            ::epoll_ctl(pollFd_, EPOLL_CTL_MOD, listenFd_, &listening);
            acceptPaused_ = false;
        }
        due = Review(now);
    }
}

void LoopbackHttpCore::AcceptReady()
{
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        // Non-blocking, so a connection the client dropped before accept yields EAGAIN rather than
        // blocking the loop.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // A retry still counts toward kAcceptsPerWake.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            }
            // Out of descriptors or memory for now: rest a moment rather than spin.
            qCWarning(lcHttp) << "cannot accept a connection: errno" << errno;
            // With no events asked for, the listener stays registered but stops waking the loop
            // until Run restores EPOLLIN.
            epoll_event resting{};
            resting.data.u64 = kListenKey;
            ::epoll_ctl(pollFd_, EPOLL_CTL_MOD, listenFd_, &resting);
            acceptPaused_ = true;
            acceptPausedUntil_ = Clock::now() + kAcceptPause;
            return;
        }
        auto connection = std::make_shared<Connection>();
        connection->id = nextId_++;
        connection->fd = fd;
        connection->stream = std::make_unique<ConnectionStream>(fd, kWriteTimeoutMs);
        // On failure the connection is dropped before open_ or watched_ hold it, so closing the
        // descriptor is all that is left.
        if (tls_ && !connection->stream->BeginTls(tls_)) {
            qCWarning(lcHttp) << "cannot set up TLS for a connection";
            ::close(fd);
            continue;
        }
        connection->phase = tls_ ? Connection::Phase::Handshake : Connection::Phase::Idle;
        connection->due = Clock::now() + (tls_ ? kHandshakeTime : kIdleTime);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Under the mutex because Stop and workers read open_.
            open_[connection->id] = connection;
        }
        watched_[connection->id] = connection;
        // A client sends its request as it connects: it may have arrived already.
        Advance(connection);
    }
}

void LoopbackHttpCore::Advance(const std::shared_ptr<Connection>& connection)
{
    ConnectionStream& stream = *connection->stream;
    // A closing connection only has its incoming bytes thrown away.
    if (connection->phase == Connection::Phase::Closing) {
        Discard(*connection);
        return;
    }
    if (connection->phase == Connection::Phase::Handshake) {
        switch (stream.HandshakeStep()) {
        case ConnectionStream::Step::Ended:
            End(*connection);
            return;
        case ConnectionStream::Step::Waiting:
            // Waiting may need the socket writable, as WantsWrite says, before the handshake can
            // go on.
            Watch(*connection, stream.WantsWrite());
            return;
        case ConnectionStream::Step::Done:
            connection->phase = Connection::Phase::Idle;
            connection->due = Clock::now() + kIdleTime;
            // Falls through to reading, since request bytes may have come with the handshake's
            // last message.
            break;
        }
    }
    // In the body phase the head was already read and framed on an earlier call.
    if (connection->phase != Connection::Phase::Body) {
        const ConnectionStream::Step step = stream.ReadAvailable();
        if (connection->phase == Connection::Phase::Idle && stream.Buffered() > 0) {
            // The head's time runs from its first byte, however it trickles in.
            connection->phase = Connection::Phase::Head;
            connection->started = Clock::now();
            // The head's deadline is the earlier of kHeadTime and the request time: with a request
            // time of 2000 ms, the head must end within 2000 ms of its first byte.
            connection->due = connection->started + std::min(kHeadTime, requestTime_);
        }
        // An ended stream ends the connection only while the head is partial; a whole head already
        // buffered is still answered.
        if (!stream.HasWholeHead()) {
            if (step == ConnectionStream::Step::Ended) {
                End(*connection);
            } else if (stream.Buffered() >= ConnectionStream::kMaxHeadBytes) {
                // A full buffer without a whole head goes to a worker, which answers 431.
                HandOver(connection, true);
            } else {
                Watch(*connection, stream.WantsWrite());
            }
            return;
        }
        RequestFraming framing = RequestFraming::OfHead(stream.Bytes());
        if (framing.fault) {
            // Whatever the parser made of it, a request hidden behind it must not be answered.
            qCInfo(lcHttp) << framing.method.c_str() << framing.path.c_str() << "-> 400:" << framing.fault;
            Answer(*connection, closingAnswer(400, QByteArrayLiteral("Bad Request")));
            return;
        }
        const std::uint64_t limit = bodyLimit_ ? bodyLimit_(framing.path) : std::numeric_limits<std::uint64_t>::max();
        // The request goes out with its head only; the second argument is true just in the
        // over-limit case, the one that leaves a body unread.
        if (framing.body == RequestFraming::Body::None ||
            (framing.body == RequestFraming::Body::Length && framing.length > limit)) {
            // A body announced over its limit is refused unread.
            stream.SetRequest(framing.headBytes, framing.body != RequestFraming::Body::None);
            HandOver(connection, false);
            return;
        }
        connection->phase = Connection::Phase::Body;
        // The body's deadline counts from the head's first byte, so head and body share one
        // request time.
        connection->due = connection->started + requestTime_;
        connection->bodyLimit = limit;
        connection->chunks = framing.body == RequestFraming::Body::Chunked
                                 ? std::make_unique<ChunkedBodyScan>(framing.headBytes)
                                 : nullptr;
        // Reset for each request on a kept-alive connection, so each may get its own 100 Continue.
        connection->continued = false;
        connection->framing = std::move(framing);
    }
    AdvanceBody(connection);
}

void LoopbackHttpCore::AdvanceBody(const std::shared_ptr<Connection>& connection)
{
    ConnectionStream& stream = *connection->stream;
    const RequestFraming& framing = connection->framing;
    // A chunked body may take more bytes than its data, but not without bound.
    const std::uint64_t wanted =
        framing.body == RequestFraming::Body::Length
            ? framing.length
            : std::min<std::uint64_t>(connection->bodyLimit, kBodyBudget) * 2 + ConnectionStream::kMaxHeadBytes;
    // The sum is clamped so that headBytes plus wanted cannot wrap around size_t.
    const size_t whole =
        framing.headBytes +
        static_cast<size_t>(std::min<std::uint64_t>(wanted, std::numeric_limits<size_t>::max() - framing.headBytes));
    const size_t held = stream.Buffered();
    // The budget still free across all connections, this one's charge included; the min keeps the
    // subtraction from going below zero.
    const size_t room = kBodyBudget - std::min(bodyBytes_.load(), kBodyBudget);
    // Reads stop at the request's end or where the budget runs out: with 63 MiB of the 64 MiB
    // budget taken, upTo is at most held plus 1 MiB.
    const size_t upTo = std::min(whole, held + room);
    // With no room to read into, nothing is read and the step counts as waiting.
    const ConnectionStream::Step step = upTo > held ? stream.ReadMore(upTo) : ConnectionStream::Step::Waiting;
    const size_t body = stream.Buffered() - std::min(stream.Buffered(), framing.headBytes);
    // Only the growth since the last call is added, so the shared total stays the sum of every
    // connection's charged.
    bodyBytes_ += body - connection->charged;
    connection->charged = body;

    if (!connection->chunks) {
        if (stream.Buffered() >= whole) {
            // Bounding the request at whole keeps bytes a client sent behind it out of this
            // request.
            stream.SetRequest(whole, false);
            HandOver(connection, false);
            return;
        }
    } else {
        const ChunkedBodyScan::State state = connection->chunks->Advance(stream.Bytes());
        if (state == ChunkedBodyScan::State::Malformed) {
            // Its end cannot be told for sure, nor where the next request would begin.
            qCInfo(lcHttp) << framing.method.c_str() << framing.path.c_str() << "-> 400: a malformed chunked body";
            Answer(*connection, closingAnswer(400, QByteArrayLiteral("Bad Request")));
            return;
        }
        // Too large when the data exceeds the path's limit, or when the scan has not finished by
        // the bound whole, which means the chunk framing itself is too long.
        const bool tooLarge = connection->chunks->DataBytes() > connection->bodyLimit ||
                              (state == ChunkedBodyScan::State::Incomplete && stream.Buffered() >= whole);
        if (tooLarge || state == ChunkedBodyScan::State::Complete) {
            // A too-large body goes out with its head only, flagged as unread, as an announced
            // over-limit body does; a complete one ends where the scan found its end.
            stream.SetRequest(tooLarge ? framing.headBytes : connection->chunks->End(), tooLarge);
            HandOver(connection, false);
            return;
        }
    }
    if (step == ConnectionStream::Step::Ended) {
        End(*connection);
    } else if (upTo < whole && stream.Buffered() >= upTo) {
        qCWarning(lcHttp) << framing.method.c_str() << framing.path.c_str() << "-> 503: the bodies being read hold"
                          << bodyBytes_.load() << "bytes, the most there is room for";
        Answer(*connection, closingAnswer(503, QByteArrayLiteral("Service Unavailable")));
    } else if (framing.expectsContinue && !connection->continued) {
        // The client waits for this before it sends its body.
        connection->continued = true;
        // After 100 Continue the loop only waits for the body to be readable; a failed write ends
        // the connection.
        if (stream.WriteNow(kContinue, sizeof kContinue - 1)) {
            Watch(*connection, false);
        } else {
            End(*connection);
        }
    } else {
        Watch(*connection, stream.WantsWrite());
    }
}

void LoopbackHttpCore::Answer(Connection& connection, const QByteArray& answer)
{
    // The body is thrown away, so its share of the budget is given back first.
    Release(connection);
    ConnectionStream& stream = *connection.stream;
    stream.ForgetBytes();
    if (!stream.WriteNow(answer.constData(), static_cast<size_t>(answer.size()))) {
        End(connection);
        return;
    }
    stream.EndWriting();
    connection.phase = Connection::Phase::Closing;
    // Review ends a closing connection once this deadline passes, however much it still sends.
    connection.due = Clock::now() + kDiscardTime;
    connection.discarded = 0;
    Discard(connection);
}

void LoopbackHttpCore::Discard(Connection& connection)
{
    // Under TLS too the raw bytes are thrown away: nothing more is decrypted.
    char sink[4096];
    // Reads end at kDiscardedBytes, at the end of the stream or on an error, and each ends the
    // connection; only EAGAIN keeps it open to wait for more.
    while (connection.discarded < kDiscardedBytes) {
        const ssize_t n = ::recv(connection.fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n > 0) {
            connection.discarded += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Watch(connection, false);
            return;
        } else {
            break;
        }
    }
    End(connection);
}

void LoopbackHttpCore::Release(Connection& connection)
{
    // exchange zeroes charged, so a second Release, such as End's after Answer's, gives back
    // nothing.
    bodyBytes_ -= std::exchange(connection.charged, 0);
}

void LoopbackHttpCore::Watch(Connection& connection, bool forWriting)
{
    const std::uint32_t events = forWriting ? EPOLLOUT : EPOLLIN;
    // No system call when the connection already waits for the same event.
    if (connection.watched == events) {
        return;
    }
    epoll_event watching{};
    watching.events = events;
    watching.data.u64 = connection.id;
    // ADD the first time, MOD afterwards; a failure ends the connection, and with watched still 0
    // Unwatch then skips the DEL.
    if (::epoll_ctl(pollFd_, connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, connection.fd, &watching) != 0) {
        qCWarning(lcHttp) << "cannot watch a connection: errno" << errno;
        End(connection);
        return;
    }
    connection.watched = events;
}

void LoopbackHttpCore::Unwatch(Connection& connection)
{
    // Removed from epoll before Forget closes the descriptor.
    if (connection.watched != 0) {
        ::epoll_ctl(pollFd_, EPOLL_CTL_DEL, connection.fd, nullptr);
        connection.watched = 0;
    }
    watched_.erase(connection.id);
}

void LoopbackHttpCore::HandOver(const std::shared_ptr<Connection>& connection, bool headTooLarge)
{
    // Unregistered first, so the loop gets no events for a socket a worker is using.
    Unwatch(*connection);
    connection->phase = Connection::Phase::Answering;
    // The lambda holds a shared_ptr, keeping the connection alive on the worker even after the
    // loop forgets it.
    workers_.Post([this, connection, headTooLarge] { Serve(connection, headTooLarge); });
}

void LoopbackHttpCore::Serve(const std::shared_ptr<Connection>& connection, bool headTooLarge)
{
    ConnectionStream& stream = *connection->stream;
    if (tls_) {
        ConnectionStream::BlockPipeSignal();
    }
    if (headTooLarge) {
        qCInfo(lcHttp) << "a request head over" << ConnectionStream::kMaxHeadBytes << "bytes -> 431";
        const QByteArray answer = closingAnswer(431, QByteArrayLiteral("Request Header Fields Too Large"));
        stream.Refuse(answer.constData(), static_cast<size_t>(answer.size()));
        Forget(*connection);
        return;
    }
    tCurrentConnection = &stream;
    stream.BeginRequest();
    bool connectionClosed = false;
    // On the last request the connection may serve, the library is asked to close it after
    // answering.
    const bool ok = process_request(stream, connection->remaining == 1, connectionClosed, nullptr);
    tCurrentConnection = nullptr;
    // The handler is done with the body, so its bytes leave the budget here.
    Release(*connection);
    --connection->remaining;
    if (!ok || connectionClosed || stream.Dropped() || connection->remaining == 0 || stopping_) {
        Forget(*connection);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked under the mutex that Stop holds while closing, so a connection Stop has closed
        // is never handed back to the loop.
        if (connection->fd < 0 || stopping_) {
            return;
        }
        returned_.push_back(connection);
    }
    // Without a wake-up the returned connection would wait for the loop's next timeout or event.
    Wake();
}

LoopbackHttpCore::Clock::time_point LoopbackHttpCore::Review(Clock::time_point now)
{
    // A paused listener's resume time counts as a deadline, so the loop wakes to resume accepting.
    Clock::time_point due = acceptPaused_ ? acceptPausedUntil_ : Clock::time_point::max();
    // Late connections are collected first because ending one erases it from watched_, which would
    // break the iteration.
    std::vector<std::shared_ptr<Connection>> late;
    for (const auto& entry : watched_) {
        if (entry.second->due <= now) {
            late.push_back(entry.second);
        } else {
            due = std::min(due, entry.second->due);
        }
    }
    for (const auto& connection : late) {
        switch (connection->phase) {
        case Connection::Phase::Handshake:
            qCDebug(lcHttp) << "a TLS handshake took too long: connection closed";
            break;
        case Connection::Phase::Head:
            qCDebug(lcHttp) << "a request's line and headers took too long: connection closed";
            break;
        case Connection::Phase::Body:
            qCDebug(lcHttp) << "a request's body took too long -> 408";
            Answer(*connection, closingAnswer(408, QByteArrayLiteral("Request Timeout")));
            // Answer leaves the connection watched in the closing phase with a new deadline, so it
            // must not be ended here.
            continue;
        // Idle and closing connections past their time are closed without an answer.
        default:
            break;
        }
        End(*connection);
    }
    return due;
}

void LoopbackHttpCore::End(Connection& connection)
{
    // Budget first, then epoll, then the descriptor: Unwatch must remove the descriptor before
    // Forget closes it.
    Release(connection);
    Unwatch(connection);
    Forget(connection);
}

void LoopbackHttpCore::Forget(Connection& connection)
{
    // Under the mutex so that Stop and Serve's check see the erase and the closed descriptor
    // together.
    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(connection.id);
    if (connection.fd >= 0) {
        ::shutdown(connection.fd, SHUT_RDWR);
        ::close(connection.fd);
        // -1 tells Serve the connection was closed and keeps Stop from closing it a second time.
        connection.fd = -1;
    }
}

}  // namespace school
