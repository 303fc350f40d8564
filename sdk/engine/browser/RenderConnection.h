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
class RenderConnection {
 public:
  // Called on the reader thread with the frames of one read, in order; the
  // frame data is valid only during the call.
  struct Frame {
    Wire type;
    const char* payload;
    size_t size;
  };
  using FrameSink = std::function<void(const std::vector<Frame>& frames)>;
  // Called once on the reader thread when the socket closed and the child has
  // been reaped.
  using LostSink = std::function<void()>;

  // Starts program with args (after the program name). Null when the program
  // is missing, not executable or cannot be started; the reason is logged.
  static std::unique_ptr<RenderConnection> Start(const std::string& program, const std::vector<std::string>& args,
                                                 FrameSink on_frames, LostSink on_lost);
  ~RenderConnection();

  // Sends one finished frame; frames from one thread keep their order, frames
  // from several threads are never interleaved. False when the child is gone.
  // Any thread.
  bool Send(const std::string& frame);
  // Closes the socket (the child then exits), waits for the child (killing it
  // after a grace period) and joins the reader. Not on the reader thread.
  void Close();
  pid_t pid() const { return pid_; }

 private:
  RenderConnection(int fd, pid_t pid, FrameSink on_frames, LostSink on_lost);
  void ReadLoop();
  void Reap();

  const int fd_;
  const pid_t pid_;
  FrameSink on_frames_;
  LostSink on_lost_;
  std::mutex write_mutex_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> write_failed_{false};
  std::thread reader_;
};

}  // namespace internal
}  // namespace engine
