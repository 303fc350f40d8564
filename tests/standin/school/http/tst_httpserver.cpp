/*
 * Qt Test suite that runs a real HttpServer on the loopback interface and checks it from the
 * client side and through its request log. Each test function, and each data row, gets a fresh
 * server from init, with one JSON route already set, and cleanup deletes it. Tests set scripts,
 * holds, delays, handlers or body limits first, then send raw HTTP through rawhttp helpers, plain
 * QTcpSocket writes or QNetworkAccessManager. They then compare statuses and bodies with what
 * Requests, RequestCount and WaitForRequests recorded. Several scenarios end with one more request
 * for kAnswer, which shows the server still serves after what went before.
 */
#include "common/RawHttp.h"
#include "http/HttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

using school::HttpHandler;
using school::HttpReply;
using school::HttpRequest;
using school::HttpServer;
using school::RouteScript;

namespace {

// The body served on the one route init installs; tests compare whole responses against it and use
// its first half as the malformed case.
const QByteArray kAnswer = R"({"flag":1,"jg_info":[{"uid":"7","jg_name":"x","jg_id":"9"}]})";

// Runs Stop() on another thread so that a stop that hangs fails the test instead of
// hanging it; true when stop returned within the given time.
bool stopReturnsWithin(HttpServer& server, int ms)
{
    // std::launch::async forces a new thread, so a Stop that never returns blocks only that thread
    // while this one times out; capturing the server by reference is sound because the function
    // waits for the task before returning.
    auto done = std::async(std::launch::async, [&server] { server.Stop(); });
    // wait_for returns ready only if Stop finished inside ms, for example 2500 ms in the callers;
    // a timeout leaves the result false.
    const bool returned = done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    if (!returned) {
        done.wait();  // let it finish before the server goes away
    }
    // The caller wraps the result in QVERIFY, so a slow stop fails the test after the wait above
    // has joined the task.
    return returned;
}

}  // namespace

// QtTest runs each private slot as a test, with init before and cleanup after every test function
// and every data row.
class TestHttpServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scriptedAnswer_data();
    void scriptedAnswer();
    void delayedAnswerComesLate();
    void heldRequestGetsNoAnswerAndStopDropsIt();
    void stopDoesNotWaitForIdleKeepAliveConnection();
    void abandonedHeldRequestsFreeTheirWorkers();
    void networkAccessManagerClient();
    void pathsMatchExactlyAsSent();
    void prefixRouteAndLongestPrefix();
    void recordsRequestsAsSentInArrivalOrder();
    void recordsMultipartForm();
    void recordsRequestsFromConcurrentClients();
    void bodyOverItsRoutesLimitIsRefusedFromTheHeaders_data();
    void bodyOverItsRoutesLimitIsRefusedFromTheHeaders();
    void wholeBodiesReachTheirHandler_data();
    void wholeBodiesReachTheirHandler();
    void clientThatExpectsToContinueIsToldOnce();
    void requestLogKeepsTheNewestWithBodiesCut();
    void headWithoutEndPastItsBoundIsRefused();
    void bindsLoopbackOnly();
    void portCannotBeShared();
    void restartsAfterStop();

private:
    // Owned through a raw pointer: created in init and deleted in cleanup, so no state carries
    // from one test to the next.
    HttpServer* server_ = nullptr;
};

void TestHttpServer::init()
{
    server_ = new HttpServer;
    // Start without an argument must succeed and leave a nonzero Port, which later checks depend
    // on.
    QVERIFY(server_->Start());
    QVERIFY(server_->Port() != 0);
    // BaseUrl must be the literal loopback address plus the chosen port, since
    // networkAccessManagerClient builds its URL from it.
    QCOMPARE(server_->BaseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server_->Port()));
    // Every test can rely on this route answering 200 with kAnswer unless it scripts, holds or
    // delays it.
    server_->SetReply(QStringLiteral("/Wap/Index/jgList"), HttpReply::Json(kAnswer));
}

void TestHttpServer::cleanup()
{
    delete server_;
    // Nulling right after delete means no later code can reach the freed server through server_.
    server_ = nullptr;
}

