/*
 * Tests an asynchronous HTTP client against three kinds of local server: the HTTPS server of a
 * RecordService with its own CA file, a plain HttpServer, and a raw LoopbackHttpServer. Each test
 * posts through a fresh AsyncHttpClient and hands it an HttpExchange's callables. It waits for the
 * result, then checks the code, body, headers and progress steps, and the requests the server
 * recorded. init() runs before every test and resets the CA variable, the servers' scripts, their
 * recorded requests and the /probe reply, so a scenario that changes these does not leak into the
 * next test. A 200 status comes back as code 0 and other statuses as their number; transport
 * failures are compared with libcurl's CURLcode values.
 */
#include "AsyncHttpClient.h"
#include "HttpExchange.h"
#include "LoopbackHttpServer.h"

#include "http/HttpServer.h"
#include "record/RecordService.h"

#include <QTcpServer>
#include <QtTest>

#include <curl/curl.h>

#include <memory>
#include <thread>

using school::HttpRequest;
using school::HttpServer;
using school::RecordService;

// Registers the vector as a metatype so it can serve as a QTest column type in
// bodyGoesOutInChunksOf1024_data.
Q_DECLARE_METATYPE(std::vector<uint64_t>)

namespace {

// The one path every test posts to; init() gives it a JSON "{}" reply on both servers.
const QString kProbe = QStringLiteral("/probe");

// A body whose bytes are not all text, so a client that treats it as a C string
// or re-encodes it shows.
std::string bodyOfSize(int size)
{
    std::string body(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; ++i) {
        // Byte i is (i*31+7)%256, so bytes 0 and 1 are 7 and 38. Because 31 is odd, any 256
        // consecutive bytes take every value once, so a body of 256 bytes or more contains a zero
        // byte.
        body[static_cast<size_t>(i)] = static_cast<char>((i * 31 + 7) % 256);
    }
    return body;
}

// Keeps only the current-byte member of each step, so a row's expected list such as {0, 1024,
// 1025} can be compared directly.
std::vector<uint64_t> currents(const std::vector<HttpExchange::Step>& steps)
{
    std::vector<uint64_t> values;
    for (const auto& step : steps) {
        values.push_back(std::get<1>(step));
    }
    return values;
}

}  // namespace

class TestAsyncHttpClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void bodyGoesOutInChunksOf1024_data();
    void bodyGoesOutInChunksOf1024();
    void requestCarriesOnlyTheCallersHeaders();
    void answerIsReadWithItsHeaders_data();
    void answerIsReadWithItsHeaders();
    void failuresReachTheResultOnce_data();
    void failuresReachTheResultOnce();
    void callablesRunOnTheClientsWorkerThread();
    void shutdownEndsRunningExchangesWithoutResult();

private:
    std::string urlOf(bool tls, const QString& path) const
    {
        // The https URL comes from the RecordService's server and the http URL from plain_; path
        // is appended to the base URL unchanged.
        return ((tls ? record_->Http().BaseUrl() : plain_->BaseUrl()) + path).toStdString();
    }
    HttpServer& serverOf(bool tls) { return tls ? record_->Http() : *plain_; }

    // Both servers are started once in initTestCase and shared by every test; init() only resets
    // their state.
    std::unique_ptr<RecordService> record_;
    std::unique_ptr<HttpServer> plain_;
};

void TestAsyncHttpClient::initTestCase()
{
    record_ = std::make_unique<RecordService>();
    QVERIFY(record_->Start());
    plain_ = std::make_unique<HttpServer>();
    QVERIFY(plain_->Start());
    // The TLS server must listen on the loopback address, which the URLs built in
    // failuresReachTheResultOnce also use.
    QVERIFY(record_->Http().BaseUrl().startsWith(QLatin1String("https://127.0.0.1:")));
}

void TestAsyncHttpClient::cleanupTestCase()
{
    record_.reset();
    plain_.reset();
}

void TestAsyncHttpClient::init()
{
    // Set again before each test because the no-ca-file and other-name scenarios unset it or point
    // it at another authority.
    qputenv("CLASSVUE_CA_FILE", record_->CaFile().toUtf8());
    for (HttpServer* server : {&record_->Http(), plain_.get()}) {
        // Held answers and raw answers from an earlier test are cleared before /probe gets its
        // default JSON reply again.
        server->ClearScripts();
        server->ClearRequests();
        server->SetReply(kProbe, school::HttpReply::Json("{}"));
    }
}

