/*
 * Holds exact routes in a hash, prefix routes in a map, and per-path body limits and scripts, all
 * behind one mutex. Lookups hand back copies. HandlerFor prefers an exact path over any prefix.
 */
#include "http/RouteTable.h"

#include <algorithm>

namespace school {

void RouteTable::SetHandler(const QString& path, HttpHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A handler already set for the same path is replaced.
    exact_.insert(path, std::move(handler));
}

void RouteTable::SetPrefixHandler(const QString& prefix, HttpHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    prefixes_.insert(prefix, std::move(handler));
}

void RouteTable::Remove(const QString& pathOrPrefix)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // One name clears both kinds of route, so an exact path and a prefix spelled the same go
    // together.
    exact_.remove(pathOrPrefix);
    prefixes_.remove(pathOrPrefix);
}

HttpHandler RouteTable::HandlerFor(const QString& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto exact = exact_.constFind(path);
    if (exact != exact_.constEnd()) {
        return *exact;
    }
    HttpHandler best;
    int bestLength = -1;
    // Scans every prefix. Example: with "/a/" and "/a/b/", the path "/a/b/c" gets "/a/b/"; an
    // empty prefix matches any path but wins only when no longer prefix matches.
    for (auto it = prefixes_.constBegin(); it != prefixes_.constEnd(); ++it) {
        if (it.key().size() > bestLength && path.startsWith(it.key())) {
            best = it.value();
            bestLength = it.key().size();
        }
    }
    return best;
}

void RouteTable::SetBodyLimit(const QString& path, qint64 bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A negative limit is stored as 0.
    bodyLimits_.insert(path, std::max<qint64>(bytes, 0));
}

qint64 RouteTable::BodyLimitFor(const QString& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Limits are looked up by exact path only; a path served by a prefix route gets the default
    // unless that path has its own limit.
    return bodyLimits_.value(path, kDefaultBodyLimit);
}

qint64 RouteTable::LargestBodyLimit() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Starts from the default, so a limit set below it never lowers the result.
    qint64 largest = kDefaultBodyLimit;
    for (const qint64 limit : bodyLimits_) {
        largest = std::max(largest, limit);
    }
    return largest;
}

void RouteTable::SetScript(const QString& path, const RouteScript& script)
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.insert(path, script);
}

void RouteTable::ClearScript(const QString& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.remove(path);
}

void RouteTable::ClearScripts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.clear();
}

std::optional<RouteScript> RouteTable::ScriptFor(const QString& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = scripts_.constFind(path);
    if (it == scripts_.constEnd()) {
        return std::nullopt;
    }
    // A copy, usable after the lock is released.
    return *it;
}

}  // namespace school
