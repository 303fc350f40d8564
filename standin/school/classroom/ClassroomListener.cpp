#include "ClassroomListener.h"

#include "ClassroomConnection.h"
#include "wire/FrameDecoder.h"
#include "wire/Wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace classroom {

namespace {

using Event = ConnectionEventLog::Event;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunkBytes = 16 * 1024;
// A connection that held more than this for a frame gives the buffer back once the
// frame is done, and the heap's free pages go back to the system after it ends.
constexpr std::size_t kKeptBufferBytes = 256 * 1024;
// How often a frame waiting for the budget looks again, and how long it waits
// before larger unfinished frames make room for it.
constexpr std::chrono::milliseconds kFullBudgetRetry{20};
constexpr std::chrono::milliseconds kFullBudgetPatience{1000};
// How long a new connection may take to send its first bytes before it counts as
// one that stays silent (a real client sends its sign-in as soon as it connects).
constexpr std::chrono::milliseconds kSilentGrace{2000};
// How long a new connection that has sent nothing yet keeps its place whatever
// comes after it: a client held up between its connect and its sign-in is not
// ended for the next newcomer. Newcomers wait in the backlog meanwhile, so a
// connection that never sends holds its place this long before the next has it.
constexpr std::chrono::milliseconds kFirstBytesGrace{250};
// A newcomer waiting for a place looks again this often at the latest (a place
// frees at once when a connection ends, or signs in).
constexpr std::chrono::milliseconds kRoomRetry{20};
// Out of descriptors: how long accepting rests rather than spin.
constexpr std::chrono::milliseconds kAcceptPause{50};
// Giving freed memory back walks the whole heap: at most this often.
constexpr std::chrono::seconds kTrimInterval{1};
// Frames are parsed and answered here, under the service's lock; a few threads let
// a large frame be parsed while others are answered.
constexpr std::size_t kWorkerThreads = 4;
constexpr int kEventsPerWait = 64;
constexpr int kAcceptsPerWake = 64;
constexpr std::uint64_t kListenKey = 0;  // connection ids start at 1
constexpr std::uint64_t kWakeKey = ~std::uint64_t(0);

int TimeoutMs(Clock::time_point now, Clock::time_point due)
{
    if (due == Clock::time_point::max())
        return -1;
    if (due <= now)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(std::min<long long>(left, 60000));
}

// Freed heap memory stays resident until the allocator is asked to give it back:
// after a connection that held large frames ends, it is.
void ReturnFreedMemory()
{
    ::malloc_trim(0);
}

// Frames are read on one thread and handled on others, so the allocator spreads
// their buffers over several arenas, and by default it keeps tens of MB free at the
// top of each for good (its thresholds rise with the largest block freed, and the
// trim above cannot reach the tops of thread arenas). Fixed thresholds hand blocks
// of a MB and more straight back to the system when freed and keep no large free
// tops. This applies to the whole process, once.
void BoundAllocatorRetention()
{
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
}

}  // namespace

// What queued work needs after the listener has moved on: the handlers and the
// loop's wake-up.
struct ClassroomListener::Shared {
    FrameHandler onFrame;
    CloseHandler onClose;
    int wakeFd = -1;
    // Connections other threads changed in a way the loop must look at: their
    // frames handled, asked to close, set to rest. Guarded by mutex.
    std::mutex mutex;
    std::vector<std::uint64_t> changed;

