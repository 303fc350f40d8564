// The web and record ports against clients that send slowly or not at all: they
// keep no normal request waiting, a request head or body that never ends is cut,
// and what the server holds of bodies stays bounded. And the web port against
// requests whose end cannot be told for sure: each is refused once and its
// connection closed, so nothing hidden behind it is ever answered.
#include "common/RawHttp.h"
#include "common/SlowClients.h"
#include "http/HttpServer.h"
#include "record/RecordPaths.h"
#include "record/RecordService.h"
#include "web/SchoolWebService.h"
#include "web/WebPaths.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtTest>

#include <memory>
#include <vector>

using school::HttpServer;
using school::RecordService;
using school::SchoolWebService;
using slowclients::Kind;
using slowclients::SlowClients;

namespace {

enum class Port { Web, Record };

// What only a hang outlasts.
constexpr int kHangMs = 30000;
const QByteArray kHeldPath = "/held";
const QByteArray kInstitutionList = QByteArray(school::paths::kInstitutionList) + "?uid=1&is_telephone=2";

// The stand-in's web port (its web service on an HTTP server) or its record port
// (HTTPS), with an extra path whose answers are held; a whole request may take
// the time given.
class Service {
public:
    explicit Service(Port port, int requestTimeMs = HttpServer::kRequestTimeMs)
    {
        if (port == Port::Web) {
            web_ = std::make_unique<HttpServer>();
            webService_ = std::make_unique<SchoolWebService>(*web_);
            web_->SetRequestTimeLimit(requestTimeMs);
            started_ = web_->Start();
        } else {
            record_ = std::make_unique<RecordService>();
            record_->Http().SetRequestTimeLimit(requestTimeMs);
            started_ = record_->Start();
        }
        Http().HoldAnswer(QString::fromLatin1(kHeldPath));
    }

    bool Started() const { return started_; }
    HttpServer& Http() { return web_ ? *web_ : record_->Http(); }
    // The CA file that makes a client trust the port; empty for plain HTTP.
    QString CaFile() const { return record_ ? record_->CaFile() : QString(); }

    // A connection to the port, encrypted for the record port; null when it fails.
    std::unique_ptr<QSslSocket> Connect()
    {
        auto socket = std::make_unique<QSslSocket>();
        if (record_) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setCaCertificates(QSslCertificate::fromPath(record_->CaFile()));
            socket->setSslConfiguration(config);
            socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), Http().Port());
            return socket->waitForEncrypted(kHangMs) ? std::move(socket) : nullptr;
        }
        socket->connectToHost(QStringLiteral("127.0.0.1"), Http().Port());
        return socket->waitForConnected(kHangMs) ? std::move(socket) : nullptr;
    }

    // A path of the port that takes a POST (and the default body limit).
    QByteArray PostPath() const
    {
        return web_ ? QByteArray(school::paths::kInstitutionList) : QByteArray(school::paths::kRecordReport);
    }

    // One request as a real client sends it, answered whole with 200.
    bool NormalRequestAnswered()
    {
        if (web_) {
            const auto r = rawhttp::get(web_->Port(), kInstitutionList, kHangMs);
            return r.complete && r.status == 200;
        }
        QSslSocket socket;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(record_->CaFile()));
        socket.setSslConfiguration(config);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), record_->Port());
        if (!socket.waitForEncrypted(kHangMs)) {
            return false;
        }
        socket.write("POST " + QByteArray(school::paths::kRecordReport) +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") || !answer.endsWith('}')) {
            if (!socket.waitForReadyRead(kHangMs)) {
                return false;
            }
            answer += socket.readAll();
        }
        return answer.startsWith("HTTP/1.1 200");
    }

private:
    std::unique_ptr<HttpServer> web_;
    std::unique_ptr<SchoolWebService> webService_;
    std::unique_ptr<RecordService> record_;
    bool started_ = false;
};

slowclients::Options clientsOf(Service& service, Kind kind, int connections, int intervalMs)
{
    slowclients::Options options;
    options.port = service.Http().Port();
    // A silent client never starts TLS: it stalls the handshake.
    options.caFile = kind == Kind::Silent ? QString() : service.CaFile();
    options.connections = connections;
    options.kind = kind;
    options.intervalMs = intervalMs;
    options.steps = 60;
    options.path = kind == Kind::AwaitAnswer ? kHeldPath
                   : kind == Kind::DripBody  ? service.PostPath()
                                             : kInstitutionList;
    return options;
}

