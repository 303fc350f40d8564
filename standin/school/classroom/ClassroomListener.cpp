#include "ClassroomListener.h"

#include "wire/FrameDecoder.h"
#include "wire/Wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace classroom {

namespace {

using Event = ConnectionEventLog::Event;

constexpr std::size_t kReadChunkBytes = 16 * 1024;
// A reader that held more than this for a frame gives the buffers back once the
// frame is done, and the heap's free pages go back to the system when it ends.
constexpr std::size_t kKeptBufferBytes = 256 * 1024;
// How often a frame waiting for the budget looks again, and how long it waits
// before the oldest unfinished frame (if older than its own) makes room for it.
constexpr long long kFullBudgetRetryMs = 20;
constexpr std::chrono::milliseconds kFullBudgetPatience{1000};

struct Pending {
    std::string bytes;
    bool closeAfter = false;
};

long long MillisecondsLeft(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
}

// Freed heap memory stays resident until the allocator is asked to give it back:
// after a connection that held large frames ends, it is.
void ReturnFreedMemory()
{
    ::malloc_trim(0);
}

// With one reader thread per connection the allocator spreads the frames' buffers
// over many arenas, and by default it keeps tens of MB free at the top of each for
// good (its thresholds rise with the largest block freed, and the trim above cannot
// reach the tops of thread arenas). Fixed thresholds hand blocks of a MB and more
// straight back to the system when freed and keep no large free tops. This applies
// to the whole process, once.
void BoundAllocatorRetention()
{
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
}

}  // namespace

struct ClassroomListener::Connection {
    int fd = -1;
    std::chrono::steady_clock::time_point accepted;
    std::atomic<bool> admitted{false};  // signed in
    std::atomic<bool> spoke{false};     // has sent a whole frame
    std::atomic<bool> ended{false};     // set under frameMutex_: ended from outside its reader, or going
    std::size_t unfinished = 0;         // frameMutex_: its bytes counted in unfinishedBytes_
    std::chrono::steady_clock::time_point frameStarted;  // frameMutex_: when they began to come
    std::thread reader;                                  // owns the writer: joins it before it ends
    std::thread writer;                                  // started with the first frame queued
    std::mutex mutex;  // guards the queue, ending and starting the writer; fd stays open while ending is false
    std::condition_variable wake;
    std::deque<Pending> queue;
    std::size_t queuedBytes = 0;
    bool ending = false;  // nothing more is written: the stream ended, overflowed or was closed
};

ClassroomListener::~ClassroomListener()
{
    Stop();
}

bool ClassroomListener::Start(std::uint16_t port, const ClassroomLimits& limits, FrameHandler onFrame,
                              CloseHandler onClose)
{
    if (listenFd_ >= 0)
        return false;
    BoundAllocatorRetention();
    onFrame_ = std::move(onFrame);
    onClose_ = std::move(onClose);
    limits_ = limits;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, whatever the caller wants
    socklen_t length = sizeof local;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        std::fprintf(stderr, "[classroom] cannot listen on 127.0.0.1:%u: errno %d\n", unsigned(port), errno);
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    port_ = ntohs(local.sin_port);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        unfinishedBytes_ = 0;
    }
    acceptor_ = std::thread(&ClassroomListener::AcceptLoop, this);
    return true;
}

void ClassroomListener::Stop()
{
    if (listenFd_ < 0)
        return;
    std::map<std::uint64_t, std::shared_ptr<Connection>> connections;
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        connections.swap(connections_);
        finished.swap(finishedReaders_);
    }
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptor_.joinable())
        acceptor_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    port_ = 0;
    for (auto& entry : connections) {
        std::lock_guard<std::mutex> lock(entry.second->mutex);
        entry.second->ending = true;
        entry.second->wake.notify_all();
        ::shutdown(entry.second->fd, SHUT_RDWR);
    }
    for (auto& entry : connections) {
        if (entry.second->reader.joinable())
            entry.second->reader.join();
        ::close(entry.second->fd);
        entry.second->fd = -1;
    }
    for (std::thread& reader : finished)
        reader.join();
    // Readers that finished while Stop ran parked themselves here.
    std::vector<std::thread> late;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        late.swap(finishedReaders_);
    }
    for (std::thread& reader : late)
        reader.join();
    events_.Flush();
}

