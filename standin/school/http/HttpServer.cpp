/*
 * Runs a loopback HTTP or HTTPS test server on LoopbackHttpCore. Start may build a TLS context,
 * routes six methods to one catch-all handler, adds a pre-routing hook and binds a port.
 * RefuseAnnounced answers 413 before a body is read when the announced length or the connection's
 * flag is over the path's limit. Otherwise Dispatch checks the measured body, records the request
 * and applies any RouteScript (wait, hold, raw bytes, status, replacement, truncation), then
 * answers from a handler or with 404. Stop sets the shared stopping flag under stopMutex and wakes
 * waiting workers before stopping the core.
 */
#include "http/HttpServer.h"

#include "http/ConnectionStream.h"
#include "http/LoopbackHttpCore.h"
#include "http/RequestCapture.h"
#include "http/RequestLog.h"
#include "http/RouteTable.h"

#include <QLoggingCategory>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>

namespace school {

Q_LOGGING_CATEGORY(lcHttp, "school.http", QtInfoMsg)

static_assert(HttpServer::kDefaultBodyLimit == RouteTable::kDefaultBodyLimit, "one default body limit");
static_assert(HttpServer::kLoggedRequests == RequestLog::kKept, "one request log size");
static_assert(std::chrono::milliseconds(HttpServer::kRequestTimeMs) == LoopbackHttpCore::kRequestTime,
              "one time for a whole request");
static_assert(HttpServer::kLoggedBodyBytes == RequestLog::kBodyBytes, "one logged body size");
static_assert(HttpServer::kBodyBudgetBytes == qint64(LoopbackHttpCore::kBodyBudget), "one budget for bodies");

namespace {

// Used only in the bind-failure log line; BaseUrl spells out the address itself.
const char* const kLoopback = "127.0.0.1";

// The length a request announces; -1 when it announces none (or none that reads
// as a length: the library then answers 400 itself).
qint64 announcedLength(const httplib::Request& req)
{
    if (!req.has_header("Content-Length")) {
        return -1;
    }
    const QByteArray digits = QByteArray::fromStdString(req.get_header_value("Content-Length")).trimmed();
    // Trimmed first, so surrounding spaces are allowed, but any sign or inner non-digit gives -1:
    // "12a" and "-5" both count as no length.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    bool ok = false;
    const qint64 length = digits.toLongLong(&ok);
    // A number too large for 64 bits is still a length over every limit.
    return ok ? length : std::numeric_limits<qint64>::max();
}

// Carries its own Content-Length of 17 and Connection: close, because ConnectionStream::Refuse
// writes these bytes exactly as they stand.
QByteArray payloadTooLarge()
{
    const QByteArray body = QByteArrayLiteral("Payload Too Large");
    return QByteArrayLiteral("HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain; charset=utf-8\r\n"
                             "Content-Length: ") +
           QByteArray::number(body.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + body;
}

QByteArray cutShort(const QByteArray& body)
{
    // Half of a 0- or 1-byte body would be empty, so a fixed, unterminated JSON fragment keeps the
    // answer broken; otherwise 10 bytes become the first 5.
    if (body.size() < 2) {
        return QByteArrayLiteral("{\"flag\":");
    }
    return body.left(body.size() / 2);
}

// A server context for the identity, or null (with a log line) when OpenSSL
// refuses the certificate or the key.
SSL_CTX* makeTlsContext(const TlsIdentity& identity)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        return nullptr;
    }
    // Handshakes below TLS 1.2 are refused.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    BIO* chain = BIO_new_mem_buf(identity.certificateChainPem.constData(), identity.certificateChainPem.size());
    // The first PEM certificate is taken as the server's own; with none, ok stays false and the
    // key is never installed.
    X509* leaf = chain ? PEM_read_bio_X509(chain, nullptr, nullptr, nullptr) : nullptr;
    bool ok = leaf && SSL_CTX_use_certificate(context, leaf) == 1;
    // SSL_CTX_use_certificate keeps its own reference, so the local one is released whether or not
    // it succeeded.
    X509_free(leaf);
    // Further certificates of the chain, if any, are sent after the server's own.
    while (ok) {
        X509* extra = PEM_read_bio_X509(chain, nullptr, nullptr, nullptr);
        if (!extra) {
            break;
        }
        // On success the context owns extra, so extra is freed here only when adding fails.
        if (SSL_CTX_add_extra_chain_cert(context, extra) != 1) {
            X509_free(extra);
            ok = false;
        }
    }
    BIO_free(chain);
    ERR_clear_error();  // the read past the chain's end leaves "no start line" queued
    BIO* keyBio = BIO_new_mem_buf(identity.privateKeyPem.constData(), identity.privateKeyPem.size());
    EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(keyBio);
    // SSL_CTX_check_private_key confirms that the key matches the certificate, so a mismatched
    // pair fails the whole context.
    ok = ok && key && SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    EVP_PKEY_free(key);
    if (!ok) {
        qCWarning(lcHttp) << "the TLS certificate or key cannot be used";
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

}  // namespace

// Worker threads reach this through the handler lambdas: port and tls are atomics read by the
// accessors, and stopping is guarded by stopMutex and signalled through stopSignal.
class HttpServer::Impl {
public:
    // Before the body is read: refuses (and records) a request that announces a
    // body over its path's limit; true when it did.
    bool RefuseAnnounced(const httplib::Request& req);
    // Logs the request without its body or form parts, logs the sizes, then has the connection
    // write the 413 and close.
    void Refuse(ConnectionStream* connection, const HttpRequest& request, qint64 bytes, qint64 limit);
    void Dispatch(const httplib::Request& req, httplib::Response& res);
    // Waits up to the time given (forever for a negative time); false when the
    // server began stopping or the client went away meanwhile.
    bool WaitUnlessStopping(int ms, const ConnectionStream* connection);