// Writes the bytes, then reads until the server closes the connection: all it sent.
QByteArray sendAndReadToClose(QSslSocket& socket, const QByteArray& bytes)
{
    socket.write(bytes);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kHangMs)) {
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

QByteArray postHead(const QByteArray& path, const QByteArray& framing)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + framing + "\r\n\r\n";
}

QByteArray chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// A whole request for a path nothing else asks for: where it is answered, the
// request it is hidden in was split in two.
const QByteArray kHiddenPath = "/smug";
const QByteArray kHidden = "GET " + kHiddenPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// A GET of the web port's institution list that ends its connection.
QByteArray closingGet()
{
    return "GET " + kInstitutionList + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The statuses of the final answers in what a connection received, in order
// (interim 1xx answers left out), as far as they are whole.
QList<int> finalStatuses(const QByteArray& received)
{
    QList<int> statuses;
    rawhttp::Response next;
    next.raw = received;
    while (rawhttp::parse(next)) {
        if (next.status >= 200) {
            statuses << next.status;
        }
        rawhttp::Response rest;
        rest.raw = next.raw.mid(next.head.size() + 4 + next.body.size());
        next = rest;
    }
    return statuses;
}

}  // namespace

Q_DECLARE_METATYPE(Port)

namespace {

// Both ports, each with a body of announced length and a chunked one.
void addPortAndFramingRows()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<bool>("chunked");
    QTest::newRow("web port, announced length") << Port::Web << false;
    QTest::newRow("web port, chunked") << Port::Web << true;
    QTest::newRow("record port, announced length") << Port::Record << false;
    QTest::newRow("record port, chunked") << Port::Record << true;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class TestHttpSlowClients : public QObject {
    Q_OBJECT
private slots:
    void slowClientsKeepNoOneWaiting_data();
    void slowClientsKeepNoOneWaiting();
    void headThatNeverEndsIsCut_data();
    void headThatNeverEndsIsCut();
    void bodyThatStopsEndsAtItsDeadline_data();
    void bodyThatStopsEndsAtItsDeadline();
    void bodyOverItsLimitIsRefusedUnread_data();
    void bodyOverItsLimitIsRefusedUnread();
    void bodiesPastTheBudgetAreRefused();
    void requestWithoutSureEndIsRefusedOnce_data();
    void requestWithoutSureEndIsRefusedOnce();
    void requestsWithSureEndsAreAnsweredOnceEach_data();
    void requestsWithSureEndsAreAnsweredOnceEach();
};

void TestHttpSlowClients::slowClientsKeepNoOneWaiting_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("normalRequests");
    QTest::newRow("web port, heads dripped") << Port::Web << Kind::DripHead << 64 << 4;
    QTest::newRow("web port, answers held") << Port::Web << Kind::AwaitAnswer << 64 << 4;
    // More slow bodies than there are workers.
    QTest::newRow("web port, 300 bodies dripped") << Port::Web << Kind::DripBody << 300 << 20;
    QTest::newRow("record port, heads dripped") << Port::Record << Kind::DripHead << 64 << 4;
    QTest::newRow("record port, answers held") << Port::Record << Kind::AwaitAnswer << 64 << 4;
    QTest::newRow("record port, 300 bodies dripped") << Port::Record << Kind::DripBody << 300 << 20;
    QTest::newRow("record port, handshakes never started") << Port::Record << Kind::Silent << 64 << 4;
}

void TestHttpSlowClients::slowClientsKeepNoOneWaiting()
{
    QFETCH(Port, port);
    QFETCH(Kind, kind);
    QFETCH(int, connections);
    QFETCH(int, normalRequests);
    const int kClients = connections;
    // The dripped bodies may take far longer than the test.
    Service service(port, 10 * kHangMs);
    QVERIFY(service.Started());
    // One header line a second: far within any wait for a single read.
    SlowClients clients(clientsOf(service, kind, kClients, 1000));
    QTRY_COMPARE_WITH_TIMEOUT(clients.Started(), kClients, kHangMs);
    if (kind == Kind::AwaitAnswer) {
        QVERIFY(service.Http().WaitForRequests(QString::fromLatin1(kHeldPath), kClients, kHangMs));
    }

    for (int i = 0; i < normalRequests; ++i) {
        QVERIFY2(service.NormalRequestAnswered(), qPrintable(QStringLiteral("request %1").arg(i)));
    }
    // ... while every one of the slow clients is still connected and at it.
    QCOMPARE(clients.Cut(), 0);
    QCOMPARE(clients.Finished(), 0);
}

void TestHttpSlowClients::headThatNeverEndsIsCut_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("web port, head dripped") << Port::Web << Kind::DripHead;
    QTest::newRow("record port, head dripped") << Port::Record << Kind::DripHead;
    QTest::newRow("record port, handshake never started") << Port::Record << Kind::Silent;
}

