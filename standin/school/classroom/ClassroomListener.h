#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace classroom {

// The classroom service's TCP side: listens on 127.0.0.1, runs one reader thread
// per connection and hands every frame to the frame handler with the connection's id.
class ClassroomListener {
public:
    // Handlers run on the connection's reader thread.
    using FrameHandler = std::function<void(std::uint64_t connection, const std::string& payload)>;
    using CloseHandler = std::function<void(std::uint64_t connection)>;

    ClassroomListener() = default;
    ~ClassroomListener();

    ClassroomListener(const ClassroomListener&) = delete;
    ClassroomListener& operator=(const ClassroomListener&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port) and starts accepting. False when
    // binding failed.
    bool Start(std::uint16_t port, FrameHandler onFrame, CloseHandler onClose);

    // The bound port, 0 when not started.
    std::uint16_t Port() const { return port_; }

    // Stops accepting, ends every connection and joins every thread. The close
    // handler is not called for connections ended by Stop.
    void Stop();

    // Writes one frame to a connection; false when it is gone. Thread-safe; frames to
    // one connection keep their order.
    bool Send(std::uint64_t connection, const std::string& payload);

    // Writes raw bytes (no framing); used to feed a peer nonsense on purpose.
    bool SendRaw(std::uint64_t connection, const std::string& bytes);

    // Ends one connection (its close handler runs on its reader thread).
    void Close(std::uint64_t connection);

private:
    struct Connection {
        int fd = -1;
        std::mutex writeMutex;
        std::thread reader;
        bool finished = false;
    };

    void AcceptLoop();
    void ReadLoop(std::uint64_t id, std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> Find(std::uint64_t id);
    void ReapFinished();

    FrameHandler onFrame_;
    CloseHandler onClose_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;  // guards connections_, nextId_, stopping_
    std::map<std::uint64_t, std::shared_ptr<Connection>> connections_;
    std::vector<std::thread> finishedReaders_;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
};

}  // namespace classroom
