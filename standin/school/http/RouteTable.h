#pragma once

#include "http/HttpHandler.h"
#include "http/RouteScript.h"

#include <QtGlobal>

#include <QHash>
#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace school {

// The server's routes and scripts, keyed by path exactly as sent (letter case
// counts). Internal to HttpServer. Every operation takes one short lock; handlers
// are copied out and called without it.
class RouteTable {
public:
    static constexpr qint64 kDefaultBodyLimit = 1024 * 1024;

    void SetHandler(const QString& path, HttpHandler handler);
    void SetPrefixHandler(const QString& prefix, HttpHandler handler);
    void Remove(const QString& pathOrPrefix);
    // The exact route, else the route of the longest matching prefix; empty when none.
    HttpHandler HandlerFor(const QString& path) const;

    // The largest request body a path takes: its own limit, else the default.
    void SetBodyLimit(const QString& path, qint64 bytes);
    qint64 BodyLimitFor(const QString& path) const;
    // The largest of the default and every path's limit.
    qint64 LargestBodyLimit() const;

    void SetScript(const QString& path, const RouteScript& script);
    void ClearScript(const QString& path);
    void ClearScripts();
    std::optional<RouteScript> ScriptFor(const QString& path) const;

private:
    mutable std::mutex mutex_;
    QHash<QString, HttpHandler> exact_;
    QMap<QString, HttpHandler> prefixes_;
    QHash<QString, RouteScript> scripts_;
    QHash<QString, qint64> bodyLimits_;
};

}  // namespace school