void TestHttpSlowClients::headThatNeverEndsIsCut()
{
    QFETCH(Port, port);
    QFETCH(Kind, kind);
    Service service(port);
    QVERIFY(service.Started());
    // A header line every half second, for half a minute.
    SlowClients client(clientsOf(service, kind, 1, 500));
    QTRY_VERIFY_WITH_TIMEOUT(client.Cut() + client.Finished() == 1, 2 * kHangMs);
    // The server closed the connection while the client was still at it, and an
    // unfinished head is no request.
    QCOMPARE(client.Cut(), 1);
    QVERIFY(service.Http().Requests().isEmpty());
}

void TestHttpSlowClients::bodyThatStopsEndsAtItsDeadline_data()
{
    addPortAndFramingRows();
}

void TestHttpSlowClients::bodyThatStopsEndsAtItsDeadline()
{
    QFETCH(Port, port);
    QFETCH(bool, chunked);
    Service service(port, 300);
    QVERIFY(service.Started());
    auto socket = service.Connect();
    QVERIFY(socket);
    // Half of the body, then nothing more.
    const QByteArray half(1000, '7');
    const QByteArray request = chunked ? postHead(service.PostPath(), "Transfer-Encoding: chunked") + chunk(half)
                                       : postHead(service.PostPath(), "Content-Length: 2000") + half;
    const QByteArray answer = sendAndReadToClose(*socket, request);
    QVERIFY2(socket->state() != QAbstractSocket::ConnectedState, "the server closed the connection");
    QVERIFY2(answer.isEmpty() || answer.startsWith("HTTP/1.1 408 "), answer.constData());
    // An unfinished request is none: no handler saw it, none is recorded.
    QVERIFY(service.Http().Requests().isEmpty());
    QVERIFY(service.NormalRequestAnswered());
}

void TestHttpSlowClients::bodyOverItsLimitIsRefusedUnread_data()
{
    addPortAndFramingRows();
}

void TestHttpSlowClients::bodyOverItsLimitIsRefusedUnread()
{
    QFETCH(Port, port);
    QFETCH(bool, chunked);
    // Only the limit can end these requests.
    Service service(port, 10 * kHangMs);
    QVERIFY(service.Started());
    auto socket = service.Connect();
    QVERIFY(socket);
    // Past the default limit by a little, and then the client waits with the rest:
    // twice the limit announced, or a chunked body that goes on.
    const QByteArray piece(64 * 1024, 'p');
    QByteArray request = postHead(service.PostPath(),
                                  chunked ? QByteArray("Transfer-Encoding: chunked")
                                          : "Content-Length: " + QByteArray::number(2 * HttpServer::kDefaultBodyLimit));
    for (qint64 sent = 0; sent <= HttpServer::kDefaultBodyLimit; sent += piece.size()) {
        request += chunked ? chunk(piece) : piece;
    }
    const QByteArray answer = sendAndReadToClose(*socket, request);
    QVERIFY2(answer.startsWith("HTTP/1.1 413 "), answer.left(200).constData());
    QVERIFY(socket->state() != QAbstractSocket::ConnectedState);
    // Recorded without its body; the server goes on serving.
    const auto recorded = service.Http().Requests(QString::fromLatin1(service.PostPath()));
    QCOMPARE(recorded.size(), 1);
    QVERIFY(recorded.first().body.isEmpty());
    QVERIFY(service.NormalRequestAnswered());
}

