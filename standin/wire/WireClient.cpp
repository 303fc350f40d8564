#include "wire/WireClient.h"

#include "wire/Wire.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace classroom::wire {

WireClient::WireClient(FrameHandler onFrame, ClosedHandler onClosed)
    : onFrame_(std::move(onFrame)), onClosed_(std::move(onClosed))
{
}

WireClient::~WireClient()
{
    Close();
}

void WireClient::Start(const std::string& address, const std::string& firstFrame, const std::string& threadName)
{
    reader_ = std::thread(&WireClient::Run, this, address, firstFrame, threadName);
}

bool WireClient::Send(const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_)
        return false;
    if (connecting_) {
        queued_.push_back(payload);
        return true;
    }
    return fd_ >= 0 && WriteFrame(fd_, payload);
}

void WireClient::Close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR);
    }
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id())
        reader_.join();
}

void WireClient::Run(std::string address, std::string firstFrame, std::string threadName)
{
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    const int fd = ConnectTo(address);
    bool connected = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd >= 0 && !closing_) {
            fd_ = fd;
            connected = WriteFrame(fd_, firstFrame);
            for (const std::string& frame : queued_)
                connected = connected && WriteFrame(fd_, frame);
        } else if (fd >= 0) {
            ::close(fd);
        }
        connecting_ = false;
        queued_.clear();
    }
    if (connected) {
        std::string payload;
        while (ReadFrame(fd, payload))
            onFrame_(payload);
    }
    bool closedByOwner = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closedByOwner = closing_;
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        closing_ = true;
    }
    if (!closedByOwner)
        onClosed_(connected);
}

}  // namespace classroom::wire
