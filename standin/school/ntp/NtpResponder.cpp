/*
 * A scriptable SNTP server on 127.0.0.1. Start binds the main socket, a second loopback socket on
 * a kernel-chosen port, and an eventfd, then runs Impl::Run on a thread. Run polls. ReceiveOne
 * records each client request as an Exchange, with the next queued script or else the default one,
 * and schedules a Pending answer. SendDue sends answers whose delay has passed and writes them
 * back into the kept record. The mutex guards the scripts, offset, exchanges and counters shared
 * with the public methods; pending and the ignore counters belong to the thread alone.
 */
#include "ntp/NtpResponder.h"

#include <QLoggingCategory>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace school {

Q_LOGGING_CATEGORY(lcNtp, "school.ntp", QtInfoMsg)

namespace {

// An NTP header without extension fields is 48 bytes.
constexpr int kPacketSize = 48;
// The mode is in the low three bits of the first byte.
constexpr int kClientMode = 3;
// Exchanges kept for Exchanges(); older ones are forgotten (RequestCount goes on counting).
constexpr std::size_t kExchangesKept = 1000;
constexpr auto kIgnoredLogEvery = std::chrono::seconds(1);
// NTP counts seconds from 1900 and Unix time from 1970; this is the gap between the two.
constexpr quint64 kSecondsFrom1900To1970 = 2208988800ull;

using Clock = std::chrono::steady_clock;

// Uses the wall clock, not the steady one, because answers carry real time; callers add offsetMs.
qint64 microsecondsSince1970()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Big-endian 32-bit seconds since 1900 and 32-bit fraction. The fraction is
// rounded up, so a reader that truncates to whole milliseconds gets back the
// millisecond the time lies in.
void putTimestamp(unsigned char* at, qint64 microseconds)
{
    // Fraction worked example: 1 µs gives (2^32 + 999999) / 1000000 = 4295, one step above the
    // truncated 4294. 500000 µs gives exactly 2^31, since the added 999999 is dropped by the
    // division.
    const quint64 seconds = static_cast<quint64>(microseconds / 1000000) + kSecondsFrom1900To1970;
    const quint64 micros = static_cast<quint64>(microseconds % 1000000);
    const quint64 fraction = ((micros << 32) + 999999) / 1000000;
    const quint32 s = htonl(static_cast<quint32>(seconds));
    const quint32 f = htonl(static_cast<quint32>(fraction));
    std::memcpy(at, &s, 4);
    std::memcpy(at + 4, &f, 4);
}

// Returns the descriptor, or -1 with nothing left open. Port 0 lets the kernel pick a free port.
int bindLoopbackUdp(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What an SNTP server answers: a whole packet from a client (mode 3). Anything
// else (a reply, a broadcast, a fragment) gets no answer, as it would from a
// real server, so the responder cannot be used to reflect datagrams.
bool isClientRequest(const unsigned char* datagram, ssize_t length)
{
    return length >= kPacketSize && (datagram[0] & 0x07) == kClientMode;
}

}  // namespace

// The state shared by the responder thread and the public methods. The constructor and Start leave
// the descriptors set, and Stop resets them to -1.
class NtpResponder::Impl {
public:
    // One answer waiting for its scripted delay; Run sleeps until the earliest due time.
    struct Pending {
        Clock::time_point due;
        Exchange exchange;   // what was received and how to answer it
        quint64 number;      // the exchange's number, to fill in its record if still kept
        quint64 generation;  // of exchanges: a Clear() in between drops the reply
        sockaddr_in peer;
        // The time the request arrived, kept so that the receive timestamp is not taken when the
        // answer is sent.
        qint64 receiveMicros;
    };

    void Run();
    void ReceiveOne();
    void SendDue();
    void NoteIgnored();
    QByteArray BuildAnswer(const Exchange& exchange, qint64 receiveMicros, qint64 transmitMicros) const;

