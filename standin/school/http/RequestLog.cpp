/*
 * Keeps a bounded, locked history of requests and lets threads wait for arrivals. Append cuts a
 * request outside the lock, numbers and stores it under the lock, then notifies arrived_, on which
 * WaitFor sleeps. The readers copy out under the same lock, so none sees a request half stored.
 */
#include "http/RequestLog.h"

#include <chrono>

namespace school {

namespace {

void cut(QByteArray& bytes)
{
    if (bytes.size() > RequestLog::kBodyBytes) {
        bytes.truncate(RequestLog::kBodyBytes);
        // Releases the capacity past the cut, so a large upload keeps only kBodyBytes once stored.
        bytes.squeeze();
    }
}

}  // namespace

void RequestLog::Append(HttpRequest request)
{
    cut(request.body);
    // The first kParts parts stay; later ones go from the end.
    while (request.formParts.size() > kParts) {
        request.formParts.removeLast();
    }
    for (HttpRequest::FormPart& part : request.formParts) {
        cut(part.content);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Numbers are given under the lock, so they rise in storage order.
        request.sequence = nextSequence_++;
        requests_.push_back(std::move(request));
        while (requests_.size() > static_cast<size_t>(kKept)) {
            requests_.pop_front();
        }
    }
    // Notified after the lock is released, so woken waiters can take it at once.
    arrived_.notify_all();
}

QVector<HttpRequest> RequestLog::All() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return QVector<HttpRequest>(requests_.begin(), requests_.end());
}

QVector<HttpRequest> RequestLog::ForPath(const QString& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    QVector<HttpRequest> result;
    for (const auto& r : requests_) {
        if (r.path == path) {
            result.append(r);
        }
    }
    return result;
}

int RequestLog::Count(const QString& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return CountLocked(path);
}

bool RequestLog::WaitFor(const QString& path, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping and after each wake, so a count already reached
    // returns true at once. Only stored requests count, so any dropped by Clear or by the kKept
    // limit no longer count.
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return CountLocked(path) >= count; });
}

void RequestLog::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

// Caller holds mutex_; linear in the stored requests.
int RequestLog::CountLocked(const QString& path) const
{
    int n = 0;
    for (const auto& r : requests_) {
        if (r.path == path) {
            ++n;
        }
    }
    return n;
}

}  // namespace school
