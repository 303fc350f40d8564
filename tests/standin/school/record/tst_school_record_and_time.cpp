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
    void oversizedReportIsRefusedFromItsHeaders();
    void stopDoesNotWaitForAStalledHandshake();
    void lateReplyDoesNotHoldUpOthers();
    void onlyWholeClientRequestsAreAnswered_data();
    void onlyWholeClientRequestsAreAnswered();
    void recordKeepsTheNewestExchanges();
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
    QVERIFY(service.Start());
    QSslSocket socket;
    // Starting from the default configuration and only adding the CA means the row without it
    // relies on the system CAs alone, and the handshake is expected to fail there.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (trustCa) {
        const auto ca = QSslCertificate::fromPath(service.CaFile());
        QCOMPARE(ca.size(), 1);
        config.setCaCertificates(ca);
    }
    socket.setSslConfiguration(config);
    socket.setPeerVerifyName(peerName);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), service.Port());
    QCOMPARE(socket.waitForEncrypted(testsupport::kWaitLimitMs), encrypted);
    if (!encrypted) {
        return;
    }
    socket.write("POST /v4/ruvex_edu/record?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\n{}");
    QByteArray answer;
    // The reply may arrive in several reads, so reading goes on until the header end has arrived
    // and the body ends with its closing brace.
    while (!answer.contains("\r\n\r\n") || !answer.endsWith('}')) {
        QVERIFY(socket.waitForReadyRead(testsupport::kWaitLimitMs));
        answer += socket.readAll();
    }
    QVERIFY(answer.startsWith("HTTP/1.1 200"));
    QCOMPARE(service.Reports().size(), 1);
    // rawQuery holds only the text after the question mark of the target.
    QCOMPARE(service.Reports().first().rawQuery, QStringLiteral("x=1"));
    QCOMPARE(service.Reports().first().body, QByteArray("{}"));
}

void TestSchoolRecordAndTime::oversizedReportIsRefusedFromItsHeaders()
{
    RecordService service;
    QVERIFY(service.Start());
    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(service.CaFile()));
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), service.Port());
    QVERIFY(socket.waitForEncrypted(testsupport::kWaitLimitMs));
    // The Content-Length is far beyond any body that is sent, and 256 KiB of body follows; a 413
    // can then only come from reading the headers, not from waiting for the whole body.
    socket.write("POST /v4/ruvex_edu/record HTTP/1.1\r\nHost: a\r\nContent-Length: 1000000000000\r\n\r\n" +
                 QByteArray(256 * 1024, '{'));
    QByteArray answer;
    // Reading stops once the reason phrase has arrived or no data comes for 5 s; the status check
    // below then shows whatever did arrive.
    while (!answer.endsWith("Payload Too Large") && socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
    }
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
    // The service closes the connection after refusing the request.
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000));
    // The refused request still counts as one report, but with an empty body.
    QCOMPARE(service.Reports().size(), 1);
    QVERIFY(service.Reports().first().body.isEmpty());
}

void TestSchoolRecordAndTime::stopDoesNotWaitForAStalledHandshake()
{
    RecordService service;
    QVERIFY(service.Start());
    QTcpSocket stalled;  // connects, then never says a word of TLS
    stalled.connectToHost(QStringLiteral("127.0.0.1"), service.Port());
    QVERIFY(stalled.waitForConnected(5000));
    // The short wait lets the service accept the connection and start its handshake before Stop is
    // called.
    QTest::qWait(100);
    // Stop runs on another thread, so a hang shows up as a timeout here instead of blocking the
    // test; the second wait still joins it before the service is destroyed.
    auto stopped = std::async(std::launch::async, [&service] { service.Stop(); });
    const bool returned = stopped.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    stopped.wait();
    QVERIFY(returned);
    QCOMPARE(service.Port(), quint16(0));
}