    int socket = -1;
    int otherSocket = -1;  // the "other address" replies come from
    // An eventfd; a write to it from Stop ends Run's poll loop.
    int wake = -1;
    std::thread thread;
    quint16 port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    // Raised by Clear, so answers scheduled before the Clear are dropped unsent.
    quint64 generation = 0;
    qint64 offsetMs = 0;
    NtpReplyScript defaultReply;
    // Consumed one per request, in order; defaultReply applies once the queue is empty.
    std::deque<NtpReplyScript> queued;
    std::deque<Exchange> exchanges;  // the newest kExchangesKept
    quint64 received = 0;            // requests since the last clear; the last is number received - 1
    std::vector<Pending> pending;    // only touched by the thread
    quint64 ignored = 0;             // only touched by the thread, like the two below
    quint64 ignoredLogged = 0;
    Clock::time_point ignoredLoggedAt;
};

QByteArray NtpResponder::Impl::BuildAnswer(const Exchange& exchange, qint64 receiveMicros, qint64 transmitMicros) const
{
    using Kind = NtpReplyScript::Kind;
    if (exchange.reply.kind == Kind::Malformed)
        return QByteArray(kPacketSize, '\xff');
    // Built in a plain buffer: GCC 12 mistakes writes through QByteArray::data()
    // for writes past the array's header.
    unsigned char p[kPacketSize] = {};
    const auto packet = [&p](int length) { return QByteArray(reinterpret_cast<const char*>(p), length); };
    // The version comes from bits 3 to 5 of the request's first byte and is echoed back. For
    // example, 0x23 gives version 4 (with client mode 3).
    const unsigned char version =
        exchange.request.isEmpty() ? 3 : static_cast<unsigned char>((exchange.request.at(0) >> 3) & 0x07);
    if (exchange.reply.kind == Kind::KissOfDeath) {
        // Leap indicator 3 with stratum 0 marks a kiss-o'-death. With version 4 this byte is 0xE4.
        p[0] = static_cast<unsigned char>((3 << 6) | (version << 3) | 4);
        p[1] = 0;  // stratum 0: a kiss code in the reference id
        std::memcpy(p + 12, "RATE", 4);
        return packet(kPacketSize);
    }
    p[0] = static_cast<unsigned char>((0 << 6) | (version << 3) | 4);  // no leap warning, server mode
    p[1] = 2;                                                          // stratum
    // The poll interval is echoed from the request's third byte, or 6 when the request is too
    // short to have one.
    p[2] = exchange.request.size() > 2 ? static_cast<unsigned char>(exchange.request.at(2)) : 6;  // poll
    p[3] = static_cast<unsigned char>(-20);  // precision, about a microsecond
    std::memcpy(p + 12, "LOCL", 4);
    putTimestamp(p + 16, receiveMicros - 1000000);  // reference: last "set" a second ago
    if (exchange.request.size() >= kPacketSize) {
        // The client's transmit timestamp, at bytes 40 to 47 of the request, is copied unchanged
        // so the client can match the reply to its request.
        std::memcpy(p + 24, exchange.request.constData() + 40, 8);  // origin = the client's transmit time
    }
    putTimestamp(p + 32, receiveMicros);
    putTimestamp(p + 40, transmitMicros);
    if (exchange.reply.kind == Kind::Short)
        return packet(std::clamp(exchange.reply.length, 0, kPacketSize));
    return packet(kPacketSize);
}

// MSG_DONTWAIT means that a wake with nothing to read returns at once instead of blocking the
// thread; a failed read is dropped silently.
void NtpResponder::Impl::ReceiveOne()
{
    // A larger datagram is cut to 512 bytes by recvfrom, but still passes the 48-byte check.
    unsigned char buffer[512];
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const ssize_t n =
        ::recvfrom(socket, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (n < 0) {
        return;
    }
    if (!isClientRequest(buffer, n)) {
        NoteIgnored();
        return;
    }
    // The clock offset, the script choice, the record and the count are all taken under one lock,
    // so a concurrent SetClockOffset, QueueReplies or Clear applies to a whole request or not at
    // all.
    std::lock_guard<std::mutex> lock(mutex);
    const qint64 receiveMicros = microsecondsSince1970() + offsetMs * 1000;
    Exchange exchange;
    exchange.request = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<int>(n));
    if (!queued.empty()) {
        exchange.reply = queued.front();
        queued.pop_front();
    } else {
        exchange.reply = defaultReply;
    }
    exchange.receiveTimeMs = receiveMicros / 1000;
    // Requests are numbered from 0 since the last Clear; SendDue uses the number to find the
    // record again.
    const quint64 number = received++;
    exchanges.push_back(exchange);
    if (exchanges.size() > kExchangesKept) {
        exchanges.pop_front();
    }
    // A Lost request is recorded but never scheduled, so its record keeps no transmit time and no
    // answer.
    if (exchange.reply.kind != NtpReplyScript::Kind::Lost) {
        // A negative delay counts as 0. The answer is then due at once and goes out in the same
        // loop pass, because Run calls SendDue right after ReceiveOne.
        pending.push_back({Clock::now() + std::chrono::milliseconds(std::max(0, exchange.reply.delayMs)), exchange,
                           number, generation, peer, receiveMicros});
    }
    // Wakes WaitForRequests.
    arrived.notify_all();
}

void NtpResponder::Impl::NoteIgnored()
{
    // Garbage can come fast: one line a second at most, with the count.
    ++ignored;
    const auto now = Clock::now();
    // The first ignored datagram is always logged. After that, at most one line a second carries
    // the count since the previous line; datagrams not yet logged are reported only when the next
    // one arrives.
    if (ignoredLogged != 0 && now - ignoredLoggedAt < kIgnoredLogEvery) {
        return;
    }
    qCInfo(lcNtp) << "ignored" << (ignored - ignoredLogged)
                  << "datagram(s) that are no client request of at least 48 bytes";
    ignoredLogged = ignored;
    ignoredLoggedAt = now;
}

void NtpResponder::Impl::SendDue()
{
    const auto now = Clock::now();
    // Erasing yields the next iterator, so the loop neither skips nor revisits entries.
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        QByteArray answer;
        bool fromOther = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A Clear since the request arrived: the answer is dropped without being sent or
            // recorded.
            if (it->generation != generation) {
                it = pending.erase(it);
                continue;
            }
            // The transmit time is taken when sending, so it trails the receive time by at least
            // the scripted delay.
            const qint64 transmitMicros = microsecondsSince1970() + offsetMs * 1000;
            answer = BuildAnswer(it->exchange, it->receiveMicros, transmitMicros);
            fromOther = it->exchange.reply.kind == NtpReplyScript::Kind::FromOtherAddress;
            // The record may have been pushed out by newer requests meanwhile.
            const quint64 oldest = received - exchanges.size();
            if (it->number >= oldest) {
                Exchange& kept = exchanges[static_cast<std::size_t>(it->number - oldest)];
                kept.transmitTimeMs = transmitMicros / 1000;
                kept.answer = answer;
            }
        }
        ::sendto(fromOther ? otherSocket : socket, answer.constData(), static_cast<size_t>(answer.size()), 0,
                 reinterpret_cast<const sockaddr*>(&it->peer), sizeof it->peer);
        it = pending.erase(it);
    }
}

