#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace classroom {

// Closes sockets on a thread of its own. Closing a socket with unread bytes resets
// it, and over loopback the peer's queued bytes are freed right then, on the
// closing thread: under a flood of connections that push megabytes and are ended,
// that is most of the work, and it must not hold up the thread that serves the rest.
// Thread-safe.
class SocketCloser {
public:
    SocketCloser() = default;
    ~SocketCloser();  // closes what is left

    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

    void Start();
    // Closes every socket handed over and joins the thread.
    void Stop();
    // Takes the descriptors over and empties the list; closed at once when the
    // thread does not run.
    void Close(std::vector<int>& fds);

private:
    void Run();

    std::mutex mutex_;  // guards what follows
    std::condition_variable wake_;
    std::deque<int> sockets_;
    std::thread thread_;
    bool stopping_ = false;
};

}  // namespace classroom