void TestSchoolRecordAndTime::lateReplyDoesNotHoldUpOthers()
{
    NtpResponder responder;
    QVERIFY(responder.Start());
    NtpReplyScript late;
    // Far longer than the other request's round trip takes even on a loaded machine.
    late.delayMs = 5000;
    // Scripts are used in request order: the first request gets the delayed reply, the second the
    // plain one.
    responder.QueueReplies({late, NtpReplyScript()});
    QUdpSocket first;
    QUdpSocket second;
    QByteArray request(48, '\0');
    request[0] = 0x1B;
    first.writeDatagram(request, QHostAddress::LocalHost, responder.Port());
    // Waiting until the responder has seen the first request ties the delayed script to the first
    // socket before the second socket sends.
    QVERIFY(responder.WaitForRequests(1, testsupport::kWaitLimitMs));
    second.writeDatagram(request, QHostAddress::LocalHost, responder.Port());
    QVERIFY(second.waitForReadyRead(testsupport::kWaitLimitMs));
    // The second socket is answered while the first is still waiting, so the delay holds up no
    // other request.
    QCOMPARE(first.hasPendingDatagrams(), false);
    QCOMPARE(second.receiveDatagram().data().size(), 48);
    QVERIFY(first.waitForReadyRead(testsupport::kWaitLimitMs));
    const QByteArray reply = first.receiveDatagram().data();
    QCOMPARE(reply.size(), 48);
    QCOMPARE(reply.at(0) & 0x07, 4);  // server mode
    const auto exchanges = responder.Exchanges();
    // The recorded transmit time is at least 600 ms after the receive time, which shows the delay
    // falls between receiving the request and sending the reply.
    QVERIFY(exchanges.at(0).transmitTimeMs - exchanges.at(0).receiveTimeMs >= 600);
}

namespace {

// A client request (version 3, mode 3) whose transmit time is `tag` in every byte,
// so its reply is known by the origin time.
QByteArray clientRequest(char tag)
{
    QByteArray request(48, '\0');
    request[0] = 0x1B;
    // Bytes 40 to 47 are the transmit time field; the tests expect them copied into the reply's
    // origin time at bytes 24 to 31, which is how each reply is matched to its request.
    request.replace(40, 8, QByteArray(8, tag));
    return request;
}

}  // namespace

void TestSchoolRecordAndTime::onlyWholeClientRequestsAreAnswered_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("answered");
    // Only the first byte changes, so these packets keep the full length and a tag but carry
    // another mode.
    QByteArray serverMode = clientRequest('s');
    serverMode[0] = 0x1C;
    QByteArray symmetric = clientRequest('y');
    symmetric[0] = 0x19;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("1 byte, client mode") << QByteArray(1, '\x1B') << false;
    QTest::newRow("47 bytes, client mode") << clientRequest('c').left(47) << false;
    QTest::newRow("48 bytes, server mode") << serverMode << false;
    QTest::newRow("48 bytes, symmetric active") << symmetric << false;
    QTest::newRow("48 bytes of 0xff (mode 7)") << QByteArray(48, '\xff') << false;
    QTest::newRow("48 bytes, client mode") << clientRequest('c') << true;
    // Extra bytes after a whole packet do not stop it from being answered.
    QTest::newRow("68 bytes, client mode with more after the packet")
        << clientRequest('c') + QByteArray(20, 'x') << true;
}

