#pragma once

#include "ClassroomLimits.h"
#include "ConnectionEventLog.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace classroom {

// The classroom service's TCP side: listens on 127.0.0.1, runs one reader thread
// per connection that hands every frame to the frame handler with the connection's
// id, and, from the first frame queued for it, one writer thread per connection
// that writes its outgoing queue, so that no sender ever waits for a peer that
// does not read. It keeps the limits it was
// started with: places for connections (fewer for those not signed in), the
// sign-in time-out, the bytes of unfinished frames held for all connections and
// how long such a frame may stall; what it refuses or ends for them is counted in
// one log line a second.
class ClassroomListener {
public:
    // Handlers run on the connection's reader thread. The frame handler returns
    // whether the connection has signed in (so far or with this frame): from then on
    // the sign-in time-out and the bounds of connections not signed in no longer apply.
    using FrameHandler = std::function<bool(std::uint64_t connection, const std::string& payload)>;
    using CloseHandler = std::function<void(std::uint64_t connection)>;

    ClassroomListener() = default;
    ~ClassroomListener();

    ClassroomListener(const ClassroomListener&) = delete;
    ClassroomListener& operator=(const ClassroomListener&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port) and starts accepting under the
    // given limits. False when binding failed. The first start fixes the process's
    // allocator thresholds (blocks of 1 MB and more go straight back to the system
    // when freed), so that the readers' large frame buffers do not stay resident.
    bool Start(std::uint16_t port, const ClassroomLimits& limits, FrameHandler onFrame, CloseHandler onClose);

    // The bound port, 0 when not started.
    std::uint16_t Port() const { return port_; }

    // Stops accepting, ends every connection and joins every thread. The close
    // handler is not called for connections ended by Stop; frames still queued are
    // dropped.
    void Stop();

    // Queues one frame for a connection; false when it is gone. Never blocks on the
    // peer; thread-safe; frames to one connection keep their order. A connection
    // whose queue would outgrow the limit is disconnected instead.
    bool Send(std::uint64_t connection, const std::string& payload);

    // Ends one connection once everything queued before has been written (its close
    // handler runs on its reader thread).
    void Close(std::uint64_t connection);

private:
    struct Connection;

    void AcceptLoop();
    // Makes room for a new connection: false when every place is taken by signed-in members.
    bool MakeRoomLocked();
    // Ends a connection from outside its reader (with frameMutex_ held); its
    // unfinished frame stops counting.
    void EndLocked(Connection& connection);
    // The connection now holds this many unfinished bytes; false when it was ended.
    bool Account(Connection& connection, std::size_t unfinished);
    // Whether its unfinished frame may grow to wanted bytes within the budget.
    bool HasRoom(const Connection& connection, std::size_t wanted);
    // Ends connections holding older unfinished frames until its frame may grow to
    // wanted bytes; false when none is older and it must go on waiting.
    bool MakeFrameRoom(Connection& connection, std::size_t wanted);
    void ReadLoop(std::uint64_t id, std::shared_ptr<Connection> connection);
    void WriteLoop(std::uint64_t id, std::shared_ptr<Connection> connection);
    bool Queue(std::uint64_t id, std::string bytes, bool closeAfter);
    std::shared_ptr<Connection> Find(std::uint64_t id);
    void ReapFinished();

    FrameHandler onFrame_;
    CloseHandler onClose_;
    ClassroomLimits limits_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    ConnectionEventLog events_;
    std::mutex mutex_;  // guards connections_, finishedReaders_, nextId_, stopping_
    std::map<std::uint64_t, std::shared_ptr<Connection>> connections_;
    // Taken after mutex_ when both are needed; every reader takes it as its frames grow.
    std::mutex frameMutex_;  // guards unfinishedBytes_ and the connections' counted bytes
    std::size_t unfinishedBytes_ = 0;
    std::vector<std::thread> finishedReaders_;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
};

}  // namespace classroom