    ~Shared()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
    void Wake() const
    {
        const std::uint64_t one = 1;
        if (::write(wakeFd, &one, sizeof one) < 0) {
            // Full only when the loop has a wake-up waiting anyway.
        }
    }
    // Hands a changed connection to the loop. Only the first since the loop last
    // took them wakes it: the loop takes them all after reading its wake-up.
    void Changed(std::uint64_t connection)
    {
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = changed.empty();
            changed.push_back(connection);
        }
        if (first)
            Wake();
    }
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
    limits_ = limits;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Accepted connections inherit it: no call for each of them.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, whatever the caller wants
    socklen_t length = sizeof local;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        std::fprintf(stderr, "[classroom] cannot listen on 127.0.0.1:%u: errno %d\n", unsigned(port), errno);
        ::close(fd);
        return false;
    }
    auto shared = std::make_shared<Shared>();
    shared->onFrame = std::move(onFrame);
    shared->onClose = std::move(onClose);
    shared->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int pollFd = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.u64 = kListenKey;
    epoll_event waking{};
    waking.events = EPOLLIN;
    waking.data.u64 = kWakeKey;
    if (shared->wakeFd < 0 || pollFd < 0 || ::epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &listening) != 0 ||
        ::epoll_ctl(pollFd, EPOLL_CTL_ADD, shared->wakeFd, &waking) != 0) {
        std::fprintf(stderr, "[classroom] cannot watch connections: errno %d\n", errno);
        if (pollFd >= 0)
            ::close(pollFd);
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    pollFd_ = pollFd;
    port_ = ntohs(local.sin_port);
    shared_ = std::move(shared);
    stopping_ = false;
    claimedBytes_ = 0;
    queuedTotal_ = 0;
    acceptPaused_ = false;
    waitingForRoom_ = false;
    trimWanted_ = false;
    reviewAll_ = false;
    reviewDue_ = Clock::time_point::max();
    starvedCount_ = 0;
    leastStarvedNeed_ = std::numeric_limits<std::size_t>::max();
    workers_.Start(kWorkerThreads);
    closer_.Start();
    loop_ = std::thread(&ClassroomListener::Run, this);
    return true;
}

void ClassroomListener::Stop()
{
    if (listenFd_ < 0)
        return;
    stopping_ = true;
    shared_->Wake();
    if (loop_.joinable())
        loop_.join();
    workers_.Stop();  // handlers that run finish; a Send from them still finds its connection
    std::map<std::uint64_t, std::shared_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& entry : connections) {
        Connection& connection = *entry.second;
        std::lock_guard<std::mutex> lock(connection.mutex);
        connection.ending = true;
        connection.DropQueueLocked();
        if (connection.fd >= 0) {
            ::close(connection.fd);
            connection.fd = -1;
        }
    }
    ended_.clear();
    marked_.clear();
    mayLeave_.clear();
    openCount_ = 0;
    for (const int fd : closing_)
        ::close(fd);
    closing_.clear();
    closer_.Stop();
    ::close(pollFd_);
    pollFd_ = -1;
    ::close(listenFd_);
    listenFd_ = -1;
    port_ = 0;
    shared_.reset();
    claimedBytes_ = 0;
    queuedTotal_ = 0;
    events_.Flush();
}

void ClassroomListener::Run()
{
    pthread_setname_np(pthread_self(), "classroom-io");
    epoll_event events[kEventsPerWait];
    Clock::time_point wakeAt = Clock::time_point::max();
    while (!stopping_) {
        const int ready = ::epoll_wait(pollFd_, events, kEventsPerWait, TimeoutMs(Clock::now(), wakeAt));
        if (stopping_)
            return;
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "[classroom] cannot wait for connections: errno %d\n", errno);
            return;
        }
        bool accepting = false;
        bool woken = false;
        for (int i = 0; i < ready; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == kListenKey) {
                accepting = true;
                continue;
            }
            if (key == kWakeKey) {
                woken = true;
                std::uint64_t count = 0;
                if (::read(shared_->wakeFd, &count, sizeof count) < 0) {
                    // Nothing waiting: another wake-up was taken with it.
                }
                continue;
            }
            const auto found = connections_.find(key);
            if (found == connections_.end() || found->second->ended)
                continue;
            if ((events[i].events & EPOLLOUT) != 0)
                WriteQueued(*found->second);
            if ((events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0)
                ReadReady(found->second, events[i].events);
        }
        // After the wake-up was read: what is handed over later wakes the loop again.
        if (TakeChanged())
            woken = true;
        // After the reads: what the connections accepted before sent is known when
        // places are made for new ones.
        if (accepting)
            AcceptReady();
        const Clock::time_point now = Clock::now();
        Clock::time_point due = ReviewAccepting(now);
        // Every connection is looked at when one of them falls due, or when room
        // freed for a frame that waits for the budget; in between only those that
        // changed, so a turn costs what happened in it, not the number of connections.
        if (reviewAll_ || now >= reviewDue_) {
            reviewAll_ = false;
            reviewDue_ = ReviewAll(now);
        } else {
            reviewDue_ = std::min(reviewDue_, ReviewMarked(now));
        }
        if (reviewAll_)
            reviewDue_ = now;  // a review freed room: the next turn looks at once
        due = std::min(due, reviewDue_);
        if (trimWanted_) {
            if (now - lastTrim_ >= kTrimInterval) {
                ReturnFreedMemory();
                lastTrim_ = Clock::now();
                trimWanted_ = false;
            } else {
                due = std::min(due, lastTrim_ + kTrimInterval);
            }
        }
        // A newcomer waits for a place: one may have freed, as a connection ended or
        // its frames were handled (it may have signed in).
        if (waitingForRoom_ && (woken || !ended_.empty()))
            ResumeAccepting();
        Sweep();
        wakeAt = due;
    }
}

