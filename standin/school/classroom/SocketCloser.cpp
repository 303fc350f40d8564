/*
 * Close queues descriptors for one worker thread that Start launches and that closes them in
 * order. Stop sets stopping_, wakes the worker and joins it once the queue is empty. Close closes
 * inline while no worker runs or one is stopping.
 */
#include "SocketCloser.h"

#include <pthread.h>
#include <unistd.h>

namespace classroom {

SocketCloser::~SocketCloser()
{
    Stop();
}

void SocketCloser::Start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread(&SocketCloser::Run, this);
}

void SocketCloser::Stop()
{
    // Joining happens outside the lock because Run needs the mutex to drain what is still queued.
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        thread.swap(thread_);
    }
    wake_.notify_all();
    if (thread.joinable())
        thread.join();
}

void SocketCloser::Close(std::vector<int>& fds)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable() && !stopping_) {
            sockets_.insert(sockets_.end(), fds.begin(), fds.end());
            fds.clear();
            wake_.notify_one();
            return;
        }
    }
    for (const int fd : fds)
        ::close(fd);
    fds.clear();
}

void SocketCloser::Run()
{
    pthread_setname_np(pthread_self(), "classroom-close");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !sockets_.empty(); });
        if (sockets_.empty())
            return;  // stopping, and everything handed over is closed
        const int fd = sockets_.front();
        sockets_.pop_front();
        // The lock is released during close so that Close callers never wait on a slow close.
        lock.unlock();
        ::close(fd);
        lock.lock();
    }
}

}  // namespace classroom