// The poll timeout is the time to the earliest due answer, or endless when none is pending. One
// millisecond is added because duration_cast truncates, and without it poll could return just
// before the due time and loop again at once.
void NtpResponder::Impl::Run()
{
    for (;;) {
        int timeoutMs = -1;
        if (!pending.empty()) {
            const auto next = std::min_element(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
                                  return a.due < b.due;
                              })->due;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            timeoutMs = static_cast<int>(std::max<qint64>(0, wait + 1));
        }
        pollfd fds[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
        const int n = ::poll(fds, 2, timeoutMs);
        // EINTR is not treated as a failure; the loop goes on to the checks below.
        if (n < 0 && errno != EINTR) {
            qCWarning(lcNtp) << "poll failed:" << std::strerror(errno);
            return;
        }
        // The wake is checked before the socket, so Stop ends the thread even with requests
        // waiting; answers still pending are not sent.
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents & POLLIN) {
            ReceiveOne();
        }
        SendDue();
    }
}

NtpResponder::NtpResponder() : impl_(std::make_unique<Impl>())
{
}

NtpResponder::~NtpResponder()
{
    Stop();
}

bool NtpResponder::Start(quint16 port)
{
    // Refuses while running, without touching the bound sockets.
    if (impl_->thread.joinable()) {
        return false;
    }
    impl_->socket = bindLoopbackUdp(port);
    impl_->otherSocket = bindLoopbackUdp(0);
    impl_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // getsockname finds the real port when port 0 was asked for.
    if (impl_->socket < 0 || impl_->otherSocket < 0 || impl_->wake < 0 ||
        ::getsockname(impl_->socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        qCWarning(lcNtp) << "cannot bind 127.0.0.1 UDP port" << port;
        // Closes whichever of the three descriptors did open.
        Stop();
        return false;
    }
    impl_->port = ntohs(bound.sin_port);
    // Drops answers left from an earlier run before the new thread starts.
    impl_->pending.clear();
    Impl* impl = impl_.get();
    // A raw pointer is enough: the destructor calls Stop, which joins the thread before impl_ is
    // freed.
    impl_->thread = std::thread([impl] { impl->Run(); });
    return true;
}

void NtpResponder::Stop()
{
    if (impl_->thread.joinable()) {
        const quint64 one = 1;
        // Writing the 8-byte counter makes the eventfd readable, which ends Run.
        [[maybe_unused]] const auto written = ::write(impl_->wake, &one, sizeof one);
        impl_->thread.join();
    }
    // Closed only after the join, so the thread never polls a closed descriptor.
    for (int* fd : {&impl_->socket, &impl_->otherSocket, &impl_->wake}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    impl_->pending.clear();
    impl_->port = 0;
}

quint16 NtpResponder::Port() const
{
    return impl_->port;
}

QString NtpResponder::Server() const
{
    // Empty while the responder is not started.
    return impl_->port == 0 ? QString() : QStringLiteral("127.0.0.1:%1").arg(impl_->port);
}

void NtpResponder::SetClockOffset(qint64 offsetMs)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->offsetMs = offsetMs;
}

void NtpResponder::SetDefaultReply(const NtpReplyScript& script)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->defaultReply = script;
}

void NtpResponder::QueueReplies(const QVector<NtpReplyScript>& scripts)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->queued.insert(impl_->queued.end(), scripts.begin(), scripts.end());
}

QVector<NtpResponder::Exchange> NtpResponder::Exchanges() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return QVector<Exchange>(impl_->exchanges.begin(), impl_->exchanges.end());
}

int NtpResponder::RequestCount() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Clamped so that more than INT_MAX requests reads as INT_MAX instead of wrapping.
    return static_cast<int>(std::min<quint64>(impl_->received, INT_MAX));
}

bool NtpResponder::WaitForRequests(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    // The predicate is checked first, so a count already reached (or any count of 0 or less)
    // returns true at once.
    return impl_->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this, count] {
        return impl_->received >= static_cast<quint64>(std::max(count, 0));
    });
}

void NtpResponder::Clear()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->exchanges.clear();
    impl_->received = 0;
    impl_->queued.clear();
    // The default reply and the clock offset stay. The generation bump makes SendDue drop answers
    // that are already scheduled.
    ++impl_->generation;
}

}  // namespace school