void ClassroomListener::AcceptLoop()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors for now: keep listening rather than go deaf.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return;  // shut down by Stop
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ReapFinished();
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        if (!MakeRoomLocked()) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->accepted = std::chrono::steady_clock::now();
        const std::uint64_t id = nextId_++;
        connections_[id] = connection;
        connection->reader = std::thread(&ClassroomListener::ReadLoop, this, id, connection);
    }
}

namespace {
// How long a new connection may take to send its first bytes before it counts as
// one that stays silent (a real client sends its sign-in as soon as it connects).
constexpr std::chrono::milliseconds kSilentGrace{2000};
}  // namespace

bool ClassroomListener::MakeRoomLocked()
{
    // Of the connections not signed in, the one that goes for a newcomer is the
    // oldest that has sent nothing at all for a while, else the oldest holding part of a frame,
    // else the oldest: one whose sign-in is on its way (sent, not yet read or being
    // answered) goes last. Ids grow with time: the first found is the oldest.
    std::lock_guard<std::mutex> lock(frameMutex_);
    std::size_t open = 0;
    std::size_t notSignedIn = 0;
    Connection* oldest = nullptr;
    Connection* oldestSilent = nullptr;
    Connection* oldestHolding = nullptr;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& entry : connections_) {
        Connection& connection = *entry.second;
        if (connection.ended)
            continue;
        ++open;
        if (connection.admitted)
            continue;
        ++notSignedIn;
        if (oldest == nullptr)
            oldest = &connection;
        if (oldestHolding == nullptr && connection.unfinished > 0)
            oldestHolding = &connection;
        // A client that has just connected has not had the time to send its
        // sign-in yet: it is not taken for one that stays silent.
        if (oldestSilent == nullptr && !connection.spoke && connection.unfinished == 0 &&
            now - connection.accepted >= kSilentGrace) {
            int waiting = 0;
            if (::ioctl(connection.fd, FIONREAD, &waiting) == 0 && waiting == 0)
                oldestSilent = &connection;
        }
    }
    const std::size_t maxNotSignedIn =
        std::max<std::size_t>(1, std::min(limits_.maxUnsignedConnections, limits_.maxConnections));
    if (open < limits_.maxConnections && notSignedIn < maxNotSignedIn)
        return true;
    // The new connection has as much right to try as one that had its chance.
    // Signed-in members are never ended for a newcomer.
    Connection* leaving = oldestSilent != nullptr ? oldestSilent : oldestHolding != nullptr ? oldestHolding : oldest;
    if (leaving == nullptr) {
        events_.Count(Event::Refused);
        return false;
    }
    EndLocked(*leaving);
    events_.Count(Event::DroppedForNewer);
    return true;
}

void ClassroomListener::EndLocked(Connection& connection)
{
    connection.ended = true;
    unfinishedBytes_ -= connection.unfinished;
    connection.unfinished = 0;
    ::shutdown(connection.fd, SHUT_RDWR);  // open while listed; its reader sees the end and finishes
}

bool ClassroomListener::Account(Connection& connection, std::size_t unfinished)
{
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (connection.ended)
        return false;
    if (connection.unfinished == 0)
        connection.frameStarted = std::chrono::steady_clock::now();
    unfinishedBytes_ = unfinishedBytes_ - connection.unfinished + unfinished;
    connection.unfinished = unfinished;
    return true;
}

bool ClassroomListener::MakeFrameRoom(Connection& connection, std::size_t wanted)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::lock_guard<std::mutex> frameLock(frameMutex_);
    while (unfinishedBytes_ - connection.unfinished + wanted > limits_.maxBufferedBytes) {
        // A frame being sent now finishes in moments; one held back on purpose only
        // gets older: the oldest goes, unless it is this one.
        Connection* oldest = nullptr;
        for (const auto& entry : connections_) {
            Connection& other = *entry.second;
            if (&other != &connection && !other.ended && other.unfinished > 0 &&
                (oldest == nullptr || other.frameStarted < oldest->frameStarted))
                oldest = &other;
        }
        if (oldest == nullptr || !(oldest->frameStarted < connection.frameStarted))
            return false;
        EndLocked(*oldest);
        events_.Count(Event::FrameMemoryFull);
    }
    return true;
}

