#pragma once

#include "http/HttpRequest.h"

#include <QVector>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace school {

// The newest requests a server received, in arrival order: at most kKept, each
// with its body and part contents cut to their first kBodyBytes, so that no
// client can make the log grow without bound. Written by the server's threads,
// read from any thread; every operation takes one short lock.
class RequestLog {
public:
    static constexpr int kKept = 1000;
    static constexpr int kBodyBytes = 4096;
    static constexpr int kParts = 16;

    // Stores a cut copy, numbering it with the next sequence number, and wakes
    // waiters; the oldest goes when kKept are stored.
    void Append(HttpRequest request);
    // A copy of every request, in arrival order.
    QVector<HttpRequest> All() const;
    // A copy of the requests for one path (exact, case-sensitive), in arrival order.
    QVector<HttpRequest> ForPath(const QString& path) const;
    int Count(const QString& path) const;
    // Blocks the calling thread until at least `count` requests for the path have
    // arrived or the time is up; true when they have. The server goes on meanwhile,
    // but a client that needs the calling thread's event loop does not.
    bool WaitFor(const QString& path, int count, int timeoutMs) const;
    // Forgets the stored requests; sequence numbers keep counting.
    void Clear();

private:
    int CountLocked(const QString& path) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::deque<HttpRequest> requests_;
    quint64 nextSequence_ = 1;
};

}  // namespace school