bool ClassroomListener::TakeChanged()
{
    taken_.clear();
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        taken_.swap(shared_->changed);
    }
    for (const std::uint64_t id : taken_) {
        const auto found = connections_.find(id);
        if (found == connections_.end() || found->second->ended)
            continue;
        Connection& connection = *found->second;
        // Asked to close: it counts as not signed in, the first to go for a newcomer.
        if (connection.closeBy.load() != 0)
            mayLeave_.emplace(id, &connection);
        Mark(connection);
    }
    return !taken_.empty();
}

void ClassroomListener::Mark(Connection& connection)
{
    if (connection.marked || connection.ended)
        return;
    connection.marked = true;
    marked_.push_back(&connection);
}

void ClassroomListener::AcceptReady()
{
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        // The place is found before the newcomer is taken from the backlog: while
        // it waits there, its first bytes come, and they are read as it is accepted.
        Connection* leaving = nullptr;
        Clock::time_point retry{};
        const Place place = FindPlace(leaving, retry);
        if (place == Place::Wait) {
            PauseAccepting(retry, true);
            return;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors or memory for now: rest a moment rather than go deaf or spin.
            PauseAccepting(Clock::now() + kAcceptPause, false);
            return;
        }
        if (place == Place::None) {
            events_.Count(Event::Refused);
            ::close(fd);
            continue;
        }
        if (leaving != nullptr) {
            events_.Count(leaving->closeBy.load() != 0 ? Event::LeavingForNewer : Event::DroppedForNewer);
            End(*leaving);
        }
        auto connection = std::make_shared<Connection>();
        connection->id = nextId_++;
        connection->pollFd = pollFd_;
        connection->queuedTotal = &queuedTotal_;
        connection->shared = shared_;
        connection->accepted = Clock::now();
        connection->quietSince = connection->accepted;
        connection->frameSince = connection->accepted;
        connection->fullSince = connection->accepted;
        epoll_event watching{};
        watching.events = EPOLLIN | EPOLLRDHUP;
        watching.data.u64 = connection->id;
        if (::epoll_ctl(pollFd_, EPOLL_CTL_ADD, fd, &watching) != 0) {
            std::fprintf(stderr, "[classroom] cannot watch a new connection: errno %d\n", errno);
            ::close(fd);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(connection->mutex);
            connection->fd = fd;
            connection->registered = true;
            connection->watched = EPOLLIN | EPOLLRDHUP;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            connections_[connection->id] = connection;
        }
        ++openCount_;
        mayLeave_.emplace_hint(mayLeave_.end(), connection->id, connection.get());
        Mark(*connection);  // its sign-in time starts
        // A client sends its sign-in as it connects: read now, it is answered a turn
        // sooner, and is on its way before a place is made for the next newcomer.
        ReadReady(connection, EPOLLIN);
    }
}