void TestHttpServer::scriptedAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("wantStatus");
    QTest::addColumn<QByteArray>("wantBody");

    // Status 0 leaves the route's own status, so the unscripted answer comes back: 200 with the
    // full kAnswer.
    QTest::newRow("no script") << 0 << false << false << 200 << kAnswer;
    // A status alone yields an empty body, so the stored answer is not sent with the error code.
    QTest::newRow("status 500") << 500 << false << false << 500 << QByteArray();
    QTest::newRow("status 404") << 404 << false << false << 404 << QByteArray();
    // Malformed keeps status 200 and sends the first half of kAnswer; size / 2 rounds down for an
    // odd length.
    QTest::newRow("malformed") << 0 << true << false << 200 << kAnswer.left(kAnswer.size() / 2);
    QTest::newRow("replacement") << 0 << false << true << 200 << QByteArray(R"({"flag":0})");
    // A replacement and a status combine: the replacement's body is sent with the scripted 502.
    QTest::newRow("replacement with status") << 502 << false << true << 502 << QByteArray(R"({"flag":0})");
}

void TestHttpServer::scriptedAnswer()
{
    QFETCH(int, status);
    QFETCH(bool, malformed);
    QFETCH(bool, replace);
    QFETCH(int, wantStatus);
    QFETCH(QByteArray, wantBody);

    // Only the fields each row sets are assigned; the others keep the RouteScript defaults that
    // the "no script" row relies on.
    RouteScript script;
    script.status = status;
    script.malformed = malformed;
    if (replace) {
        script.replacement = HttpReply::Json(R"({"flag":0})");
    }
    server_->SetScript(QStringLiteral("/Wap/Index/jgList"), script);

    // The query does not stop the script from applying, because routes match on the path alone.
    const auto r = rawhttp::get(server_->Port(), "/Wap/Index/jgList?uid=7&is_telephone=2");
    QVERIFY(r.complete);
    QCOMPARE(r.status, wantStatus);
    QCOMPARE(r.body, wantBody);
    // The cut body must really fail JSON parsing, so a client sees an invalid document and not a
    // shorter valid one.
    if (malformed) {
        QJsonParseError error;
        QJsonDocument::fromJson(r.body, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
    }

    // Other paths are untouched, and clearing the script restores the route.
    server_->SetReply(QStringLiteral("/other"), HttpReply::Json("{}"));
    QCOMPARE(rawhttp::get(server_->Port(), "/other").body, QByteArray("{}"));
    // ClearScripts drops the script but keeps the reply set with SetReply, which is why the full
    // answer returns.
    server_->ClearScripts();
    QCOMPARE(rawhttp::get(server_->Port(), "/Wap/Index/jgList").body, kAnswer);
}

void TestHttpServer::delayedAnswerComesLate()
{
    // Only this path is delayed, by 600 ms; the request is still answered with the route's reply
    // once the delay passes.
    server_->DelayAnswer(QStringLiteral("/Wap/Index/jgList"), 600);

    // A client that gives up before the delay sees nothing ...
    const auto early = rawhttp::get(server_->Port(), "/Wap/Index/jgList", 150);
    QVERIFY(early.connected);
    QVERIFY(!early.complete);
    // Connected but nothing read, not even a status line, shows the delay is applied before any
    // byte of the answer.
    QVERIFY(early.raw.isEmpty());
    // ... but the request was recorded on arrival.
    QCOMPARE(server_->RequestCount(QStringLiteral("/Wap/Index/jgList")), 1);

    // A patient client gets the route's answer, no sooner than the delay.
    QElapsedTimer clock;
    clock.start();
    // This request waits out its own 600 ms delay, counted from when it is sent, so the elapsed
    // time covers the whole delay.
    const auto late = rawhttp::get(server_->Port(), "/Wap/Index/jgList", 5000);
    QVERIFY(late.complete);
    QVERIFY(clock.elapsed() >= 600);
    QCOMPARE(late.status, 200);
    QCOMPARE(late.body, kAnswer);
}

void TestHttpServer::heldRequestGetsNoAnswerAndStopDropsIt()
{
    // A held route records the request but never writes an answer until the server stops.
    server_->HoldAnswer(QStringLiteral("/Wap/Index/jgList"));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server_->Port());
    QVERIFY(socket.waitForConnected(2000));
    // Written by hand so no client library closes or retries the connection on its own.
    socket.write("GET /Wap/Index/jgList?uid=7 HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(socket.waitForBytesWritten(2000));
    // Waiting for the request to be recorded ensures Stop below meets a request already in the
    // server, not one still in flight.
    QVERIFY(server_->WaitForRequests(QStringLiteral("/Wap/Index/jgList"), 1, 5000));
    // 300 ms of silence shows the held request really got no answer.
    QVERIFY(!socket.waitForReadyRead(300));

    // Stop does not wait for the held request; the client sees the connection end
    // without a single byte of response.
    QVERIFY(stopReturnsWithin(*server_, 2500));
    QVERIFY(!server_->IsRunning());
    // Port reads 0 once stopped, so a stale port is not reported.
    QCOMPARE(server_->Port(), quint16(0));
    // The close may already have been seen; waiting is needed only while the socket still reports
    // connected.
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForDisconnected(2000);
    }
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(socket.readAll().isEmpty());
}

