// The web and record ports against clients that send slowly or not at all: they
// keep no normal request waiting, a request head or body that never ends is cut,
// and what the server holds of bodies stays bounded.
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

QTEST_GUILESS_MAIN(TestHttpSlowClients)
#include "tst_slowclients.moc"