ClassroomListener::Place ClassroomListener::FindPlace(Connection*& leaving, Clock::time_point& retry)
{
    // Of the connections not signed in, the one that goes for a newcomer is the
    // oldest asked to close (pushed out by a newer sign-in, say), else the oldest
    // that has sent nothing at all for a while, else the oldest holding part of a
    // frame, else the oldest that had frames answered, else the oldest that has
    // sent nothing since its first-bytes grace. One whose sign-in is on its way
    // never goes: its frame being answered, its bytes come and not yet read (they
    // are read now), or just connected and not yet had the time to send them. When
    // only such connections could make room, the newcomer waits in the backlog
    // until one of them has signed in, given up its place or had its time. Ids grow
    // with time: the first found is the oldest.
    std::size_t notSignedIn = 0;
    bool onItsWay = false;
    Connection* oldestLeaving = nullptr;
    Connection* oldestSilent = nullptr;
    Connection* oldestHolding = nullptr;
    Connection* oldestAnswered = nullptr;
    Connection* oldestUnread = nullptr;
    const Clock::time_point now = Clock::now();
    retry = now + kRoomRetry;
    for (auto entry = mayLeave_.begin(); entry != mayLeave_.end();) {
        Connection& connection = *entry->second;
        // One asked to close has its session no more: it only finishes writing.
        const bool closing = connection.closeBy.load() != 0;
        if (connection.admitted && !closing) {
            entry = mayLeave_.erase(entry);  // back if it is asked to close
            continue;
        }
        const auto current = entry++;
        ++notSignedIn;
        if (closing) {
            if (oldestLeaving == nullptr)
                oldestLeaving = &connection;
            continue;
        }
        if (!connection.handling && !connection.spoke && connection.counted == 0) {
            // Nothing read from it yet.
            const Clock::time_point graceEnd = connection.accepted + kFirstBytesGrace;
            if (now < graceEnd) {
                onItsWay = true;
                retry = std::min(retry, graceEnd);
                continue;
            }
            if (oldestUnread != nullptr && (oldestSilent != nullptr || now - connection.accepted < kSilentGrace))
                continue;  // an older one is taken first
            int waiting = 0;
            if (::ioctl(connection.fd, FIONREAD, &waiting) == 0 && waiting == 0) {
                if (oldestUnread == nullptr)
                    oldestUnread = &connection;
                if (oldestSilent == nullptr && now - connection.accepted >= kSilentGrace)
                    oldestSilent = &connection;
                continue;
            }
            // Its bytes have come since the loop last looked: they tell what it is.
            ReadReady(connections_.at(current->first), EPOLLIN);
        }
        if (connection.handling) {
            onItsWay = true;
        } else if (connection.counted > 0) {
            if (oldestHolding == nullptr)
                oldestHolding = &connection;
        } else if (connection.spoke) {
            if (oldestAnswered == nullptr)
                oldestAnswered = &connection;
        } else if (oldestUnread == nullptr) {
            oldestUnread = &connection;
        }
    }
    const std::size_t maxNotSignedIn =
        std::max<std::size_t>(1, std::min(limits_.maxUnsignedConnections, limits_.maxConnections));
    if (openCount_ < limits_.maxConnections && notSignedIn < maxNotSignedIn)
        return Place::Free;
    // The new connection has as much right to try as one that had its chance.
    // Signed-in members are never ended for a newcomer.
    for (Connection* candidate : {oldestLeaving, oldestSilent, oldestHolding, oldestAnswered, oldestUnread}) {
        if (candidate != nullptr) {
            leaving = candidate;
            return Place::Made;
        }
    }
    return onItsWay ? Place::Wait : Place::None;
}

void ClassroomListener::PauseAccepting(Clock::time_point until, bool forRoom)
{
    epoll_event resting{};
    resting.data.u64 = kListenKey;
    ::epoll_ctl(pollFd_, EPOLL_CTL_MOD, listenFd_, &resting);
    acceptPaused_ = true;
    acceptPausedUntil_ = until;
    waitingForRoom_ = forRoom;
}

void ClassroomListener::ResumeAccepting()
{
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.u64 = kListenKey;
    ::epoll_ctl(pollFd_, EPOLL_CTL_MOD, listenFd_, &listening);
    acceptPaused_ = false;
    waitingForRoom_ = false;
}