void TestHttpServer::stopDoesNotWaitForIdleKeepAliveConnection()
{
    // A keep-alive connection left idle after its answer (as a network access
    // manager leaves it) must not hold stop up until the keep-alive time runs out.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server_->Port());
    QVERIFY(socket.waitForConnected(2000));
    // No Connection: close, so the server keeps the connection open after answering.
    socket.write("GET /Wap/Index/jgList HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto r = rawhttp::readResponse(socket, 5000);
    QVERIFY(r.complete);
    // The connection still open after a complete answer is the idle keep-alive case the stop below
    // must not wait on.
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

    QVERIFY(stopReturnsWithin(*server_, 2500));
}

void TestHttpServer::abandonedHeldRequestsFreeTheirWorkers()
{
    // More held requests than the server has workers, each given up by its client:
    // the server must notice and go on serving.
    server_->HoldAnswer(QStringLiteral("/held"));
    {
        // Owned by unique_ptr inside the block, so every socket is destroyed and its connection
        // closed when the block ends.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        // 40 held requests, more than the 32 the wait below asks for.
        for (int i = 0; i < 40; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, server_->Port());
            QVERIFY(socket->waitForConnected(2000));
            socket->write("GET /held HTTP/1.1\r\nHost: x\r\n\r\n");
            QVERIFY(socket->waitForBytesWritten(2000));
            clients.push_back(std::move(socket));
        }
        // Waits until 32 requests are recorded, so enough of them are inside the server before
        // their clients leave.
        QVERIFY(server_->WaitForRequests(QStringLiteral("/held"), 32, 10000));
    }  // every client closes its connection here
    // The generous 10 s limit gives the server time to notice the closed connections before this
    // request must be answered.
    const auto r = rawhttp::get(server_->Port(), "/Wap/Index/jgList", 10000);
    QVERIFY(r.complete);
    QCOMPARE(r.body, kAnswer);
}

void TestHttpServer::networkAccessManagerClient()
{
    // The client's own network library: keep-alive reuse, its query encoding, its
    // time-out against a held answer.
    QNetworkAccessManager manager;
    QUrlQuery query;
    // A space and a plus in the value exercise the client's own encoding; the decoded value must
    // come back unchanged.
    query.addQueryItem(QStringLiteral("uid"), QStringLiteral("7 8+9"));
    query.addQueryItem(QStringLiteral("is_telephone"), QStringLiteral("2"));
    QUrl url(server_->BaseUrl() + QStringLiteral("/Wap/Index/jgList"));
    url.setQuery(query);
    // Three requests through one manager let it reuse its keep-alive connection; each reply must
    // still carry the whole answer.
    for (int i = 0; i < 3; ++i) {
        QNetworkReply* reply = manager.get(QNetworkRequest(url));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(testsupport::kWaitLimitMs));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), kAnswer);
        reply->deleteLater();
    }
    const auto recorded = server_->Requests(QStringLiteral("/Wap/Index/jgList"));
    QCOMPARE(recorded.size(), 3);
    // rawQuery holds the query exactly as the client encoded it, so it equals QUrlQuery's fully
    // encoded form.
    QCOMPARE(recorded.at(0).rawQuery, query.toString(QUrl::FullyEncoded));
    QCOMPARE(recorded.at(0).QueryValue(QStringLiteral("uid")), QStringLiteral("7 8+9"));

    server_->HoldAnswer(QStringLiteral("/Wap/Index/jgList"));
    QNetworkRequest request(url);
    // 300 ms transfer timeout: the manager gives up on the held answer by itself.
    request.setTransferTimeout(300);
    QNetworkReply* held = manager.get(request);
    QSignalSpy finished(held, &QNetworkReply::finished);
    QVERIFY(finished.wait(testsupport::kWaitLimitMs));
    QVERIFY(held->error() != QNetworkReply::NoError);
    // No status code attribute means no response head reached the client before it gave up.
    QVERIFY(!held->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    delete held;
    // The manager still holds its connections, and stop must not wait on them.
    QVERIFY(stopReturnsWithin(*server_, 2500));
}

