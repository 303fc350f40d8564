#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Wire.h"

namespace engine {
namespace internal {

// The render program as a child process and the socket pair that joins it to
// this process. The child gets its end as an inherited descriptor, dies with
// this process (PR_SET_PDEATHSIG) and ends when the socket closes.
//
// One thread (the engine's UI thread) watches the socket and calls OnReady: it
// reads and hands over whole frames itself, and writes what Send could not
// write at once. Send never blocks, so neither side can wait on the other.
class RenderConnection {
public:
    // Called on the watching thread with the frames of one read, in order; the
    // frame data is valid only during the call.
    struct Frame {
        Wire type;
        const char* payload;
        size_t size;
    };
    using FrameSink = std::function<void(const std::vector<Frame>& frames)>;
    // Called once, on a thread of the connection's own, when the socket closed
    // and the child has been reaped.
    using LostSink = std::function<void()>;
    // Called from Send's thread when output waits for the socket to take it: the
    // watching thread should poll again (it then wants to write).
    using OutputWaker = std::function<void()>;

    // Starts program with args (after the program name). Null when the program
    // is missing, not executable or cannot be started; the reason is logged.
    static std::unique_ptr<RenderConnection> Start(const std::string& program, const std::vector<std::string>& args,
                                                   FrameSink on_frames, LostSink on_lost, OutputWaker wake);
    ~RenderConnection();

    // Queues one finished frame: frames keep the order of the calls, and a frame
    // is never interleaved with another. False when the child is gone. Any
    // thread; never blocks on the socket.
    bool Send(const std::string& frame);
    // Closes the socket after writing what is queued (for at most a second; the
    // child then exits), waits for the child (killing it after a grace period)
    // and for the reaping thread. Not on the watching thread while it watches.
    void Close();
    pid_t pid() const { return pid_; }

    // For the watching thread.
    int fd() const { return fd_; }
    bool WantsWrite();
    // Reads and hands over what arrived, writes what waits. After the socket
    // closed or a malformed frame, Lost() holds and the thread stops watching.
    void OnReady(short revents);
    bool Lost() const { return lost_.load(); }

private:
    RenderConnection(int fd, pid_t pid, FrameSink on_frames, LostSink on_lost, OutputWaker wake);
    void ReadAvailable();
    // Writes data until the socket is full; done says how much went. False when
    // the connection failed.
    bool WriteSome(const char* data, size_t size, size_t& done);
    // Writes queued output until the socket is full; false when it failed.
    bool FlushLocked();
    void MarkLost();
    void StartReaper();
    void Reap();

    const int fd_;
    const pid_t pid_;
    FrameSink on_frames_;
    LostSink on_lost_;
    OutputWaker wake_;
    FrameBuffer input_;
    std::vector<Frame> frames_;
    std::atomic<bool> lost_{false};

    std::mutex output_mutex_;
    std::string output_;
    size_t output_begin_ = 0;

    std::atomic<bool> closed_{false};
    std::atomic<bool> write_failed_{false};
    std::mutex reaper_mutex_;
    std::thread reaper_;
};

}  // namespace internal
}  // namespace engine