void TestAsyncHttpClient::bodyGoesOutInChunksOf1024_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("size");
    QTest::addColumn<std::vector<uint64_t>>("progress");

    // Upload currents start at 0 and advance by 1024 up to the body size: 1025 bytes gives 0,
    // 1024, 1025. An empty body gives no upload report at all.
    for (const bool tls : {true, false}) {
        const char* scheme = tls ? "https" : "http";
        QTest::addRow("empty body, no upload progress (%s)", scheme) << tls << 0 << std::vector<uint64_t>{};
        QTest::addRow("1 byte (%s)", scheme) << tls << 1 << std::vector<uint64_t>{0, 1};
        QTest::addRow("1024 bytes in one chunk (%s)", scheme) << tls << 1024 << std::vector<uint64_t>{0, 1024};
        QTest::addRow("1025 bytes in two chunks (%s)", scheme) << tls << 1025 << std::vector<uint64_t>{0, 1024, 1025};
    }
    // The three-chunk case runs only over https.
    QTest::newRow("2049 bytes in three chunks") << true << 2049 << std::vector<uint64_t>{0, 1024, 2048, 2049};
}

void TestAsyncHttpClient::bodyGoesOutInChunksOf1024()
{
    QFETCH(bool, tls);
    QFETCH(int, size);
    QFETCH(std::vector<uint64_t>, progress);

    AsyncHttpClient client;
    HttpExchange exchange;
    const std::string body = bodyOfSize(size);
    client.Post(HttpRequestOptions(), urlOf(tls, kProbe), body, exchange.resultCallable(), nullptr,
                exchange.progressCallable());
    QVERIFY(exchange.wait());
    QCOMPARE(exchange.code(), 0);

    // Direction 0 is upload. Every upload step must carry the full body size as its total.
    const auto upload = exchange.steps(0);
    QCOMPARE(currents(upload), progress);
    for (const auto& step : upload) {
        QCOMPARE(std::get<2>(step), uint64_t(size));
    }
    const QVector<HttpRequest> received = serverOf(tls).Requests(kProbe);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().method, QStringLiteral("POST"));
    QCOMPARE(received.first().body, QByteArray::fromStdString(body));
    // The body arrives byte for byte, zero bytes included, and Content-Length equals the size even
    // for an empty body.
    QCOMPARE(received.first().Header("Content-Length"), QByteArray::number(size));
}

void TestAsyncHttpClient::requestCarriesOnlyTheCallersHeaders()
{
    AsyncHttpClient client;
    HttpExchange exchange;
    HttpRequestOptions options;
    // The agent option must arrive as the User-Agent header.
    options.agent = "Classvue/1.3.1";
    const HttpHeaders headers{{"X-Trace", "7"}, {"Content-Type", "application/json"}};
    client.Post(options, urlOf(true, kProbe), "{\"a\":1}", exchange.resultCallable(), &headers);
    QVERIFY(exchange.wait());
    QCOMPARE(exchange.code(), 0);

    const HttpRequest request = record_->Http().Requests(kProbe).value(0);
    QCOMPARE(request.Header("X-Trace"), QByteArray("7"));
    QCOMPARE(request.Header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.Header("User-Agent"), QByteArray("Classvue/1.3.1"));
    QStringList names;
    // Names are lower-cased and sorted so the comparison ignores the case and order the client
    // sends them in.
    for (const auto& header : request.headers) {
        names << QString::fromLatin1(header.first).toLower();
    }
    names.sort();
    // Exactly these five header names: the client adds nothing beyond the caller's headers, the
    // agent, Host and Content-Length.
    QCOMPARE(names, (QStringList{QStringLiteral("content-length"), QStringLiteral("content-type"),
                                 QStringLiteral("host"), QStringLiteral("user-agent"), QStringLiteral("x-trace")}));

    // Without caller headers and agent, nothing but what HTTP/1.1 needs.
    HttpExchange plainExchange;
    client.Post(HttpRequestOptions(), urlOf(true, kProbe), "x", plainExchange.resultCallable());
    QVERIFY(plainExchange.wait());
    const HttpRequest bare = record_->Http().Requests(kProbe).value(1);
    names.clear();
    for (const auto& header : bare.headers) {
        names << QString::fromLatin1(header.first).toLower();
    }
    names.sort();
    // With default options and no headers, only Host and Content-Length remain.
    QCOMPARE(names, (QStringList{QStringLiteral("content-length"), QStringLiteral("host")}));
}

