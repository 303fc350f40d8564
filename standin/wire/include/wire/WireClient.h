#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace classroom::wire {

class ServiceLog;

// One client connection to the classroom service with a reader thread and a writer
// thread of its own. The reader thread connects, then hands every frame it reads to
// the frame handler until the stream ends; the writer thread writes the first frame
// and then the outgoing queue, so that no sender waits for a service that does not
// read.
class WireClient {
public:
    // Bytes waiting to be written; a Send that would queue more ends the connection
    // as lost instead. A single frame is always taken when nothing waits.
    static constexpr std::size_t kMaxQueuedBytes = 8u * 1024u * 1024u;

    // Both handlers run on the reader thread; problems of the connection are written
    // to log, which must outlive the client. onFrame gets each frame's payload.
    // onClosed runs once when the connection failed or ended (also when the outgoing
    // queue overflowed), unless Close() ended it.
    using FrameHandler = std::function<void(const std::string& payload)>;
    using ClosedHandler = std::function<void(bool connected)>;

    WireClient(FrameHandler onFrame, ClosedHandler onClosed, const ServiceLog& log);
    // Closes and joins; must not run on the reader thread.
    ~WireClient();

    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    // Starts the reader thread (named threadName, at most 15 characters); called once.
    void Start(const std::string& address, const std::string& firstFrame, const std::string& threadName);

    // Queues one frame from any thread; never waits for the service. Frames keep
    // their order and follow the first frame. False when the connection has ended,
    // the payload is longer than a frame may be, or the queue overflowed (which
    // ends the connection).
    bool Send(const std::string& payload);

    // Ends the connection without calling onClosed, drops the frames still queued
    // and joins the reader thread (when called from the reader thread itself, only
    // ends the connection).
    void Close();

private:
    void Run(std::string address, std::string firstFrame);
    void WriteLoop(int fd);

    FrameHandler onFrame_;
    ClosedHandler onClosed_;
    const ServiceLog& log_;
    std::mutex mutex_;        // guards everything below but the threads
    std::string threadName_;  // set by Start
    std::condition_variable wake_;
    int fd_ = -1;                    // open while the reader thread runs its connection
    bool closing_ = false;           // Close() was called
    bool ending_ = false;            // nothing more is written: ended, failed, overflowed or closed
    std::deque<std::string> queue_;  // encoded frames
    std::size_t queuedBytes_ = 0;
    std::thread reader_;
    std::thread writer_;  // started and joined by the reader thread
};

}  // namespace classroom::wire