void TestHttpSlowClients::bodiesPastTheBudgetAreRefused()
{
    // Nine bodies, each within its path's limit, that all but fill what the server
    // holds of bodies at once eight times over: one of them is refused.
    constexpr int kBodies = 9;
    const qint64 limit = HttpServer::kBodyBudgetBytes / (kBodies - 1);
    HttpServer server;
    server.SetBodyLimit(QStringLiteral("/upload"), limit);
    server.SetReply(QStringLiteral("/upload"), school::HttpReply::Bytes("text/plain", "ok"));
    server.SetRequestTimeLimit(10 * kHangMs);
    QVERIFY(server.Start());
    const QByteArray almostAll = postHead("/upload", "Content-Length: " + QByteArray::number(limit)) +
                                 QByteArray(static_cast<int>(limit - 1), 'u');
    std::vector<std::unique_ptr<QTcpSocket>> senders;
    for (int i = 0; i < kBodies; ++i) {
        senders.push_back(std::make_unique<QTcpSocket>());
        senders.back()->connectToHost(QStringLiteral("127.0.0.1"), server.Port());
        QVERIFY(senders.back()->waitForConnected(kHangMs));
        senders.back()->write(almostAll);
    }
    int refused = -1;
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (refused < 0 && clock.elapsed() < kHangMs) {
        for (int i = 0; i < kBodies && refused < 0; ++i) {
            QTcpSocket& sender = *senders[i];
            if (sender.state() == QAbstractSocket::ConnectedState && sender.bytesToWrite() > 0) {
                sender.waitForBytesWritten(1);
            }
            if (sender.bytesAvailable() > 0 || sender.state() != QAbstractSocket::ConnectedState ||
                sender.waitForReadyRead(1)) {
                refused = i;
                while (sender.state() == QAbstractSocket::ConnectedState && sender.waitForReadyRead(kHangMs)) {
                }
                answer = sender.readAll();
            }
        }
    }
    QVERIFY2(refused >= 0, "one body is refused");
    QVERIFY2(answer.startsWith("HTTP/1.1 503 "), answer.constData());
    QVERIFY(senders[refused]->state() != QAbstractSocket::ConnectedState ||
            senders[refused]->waitForDisconnected(kHangMs));
    // The others wait for their last byte; once it comes they are answered.
    for (int i = 0; i < kBodies; ++i) {
        if (i != refused) {
            senders[i]->write("u");
            const auto r = rawhttp::readResponse(*senders[i], kHangMs);
            QVERIFY2(r.complete && r.status == 200, qPrintable(QStringLiteral("body %1").arg(i)));
        }
    }
    QVERIFY(server.Requests(QStringLiteral("/upload")).size() == kBodies - 1);
}

void TestHttpSlowClients::requestWithoutSureEndIsRefusedOnce_data()
{
    // All of it in one write; each hides a request where one reading of it ends.
    QTest::addColumn<QByteArray>("sent");
    const QByteArray path = school::paths::kInstitutionList;
    const QByteArray hiddenLength = QByteArray::number(kHidden.size());
    const auto post = [&path](const QByteArray& framing) { return postHead(path, framing); };
    const auto chunkedPost = [&path](const QByteArray& body) {
        return postHead(path, "Transfer-Encoding: chunked") + body + kHidden;
    };

    QTest::newRow("length with a sign") << post("Content-Length: +" + hiddenLength) + kHidden;
    QByteArray percentEncoded;
    for (const char digit : hiddenLength) {
        percentEncoded += "%3" + QByteArray(1, digit);
    }
    QTest::newRow("length percent-encoded") << post("Content-Length: " + percentEncoded) + kHidden;
    QTest::newRow("length in hexadecimal")
        << post("Content-Length: 0x" + QByteArray::number(kHidden.size(), 16)) + kHidden;
    QTest::newRow("length as a list of one value")
        << post("Content-Length: " + hiddenLength + ", " + hiddenLength) + kHidden;
    QTest::newRow("two lengths that differ") << post("Content-Length: 0\r\nContent-Length: " + hiddenLength) + kHidden;
    QTest::newRow("two equal lengths") << post("Content-Length: " + hiddenLength +
                                               "\r\nContent-Length: " + hiddenLength) +
                                              kHidden;
    QTest::newRow("a GET with two lengths that differ")
        << "GET " + kInstitutionList + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + hiddenLength +
               "\r\nContent-Length: 0\r\n\r\n" + kHidden;
    QTest::newRow("chunked beside a length")
        << post("Transfer-Encoding: chunked\r\nContent-Length: " + QByteArray::number(kHidden.size() + 5)) +
               "0\r\n\r\n" + kHidden;
    QTest::newRow("a coding other than chunked") << post("Transfer-Encoding: gzip, chunked") + "0\r\n\r\n" + kHidden;
    QTest::newRow("chunked twice") << post("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked") + "0\r\n\r\n" +
                                          kHidden;
    QTest::newRow("a bare LF in the head") << post("X-Note: a\nContent-Length: " + hiddenLength) + kHidden;
    QTest::newRow("space before a header's colon") << post("Content-Length : " + hiddenLength) + kHidden;
    QTest::newRow("a folded header line") << post("X-Note: a\r\n Content-Length: " + hiddenLength) + kHidden;
    QTest::newRow("chunk size 0x5") << chunkedPost("0x5\r\nhello\r\n0\r\n\r\n");
    QTest::newRow("chunk size after a space") << chunkedPost(" 5\r\nhello\r\n0\r\n\r\n");
    QTest::newRow("chunk extension of 5000 bytes")
        << chunkedPost("5;" + QByteArray(5000, 'e') + "\r\nhello\r\n0\r\n\r\n");
    QTest::newRow("chunk data without its CRLF") << chunkedPost("5\r\nhello");
    // Nothing behind them: a reader that looks for the lines' CRLF waits for ever.
    QTest::newRow("chunk lines ending in a bare LF") << post("Transfer-Encoding: chunked") + "5\nhello\n0\n\n";
    QTest::newRow("chunk lines ending in a bare LF, then more")
        << post("Transfer-Encoding: chunked") + "5\nhello\n0\n\n" + QByteArray(5 * 1024, 'm');
    QTest::newRow("chunk line ending in a bare CR") << chunkedPost("5\rhello\r\n0\r\n\r\n");
}