void TestAsyncHttpClient::answerIsReadWithItsHeaders_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<quint64>("total");      // the download progress's total
    QTest::addColumn<QByteArray>("header");  // a header name expected among the answer's headers
    QTest::addColumn<QByteArray>("value");

    for (const bool tls : {true, false}) {
        const char* scheme = tls ? "https" : "http";
        // The body "{"flag":1}" plus the appended newline is 11 bytes, matching Content-Length,
        // and 11 becomes the download total.
        QTest::addRow("200 with Content-Length is 0 (%s)", scheme)
            << tls
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n"
                          "{\"flag\":1}")
                   .append('\n')
            << 0 << QByteArray("{\"flag\":1}\n") << quint64(11) << QByteArray("Content-Length") << QByteArray("11");
        // Without Content-Length the download total is 0 and the body ends when the server closes
        // the connection.
        QTest::addRow("no Content-Length, ends with the connection (%s)", scheme)
            << tls << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello world") << 0
            << QByteArray("hello world") << quint64(0) << QByteArray("Connection") << QByteArray("close");
        QTest::addRow("404 with its body (%s)", scheme)
            << tls << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found") << 404
            << QByteArray("not found") << quint64(9) << QByteArray("Content-Length") << QByteArray("9");
    }
    // Chunked body: total 0, and "hello" and " world" arrive joined as one 11-byte body.
    QTest::newRow("chunked answer grows as data arrive")
        << true
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")
        << 0 << QByteArray("hello world") << quint64(0) << QByteArray("Transfer-Encoding") << QByteArray("chunked");
    // The lower-case header is kept under its own spelling but not taken as the length, so the
    // total stays 0.
    QTest::newRow("lower-case content-length is not the length")
        << true << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 11\r\n\r\nhello world") << 0
        << QByteArray("hello world") << quint64(0) << QByteArray("content-length") << QByteArray("11");
    // The status line itself appears as a header key with an empty value, and 201 is passed on as
    // the code.
    QTest::newRow("other 2xx status is passed on")
        << true << QByteArray("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok") << 201 << QByteArray("ok")
        << quint64(2) << QByteArray("HTTP/1.1 201 Created") << QByteArray();
    QTest::newRow("500 without body") << false
                                      << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")
                                      << 500 << QByteArray() << quint64(0) << QByteArray("Content-Length")
                                      << QByteArray("0");
    // Lines ending in a bare LF are accepted, and the value is split at the first ": " only,
    // keeping "a: b".
    QTest::newRow("server without CR in its header lines")
        << false << QByteArray("HTTP/1.1 200 OK\nContent-Length: 3\nX-Tag: a: b\n\nabc") << 0 << QByteArray("abc")
        << quint64(3) << QByteArray("X-Tag") << QByteArray("a: b");
    // The peer's length is not trusted with memory: the exchange ends as cut short,
    // with what did arrive.
    QTest::newRow("hostile Content-Length, connection ends early")
        << true << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 900000000000000000\r\n\r\nhello")
        << int(CURLE_PARTIAL_FILE) << QByteArray("hello") << quint64(900000000000000000ull)
        << QByteArray("Content-Length") << QByteArray("900000000000000000");
}

void TestAsyncHttpClient::answerIsReadWithItsHeaders()
{
    QFETCH(bool, tls);
    QFETCH(QByteArray, answer);
    QFETCH(int, code);
    QFETCH(QByteArray, body);
    QFETCH(quint64, total);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);

    // AnswerRaw makes the server write these bytes verbatim in reply to /probe.
    serverOf(tls).AnswerRaw(kProbe, answer);
    AsyncHttpClient client;
    HttpExchange exchange;
    client.Post(HttpRequestOptions(), urlOf(tls, kProbe), "{}", exchange.resultCallable(), nullptr,
                exchange.progressCallable());
    QVERIFY(exchange.wait());
    QCOMPARE(exchange.code(), int32_t(code));
    QCOMPARE(QByteArray::fromStdString(exchange.body()), body);

    const HttpHeaders headers = exchange.headers();
    // The lookup is an exact-key find, so the row's header name must match the spelling the server
    // sent.
    const auto it = headers.find(header.toStdString());
    QVERIFY2(it != headers.end(), header.constData());
    QCOMPARE(QByteArray::fromStdString(it->second), value);
    // For the lower-case row, the client must not have added a "Content-Length" key of its own.
    QVERIFY(headers.count("Content-Length") == 0 || header != "content-length");

    // Direction 1 is download. An empty body, as in the 500 row, must produce no download report.
    const auto download = exchange.steps(1);
    if (body.isEmpty()) {
        QVERIFY(download.empty());
        return;
    }
    // At least a 0 start and a final step equal to the body size; the currents strictly increase
    // and every total equals the expected one.
    QVERIFY(download.size() >= 2);
    QCOMPARE(std::get<1>(download.front()), uint64_t(0));
    QCOMPARE(std::get<1>(download.back()), uint64_t(body.size()));
    for (size_t i = 0; i < download.size(); ++i) {
        QCOMPARE(std::get<2>(download[i]), uint64_t(total));
        if (i > 0) {
            QVERIFY(std::get<1>(download[i]) > std::get<1>(download[i - 1]));
        }
    }
}

