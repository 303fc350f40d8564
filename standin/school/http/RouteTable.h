#pragma once

#include "http/HttpHandler.h"
#include "http/RouteScript.h"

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
    void setHandler(const QString& path, HttpHandler handler);
    void setPrefixHandler(const QString& prefix, HttpHandler handler);
    void remove(const QString& pathOrPrefix);
    // The exact route, else the route of the longest matching prefix; empty when none.
    HttpHandler handlerFor(const QString& path) const;

    void setScript(const QString& path, const RouteScript& script);
    void clearScript(const QString& path);
    void clearScripts();
    std::optional<RouteScript> scriptFor(const QString& path) const;

private:
    mutable std::mutex mutex_;
    QHash<QString, HttpHandler> exact_;
    QMap<QString, HttpHandler> prefixes_;
    QHash<QString, RouteScript> scripts_;
};

}  // namespace school