void TestHttpSlowClients::requestWithoutSureEndIsRefusedOnce()
{
    QFETCH(QByteArray, sent);
    Service service(Port::Web);
    QVERIFY(service.Started());
    auto socket = service.Connect();
    QVERIFY(socket);
    const QByteArray answers = sendAndReadToClose(*socket, sent);
    QCOMPARE(finalStatuses(answers), QList<int>{400});
    QVERIFY2(socket->state() != QAbstractSocket::ConnectedState, "the server closed the connection");
    // Neither the request nor what it hid reached a handler.
    QVERIFY(service.Http().Requests().isEmpty());
    QVERIFY(service.NormalRequestAnswered());
}

void TestHttpSlowClients::requestsWithSureEndsAreAnsweredOnceEach_data()
{
    // Sent in one write; then, once the server says "100 Continue", the rest.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("afterContinue");
    QTest::addColumn<int>("answers");           // each 200
    QTest::addColumn<QByteArray>("firstBody");  // as the first request is recorded
    const QByteArray path = school::paths::kInstitutionList;
    const QByteArray chunkedHead = postHead(path, "Transfer-Encoding: chunked");

    QTest::newRow("one length") << postHead(path, "Content-Length: 5") + "hello" + closingGet() << QByteArray() << 2
                                << QByteArray("hello");
    QTest::newRow("one length with space around it")
        << postHead(path, "Content-Length: \t5 ") + "hello" + closingGet() << QByteArray() << 2 << QByteArray("hello");
    QTest::newRow("chunked") << chunkedHead + chunk("hello") + "3;x=1\r\nabc\r\n0\r\n\r\n" + closingGet()
                             << QByteArray() << 2 << QByteArray("helloabc");
    QTest::newRow("pipelined") << postHead(path, "Content-Length: 5") + "hello" + chunkedHead + chunk("abc") +
                                      "0\r\n\r\n" + closingGet()
                               << QByteArray() << 3 << QByteArray("hello");
    // Its body is its own, never a request of its own.
    QTest::newRow("a GET with a body, then a GET")
        << "GET " + kInstitutionList +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(kHidden.size()) + "\r\n\r\n" +
               kHidden + closingGet()
        << QByteArray() << 2 << kHidden;
    QTest::newRow("a GET with a chunked body, then a GET")
        << "GET " + kInstitutionList + " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
               chunk(kHidden) + "0\r\n\r\n" + closingGet()
        << QByteArray() << 2 << chunk(kHidden) + "0\r\n\r\n";
    QTest::newRow("100-continue") << postHead(path, "Content-Length: 5\r\nExpect: 100-continue")
                                  << "hello" + closingGet() << 2 << QByteArray("hello");
}

void TestHttpSlowClients::requestsWithSureEndsAreAnsweredOnceEach()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, afterContinue);
    QFETCH(int, answers);
    QFETCH(QByteArray, firstBody);
    Service service(Port::Web);
    QVERIFY(service.Started());
    auto socket = service.Connect();
    QVERIFY(socket);
    QByteArray received;
    if (!afterContinue.isEmpty()) {
        socket->write(sent);
        while (!received.contains("\r\n\r\n") && socket->waitForReadyRead(kHangMs)) {
            received += socket->readAll();
        }
        QCOMPARE(received, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        sent = afterContinue;
    }
    received += sendAndReadToClose(*socket, sent);
    QCOMPARE(finalStatuses(received), QVector<int>(answers, 200).toList());
    QCOMPARE(received.count(" 100 Continue"), afterContinue.isEmpty() ? 0 : 1);
    const auto recorded = service.Http().Requests();
    QCOMPARE(recorded.size(), answers);
    QCOMPARE(recorded.first().body, firstBody);
    QVERIFY(recorded.last().body.isEmpty());
    QVERIFY(service.Http().Requests(QString::fromLatin1(kHiddenPath)).isEmpty());
}

QTEST_GUILESS_MAIN(TestHttpSlowClients)
#include "tst_slowclients.moc"