    RouteTable routes;
    RequestLog log;
    std::unique_ptr<LoopbackHttpCore> core;
    std::atomic<quint16> port{0};
    TlsIdentity tlsIdentity;
    std::atomic<bool> tls{false};
    // Handed to the core only in Start, so a new limit takes effect at the next Start.
    int requestTimeMs = kRequestTimeMs;

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    // Start resets it and Stop sets it; WaitUnlessStopping returns false as soon as it is true.
    bool stopping = false;
};

bool HttpServer::Impl::WaitUnlessStopping(int ms, const ConnectionStream* connection)
{
    // Wake now and then to notice a client that gave up, so its worker is freed
    // instead of being held until stop.
    constexpr auto kSlice = std::chrono::milliseconds(100);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(stopMutex);
    for (;;) {
        // Each wait lasts at most one slice; with ms 250 the waits are 100, 100 and 50 ms, and the
        // peer is checked between them.
        auto until = std::chrono::steady_clock::now() + kSlice;
        if (ms >= 0 && deadline < until) {
            until = deadline;
        }
        // The predicate is checked before sleeping, so a stop that came earlier also returns at
        // once.
        if (stopSignal.wait_until(lock, until, [this] { return stopping; })) {
            return false;
        }
        // The deadline is checked before the peer, so a wait that has run out returns true even if
        // the client has just gone.
        if (ms >= 0 && std::chrono::steady_clock::now() >= deadline) {
            return true;
        }
        // A null connection is never checked; only stopping or the deadline can end that wait.
        if (connection && connection->PeerClosed()) {
            return false;
        }
    }
}

bool HttpServer::Impl::RefuseAnnounced(const httplib::Request& req)
{
    // With no current connection there is nothing to refuse on, and the library goes on as usual.
    ConnectionStream* connection = LoopbackHttpCore::CurrentConnection();
    const qint64 announced = announcedLength(req);
    // With no announced length and no flag from the core, nothing is known to be too large yet, so
    // the body gets read.
    if (!connection || (announced < 0 && !connection->BodyTooLarge())) {
        return false;
    }
    // Only the request line and the headers have been read so far.
    const HttpRequest request = CaptureRequest(connection->Captured(), connection->Consumed(), req);
    const qint64 limit = routes.BodyLimitFor(request.path);
    // With a limit of 1000, a Content-Length of 1000 passes and 1001 is refused.
    if (announced <= limit && !connection->BodyTooLarge()) {
        return false;
    }
    // A chunked body is known to be larger only in part.
    Refuse(connection, request, std::max(announced, limit + 1), limit);
    // Handled stops the library's routing, so Dispatch never runs for this request.
    return true;
}

void HttpServer::Impl::Refuse(ConnectionStream* connection, const HttpRequest& request, qint64 bytes, qint64 limit)
{
    HttpRequest recorded = request;
    recorded.body.clear();
    recorded.formParts.clear();
    log.Append(recorded);
    qCInfo(lcHttp) << request.method << request.path << "-> 413: a body of" << bytes << "bytes, over the limit of"
                   << limit;
    const QByteArray answer = payloadTooLarge();
    connection->Refuse(answer.constData(), static_cast<size_t>(answer.size()));
}

void HttpServer::Impl::Dispatch(const httplib::Request& req, httplib::Response& res)
{
    ConnectionStream* connection = LoopbackHttpCore::CurrentConnection();
    if (connection) {
        // A GET's body, say, is the request's too, though the library reads none.
        connection->ConsumeRest();
    }
    // Unlike in RefuseAnnounced, the captured bytes now include the body.
    const HttpRequest request = CaptureRequest(connection ? connection->Captured() : std::string(),
                                               connection ? connection->Consumed() : 0, req);
    // A chunked body announces no length: it is measured once read.
    qint64 received = request.body.size();
    for (const auto& part : request.formParts) {
        received += part.content.size();
    }
    const qint64 limit = routes.BodyLimitFor(request.path);
    // The larger of received and bodyBytes decides: with a limit of 100, a 60-byte body plus two
    // 30-byte parts gives 120 and is refused. Without a connection nothing is refused.
    if (connection && std::max<qint64>(received, request.bodyBytes) > limit) {
        Refuse(connection, request, std::max<qint64>(received, request.bodyBytes), limit);
        return;
    }
    // The request is logged before any scripted wait, so WaitForRequests sees held or delayed
    // requests at once.
    log.Append(request);

    const std::optional<RouteScript> script = routes.ScriptFor(request.path);
    const bool held = script && script->noAnswer;
    // A held request waits with no deadline (-1) until stop or until the client leaves; a delay of
    // 0 or less does not wait at all.
    if (script && (held || script->delayMs > 0) && !WaitUnlessStopping(held ? -1 : script->delayMs, connection)) {
        // Stopping, or the client is gone: end the connection without an answer.
        if (connection) {
            connection->Drop();
        }
        return;
    }

    // The raw bytes go out as given, and Drop makes the library's own later writes fail, so
    // nothing follows them.
    if (script && script->rawAnswer) {
        qCDebug(lcHttp) << request.method << request.path << "-> raw answer";
        if (connection) {
            connection->write(script->rawAnswer->constData(), static_cast<size_t>(script->rawAnswer->size()));
            connection->Drop();
        }
        return;
    }

    HttpReply reply;
    // Precedence: a replacement, then a bare status with an empty body, then the handler, then
    // 404.
    if (script && script->replacement) {
        reply = *script->replacement;
    } else if (script && script->status != 0) {
        reply = HttpReply::WithStatus(script->status);
    } else if (const HttpHandler handler = routes.HandlerFor(request.path)) {
        // A throwing handler becomes a 500 rather than an exception escaping into the library's
        // worker.
        try {
            reply = handler(request);
        } catch (const std::exception& e) {
            qCWarning(lcHttp) << "handler for" << request.path << "failed:" << e.what();
            reply = HttpReply::WithStatus(500);
        } catch (...) {
            qCWarning(lcHttp) << "handler for" << request.path << "failed";
            reply = HttpReply::WithStatus(500);
        }
    } else {
        reply = HttpReply::Bytes(QByteArrayLiteral("text/plain; charset=utf-8"), QByteArrayLiteral("Not Found"), 404);
    }
    // This matters only alongside a replacement: the replacement's body is kept, but the status
    // comes from the script.
    if (script && script->status != 0) {
        reply.status = script->status;
    }
    // Truncation applies to whichever reply was chosen, the handler's included.
    if (script && script->malformed) {
        reply.body = cutShort(reply.body);
    }

    // The query may carry a password: only method, path and status are logged.
    qCDebug(lcHttp) << request.method << request.path << "->" << reply.status;
    res.status = reply.status;
    for (const auto& h : reply.headers) {
        res.set_header(h.first.toStdString(), h.second.toStdString());
    }
    // When set, contentType is sent as a Content-Type header in addition to the reply's own
    // headers.
    if (!reply.contentType.isEmpty()) {
        res.set_header("Content-Type", reply.contentType.toStdString());
    }
    res.body = reply.body.toStdString();
}

HttpServer::HttpServer() : impl_(std::make_unique<Impl>())
{
}

HttpServer::~HttpServer()
{
    Stop();
}

bool HttpServer::Start(quint16 port)
{
    // A running server is not started again; Stop must come first.
    if (impl_->core) {
        return false;
    }
    SSL_CTX* tls = nullptr;
    // Without an identity the server speaks plain HTTP.
    if (!impl_->tlsIdentity.IsEmpty()) {
        tls = makeTlsContext(impl_->tlsIdentity);
        if (!tls) {
            // A bad certificate or key fails Start before any port is bound.
            return false;
        }
    }
    auto core = std::make_unique<LoopbackHttpCore>(tls);
    Impl* impl = impl_.get();
    // The lambdas hold the raw Impl pointer; Impl lives as long as HttpServer, whose destructor
    // stops the core first.
    const auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->Dispatch(req, res); };
    // Every path for these six methods reaches Dispatch; paths are matched in RouteTable, not by
    // the library.
    core->Get(".*", handler);
    core->Post(".*", handler);
    core->Put(".*", handler);
    core->Patch(".*", handler);
    core->Delete(".*", handler);
    core->Options(".*", handler);
    core->set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response&) {
        return impl->RefuseAnnounced(req) ? httplib::Server::HandlerResponse::Handled
                                          : httplib::Server::HandlerResponse::Unhandled;
    });
    // What the library reads at most of a body whose length it learns only while
    // reading it (chunked).
    core->set_payload_max_length(static_cast<size_t>(impl->routes.LargestBodyLimit()));
    // The core reads no more of a body than this before it hands the request over.
    core->SetBodyLimit([impl](const std::string& path) {
        // A negative limit becomes 0 before the unsigned conversion, so it cannot wrap to a huge
        // limit.
        return static_cast<std::uint64_t>(std::max<qint64>(
            impl->routes.BodyLimitFor(QString::fromUtf8(path.data(), static_cast<int>(path.size()))), 0));
    });
    core->SetRequestTime(std::chrono::milliseconds(impl->requestTimeMs));

    {
        std::lock_guard<std::mutex> lock(impl_->stopMutex);
        // Reset before listening, so that a previous Stop does not make new waits end at once.
        impl_->stopping = false;
    }
    // Listen gives the bound port, or 0 when binding failed.
    const quint16 bound = core->Listen(port);
    if (bound == 0) {
        qCWarning(lcHttp) << "cannot bind" << kLoopback << "port" << port;
        return false;
    }
    // These are set only after a successful bind, so IsRunning and BaseUrl report nothing on
    // failure.
    impl_->core = std::move(core);
    impl_->tls = tls != nullptr;
    impl_->port = bound;
    return true;
}