void ClassroomListener::ReadReady(const std::shared_ptr<Connection>& connection, std::uint32_t events)
{
    Connection& c = *connection;
    if (c.peerGone)
        return;
    if (!c.reading) {
        // Not read now: its frames are being handled, or its frame waits for the budget.
        if ((events & (EPOLLHUP | EPOLLERR)) != 0) {
            PeerGone(c);
        } else if ((events & EPOLLRDHUP) != 0 && c.starved) {
            // Its peer has sent all it will: nobody waits for the frame, which
            // would only take the budget from others as it is read.
            events_.Count(Event::FrameMemoryFull);
            End(c);
        } else if ((events & EPOLLRDHUP) != 0) {
            // The end is read after its frames: not watched until then.
            std::lock_guard<std::mutex> lock(c.mutex);
            c.watchHangUp = false;
            c.WatchLocked();
        }
        return;
    }
    if (c.decoder.Buffered() > 0 && !HasRoom(c, WantedBytes(c))) {
        // Others took the budget since it was last looked at: it waits, unread.
        Mark(c);
        return;
    }
    char chunk[kReadChunkBytes];
    const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        PeerGone(c);
        return;
    }
    Mark(c);
    const Clock::time_point now = Clock::now();
    c.quietSince = now;
    const bool frameOpen = c.decoder.Buffered() > 0;
    c.decoder.Feed(chunk, static_cast<std::size_t>(n));
    c.largestHeld = std::max(c.largestHeld, c.decoder.Buffered());
    std::vector<std::string> frames;
    std::string payload;
    while (c.decoder.Next(payload))
        frames.push_back(std::move(payload));
    if (!frames.empty())
        c.reserved = 0;  // the frame room was made for is whole
    const std::size_t unfinished = c.decoder.Buffered();
    if (unfinished > 0 && (!frameOpen || !frames.empty()))
        c.frameSince = now;  // its bytes began with this read
    const std::size_t claim = std::max(unfinished, c.reserved);
    if (claim != c.counted) {
        claimedBytes_ = claimedBytes_ - c.counted + claim;
        c.counted = claim;
    }
    if (unfinished == 0 && c.largestHeld > kKeptBufferBytes && !c.decoder.Broken()) {
        // The buffer keeps the capacity of the largest frame; let it go.
        c.decoder = wire::FrameDecoder();
        c.largestHeld = 0;
        c.heldLargeFrames = true;
    }
    if (!frames.empty()) {
        c.spoke = true;
        Dispatch(connection, std::move(frames));
    }
}

void ClassroomListener::Dispatch(const std::shared_ptr<Connection>& connection, std::vector<std::string> frames)
{
    connection->awaitingFrames = true;
    connection->handedOver = Clock::now();
    connection->handling = true;
    SetReading(*connection, false);
    workers_.Post(connection->id, [shared = shared_, connection, frames = std::move(frames)] {
        for (const std::string& frame : frames) {
            connection->HoldOutput(true);
            if (shared->onFrame(connection->id, frame))
                connection->admitted = true;
            connection->HoldOutput(false);
        }
        connection->handling = false;
        shared->Changed(connection->id);
    });
}

void ClassroomListener::PeerGone(Connection& connection)
{
    connection.peerGone = true;
    Mark(connection);
    std::lock_guard<std::mutex> lock(connection.mutex);
    connection.reading = false;
    if (connection.registered && connection.fd >= 0)
        ::epoll_ctl(pollFd_, EPOLL_CTL_DEL, connection.fd, nullptr);
    connection.registered = false;
    connection.watched = 0;
}

ClassroomListener::Clock::time_point ClassroomListener::ReviewAccepting(Clock::time_point now)
{
    if (!acceptPaused_)
        return Clock::time_point::max();
    if (now < acceptPausedUntil_)
        return acceptPausedUntil_;
    ResumeAccepting();
    return Clock::time_point::max();
}

ClassroomListener::Clock::time_point ClassroomListener::ReviewAll(Clock::time_point now)
{
    Clock::time_point due = Clock::time_point::max();
    leastStarvedNeed_ = std::numeric_limits<std::size_t>::max();
    for (const auto& entry : connections_)
        due = std::min(due, ReviewOne(*entry.second, now));
    for (Connection* connection : marked_)
        connection->marked = false;
    marked_.clear();
    return due;
}

ClassroomListener::Clock::time_point ClassroomListener::ReviewMarked(Clock::time_point now)
{
    Clock::time_point due = Clock::time_point::max();
    for (Connection* connection : marked_) {
        connection->marked = false;
        due = std::min(due, ReviewOne(*connection, now));
    }
    marked_.clear();
    return due;
}