void TestSchoolRecordAndTime::onlyWholeClientRequestsAreAnswered()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, answered);

    NtpResponder responder;
    QVERIFY(responder.Start());
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // Even the empty datagram is sent; the check confirms every byte of it went out.
    QCOMPARE(client.writeDatagram(datagram, QHostAddress::LocalHost, responder.Port()), qint64(datagram.size()));
    // A request that is surely answered follows on the same socket: whatever came
    // back for the datagram under test arrives before its reply.
    const QByteArray probe = clientRequest('p');
    QCOMPARE(client.writeDatagram(probe, QHostAddress::LocalHost, responder.Port()), qint64(48));

    QVERIFY(client.waitForReadyRead(testsupport::kWaitLimitMs));
    const QByteArray first = client.receiveDatagram().data();
    // The first reply is always a whole server-mode packet, answering either the datagram or the
    // probe.
    QCOMPARE(first.size(), 48);
    QCOMPARE(first.at(0) & 0x07, 4);
    if (answered) {
        // The origin time carries the datagram's tag, so the datagram was answered, and the
        // probe's reply must follow it.
        QCOMPARE(first.mid(24, 8), datagram.mid(40, 8));
        QVERIFY(client.hasPendingDatagrams() || client.waitForReadyRead(testsupport::kWaitLimitMs));
        QCOMPARE(client.receiveDatagram().data().mid(24, 8), probe.mid(40, 8));
    } else {
        // The probe was sent after the datagram on the same socket, so if the probe's reply comes
        // first, the datagram got no reply at all.
        QCOMPARE(first.mid(24, 8), probe.mid(40, 8));
    }
    // Only requests are recorded and take a script.
    QCOMPARE(responder.RequestCount(), answered ? 2 : 1);
    QCOMPARE(responder.Exchanges().last().request, probe);
}

void TestSchoolRecordAndTime::recordKeepsTheNewestExchanges()
{
    NtpResponder responder;
    QVERIFY(responder.Start());
    NtpReplyScript lost;
    // With every reply lost nothing comes back, so the client never has to read and only the
    // responder's record is checked.
    lost.kind = NtpReplyScript::Kind::Lost;
    responder.SetDefaultReply(lost);
    QUdpSocket client;
    // Sent in small batches, so none is dropped by a full receive buffer.
    constexpr int kRequests = 1500;
    for (int sent = 0; sent < kRequests;) {
        for (int i = 0; i < 50; ++i, ++sent) {
            QByteArray request = clientRequest('r');
            // Bytes 44 to 47 carry the send index as four zero-padded digits, e.g. 7 becomes
            // "0007".
            request.replace(44, 4, QByteArray::number(sent).rightJustified(4, '0'));
            client.writeDatagram(request, QHostAddress::LocalHost, responder.Port());
        }
        // Waiting for the running total after each batch of 50 keeps at most 50 datagrams in
        // flight.
        QVERIFY(responder.WaitForRequests(sent, testsupport::kWaitLimitMs));
    }
    QCOMPARE(responder.RequestCount(), kRequests);
    const auto exchanges = responder.Exchanges();
    // The record holds at most 1000 entries, yet the last one is the final request (index 1499),
    // so the oldest entries are the ones dropped.
    QVERIFY2(exchanges.size() <= 1000, qPrintable(QString::number(exchanges.size())));
    QCOMPARE(exchanges.last().request.mid(44, 4), QByteArray::number(kRequests - 1));
    // Clear resets both the count and the record.
    responder.Clear();
    QCOMPARE(responder.RequestCount(), 0);
    QVERIFY(responder.Exchanges().isEmpty());
}

void TestSchoolRecordAndTime::standinStartsBothAndFailsWholeWhenTheTimePortIsTaken()
{
    school::SchoolStandin standin;
    QVERIFY(standin.Start());
    QVERIFY(standin.Record().Host().startsWith(QLatin1String("127.0.0.1:")));
    QVERIFY(standin.Ntp().Server().startsWith(QLatin1String("127.0.0.1:")));
    QVERIFY(!standin.Record().CaFile().isEmpty());
    const quint16 taken = standin.Ntp().Port();

    school::SchoolStandin second;
    QVERIFY(!second.Start(0, 0, 0, taken));
    QVERIFY(second.BaseUrl().isEmpty());
    QCOMPARE(second.Record().Port(), quint16(0));
    // After Stop, both services report empty addresses.
    standin.Stop();
    QVERIFY(standin.Ntp().Server().isEmpty());
    QVERIFY(standin.Record().Host().isEmpty());
}

QTEST_GUILESS_MAIN(TestSchoolRecordAndTime)
#include "tst_school_record_and_time.moc"