void TestHttpServer::pathsMatchExactlyAsSent()
{
    // Paths are case sensitive: the lower-case path hits no route and gets 404.
    const auto lower = rawhttp::get(server_->Port(), "/wap/index/jglist?uid=7");
    QCOMPARE(lower.status, 404);
    // No percent-decoding before matching: jg%4Cist does not reach the jgList route.
    const auto encoded = rawhttp::get(server_->Port(), "/Wap/Index/jg%4Cist?uid=7");
    QCOMPARE(encoded.status, 404);
    const auto exact = rawhttp::get(server_->Port(), "/Wap/Index/jgList?uid=7");
    QCOMPARE(exact.status, 200);

    const auto all = server_->Requests();
    QCOMPARE(all.size(), 3);
    // The log keeps each path as sent, including its case and percent escapes.
    QCOMPARE(all.at(0).path, QStringLiteral("/wap/index/jglist"));
    QCOMPARE(all.at(1).path, QStringLiteral("/Wap/Index/jg%4Cist"));
    QCOMPARE(server_->RequestCount(QStringLiteral("/Wap/Index/jgList")), 1);

    // A script is bound to the exact path too.
    server_->FailWithStatus(QStringLiteral("/wap/index/jglist"), 500);
    QCOMPARE(rawhttp::get(server_->Port(), "/Wap/Index/jgList").status, 200);
}

void TestHttpServer::prefixRouteAndLongestPrefix()
{
    // Both prefixes match /files/deep/...; the handler of the longer one must win.
    server_->SetPrefixHandler(QStringLiteral("/files/"), [](const HttpRequest& r) {
        return HttpReply::Bytes("text/plain", "short:" + r.path.toUtf8());
    });
    server_->SetPrefixHandler(QStringLiteral("/files/deep/"), [](const HttpRequest& r) {
        return HttpReply::Bytes("text/plain", "long:" + r.path.toUtf8());
    });
    QCOMPARE(rawhttp::get(server_->Port(), "/files/a.js").body, QByteArray("short:/files/a.js"));
    // The handler sees the path without its query, so ?t=1 is absent from the body.
    QCOMPARE(rawhttp::get(server_->Port(), "/files/deep/b.js?t=1").body, QByteArray("long:/files/deep/b.js"));
    // After the longer prefix is removed, the same path falls back to the shorter one.
    server_->RemoveRoute(QStringLiteral("/files/deep/"));
    QCOMPARE(rawhttp::get(server_->Port(), "/files/deep/b.js").body, QByteArray("short:/files/deep/b.js"));
}