void TestAsyncHttpClient::failuresReachTheResultOnce_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("code");

    QTest::newRow("connection refused") << "refused" << int(CURLE_COULDNT_CONNECT);
    QTest::newRow("no answer within the receive time-out (https)") << "held-tls" << int(CURLE_OPERATION_TIMEDOUT);
    QTest::newRow("no answer within the receive time-out (http)") << "held-plain" << int(CURLE_OPERATION_TIMEDOUT);
    // A peer that listens but never reads or answers (the system completes the
    // TCP handshake; nothing accepts the connection).
    QTest::newRow("TLS handshake never answered: connect time-out") << "mute-tls" << int(CURLE_OPERATION_TIMEDOUT);
    QTest::newRow("peer stops reading the body: send time-out") << "mute-plain" << int(CURLE_OPERATION_TIMEDOUT);
    QTest::newRow("certificate from an untrusted authority") << "untrusted" << int(CURLE_PEER_FAILED_VERIFICATION);
    QTest::newRow("no CA file: the test authority is not trusted")
        << "no-ca-file" << int(CURLE_PEER_FAILED_VERIFICATION);
    QTest::newRow("certificate for another host name") << "other-name" << int(CURLE_PEER_FAILED_VERIFICATION);
    QTest::newRow("malformed URL, before sending") << "malformed" << int(CURLE_URL_MALFORMAT);
    QTest::newRow("scheme other than http and https") << "ftp" << int(CURLE_UNSUPPORTED_PROTOCOL);
    // Instead of growing without bound, the answer is dropped past its bound.
    QTest::newRow("chunked answer without end") << "endless" << int(CURLE_WRITE_ERROR);
}

