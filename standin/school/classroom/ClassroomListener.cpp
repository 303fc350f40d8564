#include "ClassroomListener.h"

#include "wire/Wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace classroom {

ClassroomListener::~ClassroomListener()
{
    Stop();
}

bool ClassroomListener::Start(std::uint16_t port, FrameHandler onFrame, CloseHandler onClose)
{
    if (listenFd_ >= 0)
        return false;
    onFrame_ = std::move(onFrame);
    onClose_ = std::move(onClose);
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
    for (auto& entry : connections)
        ::shutdown(entry.second->fd, SHUT_RDWR);
    for (auto& entry : connections) {
        if (entry.second->reader.joinable())
            entry.second->reader.join();
        std::lock_guard<std::mutex> writeLock(entry.second->writeMutex);
        entry.second->finished = true;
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
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        const std::uint64_t id = nextId_++;
        connections_[id] = connection;
        connection->reader = std::thread(&ClassroomListener::ReadLoop, this, id, connection);
    }
}

void ClassroomListener::ReadLoop(std::uint64_t id, std::shared_ptr<Connection> connection)
{
    std::string payload;
    while (wire::ReadFrame(connection->fd, payload))
        onFrame_(id, payload);
    bool owned = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = connections_.find(id);
        if (found != connections_.end()) {
            // Still ours (not taken over by Stop): park the thread for joining later.
            owned = true;
            {
                std::lock_guard<std::mutex> writeLock(connection->writeMutex);
                connection->finished = true;
                ::close(connection->fd);
                connection->fd = -1;
            }
            finishedReaders_.push_back(std::move(connection->reader));
            connections_.erase(found);
        }
    }
    if (owned)
        onClose_(id);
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

bool ClassroomListener::Send(std::uint64_t id, const std::string& payload)
{
    const std::shared_ptr<Connection> connection = Find(id);
    if (!connection)
        return false;
    std::lock_guard<std::mutex> lock(connection->writeMutex);
    return !connection->finished && connection->fd >= 0 && wire::WriteFrame(connection->fd, payload);
}

bool ClassroomListener::SendRaw(std::uint64_t id, const std::string& bytes)
{
    const std::shared_ptr<Connection> connection = Find(id);
    if (!connection)
        return false;
    std::lock_guard<std::mutex> lock(connection->writeMutex);
    if (connection->finished || connection->fd < 0)
        return false;
    return ::send(connection->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void ClassroomListener::Close(std::uint64_t id)
{
    const std::shared_ptr<Connection> connection = Find(id);
    if (!connection)
        return;
    std::lock_guard<std::mutex> lock(connection->writeMutex);
    if (!connection->finished && connection->fd >= 0)
        ::shutdown(connection->fd, SHUT_RDWR);
}

}  // namespace classroom