std::size_t ClassroomListener::WantedBytes(const Connection& connection)
{
    // Room for its next read, never past the end of its frame once its length is known.
    const std::size_t buffered = connection.decoder.Buffered();
    const std::size_t frame = connection.decoder.NextFrameBytes();
    return frame > buffered ? std::min(buffered + kReadChunkBytes, frame) : buffered + kReadChunkBytes;
}

ClassroomListener::Clock::time_point ClassroomListener::ReviewOne(Connection& c, Clock::time_point now)
{
    constexpr Clock::time_point never = Clock::time_point::max();
    if (c.ended || c.handling)
        return never;  // one whose frames are being handled is looked at when they are done
    Clock::time_point due = never;
    if (c.awaitingFrames) {
        // Bytes were not read while its frames were handled: no stall of its own,
        // and no time taken by its unfinished frame.
        c.awaitingFrames = false;
        c.quietSince = now;
        c.fullSince = now;
        c.frameSince += now - c.handedOver;
    }
    if (c.peerGone) {
        End(c);
        return never;
    }
    if (c.decoder.Broken()) {
        events_.Count(Event::FrameTooLarge);
        End(c);
        return never;
    }
    // Asked to close: it ends when its last frames are written, or at the latest here.
    const Clock::rep closeBy = c.closeBy.load();
    const bool closing = closeBy != 0;
    if (closing) {
        const Clock::time_point closeDeadline{Clock::duration(closeBy)};
        if (now >= closeDeadline) {
            events_.Count(Event::CloseOverdue);
            End(c);
            return never;
        }
        due = std::min(due, closeDeadline);
    }
    if (!c.admitted) {
        const Clock::time_point signInDeadline = c.accepted + limits_.signInTimeout;
        if (now >= signInDeadline) {
            events_.Count(Event::SignInTimedOut);
            End(c);
            return never;
        }
        // The length a frame announces tells as soon as it has come.
        if (c.decoder.NextFrameBytes() > limits_.maxUnsignedFrameBytes) {
            events_.Count(Event::UnsignedFrameTooLarge);
            End(c);
            return never;
        }
        due = std::min(due, signInDeadline);
    }
    // While the unfinished frames of all connections fill their budget, a frame
    // that would grow waits unread: its peer's sending stops in TCP. Waiting
    // counts as stalling, so the budget frees as held frames end.
    bool full = false;
    if (c.decoder.Buffered() > 0) {
        // However steadily its bytes come, a frame has a time of its own to be whole.
        const Clock::time_point frameDeadline = c.frameSince + limits_.frameTimeout;
        if (now >= frameDeadline) {
            events_.Count(Event::FrameTooSlow);
            End(c);
            return never;
        }
        due = std::min(due, frameDeadline);
        const std::size_t wanted = WantedBytes(c);
        full = !HasRoom(c, wanted);
        if (full && !c.starved)
            c.fullSince = now;  // it waits from now
        if (full && now - c.fullSince >= kFullBudgetPatience && MakeFrameRoom(c, wanted))
            full = false;
        const Clock::time_point stallDeadline = c.quietSince + limits_.frameStallTimeout;
        if (now >= stallDeadline) {
            events_.Count(full ? Event::FrameMemoryFull : Event::FrameStalled);
            End(c);
            return never;
        }
        due = std::min(due, stallDeadline);
        if (full) {
            due = std::min(due, now + kFullBudgetRetry);
            leastStarvedNeed_ = std::min(leastStarvedNeed_, wanted - c.counted);
        }
    }
    if (!full)
        c.fullSince = now;
    if (full != c.starved) {
        c.starved = full;
        if (full)
            ++starvedCount_;
        else
            --starvedCount_;
    }
    // What one asked to close still sends is not read: nothing it asks is answered
    // now. Nor is what one that asked too often sends, until its rest is over.
    const Clock::time_point restUntil{Clock::duration(c.restUntil.load())};
    const bool resting = now < restUntil;
    if (resting)
        due = std::min(due, restUntil);
    SetReading(c, !full && !closing && !resting);
    return due;
}

bool ClassroomListener::HasRoom(const Connection& connection, std::size_t wanted) const
{
    if (wanted <= connection.reserved)
        return true;  // room was made for it
    return claimedBytes_ - connection.counted + wanted <= limits_.maxBufferedBytes;
}

