/*
 * Runs one client connection on two threads of its own. Start launches the reader thread, which
 * connects, puts the first frame at the head of the queue and starts the writer thread, then hands
 * each frame it reads to onFrame until the stream ends. Send only appends to the queue that the
 * writer thread drains. One mutex guards the queue, the descriptor and the ending/closing flags,
 * and shutting down the socket is how any thread wakes the others. The reader thread alone closes
 * the descriptor, after joining the writer, and runs onClosed only when Close was not called.
 */
#include "wire/WireClient.h"

#include "wire/ServiceLog.h"
#include "wire/Wire.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace classroom::wire {

WireClient::WireClient(FrameHandler onFrame, ClosedHandler onClosed, const ServiceLog& log)
    : onFrame_(std::move(onFrame)),
      onClosed_(std::move(onClosed)),
      log_(log)
{
}

WireClient::~WireClient()
{
    Close();
}

void WireClient::Start(const std::string& address, const std::string& firstFrame, const std::string& threadName)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // pthread_setname_np on Linux takes at most 16 bytes including the terminator, so the name
        // is cut to 15 characters.
        threadName_ = threadName.substr(0, 15);
    }
    reader_ = std::thread(&WireClient::Run, this, address, firstFrame);
}

bool WireClient::Send(const std::string& payload)
{
    std::string frame = EncodeFrame(payload);
    std::lock_guard<std::mutex> lock(mutex_);
    // EncodeFrame returns an empty string only for a payload over kMaxFrameBytes.
    if (frame.empty()) {
        log_.Write("a frame of %zu bytes is longer than the service takes; not sent", payload.size());
        return false;
    }
    if (ending_)
        return false;
    // The non-empty check lets a single large frame through: a 10 MiB frame on an empty queue is
    // taken even though it exceeds the 8 MiB limit.
    if (!queue_.empty() && queuedBytes_ + frame.size() > kMaxQueuedBytes) {
        log_.Write("the classroom service does not read (%zu bytes wait for it); connection ended", queuedBytes_);
        ending_ = true;
        queue_.clear();
        queuedBytes_ = 0;
        wake_.notify_all();
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR);  // the reader sees the end and reports the lost link
        return false;
    }
    queuedBytes_ += frame.size();
    queue_.push_back(std::move(frame));
    wake_.notify_all();
    return true;
}

void WireClient::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        ending_ = true;
        queue_.clear();
        queuedBytes_ = 0;
        wake_.notify_all();
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR);  // also returns a writer blocked in send
    }
    // A thread cannot join itself, so a Close from inside a handler only ends the link.
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id())
        reader_.join();
}

void WireClient::Run(std::string address, std::string firstFrame)
{
    pthread_setname_np(pthread_self(), threadName_.c_str());
    const int fd = ConnectTo(address);
    std::string first = EncodeFrame(firstFrame);
    // Connected also when the queue overflowed meanwhile: that ends the link, lost.
    const bool connected = fd >= 0 && !first.empty();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // If Close or an overflow set ending_ during the connect, the new socket is closed unused.
        if (connected && !ending_) {
            fd_ = fd;
            queuedBytes_ += first.size();
            // The first frame goes in front of any frames that Send queued while the connect was
            // under way.
            queue_.push_front(std::move(first));
            writer_ = std::thread(&WireClient::WriteLoop, this, fd);
        } else {
            if (fd >= 0)
                ::close(fd);
            ending_ = true;
            queue_.clear();
            queuedBytes_ = 0;
        }
    }
    // The writer thread exists only when the connection was made.
    if (writer_.joinable()) {
        std::string payload;
        while (ReadFrame(fd, payload))
            onFrame_(payload);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
            queue_.clear();
            queuedBytes_ = 0;
            wake_.notify_all();
            ::shutdown(fd, SHUT_RDWR);
        }
        // The descriptor stays open until the writer has returned.
        writer_.join();
    }
    bool closedByOwner = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closedByOwner = closing_;
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    // When Close was called, onClosed is suppressed even if the link also failed.
    if (!closedByOwner)
        onClosed_(connected);
}

void WireClient::WriteLoop(int fd)
{
    pthread_setname_np(pthread_self(), threadName_.c_str());
    for (;;) {
        std::string next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate also covers spurious wake-ups and a notify that came before the wait.
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            if (ending_)
                return;
            next = std::move(queue_.front());
            queue_.pop_front();
            // The frame being written no longer counts toward the limit.
            queuedBytes_ -= next.size();
        }
        if (!WriteBytes(fd, next)) {
            std::lock_guard<std::mutex> lock(mutex_);
            // No failure is logged once Close or the reader has already ended the link.
            if (!ending_)
                log_.Write("write to the classroom service failed; connection ended");
            ending_ = true;
            queue_.clear();
            queuedBytes_ = 0;
            ::shutdown(fd, SHUT_RDWR);  // the reader sees the end and reports the lost link
            return;
        }
    }
}

}  // namespace classroom::wire
