#pragma once

#include "ClassroomLimits.h"
#include "ConnectionEventLog.h"
#include "ConnectionWorkers.h"
#include "SocketCloser.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace classroom {

// The classroom service's TCP side: listens on 127.0.0.1 and serves every
// connection from one event-driven thread that accepts, reads and writes without
// ever blocking on a peer, so a flood of connections costs no thread each. Whole
// frames go to the frame handler with the connection's id on a few worker threads;
// what is sent to a connection is written at once as far as its socket takes it,
// the rest queued and written as the peer reads, so that no sender ever waits for
// a peer that does not read. It keeps the limits it was started with: places for
// connections (fewer for those not signed in), the sign-in time-out, the bytes of
// unfinished frames held for all connections, how long such a frame may stall and
// take in all, the bytes queued for writing to each and to all connections, and how
// long a connection asked to close may take to read its last frames; what it
// refuses or ends for them is counted in one log line a second.
class ClassroomListener {
public:
    // Handlers run on the listener's worker threads, one connection's in the order
    // its frames came and never two of them at once. When a connection that sent a
    // whole frame ends, the close handler follows its last frame handler (one that
    // never did ends without it: it has nothing to close). The frame handler returns whether the
    // connection has signed in (so far or with this frame): from then on the
    // sign-in time-out and the bounds of connections not signed in no longer apply.
    // The connection's next bytes are read once its frames are handled.
    using FrameHandler = std::function<bool(std::uint64_t connection, const std::string& payload)>;
    using CloseHandler = std::function<void(std::uint64_t connection)>;

    ClassroomListener() = default;
    ~ClassroomListener();

    ClassroomListener(const ClassroomListener&) = delete;
    ClassroomListener& operator=(const ClassroomListener&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port) and starts accepting under the
    // given limits. False when binding failed. The first start fixes the process's
    // allocator thresholds (blocks of 1 MB and more go straight back to the system
    // when freed), so that large frame buffers do not stay resident.
    bool Start(std::uint16_t port, const ClassroomLimits& limits, FrameHandler onFrame, CloseHandler onClose);

    // The bound port, 0 when not started.
    std::uint16_t Port() const { return port_; }

    // Stops accepting, ends every connection and joins every thread; handlers that
    // run finish first. The close handler is not called for connections ended by
    // Stop; frames not yet handled and frames still queued are dropped. Must not be
    // called from a handler.
    void Stop();

    // Queues one frame for a connection; false when it is gone. Never blocks on the
    // peer; thread-safe; frames to one connection keep their order. A connection
    // whose queue would outgrow the limit is disconnected instead.
    bool Send(std::uint64_t connection, const std::string& payload);

    // From the frame handler of a connection, once the answer to its frame is
    // queued: whether it has signed in, as the handler will return, and what is
    // queued for it is written now rather than when the handler returns, so it does
    // not wait for what the handler goes on to send others.
    void Answered(std::uint64_t connection, bool signedIn);

    // Reads nothing more from one connection for this long (it asks too often: what
    // it sends meanwhile waits in TCP). Thread-safe.
    void Rest(std::uint64_t connection, std::chrono::milliseconds duration);

    // Ends one connection once everything queued before has been written, or after
    // the limits' close grace at the latest (its close handler follows on a worker
    // thread). From now on it counts as one not signed in, the first to make room
    // for a newcomer.
    void Close(std::uint64_t connection);

private:
    struct Connection;
    struct Shared;
    using Clock = std::chrono::steady_clock;

    void Run();
    // Whether a newcomer finds a place: free, made by ending leaving, not to be had
    // (every place is taken by signed-in members), or soon, when connections whose
    // sign-ins are on their way have signed in or had their time (look again by retry).
    enum class Place { Free, Made, None, Wait };