bool ClassroomListener::MakeFrameRoom(Connection& connection, std::size_t wanted)
{
    // Room is made for the whole frame, so that the next frame to wait does not take
    // it, and only by ending connections that claim more than this frame will hold:
    // large claims give way to smaller frames, never the other way round, so frames
    // of the size members send get through however many large ones are held back.
    const std::size_t target = std::max({wanted, connection.decoder.NextFrameBytes(), connection.counted});
    if (target > limits_.maxBufferedBytes)
        return false;
    const std::size_t others = claimedBytes_ - connection.counted;
    std::vector<Connection*> larger;
    std::size_t largerBytes = 0;
    if (others + target > limits_.maxBufferedBytes) {
        for (const auto& entry : connections_) {
            Connection& other = *entry.second;
            if (&other != &connection && !other.ended && other.counted > target) {
                larger.push_back(&other);
                largerBytes += other.counted;
            }
        }
        const std::size_t needed = others + target - limits_.maxBufferedBytes;
        if (largerBytes < needed)
            return false;  // ending them would not make room: nobody goes
        // The largest go first: the fewest connections end.
        std::sort(larger.begin(), larger.end(),
                  [](const Connection* a, const Connection* b) { return a->counted > b->counted; });
        std::size_t freed = 0;
        for (Connection* other : larger) {
            if (freed >= needed)
                break;
            freed += other->counted;
            End(*other);
            events_.Count(Event::FrameMemoryFull);
        }
    }
    connection.reserved = target;
    claimedBytes_ = claimedBytes_ - connection.counted + target;
    connection.counted = target;
    return true;
}

void ClassroomListener::SetReading(Connection& connection, bool reading)
{
    if (connection.reading == reading || connection.peerGone)
        return;
    std::lock_guard<std::mutex> lock(connection.mutex);
    connection.reading = reading;
    connection.WatchLocked();
}

void ClassroomListener::End(Connection& connection)
{
    if (connection.ended)
        return;
    connection.ended = true;
    if (connection.starved) {
        connection.starved = false;
        --starvedCount_;
    }
    // Frames waiting for the budget are looked at again once the room freed may
    // take one of them.
    const std::size_t othersClaim = claimedBytes_ - connection.counted;
    if (connection.counted > 0 && starvedCount_ > 0 && othersClaim <= limits_.maxBufferedBytes &&
        leastStarvedNeed_ <= limits_.maxBufferedBytes - othersClaim)
        reviewAll_ = true;
    claimedBytes_ -= connection.counted;
    connection.counted = 0;
    connection.reserved = 0;
    if (connection.heldLargeFrames || connection.largestHeld > kKeptBufferBytes)
        trimWanted_ = true;
    connection.decoder = wire::FrameDecoder();
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(connection.mutex);
        connection.ending = true;
        connection.DropQueueLocked();
        if (connection.fd >= 0 && connection.registered)
            ::epoll_ctl(pollFd_, EPOLL_CTL_DEL, connection.fd, nullptr);
        std::swap(fd, connection.fd);
        connection.registered = false;
    }
    ended_.push_back(connection.id);
    --openCount_;
    mayLeave_.erase(connection.id);
    if (fd >= 0)
        closing_.push_back(fd);  // handed to the closer once a turn
    // One that never sent a frame has nothing for the close handler.
    if (connection.spoke)
        workers_.Post(connection.id, [shared = shared_, id = connection.id] { shared->onClose(id); });
}

void ClassroomListener::Sweep()
{
    if (!closing_.empty())
        closer_.Close(closing_);
    if (ended_.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::uint64_t id : ended_)
        connections_.erase(id);
    ended_.clear();
}

