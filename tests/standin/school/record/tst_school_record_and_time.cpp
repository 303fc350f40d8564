#include "SchoolStandin.h"
#include "ntp/NtpResponder.h"
#include "record/RecordService.h"

#include <QNetworkDatagram>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <chrono>
#include <future>

using school::NtpReplyScript;
using school::NtpResponder;
using school::RecordService;

class TestSchoolRecordAndTime : public QObject {
    Q_OBJECT
private slots:
    void recordServiceIsTrustedThroughItsCaFileOnly_data();
    void recordServiceIsTrustedThroughItsCaFileOnly();
    void stopDoesNotWaitForAStalledHandshake();
    void lateReplyDoesNotHoldUpOthers();
    void standinStartsBothAndFailsWholeWhenTheTimePortIsTaken();
};

void TestSchoolRecordAndTime::recordServiceIsTrustedThroughItsCaFileOnly_data()
{
    QTest::addColumn<QString>("peerName");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("by address, with the CA") << QStringLiteral("127.0.0.1") << true << true;
    QTest::newRow("by name, with the CA") << QStringLiteral("localhost") << true << true;
    QTest::newRow("without the CA") << QStringLiteral("127.0.0.1") << false << false;
    QTest::newRow("name not in the certificate") << QStringLiteral("record.school") << true << false;
}

void TestSchoolRecordAndTime::recordServiceIsTrustedThroughItsCaFileOnly()
{
    QFETCH(QString, peerName);
    QFETCH(bool, trustCa);
    QFETCH(bool, encrypted);

    RecordService service;
    QVERIFY(service.start());
    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (trustCa) {
        const auto ca = QSslCertificate::fromPath(service.caFile());
        QCOMPARE(ca.size(), 1);
        config.setCaCertificates(ca);
    }
    socket.setSslConfiguration(config);
    socket.setPeerVerifyName(peerName);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), service.port());
    QCOMPARE(socket.waitForEncrypted(5000), encrypted);
    if (!encrypted) {
        return;
    }
    socket.write("POST /v4/ruvex_edu/record?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\n{}");
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") || !answer.endsWith('}')) {
        QVERIFY(socket.waitForReadyRead(5000));
        answer += socket.readAll();
    }
    QVERIFY(answer.startsWith("HTTP/1.1 200"));
    QCOMPARE(service.reports().size(), 1);
    QCOMPARE(service.reports().first().rawQuery, QStringLiteral("x=1"));
    QCOMPARE(service.reports().first().body, QByteArray("{}"));
}

void TestSchoolRecordAndTime::stopDoesNotWaitForAStalledHandshake()
{
    RecordService service;
    QVERIFY(service.start());
    QTcpSocket stalled;  // connects, then never says a word of TLS
    stalled.connectToHost(QStringLiteral("127.0.0.1"), service.port());
    QVERIFY(stalled.waitForConnected(5000));
    QTest::qWait(100);
    auto stopped = std::async(std::launch::async, [&service] { service.stop(); });
    const bool returned = stopped.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    stopped.wait();
    QVERIFY(returned);
    QCOMPARE(service.port(), quint16(0));
}

void TestSchoolRecordAndTime::lateReplyDoesNotHoldUpOthers()
{
    NtpResponder responder;
    QVERIFY(responder.start());
    NtpReplyScript late;
    late.delayMs = 600;
    responder.queueReplies({late, NtpReplyScript()});
    QUdpSocket first;
    QUdpSocket second;
    QByteArray request(48, '\0');
    request[0] = 0x1B;
    first.writeDatagram(request, QHostAddress::LocalHost, responder.port());
    QVERIFY(responder.waitForRequests(1, 2000));
    second.writeDatagram(request, QHostAddress::LocalHost, responder.port());
    QVERIFY(second.waitForReadyRead(2000));
    QCOMPARE(first.hasPendingDatagrams(), false);
    QCOMPARE(second.receiveDatagram().data().size(), 48);
    QVERIFY(first.waitForReadyRead(3000));
    const QByteArray reply = first.receiveDatagram().data();
    QCOMPARE(reply.size(), 48);
    QCOMPARE(reply.at(0) & 0x07, 4);  // server mode
    const auto exchanges = responder.exchanges();
    QVERIFY(exchanges.at(0).transmitTimeMs - exchanges.at(0).receiveTimeMs >= 600);
}

void TestSchoolRecordAndTime::standinStartsBothAndFailsWholeWhenTheTimePortIsTaken()
{
    school::SchoolStandin standin;
    QVERIFY(standin.start());
    QVERIFY(standin.record().host().startsWith(QLatin1String("127.0.0.1:")));
    QVERIFY(standin.ntp().server().startsWith(QLatin1String("127.0.0.1:")));
    QVERIFY(!standin.record().caFile().isEmpty());
    const quint16 taken = standin.ntp().port();

    school::SchoolStandin second;
    QVERIFY(!second.start(0, 0, 0, taken));
    QVERIFY(second.baseUrl().isEmpty());
    QCOMPARE(second.record().port(), quint16(0));
    standin.stop();
    QVERIFY(standin.ntp().server().isEmpty());
    QVERIFY(standin.record().host().isEmpty());
}

QTEST_GUILESS_MAIN(TestSchoolRecordAndTime)
#include "tst_school_record_and_time.moc"
