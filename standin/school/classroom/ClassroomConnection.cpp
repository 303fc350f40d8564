/*
 * Writes one connection's queued frames to its nonblocking socket and keeps its epoll interest in
 * step with what it can do. Queued bytes are counted per connection in unwritten and in a shared
 * total, and each write subtracts from both. Methods named Locked expect mutex held; HoldOutput
 * takes it itself, and holding or ending stops writing.
 */
#include "ClassroomConnection.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cstdio>

namespace classroom {

// True when the frame is fully written or the socket is full (EAGAIN); false on another error or a
// zero-byte send. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
bool ClassroomListener::Connection::WriteSome(int fd, Pending& pending)
{
    while (pending.written < pending.bytes.size()) {
        const ssize_t n = ::send(fd, pending.bytes.data() + pending.written, pending.bytes.size() - pending.written,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            pending.written += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void ClassroomListener::Connection::WatchLocked()
{
    if (fd < 0 || !registered)
        return;
    // Output interest only while something can be written; watched caches the mask last set, so
    // epoll_ctl runs only on change and a failed call is tried again next time.
    const bool writing = !queue.empty() && !ending && !holding;
    std::uint32_t events = writing ? std::uint32_t(EPOLLOUT) : 0u;
    events |= reading ? std::uint32_t(EPOLLIN) : 0u;
    events |= watchHangUp ? std::uint32_t(EPOLLRDHUP) : 0u;
    if (events == watched)
        return;
    epoll_event change{};
    change.events = events;
    change.data.u64 = id;
    if (::epoll_ctl(pollFd, EPOLL_CTL_MOD, fd, &change) == 0)
        watched = events;
}

void ClassroomListener::Connection::DropQueueLocked()
{
    queue.clear();
    queuedBytes = 0;
    if (queuedTotal != nullptr)
        queuedTotal->fetch_sub(unwritten);
    unwritten = 0;
}

void ClassroomListener::Connection::EndOutputLocked()
{
    ending = true;
    DropQueueLocked();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    WatchLocked();
}

void ClassroomListener::Connection::WriteQueuedLocked()
{
    if (fd < 0 || ending || holding)
        return;
    while (!queue.empty()) {
        Pending& next = queue.front();
        const std::size_t before = next.written;
        const bool written = WriteSome(fd, next);
        // Written bytes come off both counters before the result is checked, so they stay right
        // after a failure too.
        unwritten -= next.written - before;
        if (queuedTotal != nullptr)
            queuedTotal->fetch_sub(next.written - before);
        if (!written) {
            std::fprintf(stderr, "[classroom] connection %llu: write failed; ended\n",
                         static_cast<unsigned long long>(id));
            EndOutputLocked();
            return;
        }
        if (next.written < next.bytes.size())
            break;  // the socket takes no more for now
        queuedBytes -= next.bytes.size();
        const bool closeAfter = next.closeAfter;
        queue.pop_front();
        // A closeAfter frame ends the connection once fully written, dropping anything queued
        // after it.
        if (closeAfter) {
            EndOutputLocked();
            return;
        }
    }
    WatchLocked();
}

void ClassroomListener::Connection::HoldOutput(bool hold)
{
    std::lock_guard<std::mutex> lock(mutex);
    holding = hold;
    if (!hold)
        WriteQueuedLocked();
}

}  // namespace classroom