void TestHttpServer::recordsRequestsAsSentInArrivalOrder()
{
    const quint16 port = server_->Port();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(2000));
    // Two requests on one keep-alive connection, then a POST.
    socket.write("GET /Wap/login/AccountLogin?phone=13800000000&password=a%2Bb+c%26d%3D HTTP/1.1\r\n"
                 "Host: 127.0.0.1\r\nX-Second: 2\r\nx-first: 1\r\n\r\n");
    // Each response is read in full before the next request goes out on the same connection.
    QVERIFY(rawhttp::readResponse(socket, 5000).complete);
    socket.write("GET /Wap/clientVersionComparison HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QVERIFY(rawhttp::readResponse(socket, 5000).complete);
    // Content-Length 5 matches "hello", so the body ends exactly at the end of this write.
    socket.write("POST /Wap/Homework/uploadHomework?schedule_id=5&uid=7 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                 "Content-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello");
    QVERIFY(rawhttp::readResponse(socket, 5000).complete);

    const auto all = server_->Requests();
    QCOMPARE(all.size(), 3);
    // Sequence numbers rise in arrival order across all three requests on the connection.
    QVERIFY(all.at(0).sequence < all.at(1).sequence && all.at(1).sequence < all.at(2).sequence);

    const HttpRequest& login = all.at(0);
    QCOMPARE(login.method, QStringLiteral("GET"));
    QCOMPARE(login.path, QStringLiteral("/Wap/login/AccountLogin"));
    QVERIFY(login.hasQuery);
    QCOMPARE(login.rawQuery, QStringLiteral("phone=13800000000&password=a%2Bb+c%26d%3D"));
    QCOMPARE(login.QueryKeys(), (QStringList{"phone", "password"}));
    // Decoding turns %2B into '+' and %26, %3D into '&', '='; the bare '+' also stays '+', giving
    // a+b+c&d= and not a space.
    QCOMPARE(login.QueryValue(QStringLiteral("password")), QStringLiteral("a+b+c&d="));
    // Three headers: Host comes first, ahead of the two added ones.
    QCOMPARE(login.headers.size(), 3);
    QCOMPARE(login.headers.at(1), qMakePair(QByteArray("X-Second"), QByteArray("2")));
    QCOMPARE(login.headers.at(2), qMakePair(QByteArray("x-first"), QByteArray("1")));
    // Header lookup ignores case: X-FIRST finds the header sent as x-first.
    QCOMPARE(login.Header("X-FIRST"), QByteArray("1"));
    QVERIFY(login.body.isEmpty());

    const HttpRequest& version = all.at(1);
    QCOMPARE(version.path, QStringLiteral("/Wap/clientVersionComparison"));
    // A request with no '?' reports hasQuery false and an empty rawQuery.
    QVERIFY(!version.hasQuery);
    QVERIFY(version.rawQuery.isEmpty());

    const HttpRequest& upload = all.at(2);
    QCOMPARE(upload.method, QStringLiteral("POST"));
    QCOMPARE(upload.rawQuery, QStringLiteral("schedule_id=5&uid=7"));
    QCOMPARE(upload.body, QByteArray("hello"));

    QCOMPARE(server_->Requests(QStringLiteral("/Wap/clientVersionComparison")).size(), 1);
    // ClearRequests empties the whole log, not just one path.
    server_->ClearRequests();
    QVERIFY(server_->Requests().isEmpty());
}

void TestHttpServer::recordsMultipartForm()
{
    // Arbitrary binary bytes followed by text, so the part's content is compared byte for byte.
    const QByteArray content = QByteArray::fromHex("89504e470d0a1a0a0001") + "binary";
    const QByteArray body = "--XyZ\r\n"
                            "Content-Type: image/jpeg\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"image.jpg\"\r\n\r\n" +
                            content + "\r\n--XyZ--\r\n";
    const QByteArray request = "POST /Wap/Homework/uploadHomework?schedule_id=5&uid=7 HTTP/1.1\r\nHost: x\r\n"
                               "Connection: close\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
                               "Content-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // Connection: close lets exchange read until the server ends the connection.
    const auto r = rawhttp::exchange(QHostAddress(QHostAddress::LocalHost), server_->Port(), request);
    QVERIFY(r.complete);

    const auto recorded = server_->Requests(QStringLiteral("/Wap/Homework/uploadHomework"));
    QCOMPARE(recorded.size(), 1);
    // The whole multipart body is kept as sent, and its parts are also parsed into formParts.
    QCOMPARE(recorded.at(0).body, body);
    QCOMPARE(recorded.at(0).formParts.size(), 1);
    const auto& part = recorded.at(0).formParts.at(0);
    QCOMPARE(part.name, QByteArray("file"));
    QCOMPARE(part.fileName, QByteArray("image.jpg"));
    QCOMPARE(part.contentType, QByteArray("image/jpeg"));
    // The part content excludes the CRLF before the closing boundary.
    QCOMPARE(part.content, content);
}

void TestHttpServer::recordsRequestsFromConcurrentClients()
{
    // The clients run on their own threads while this thread blocks waiting: the
    // server needs nothing from the thread that drives it.
    const quint16 port = server_->Port();
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i) {
        // Each thread sends a request with its own uid, 0 to 7, so each can be found in the log
        // afterwards.
        clients.emplace_back([port, i] { rawhttp::get(port, "/Wap/Index/jgList?uid=" + QByteArray::number(i)); });
    }
    // This thread only blocks in WaitForRequests while the threads run, showing the server needs
    // no event loop from it.
    QVERIFY(server_->WaitForRequests(QStringLiteral("/Wap/Index/jgList"), 8, 10000));
    for (auto& t : clients) {
        // Joined only after the wait, so no thread outlives the test's locals.
        t.join();
    }
    QStringList uids;
    quint64 last = 0;
    for (const auto& r : server_->Requests()) {
        // Sequence numbers must rise strictly through the log even when requests race in from
        // different threads.
        QVERIFY(r.sequence > last);
        last = r.sequence;
        uids << r.QueryValue(QStringLiteral("uid"));
    }
    // Arrival order between threads is not fixed, so the uids are sorted before comparing.
    uids.sort();
    QCOMPARE(uids, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
}

namespace {

// What a route's handler saw, written on the server's threads.
struct Seen {
    std::atomic<int> calls{0};
    std::atomic<int> bodyBytes{0};
    std::atomic<int> partBytes{0};
};

// The handler captures the shared_ptr, so Seen stays alive as long as the server keeps the
// handler.
HttpHandler counting(const std::shared_ptr<Seen>& seen)
{
    return [seen](const HttpRequest& r) {
        ++seen->calls;
        seen->bodyBytes = r.body.size();
        // Only the first form part's size is noted; zero when the request had no parts.
        seen->partBytes = r.formParts.isEmpty() ? 0 : r.formParts.first().content.size();
        return HttpReply::Json("{}");
    };
}

// Builds only the request head; the caller appends the body, and the length is raw bytes so rows
// can announce values no integer holds.
QByteArray post(const QByteArray& path, const QByteArray& length)
{
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
           "Content-Length: " +
           length + "\r\n\r\n";
}

}  // namespace

void TestHttpServer::bodyOverItsRoutesLimitIsRefusedFromTheHeaders_data()
{
    // A positive limit is set on the route and the server restarted; 0 leaves the default.
    QTest::addColumn<qint64>("limit");  // the route's own; 0: the default
    QTest::addColumn<QByteArray>("announced");
    QTest::addColumn<int>("sent");  // body bytes the client sends
    QTest::addColumn<bool>("refused");

    const qint64 mib = 1024 * 1024;
    // 10^12 announced with only 64 KiB sent: refusal must come from the header, not from reading
    // the body.
    QTest::newRow("10^12 announced, a little sent") << qint64(0) << QByteArray("1000000000000") << 64 * 1024 << true;
    // 30 digits overflow 64 bits; the length must still count as too large rather than wrap
    // around.
    QTest::newRow("more digits than 64 bits hold")
        << qint64(0) << QByteArray("123456789012345678901234567890") << 16 << true;
    // The default limit is inclusive: limit + 1 is refused and exactly the limit is accepted.
    QTest::newRow("one byte over the default")
        << qint64(0) << QByteArray::number(HttpServer::kDefaultBodyLimit + 1) << 1024 << true;
    QTest::newRow("at the default") << qint64(0) << QByteArray::number(HttpServer::kDefaultBodyLimit)
                                    << int(HttpServer::kDefaultBodyLimit) << false;
    QTest::newRow("one byte over the route's own limit") << qint64(1000) << QByteArray("1001") << 1001 << true;
    QTest::newRow("at the route's own limit") << qint64(1000) << QByteArray("1000") << 1000 << false;
    // 3 MiB route limit with a 2 MiB body: allowed only because the route's own limit replaces the
    // default.
    QTest::newRow("within a route's limit above the default")
        << 3 * mib << QByteArray::number(2 * mib) << int(2 * mib) << false;
}

void TestHttpServer::bodyOverItsRoutesLimitIsRefusedFromTheHeaders()
{
    QFETCH(qint64, limit);
    QFETCH(QByteArray, announced);
    QFETCH(int, sent);
    QFETCH(bool, refused);

    auto seen = std::make_shared<Seen>();
    server_->SetHandler(QStringLiteral("/upload"), counting(seen));
    if (limit > 0) {
        server_->SetBodyLimit(QStringLiteral("/upload"), limit);
        server_->Stop();  // limits above the default take effect at start
        QVERIFY(server_->Start());
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server_->Port());
    QVERIFY(socket.waitForConnected(2000));
    // Head and body go out in one write; in the refused rows fewer bytes than announced may be
    // sent.
    socket.write(post("/upload", announced) + QByteArray(sent, 'b'));
    const auto r = rawhttp::readResponse(socket, 10000);
    QVERIFY(r.complete);
    QCOMPARE(r.status, refused ? 413 : 200);
    const auto recorded = server_->Requests(QStringLiteral("/upload"));
    QCOMPARE(recorded.size(), 1);
    // A refused request is still logged, with its Content-Length header exactly as sent.
    QCOMPARE(recorded.first().Header("Content-Length"), announced);
    if (refused) {
        // Answered from the headers: no handler ran, no body was kept, and the
        // connection is closed rather than read to its announced end.
        QCOMPARE(seen->calls.load(), 0);
        QCOMPARE(r.header("Connection"), QByteArray("close"));
        // The socket is either closed already or must close within 5 s.
        QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000));
        QVERIFY(recorded.first().body.isEmpty());
    } else {
        QCOMPARE(seen->calls.load(), 1);
        QCOMPARE(seen->bodyBytes.load(), sent);
        // bodyBytes records the full length received, equal to the bytes sent.
        QCOMPARE(recorded.first().bodyBytes, sent);
    }
    // The server goes on serving.
    QCOMPARE(rawhttp::get(server_->Port(), "/Wap/Index/jgList").body, kAnswer);
}