    void AcceptReady();
    // Finds a place for a new connection: what it tells, and the connection to end
    // for it when Made. Reads a connection whose bytes have come unread.
    Place FindPlace(Connection*& leaving, Clock::time_point& retry);
    // Accepts nothing until then, or until a place may have freed when forRoom.
    void PauseAccepting(Clock::time_point until, bool forRoom);
    void ResumeAccepting();
    void ReadReady(const std::shared_ptr<Connection>& connection, std::uint32_t events);
    // Hands the frames read to the workers; the connection is not read meanwhile.
    void Dispatch(const std::shared_ptr<Connection>& connection, std::vector<std::string> frames);
    // Its stream ended: it is no longer watched, and ends once its frames are handled.
    void PeerGone(Connection& connection);
    // Takes the connections other threads handed over as changed and marks them;
    // whether there were any.
    bool TakeChanged();
    // Marks a connection to be looked at this turn.
    void Mark(Connection& connection);
    // Resumes accepting once its pause is over; when it is, if not.
    Clock::time_point ReviewAccepting(Clock::time_point now);
    // Applies the time-outs and bounds to every connection, or to those marked;
    // the next time something falls due for them.
    Clock::time_point ReviewAll(Clock::time_point now);
    Clock::time_point ReviewMarked(Clock::time_point now);
    // Applies them to one connection, reading it only while its frame may grow;
    // the next time something falls due for it.
    Clock::time_point ReviewOne(Connection& connection, Clock::time_point now);
    // The bytes its unfinished frame may hold after its next read.
    static std::size_t WantedBytes(const Connection& connection);
    // Whether its unfinished frame may grow to wanted bytes within the budget.
    bool HasRoom(const Connection& connection, std::size_t wanted) const;
    // Makes room for its unfinished frame to complete (at least wanted bytes), ending
    // connections that claim more than that frame will hold, the largest first;
    // false, with none ended, when they could not make the room and it must wait.
    bool MakeFrameRoom(Connection& connection, std::size_t wanted);
    void SetReading(Connection& connection, bool reading);
    // Ends a connection on the loop: its unfinished frame stops counting and its
    // close handler is queued after its frames.
    void End(Connection& connection);
    // Forgets the connections ended since the last sweep.
    void Sweep();
    void WriteQueued(Connection& connection);
    bool Queue(std::uint64_t id, std::string bytes, bool closeAfter);
    // Makes room in the write budget for wanted more bytes of a connection whose
    // queue would then hold claim bytes, disconnecting connections whose queues are
    // larger than claim, the largest first; false, with none disconnected, when
    // that would not make the room. Called with no connection's lock held.
    bool MakeQueueRoom(const Connection& connection, std::size_t claim, std::size_t wanted);
    std::shared_ptr<Connection> Find(std::uint64_t id);

    ClassroomLimits limits_;
    std::shared_ptr<Shared> shared_;  // the handlers and the loop's wake-up, kept by queued work
    int listenFd_ = -1;
    int pollFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread loop_;
    std::atomic<bool> stopping_{false};
    ConnectionWorkers workers_;
    SocketCloser closer_;
    ConnectionEventLog events_;
    // Written by the loop only, under mutex_; the loop reads it without the lock.
    std::map<std::uint64_t, std::shared_ptr<Connection>> connections_;
    mutable std::mutex mutex_;                 // guards connections_ for other threads
    std::atomic<std::size_t> queuedTotal_{0};  // the write budget's use: bytes queued for all connections
    // The loop's own state.
    std::vector<std::uint64_t> ended_;
    std::size_t claimedBytes_ = 0;  // the budget's use: every connection's claim
    std::uint64_t nextId_ = 1;
    Clock::time_point acceptPausedUntil_{};
    bool acceptPaused_ = false;
    bool waitingForRoom_ = false;  // accepting rests while every place is on its way
    bool trimWanted_ = false;
    // The connections a newcomer may take the place of, by id: those not signed in
    // and those asked to close (and, until a look at them, some that have signed in).
    std::map<std::uint64_t, Connection*> mayLeave_;
    std::size_t openCount_ = 0;  // connections not ended
    std::vector<int> closing_;   // sockets of connections ended this turn
    // Connections to look at this turn (each marked once); what other threads handed over.
    std::vector<Connection*> marked_;
    std::vector<std::uint64_t> taken_;
    Clock::time_point reviewDue_{};  // when something falls due for a connection at the earliest
    bool reviewAll_ = false;         // room freed for a frame that waits for the budget
    std::size_t starvedCount_ = 0;   // connections whose frame waits for the budget
    // The least further room one of them needs, or less (then a review finds none).
    std::size_t leastStarvedNeed_ = 0;
    Clock::time_point lastTrim_{};
};

}  // namespace classroom