void ClassroomListener::WriteQueued(Connection& connection)
{
    std::lock_guard<std::mutex> lock(connection.mutex);
    connection.WriteQueuedLocked();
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
    const std::size_t size = bytes.size();
    bool roomMade = false;
    for (;;) {
        std::size_t claim = 0;
        std::size_t needed = 0;
        bool queued = false;
        {
            std::lock_guard<std::mutex> lock(connection->mutex);
            if (connection->ending || connection->fd < 0)
                return false;
            // While its own request is answered the bound waits: the answer goes out right after.
            if (!connection->holding && !connection->queue.empty() &&
                connection->queuedBytes + size > limits_.maxQueuedBytes) {
                std::fprintf(stderr,
                             "[classroom] connection %llu does not read (%zu bytes wait for it); disconnected\n",
                             static_cast<unsigned long long>(id), connection->queuedBytes);
                connection->EndOutputLocked();
                return false;
            }
            const bool waits = connection->holding || !connection->queue.empty();
            const std::size_t budget = limits_.maxQueuedBytesTotal;
            if (waits && !roomMade && size > 0 && queuedTotal_.load() + size > budget) {
                claim = connection->unwritten + size;
                needed = queuedTotal_.load() + size - budget;
            } else {
                connection->queuedBytes += size;
                connection->unwritten += size;
                queuedTotal_ += size;
                connection->queue.push_back(Connection::Pending{std::move(bytes), 0, closeAfter});
                if (closeAfter) {
                    Clock::rep unset = 0;
                    connection->closeBy.compare_exchange_strong(
                        unset, (Clock::now() + limits_.closeGrace).time_since_epoch().count());
                }
                // Nothing waits before it: what the socket takes now goes at once.
                if (connection->queue.size() == 1)
                    connection->WriteQueuedLocked();
                else
                    connection->WatchLocked();
                queued = true;
                // What the socket did not take waits as any queued frame does.
                const std::size_t total = queuedTotal_.load();
                if (!roomMade && !connection->ending && connection->unwritten > 0 && total > budget) {
                    claim = connection->unwritten;
                    needed = total - budget;
                }
            }
        }
        if (queued && closeAfter)
            connection->shared->Changed(id);  // the loop keeps the close's deadline
        if (queued && needed == 0)
            return true;
        if (!MakeQueueRoom(*connection, claim, needed)) {
            std::lock_guard<std::mutex> lock(connection->mutex);
            if (!connection->ending) {
                events_.Count(Event::QueueMemoryFull);
                connection->EndOutputLocked();
            }
            return false;
        }
        if (queued)
            return true;
        roomMade = true;
    }
}

bool ClassroomListener::MakeQueueRoom(const Connection& connection, std::size_t claim, std::size_t needed)
{
    // As for unfinished frames: larger queues give way to smaller ones, never the
    // other way round, so frames of the size members read get through however many
    // large queues non-readers let pile up.
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all.reserve(connections_.size());
        for (const auto& entry : connections_)
            all.push_back(entry.second);
    }
    std::vector<std::pair<std::size_t, Connection*>> larger;
    std::size_t largerBytes = 0;
    for (const auto& other : all) {
        if (other.get() == &connection)
            continue;
        std::lock_guard<std::mutex> lock(other->mutex);
        if (!other->ending && other->unwritten > claim) {
            larger.emplace_back(other->unwritten, other.get());
            largerBytes += other->unwritten;
        }
    }
    if (largerBytes < needed)
        return false;  // ending them would not make room: nobody goes
    // The largest go first: the fewest connections end.
    std::sort(larger.begin(), larger.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::size_t freed = 0;
    for (const auto& [bytes, other] : larger) {
        if (freed >= needed)
            break;
        std::lock_guard<std::mutex> lock(other->mutex);
        if (other->ending)
            continue;
        freed += other->unwritten;
        events_.Count(Event::QueueMemoryFull);
        other->EndOutputLocked();
    }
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

void ClassroomListener::Rest(std::uint64_t id, std::chrono::milliseconds duration)
{
    const std::shared_ptr<Connection> connection = Find(id);
    if (!connection)
        return;
    connection->restUntil = (Clock::now() + duration).time_since_epoch().count();
    connection->shared->Changed(id);
}

void ClassroomListener::Answered(std::uint64_t id, bool signedIn)
{
    const std::shared_ptr<Connection> connection = Find(id);
    if (!connection)
        return;
    if (signedIn)
        connection->admitted = true;
    connection->HoldOutput(false);
}

void ClassroomListener::Close(std::uint64_t id)
{
    Queue(id, std::string(), true);
}

}  // namespace classroom
