#include "ClassroomListener.h"

#include "wire/FrameDecoder.h"
#include "wire/Wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace classroom {

namespace {

constexpr std::size_t kReadChunkBytes = 16 * 1024;

struct Pending {
    std::string bytes;
    bool closeAfter = false;
};

}  // namespace

struct ClassroomListener::Connection {
    int fd = -1;
    std::chrono::steady_clock::time_point accepted;
    std::atomic<bool> admitted {false};
    std::thread reader;  // owns the writer: joins it before it ends
    std::thread writer;
    std::mutex mutex;  // guards the queue and ending; fd stays open while ending is false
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
    onFrame_ = std::move(onFrame);
    onClose_ = std::move(onClose);
    limits_ = limits;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, whatever the caller wants
    socklen_t length = sizeof local;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 64) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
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
        if (connections_.size() >= limits_.maxConnections) {
            std::fprintf(stderr, "[classroom] %zu connections open; a new one is refused\n", connections_.size());
            ::close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->accepted = std::chrono::steady_clock::now();
        const std::uint64_t id = nextId_++;
        connections_[id] = connection;
        connection->writer = std::thread(&ClassroomListener::WriteLoop, this, id, connection);
        connection->reader = std::thread(&ClassroomListener::ReadLoop, this, id, connection);
    }
}

void ClassroomListener::ReadLoop(std::uint64_t id, std::shared_ptr<Connection> connection)
{
    using namespace std::chrono;
    const steady_clock::time_point deadline = connection->accepted + limits_.signInTimeout;
    wire::FrameDecoder decoder;
    char chunk[kReadChunkBytes];
    std::string payload;
    for (;;) {
        if (!connection->admitted) {
            // Until it signs in, a connection waits for bytes only as long as its
            // sign-in time-out has left.
            const steady_clock::time_point now = steady_clock::now();
            if (now >= deadline) {
                std::fprintf(stderr, "[classroom] connection %llu did not sign in within %lld ms; ended\n",
                             static_cast<unsigned long long>(id),
                             static_cast<long long>(limits_.signInTimeout.count()));
                break;
            }
            const long long left = duration_cast<milliseconds>(deadline - now).count() + 1;
            pollfd waiting {connection->fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 60000)));
            if (ready == 0 || (ready < 0 && errno == EINTR))
                continue;
            if (ready < 0)
                break;
        }
        const ssize_t n = ::recv(connection->fd, chunk, sizeof chunk, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        decoder.Feed(chunk, static_cast<std::size_t>(n));
        while (decoder.Next(payload))
            onFrame_(id, payload);
        if (decoder.Broken()) {
            std::fprintf(stderr, "[classroom] connection %llu announced a frame over %u bytes; ended\n",
                         static_cast<unsigned long long>(id), unsigned(wire::kMaxFrameBytes));
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(connection->mutex);
        connection->ending = true;
        connection->wake.notify_all();
        ::shutdown(connection->fd, SHUT_RDWR);  // a writer blocked in send returns
    }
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
    connection->queue.push_back(Pending {std::move(bytes), closeAfter});
    connection->wake.notify_all();
    return true;
}

bool ClassroomListener::Send(std::uint64_t id, const std::string& payload)
{
    std::string frame = wire::EncodeFrame(payload);
    return !frame.empty() && Queue(id, std::move(frame), false);
}

void ClassroomListener::Close(std::uint64_t id)
{
    Queue(id, std::string(), true);
}

void ClassroomListener::Admit(std::uint64_t id)
{
    if (const std::shared_ptr<Connection> connection = Find(id))
        connection->admitted = true;
}

}  // namespace classroom