void TestHttpServer::wholeBodiesReachTheirHandler_data()
{
    QTest::addColumn<QByteArray>("sent");  // on one connection, in one write
    QTest::addColumn<QList<QByteArray>>("bodies");
    // No Content-Length; the body length comes only from the chunk sizes.
    const QByteArray chunkedHead =
        "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // Chunk sizes are hex, 5 and 6, giving the 11 bytes "hello world"; the ;name=x extension must
    // be ignored.
    QTest::newRow("chunked") << chunkedHead + "5\r\nhello\r\n6;name=x\r\n world\r\n0\r\n\r\n"
                             << QList<QByteArray>{"hello world"};
    // Two pipelined requests in one write; only the second carries Connection: close, so the
    // server ends the connection after it and the read loop stops.
    QTest::newRow("two requests behind each other")
        << post("/upload", "3") + "abc" + post("/upload", "2").replace("\r\n\r\n", "\r\nConnection: close\r\n\r\n") +
               "de"
        << QList<QByteArray>{"abc", "de"};
    // The first request's close is removed so the server must find where the chunked body ends and
    // read the next request from the same bytes.
    QTest::newRow("a chunked request, then another")
        << QByteArray(chunkedHead).replace("Connection: close\r\n", "") + "3\r\nabc\r\n0\r\n\r\n" +
               post("/upload", "2").replace("\r\n\r\n", "\r\nConnection: close\r\n\r\n") + "de"
        << QList<QByteArray>{"abc", "de"};
    // A request that announces no body has none.
    QTest::newRow("no length") << QByteArray("POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                               << QList<QByteArray>{""};
}

void TestHttpServer::wholeBodiesReachTheirHandler()
{
    QFETCH(QByteArray, sent);
    QFETCH(QList<QByteArray>, bodies);
    auto seen = std::make_shared<Seen>();
    server_->SetHandler(QStringLiteral("/upload"), counting(seen));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server_->Port());
    QVERIFY(socket.waitForConnected(testsupport::kWaitLimitMs));
    socket.write(sent);
    QByteArray answers;
    // Reads until the server closes or the wait limit passes; the readAll after the loop takes
    // bytes that arrived with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(testsupport::kWaitLimitMs)) {
        answers += socket.readAll();
    }
    answers += socket.readAll();
    // One 200 status line for each expected body, so no request was lost or answered twice.
    QCOMPARE(answers.count("HTTP/1.1 200 OK"), bodies.size());
    QCOMPARE(seen->calls.load(), bodies.size());
    const auto recorded = server_->Requests(QStringLiteral("/upload"));
    QCOMPARE(recorded.size(), bodies.size());
    for (int i = 0; i < bodies.size(); ++i) {
        // The log keeps the bodies in the order the requests were sent.
        QCOMPARE(recorded.at(i).body, bodies.at(i));
    }
}