bool ClassroomListener::HasRoom(const Connection& connection, std::size_t wanted)
{
    std::lock_guard<std::mutex> lock(frameMutex_);
    return unfinishedBytes_ - connection.unfinished + wanted <= limits_.maxBufferedBytes;
}

void ClassroomListener::ReadLoop(std::uint64_t id, std::shared_ptr<Connection> connection)
{
    using namespace std::chrono;
    const steady_clock::time_point signInDeadline = connection->accepted + limits_.signInTimeout;
    steady_clock::time_point lastByte = steady_clock::now();
    std::size_t largestHeld = 0;                    // since the buffers were last given back
    steady_clock::time_point fullSince = lastByte;  // waiting for the budget since
    bool heldLargeFrames = false;
    {
        wire::FrameDecoder decoder;
        std::string payload;
        std::size_t accounted = 0;  // unfinished bytes last counted for the connection
        char chunk[kReadChunkBytes];
        while (!connection->ended) {
            // Bytes are waited for only as long as the sign-in time-out (until the
            // connection signs in) and the stall time-out (while a frame is
            // unfinished) have left.
            const steady_clock::time_point now = steady_clock::now();
            long long waitMs = -1;
            if (!connection->admitted) {
                if (now >= signInDeadline) {
                    events_.Count(Event::SignInTimedOut);
                    break;
                }
                waitMs = MillisecondsLeft(now, signInDeadline);
            }
            // While the unfinished frames of all connections fill their budget, a
            // frame that would grow waits unread: its peer's sending stops in TCP.
            // Waiting counts as stalling, so the budget frees as held frames end.
            const std::size_t wanted = decoder.Buffered() + kReadChunkBytes;
            bool full = decoder.Buffered() > 0 && !HasRoom(*connection, wanted);
            if (!full)
                fullSince = now;
            else if (now - fullSince >= kFullBudgetPatience && MakeFrameRoom(*connection, wanted))
                full = false;
            if (decoder.Buffered() > 0) {
                const steady_clock::time_point stallDeadline = lastByte + limits_.frameStallTimeout;
                if (now >= stallDeadline) {
                    events_.Count(full ? Event::FrameMemoryFull : Event::FrameStalled);
                    break;
                }
                const long long left = MillisecondsLeft(now, stallDeadline);
                waitMs = waitMs < 0 ? left : std::min(waitMs, left);
            }
            if (full)
                waitMs = std::min<long long>(waitMs, kFullBudgetRetryMs);
            pollfd waiting{connection->fd, static_cast<short>(full ? 0 : POLLIN), 0};
            const int timeout = waitMs < 0 ? -1 : static_cast<int>(std::min<long long>(waitMs, 60000));
            const int ready = ::poll(&waiting, 1, timeout);
            if (ready == 0 || (ready < 0 && errno == EINTR))
                continue;
            if (ready < 0 || (full && (waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0))
                break;
            if (full)
                continue;
            const ssize_t n = ::recv(connection->fd, chunk, sizeof chunk, 0);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                break;
            }
            lastByte = steady_clock::now();
            decoder.Feed(chunk, static_cast<std::size_t>(n));
            largestHeld = std::max(largestHeld, decoder.Buffered());
            while (decoder.Next(payload)) {
                connection->spoke = true;
                if (onFrame_(id, payload))
                    connection->admitted = true;
            }
            if (decoder.Broken()) {
                events_.Count(Event::FrameTooLarge);
                break;
            }
            const std::size_t unfinished = decoder.Buffered();
            if (!connection->admitted && unfinished > limits_.maxUnsignedFrameBytes) {
                events_.Count(Event::UnsignedFrameTooLarge);
                break;
            }
            if (unfinished != accounted) {
                if (!Account(*connection, unfinished))
                    break;
                accounted = unfinished;
            }
            if (unfinished == 0 && largestHeld > kKeptBufferBytes) {
                // The buffers keep the capacity of the largest frame; let it go.
                decoder = wire::FrameDecoder();
                std::string().swap(payload);
                largestHeld = 0;
                heldLargeFrames = true;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        connection->ended = true;  // going: no newcomer needs to end it, its bytes count no more
        unfinishedBytes_ -= connection->unfinished;
        connection->unfinished = 0;
    }
    {
        std::lock_guard<std::mutex> lock(connection->mutex);
        connection->ending = true;
        connection->wake.notify_all();
        ::shutdown(connection->fd, SHUT_RDWR);  // a writer blocked in send returns
    }
    if (connection->writer.joinable())  // no writer starts once ending is set
        connection->writer.join();
    bool owned = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = connections_.find(id);
        if (found != connections_.end()) {
            // Still ours (not taken over by Stop): park the thread for joining later.
            owned = true;
            ::close(connection->fd);
            connection->fd = -1;
            finishedReaders_.push_back(std::move(connection->reader));
            connections_.erase(found);
        }
    }
    if (heldLargeFrames || largestHeld > kKeptBufferBytes)
        ReturnFreedMemory();
    if (owned)
        onClose_(id);
}

void ClassroomListener::WriteLoop(std::uint64_t id, std::shared_ptr<Connection> connection)
{
    for (;;) {
        Pending next;
        {
            std::unique_lock<std::mutex> lock(connection->mutex);
            connection->wake.wait(lock, [&] { return connection->ending || !connection->queue.empty(); });
            if (connection->ending)
                return;
            next = std::move(connection->queue.front());
            connection->queue.pop_front();
            connection->queuedBytes -= next.bytes.size();
        }
        // The reader keeps the descriptor open until this thread has returned.
        const bool written = next.bytes.empty() || wire::WriteBytes(connection->fd, next.bytes);
        if (!written || next.closeAfter) {
            std::lock_guard<std::mutex> lock(connection->mutex);
            connection->ending = true;
            ::shutdown(connection->fd, SHUT_RDWR);  // the reader sees the end and finishes
            if (!written) {
                std::fprintf(stderr, "[classroom] connection %llu: write failed; ended\n",
                             static_cast<unsigned long long>(id));
            }
            return;
        }
    }
}

void ClassroomListener::ReapFinished()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished.swap(finishedReaders_);
    }
    for (std::thread& reader : finished) {
        if (reader.get_id() != std::this_thread::get_id())
            reader.join();
    }
}