void TestAsyncHttpClient::failuresReachTheResultOnce()
{
    QFETCH(QString, scenario);
    QFETCH(int, code);

    // Defaults: the TLS probe URL with a small body. Each branch changes only what its scenario
    // needs.
    HttpRequestOptions options;
    std::string url = urlOf(true, kProbe);
    std::string body = "{}";
    std::unique_ptr<RecordService> other;
    QTcpServer mute;
    std::unique_ptr<LoopbackHttpServer> endless;
    if (scenario == QLatin1String("refused")) {
        // Starting and then stopping a server yields a port nothing listens on any more, so the
        // connection is refused.
        HttpServer closed;
        QVERIFY(closed.Start());
        url = (closed.BaseUrl() + kProbe).toStdString();
        closed.Stop();
    } else if (scenario.startsWith(QLatin1String("held"))) {
        const bool tls = scenario == QLatin1String("held-tls");
        // HoldAnswer keeps the request unanswered, so only the receive time-out of 300 can end the
        // exchange.
        serverOf(tls).HoldAnswer(kProbe);
        url = urlOf(tls, kProbe);
        options.receiveTimeout = 300;
    } else if (scenario.startsWith(QLatin1String("mute"))) {
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        const bool tls = scenario == QLatin1String("mute-tls");
        url = QStringLiteral("%1://127.0.0.1:%2/probe")
                  .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                  .arg(mute.serverPort())
                  .toStdString();
        // Short time-outs on every phase. Over TLS the handshake stalls; over plain HTTP the
        // connection completes, so the body must stall while it is being sent.
        options.resolveTimeout = 100;
        options.connectTimeout = 200;
        options.sendTimeout = 300;
        if (!tls) {
            // A 64 MiB body cannot be absorbed by socket buffers that nobody reads, so sending
            // blocks until the send time-out fires.
            body.assign(64 * 1024 * 1024, 'b');  // more than the socket buffers hold
        }
    } else if (scenario == QLatin1String("untrusted")) {
        // A second service with its own authority, while CLASSVUE_CA_FILE still names the shared
        // service's CA file.
        other = std::make_unique<RecordService>();
        QVERIFY(other->Start());
        url = (other->Http().BaseUrl() + kProbe).toStdString();
    } else if (scenario == QLatin1String("no-ca-file")) {
        qunsetenv("CLASSVUE_CA_FILE");
    } else if (scenario == QLatin1String("other-name")) {
        // This service's CA is trusted through the variable and its certificate is built for
        // "localhost", so only the name check against the URL's host can fail.
        other = std::make_unique<RecordService>(QStringList{QStringLiteral("localhost")});
        QVERIFY(other->Start());
        qputenv("CLASSVUE_CA_FILE", other->CaFile().toUtf8());
        url = (other->Http().BaseUrl() + kProbe).toStdString();
    } else if (scenario == QLatin1String("malformed")) {
        url = "http://";
    } else if (scenario == QLatin1String("ftp")) {
        url = "ftp://127.0.0.1:1/probe";
    } else if (scenario == QLatin1String("endless")) {
        endless = std::make_unique<LoopbackHttpServer>([](const std::string&, const LoopbackHttpServer::Send& send) {
            // Chunk size 10000 in hex is 65536, matching the 64 KiB of spaces. The server keeps
            // sending until send() fails, so only the client's bound can end the exchange.
            const std::string chunk = "10000\r\n" + std::string(64 * 1024, ' ') + "\r\n";
            if (send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
                while (send(chunk)) {
                }
        });
        QVERIFY(endless->Listening());
        url = endless->BaseUrl() + "/probe";
    }

    AsyncHttpClient client;
    HttpExchange exchange;
    client.Post(options, url, body, exchange.resultCallable(), nullptr, exchange.progressCallable());
    QVERIFY(exchange.wait());
    QCOMPARE(exchange.code(), int32_t(code));
    QVERIFY(exchange.body().empty());
    // Shutdown after the result, then a results count of 1, shows that no second result call
    // follows a failure.
    client.Shutdown();
    QCOMPARE(exchange.results(), 1);
    if (other) {
        // In the certificate scenarios the other server never recorded a request: the failure
        // happened before anything was sent.
        QCOMPARE(other->Http().Requests(kProbe).size(), 0);
    }
}

void TestAsyncHttpClient::callablesRunOnTheClientsWorkerThread()
{
    AsyncHttpClient client;
    HttpExchange first;
    HttpExchange second;
    // Two posts to different servers from one client, posted back to back before either is
    // awaited.
    client.Post(HttpRequestOptions(), urlOf(true, kProbe), bodyOfSize(1500), first.resultCallable(), nullptr,
                first.progressCallable());
    client.Post(HttpRequestOptions(), urlOf(false, kProbe), "x", second.resultCallable(), nullptr,
                second.progressCallable());
    QVERIFY(first.wait());
    QVERIFY(second.wait());

    // Both results and every progress call of the first exchange ran on one thread, and that
    // thread is not the test's.
    const std::thread::id worker = first.resultThread();
    QVERIFY(worker != std::this_thread::get_id());
    QCOMPARE(second.resultThread(), worker);
    for (const auto& id : first.progressThreads()) {
        QCOMPARE(id, worker);
    }
}

void TestAsyncHttpClient::shutdownEndsRunningExchangesWithoutResult()
{
    record_->Http().HoldAnswer(kProbe);
    auto client = std::make_unique<AsyncHttpClient>();
    HttpExchange held;
    client->Post(HttpRequestOptions(), urlOf(true, kProbe), "{}", held.resultCallable());
    // Waits until the held request has reached the server, so Shutdown interrupts an exchange that
    // is in flight.
    QVERIFY(record_->Http().WaitForRequests(kProbe, 1, 10000));

    client->Shutdown();
    // The exchange Shutdown ended gets no result call at all.
    QCOMPARE(held.results(), 0);

    // Later posts are refused at once, on the calling thread.
    HttpExchange late;
    client->Post(HttpRequestOptions(), urlOf(true, kProbe), "{}", late.resultCallable());
    // The refusal is delivered before Post returns, with code -1, on the calling thread.
    QCOMPARE(late.results(), 1);
    QCOMPARE(late.code(), -1);
    QCOMPARE(late.resultThread(), std::this_thread::get_id());
    // Destroying the shut-down client does not deliver the held exchange's result either.
    client.reset();
    QCOMPARE(held.results(), 0);
}

QTEST_GUILESS_MAIN(TestAsyncHttpClient)
#include "tst_asynchttpclient.moc"