void TestHttpServer::clientThatExpectsToContinueIsToldOnce()
{
    auto seen = std::make_shared<Seen>();
    server_->SetHandler(QStringLiteral("/upload"), counting(seen));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server_->Port());
    QVERIFY(socket.waitForConnected(testsupport::kWaitLimitMs));
    // Expect: 100-continue and close are added before the blank line, and the body is held back.
    socket.write(post("/upload", "5").replace("\r\n\r\n", "\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n"));
    // The client sends its body only once told to.
    QByteArray answers;
    // Reads only up to the end of the first head, which must be the interim 100 response.
    while (!answers.contains("\r\n\r\n") && socket.waitForReadyRead(testsupport::kWaitLimitMs)) {
        answers += socket.readAll();
    }
    // Exactly the interim response and nothing more, so no final answer was sent before the body.
    QCOMPARE(answers, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    socket.write("fives");
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(testsupport::kWaitLimitMs)) {
        answers += socket.readAll();
    }
    answers += socket.readAll();
    // The interim response appears once in everything read, never repeated after the body arrives.
    QCOMPARE(answers.count("100 Continue"), 1);
    QVERIFY2(answers.contains("HTTP/1.1 200 OK"), answers.constData());
    QCOMPARE(seen->bodyBytes.load(), 5);
}

