// The web and record ports against clients that send slowly or not at all: they
// keep no normal request waiting, and a request head that never ends is cut.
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
// (HTTPS), with an extra path whose answers are held.
class Service {
public:
    explicit Service(Port port)
    {
        if (port == Port::Web) {
            web_ = std::make_unique<HttpServer>();
            webService_ = std::make_unique<SchoolWebService>(*web_);
            started_ = web_->Start();
        } else {
            record_ = std::make_unique<RecordService>();
            started_ = record_->Start();
        }
        Http().HoldAnswer(QString::fromLatin1(kHeldPath));
    }

    bool Started() const { return started_; }
    HttpServer& Http() { return web_ ? *web_ : record_->Http(); }
    // The CA file that makes a client trust the port; empty for plain HTTP.
    QString CaFile() const { return record_ ? record_->CaFile() : QString(); }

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
    options.path = kind == Kind::AwaitAnswer ? kHeldPath : kInstitutionList;
    return options;
}

}  // namespace

Q_DECLARE_METATYPE(Port)
Q_DECLARE_METATYPE(Kind)

class TestHttpSlowClients : public QObject {
    Q_OBJECT
private slots:
    void slowClientsKeepNoOneWaiting_data();
    void slowClientsKeepNoOneWaiting();
    void headThatNeverEndsIsCut_data();
    void headThatNeverEndsIsCut();
};

void TestHttpSlowClients::slowClientsKeepNoOneWaiting_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("web port, heads dripped") << Port::Web << Kind::DripHead;
    QTest::newRow("web port, answers held") << Port::Web << Kind::AwaitAnswer;
    QTest::newRow("record port, heads dripped") << Port::Record << Kind::DripHead;
    QTest::newRow("record port, answers held") << Port::Record << Kind::AwaitAnswer;
    QTest::newRow("record port, handshakes never started") << Port::Record << Kind::Silent;
}

void TestHttpSlowClients::slowClientsKeepNoOneWaiting()
{
    QFETCH(Port, port);
    QFETCH(Kind, kind);
    constexpr int kClients = 64;
    Service service(port);
    QVERIFY(service.Started());
    // One header line a second: far within any wait for a single read.
    SlowClients clients(clientsOf(service, kind, kClients, 1000));
    QTRY_COMPARE_WITH_TIMEOUT(clients.Started(), kClients, kHangMs);
    if (kind == Kind::AwaitAnswer) {
        QVERIFY(service.Http().WaitForRequests(QString::fromLatin1(kHeldPath), kClients, kHangMs));
    }

    for (int i = 0; i < 4; ++i) {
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

QTEST_GUILESS_MAIN(TestHttpSlowClients)
#include "tst_slowclients.moc"