std::shared_ptr<ClassroomListener::Connection> ClassroomListener::Find(std::uint64_t id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second;
}

bool ClassroomListener::Queue(std::uint64_t id, std::string bytes, bool closeAfter)
{
    const std::shared_ptr<Connection> connection = Find(id);
    if (!connection)
        return false;
    std::lock_guard<std::mutex> lock(connection->mutex);
    if (connection->ending)
        return false;
    if (!connection->queue.empty() && connection->queuedBytes + bytes.size() > limits_.maxQueuedBytes) {
        std::fprintf(stderr, "[classroom] connection %llu does not read (%zu bytes wait for it); disconnected\n",
                     static_cast<unsigned long long>(id), connection->queuedBytes);
        connection->ending = true;
        connection->queue.clear();
        connection->queuedBytes = 0;
        connection->wake.notify_all();
        ::shutdown(connection->fd, SHUT_RDWR);
        return false;
    }
    connection->queuedBytes += bytes.size();
    connection->queue.push_back(Pending{std::move(bytes), closeAfter});
    if (!connection->writer.joinable())
        connection->writer = std::thread(&ClassroomListener::WriteLoop, this, id, connection);
    connection->wake.notify_all();
    return true;
}

bool ClassroomListener::Send(std::uint64_t id, const std::string& payload)
{
    std::string frame = wire::EncodeFrame(payload);
    if (frame.empty()) {
        std::fprintf(stderr, "[classroom] a frame of %zu bytes for connection %llu is over the frame limit; not sent\n",
                     payload.size(), static_cast<unsigned long long>(id));
        return false;
    }
    return Queue(id, std::move(frame), false);
}

void ClassroomListener::Close(std::uint64_t id)
{
    Queue(id, std::string(), true);
}

}  // namespace classroom