void TestHttpServer::requestLogKeepsTheNewestWithBodiesCut()
{
    auto seen = std::make_shared<Seen>();
    server_->SetHandler(QStringLiteral("/upload"), counting(seen));
    // kLoggedRequests + 5 GETs and then two POSTs make gets + 2 requests in all, enough to push
    // the oldest out of the log.
    const int gets = HttpServer::kLoggedRequests + 5;
    for (int i = 0; i < gets; ++i) {
        QCOMPARE(rawhttp::get(server_->Port(), "/Wap/Index/jgList?i=" + QByteArray::number(i)).status, 200);
    }
    // A body and a form part well over what the log keeps: the handler gets them whole.
    const QByteArray body(100 * 1024, 'b');
    const auto plain = rawhttp::exchange(QHostAddress(QHostAddress::LocalHost), server_->Port(),
                                         post("/upload", QByteArray::number(body.size())) + body);
    QCOMPARE(plain.status, 200);
    QCOMPARE(seen->bodyBytes.load(), body.size());
    const QByteArray content(20 * 1024, 'p');
    const QByteArray form = "--XyZ\r\nContent-Type: image/png\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n\r\n" +
                            content + "\r\n--XyZ--\r\n";
    const auto multipart = rawhttp::exchange(
        QHostAddress(QHostAddress::LocalHost), server_->Port(),
        "POST /upload HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
        "Content-Length: " +
            QByteArray::number(form.size()) + "\r\n\r\n" + form);
    QCOMPARE(multipart.status, 200);
    QCOMPARE(seen->partBytes.load(), content.size());

    const auto all = server_->Requests();
    QCOMPARE(all.size(), HttpServer::kLoggedRequests);
    // The oldest went; numbering goes on.
    QCOMPARE(all.first().QueryValue(QStringLiteral("i")), QString::number(gets + 2 - HttpServer::kLoggedRequests));
    // Sequence numbers start at 1 and are not reset when entries leave, so the last is gets + 2.
    QCOMPARE(all.last().sequence, quint64(gets + 2));
    const HttpRequest& keptPlain = all.at(all.size() - 2);
    // The logged body is cut to kLoggedBodyBytes, while bodyBytes keeps the full size received.
    QCOMPARE(keptPlain.body, body.left(HttpServer::kLoggedBodyBytes));
    QCOMPARE(keptPlain.bodyBytes, body.size());
    const HttpRequest& keptForm = all.last();
    QCOMPARE(keptForm.bodyBytes, form.size());
    QVERIFY(keptForm.body.size() <= HttpServer::kLoggedBodyBytes);
    QCOMPARE(keptForm.formParts.size(), 1);
    QCOMPARE(keptForm.formParts.first().fileName, QByteArray("a.png"));
    // Form part content in the log is cut to the same bound, though the handler saw all 20 KiB.
    QCOMPARE(keptForm.formParts.first().content, content.left(HttpServer::kLoggedBodyBytes));
    // Two of the kept entries are the POSTs, leaving kLoggedRequests - 2 GETs.
    QCOMPARE(server_->RequestCount(QStringLiteral("/Wap/Index/jgList")), HttpServer::kLoggedRequests - 2);
}

void TestHttpServer::headWithoutEndPastItsBoundIsRefused()
{
    // A head that grows past 64 KiB without its blank line is answered and closed,
    // not read on.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server_->Port());
    QVERIFY(socket.waitForConnected(2000));
    // 70 KiB of a header line with no blank line after it, past the 64 KiB bound on a head.
    socket.write("GET /Wap/Index/jgList HTTP/1.1\r\nHost: x\r\nX-Long: " + QByteArray(70 * 1024, 'a'));
    const auto r = rawhttp::readResponse(socket, 10000);
    QVERIFY(r.complete);
    // 431 is the status for request header fields too large.
    QCOMPARE(r.status, 431);
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(10000));
    // The refused head is never logged as a request for the path.
    QCOMPARE(server_->RequestCount(QStringLiteral("/Wap/Index/jgList")), 0);
}

void TestHttpServer::bindsLoopbackOnly()
{
    // Bound to 127.0.0.1 itself, not to every address: another loopback address of
    // the same machine is refused.
    QTcpSocket other;
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server_->Port());
    QVERIFY(!other.waitForConnected(2000));
    QCOMPARE(other.error(), QAbstractSocket::ConnectionRefusedError);

    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // Loopback and non-IPv4 addresses are skipped; only the machine's other IPv4 addresses are
        // tried.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) {
            continue;
        }
        QTcpSocket outside;
        outside.connectToHost(address, server_->Port());
        // The address is printed on failure so it is clear which interface accepted.
        QVERIFY2(!outside.waitForConnected(2000), qPrintable(address.toString()));
    }
}

void TestHttpServer::portCannotBeShared()
{
    HttpServer second;
    // Start with an explicit port already in use must fail and leave the second server stopped.
    QVERIFY(!second.Start(server_->Port()));
    QVERIFY(!second.IsRunning());
    // The first server still owns the port and answers.
    QCOMPARE(rawhttp::get(server_->Port(), "/Wap/Index/jgList").body, kAnswer);
}

void TestHttpServer::restartsAfterStop()
{
    // A hold is set before stopping, so stop meets a server with a held route.
    server_->HoldAnswer(QStringLiteral("/held"));
    server_->Stop();
    // A second Stop on a stopped server is allowed.
    server_->Stop();
    QVERIFY(server_->Start());
    // Routes set before Stop still answer after the restart.
    QCOMPARE(rawhttp::get(server_->Port(), "/Wap/Index/jgList").body, kAnswer);
    // Start on a server that is already running returns false.
    QVERIFY(!server_->Start());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_httpserver.moc"
