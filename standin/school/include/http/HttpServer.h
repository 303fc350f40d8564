#pragma once

#include "http/HttpHandler.h"
#include "http/HttpReply.h"
#include "http/HttpRequest.h"
#include "http/RouteScript.h"
#include "http/TlsIdentity.h"

#include <QString>
#include <QVector>

#include <memory>

namespace school {

// A small HTTP/1.1 server on 127.0.0.1 that runs on its own threads: a blocked
// caller (a GUI thread in a nested event loop, say) never blocks it. It serves the
// routes it is given, records the requests it receives (the newest, bodies cut),
// and can be scripted per path to answer late, with another status, with a
// cut-short body, or never.
//
// A client that is slow or silent keeps no one else waiting: requests are read
// whole, head and body, without a thread of their own, each answered on a worker
// thread, and a connection whose request line and headers have not all come
// within a few seconds of their first byte (or whose TLS handshake takes as long,
// or that sends no request for as long) is closed; one whose body has not all come
// within kRequestTimeMs of the request's first byte (SetRequestTimeLimit) is
// answered 408 and closed. The bodies being read take kBodyBudgetBytes at most
// together: a request whose body would take more is answered 503 and its
// connection closed (so no body larger than that is ever taken, whatever its
// path's limit).
//
// A request body larger than its path's limit (SetBodyLimit; kDefaultBodyLimit
// otherwise) is refused with 413 and the connection closed: from the headers,
// before any of the body is read, when Content-Length announces more; as soon as
// it is more, for a chunked body. No handler or script sees a refused request; it
// is recorded without its body.
//
// Paths are compared exactly as the client sent them (letter case counts, no
// percent-decoding, without the query). Every operation may be called from any
// thread at any time, except that start and stop must not run concurrently with
// each other and stop must not be called from inside a handler.
class HttpServer {
public:
    static constexpr qint64 kDefaultBodyLimit = 1024 * 1024;
    static constexpr int kRequestTimeMs = 30000;
    static constexpr qint64 kBodyBudgetBytes = 64 * 1024 * 1024;
    // What Requests() keeps: the newest kLoggedRequests requests, each body and
    // each form part's content cut to its first kLoggedBodyBytes (the handlers get
    // them whole).
    static constexpr int kLoggedRequests = 1000;
    static constexpr int kLoggedBodyBytes = 4096;

    HttpServer();
    ~HttpServer();  // stops the server
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1 only, on the given port (0: a free port the system picks) and
    // starts serving. False when the port cannot be bound, the TLS identity cannot
    // be used or the server runs already.
    bool Start(quint16 port = 0);
    // Serve HTTPS with this identity from the next start on (an empty one: plain
    // HTTP again). Not while running.
    void SetTlsIdentity(const TlsIdentity& identity);
    // How long a whole request may take from its first byte to its body's end (at
    // least 1 ms), from the next start on. Not while running.
    void SetRequestTimeLimit(int ms);
    // Stops serving: held and delayed requests end without an answer, open
    // connections are closed, and every thread of the server is joined before it
    // returns. It never waits for a client. Safe to call twice; start may follow.
    void Stop();
    bool IsRunning() const;
    // The bound port, 0 when not running.
    quint16 Port() const;
    // "http://127.0.0.1:<port>" ("https://" with a TLS identity), empty when not running.
    QString BaseUrl() const;

    // Routes. A handler runs on a server thread (see HttpHandler). A path route wins
    // over a prefix route; among prefixes the longest wins. Unknown paths get 404.
    void SetHandler(const QString& path, HttpHandler handler);
    void SetReply(const QString& path, const HttpReply& reply);
    void SetPrefixHandler(const QString& prefix, HttpHandler handler);
    void RemoveRoute(const QString& pathOrPrefix);
    // The largest request body the exact path takes. Set it before start: the
    // server reads no body larger than the default and the limits set by then.
    void SetBodyLimit(const QString& path, qint64 bytes);

    // Scripts, per exact path, for every method; they hold until cleared.
    void SetScript(const QString& path, const RouteScript& script);
    void ClearScript(const QString& path);
    void ClearScripts();
    // Shorthands that each set a script of one field.
    void FailWithStatus(const QString& path, int status);
    void DelayAnswer(const QString& path, int delayMs);
    void HoldAnswer(const QString& path);
    void AnswerMalformed(const QString& path);
    void ReplaceAnswer(const QString& path, const HttpReply& reply);
    void AnswerRaw(const QString& path, const QByteArray& bytes);

    // Recorded requests (copies), in arrival order; recorded when the request has
    // been read, before any script acts on it. Only the newest kLoggedRequests are
    // kept, with bodies cut (HttpRequest::bodyBytes tells the whole length).
    QVector<HttpRequest> Requests() const;
    QVector<HttpRequest> Requests(const QString& path) const;
    // Among the kept requests.
    int RequestCount(const QString& path) const;
    // Blocks the calling thread until `count` requests for the path are kept or
    // the time is up; true when they are. A client that needs the calling thread's
    // event loop (a web page, a network reply) cannot send meanwhile: poll
    // RequestCount with QTRY_* there instead.
    bool WaitForRequests(const QString& path, int count, int timeoutMs) const;
    void ClearRequests();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace school