void HttpServer::SetTlsIdentity(const TlsIdentity& identity)
{
    impl_->tlsIdentity = identity;
}

void HttpServer::SetRequestTimeLimit(int ms)
{
    // Zero and negative times become 1 ms.
    impl_->requestTimeMs = std::max(ms, 1);
}

void HttpServer::Stop()
{
    if (!impl_->core) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->stopMutex);
        // The flag is set under the lock before notifying, so a waiter between its predicate check
        // and its sleep cannot miss the wake.
        impl_->stopping = true;
    }
    impl_->stopSignal.notify_all();
    // Held and delayed workers are woken first and drop their connections instead of staying
    // blocked while the core stops.
    impl_->core->Stop();
    impl_->core.reset();
    // A port of 0 is what IsRunning, Port and BaseUrl read as stopped.
    impl_->port = 0;
}

bool HttpServer::IsRunning() const
{
    return impl_->port != 0;
}

quint16 HttpServer::Port() const
{
    return impl_->port;
}

QString HttpServer::BaseUrl() const
{
    const quint16 p = impl_->port;
    if (p == 0) {
        return QString();
    }
    // tls is set together with the port in Start, so the scheme matches the running listener.
    return (impl_->tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1")).arg(p);
}

void HttpServer::SetHandler(const QString& path, HttpHandler handler)
{
    impl_->routes.SetHandler(path, std::move(handler));
}

void HttpServer::SetReply(const QString& path, const HttpReply& reply)
{
    // The lambda holds its own copy of reply, so later changes to the caller's object do not reach
    // it.
    impl_->routes.SetHandler(path, [reply](const HttpRequest&) { return reply; });
}

void HttpServer::SetPrefixHandler(const QString& prefix, HttpHandler handler)
{
    impl_->routes.SetPrefixHandler(prefix, std::move(handler));
}

void HttpServer::RemoveRoute(const QString& pathOrPrefix)
{
    impl_->routes.Remove(pathOrPrefix);
}

void HttpServer::SetBodyLimit(const QString& path, qint64 bytes)
{
    impl_->routes.SetBodyLimit(path, bytes);
}

void HttpServer::SetScript(const QString& path, const RouteScript& script)
{
    impl_->routes.SetScript(path, script);
}

void HttpServer::ClearScript(const QString& path)
{
    impl_->routes.ClearScript(path);
}

void HttpServer::ClearScripts()
{
    impl_->routes.ClearScripts();
}

void HttpServer::FailWithStatus(const QString& path, int status)
{
    // Each helper sets one field of a default RouteScript, so every other scripted behaviour is
    // off in what it passes on.
    RouteScript script;
    script.status = status;
    SetScript(path, script);
}

void HttpServer::DelayAnswer(const QString& path, int delayMs)
{
    RouteScript script;
    // Dispatch waits only when delayMs is above 0.
    script.delayMs = delayMs;
    SetScript(path, script);
}

void HttpServer::HoldAnswer(const QString& path)
{
    RouteScript script;
    // The request waits until Stop or until the client closes, then the connection is dropped
    // without an answer.
    script.noAnswer = true;
    SetScript(path, script);
}

void HttpServer::AnswerMalformed(const QString& path)
{
    RouteScript script;
    script.malformed = true;
    SetScript(path, script);
}

void HttpServer::ReplaceAnswer(const QString& path, const HttpReply& reply)
{
    RouteScript script;
    script.replacement = reply;
    SetScript(path, script);
}

void HttpServer::AnswerRaw(const QString& path, const QByteArray& bytes)
{
    RouteScript script;
    // Sent exactly as given, with no status line or headers added, after which the connection is
    // dropped.
    script.rawAnswer = bytes;
    SetScript(path, script);
}

QVector<HttpRequest> HttpServer::Requests() const
{
    return impl_->log.All();
}

QVector<HttpRequest> HttpServer::Requests(const QString& path) const
{
    return impl_->log.ForPath(path);
}

int HttpServer::RequestCount(const QString& path) const
{
    return impl_->log.Count(path);
}

bool HttpServer::WaitForRequests(const QString& path, int count, int timeoutMs) const
{
    // Requests are logged before any scripted wait, so held or delayed ones already count here.
    return impl_->log.WaitFor(path, count, timeoutMs);
}

void HttpServer::ClearRequests()
{
    impl_->log.Clear();
}

}  // namespace school
