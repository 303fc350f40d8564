#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace classroom::wire {

// One client connection to the classroom service with its own reader thread.
// The reader thread connects, writes the first frame, then hands every frame it
// reads to the frame handler until the stream ends.
class WireClient {
public:
    // Both handlers run on the reader thread. onFrame gets each frame's payload.
    // onClosed runs once when the connection failed or ended, unless Close() ended it.
    using FrameHandler = std::function<void(const std::string& payload)>;
    using ClosedHandler = std::function<void(bool connected)>;

    WireClient(FrameHandler onFrame, ClosedHandler onClosed);
    // Closes and joins; must not run on the reader thread.
    ~WireClient();

    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    // Starts the reader thread (named threadName, at most 15 characters); called once.
    void Start(const std::string& address, const std::string& firstFrame, const std::string& threadName);

    // Writes one frame from any thread. Frames sent while the connection is still
    // being made are written right after the first frame. False when the connection
    // has ended or the write failed.
    bool Send(const std::string& payload);

    // Ends the connection without calling onClosed and joins the reader thread
    // (when called from the reader thread itself, only ends the connection).
    void Close();

private:
    void Run(std::string address, std::string firstFrame, std::string threadName);

    FrameHandler onFrame_;
    ClosedHandler onClosed_;
    std::mutex mutex_;  // guards fd_, closing_ and serialises writes
    int fd_ = -1;
    bool closing_ = false;
    bool connecting_ = true;
    std::vector<std::string> queued_;
    std::thread reader_;
};

}  // namespace classroom::wire
