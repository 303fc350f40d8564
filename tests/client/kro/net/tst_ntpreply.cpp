/*
 * Tests the NTP packet helpers without any network: the request FillNtpRequest writes,
 * NtpTimestampToMs, the checks ReadNtpReply makes, and the offset arithmetic in NtpNetworkTime.
 * The timestamp and reply helpers build big-endian 64-bit stamps and 48-byte server replies that
 * hold the receive stamp at byte 32 and the transmit stamp at byte 40. The conversion rows show
 * that whole seconds are shifted by k1970 and that the fraction is truncated to milliseconds. The
 * reply rows show which lengths, first bytes and zero stamps make a reply unusable.
 */
#include "NtpReply.h"

#include <QtTest>

#include <cstring>

namespace {

// Writes seconds, then fraction, each most significant byte first; a fraction of 0x80000000
// becomes the bytes 80 00 00 00.
QByteArray timestamp(quint32 seconds, quint32 fraction)
{
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = char((seconds >> (24 - 8 * i)) & 0xff);
        bytes[4 + i] = char((fraction >> (24 - 8 * i)) & 0xff);
    }
    return bytes;
}

// A server-mode reply with the given receive and transmit stamps.
QByteArray reply(const QByteArray& receive, const QByteArray& transmit, char first = 0x1C)
{
    // Byte 0 is the mode byte the rows vary; the 0x1C default is the version 3 server mode named
    // in the first row. Every other byte stays zero, apart from byte 1 and the two stamps.
    QByteArray packet(48, '\0');
    packet[0] = first;
    packet[1] = 2;
    packet.replace(32, 8, receive);
    packet.replace(40, 8, transmit);
    return packet;
}

// The seconds from 1900 to 1970, so a stamp of k1970 seconds is the Unix epoch, as the first row
// checks.
const quint32 k1970 = 2208988800u;

}  // namespace

class TestNtpReply : public QObject {
    Q_OBJECT
private slots:
    void requestIsClientModeVersion3();
    void timestampsBecomeMillisecondsSince1970_data();
    void timestampsBecomeMillisecondsSince1970();
    void unusableRepliesAreRefused_data();
    void unusableRepliesAreRefused();
    void networkTimeIsTransmitPlusHalfTheRoundTrip();
};

void TestNtpReply::requestIsClientModeVersion3()
{
    // Filling the buffer with 0xAA first makes any byte that FillNtpRequest leaves unwritten show
    // up in the compare.
    unsigned char packet[kNtpPacketSize];
    std::memset(packet, 0xAA, sizeof packet);
    FillNtpRequest(packet);
    QByteArray expected(48, '\0');
    expected[0] = 0x1B;
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(packet), 48), expected);
}

void TestNtpReply::timestampsBecomeMillisecondsSince1970_data()
{
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<quint32>("fraction");
    QTest::addColumn<qint64>("ms");

    QTest::newRow("the Unix epoch") << k1970 << 0u << qint64(0);
    // One second plus a fraction of 2^31/2^32, which is half a second, gives 1500 ms.
    QTest::newRow("half a second") << k1970 + 1 << 0x80000000u << qint64(1500);
    QTest::newRow("fraction truncated, not rounded") << k1970 << 0xFFFFFFFFu << qint64(999);
    // 4294967 * 1000 / 2^32 is just under 1 and truncates to 0, while 4294968 is just over 1 and
    // gives 1, so the fraction is scaled and truncated rather than rounded.
    QTest::newRow("just under a millisecond") << k1970 << 4294967u << qint64(0);
    QTest::newRow("just over a millisecond") << k1970 << 4294968u << qint64(1);
    // 3974912245 - 2208988800 = 1765923445 s, and a fraction of 0x40000000 is a quarter second, so
    // the result is 1765923445250 ms.
    QTest::newRow("a time in 2026") << 3974912245u << 0x40000000u << qint64(1765923445250);
    // Seconds below k1970 are not treated as a later era; stamp 0 reads as 1900, that is, negative
    // milliseconds.
    QTest::newRow("before 1970 reads negative") << 0u << 0u << qint64(-2208988800000);
    QTest::newRow("largest stamp") << 0xFFFFFFFFu << 0xFFFFFFFFu << qint64((4294967295LL - 2208988800LL) * 1000 + 999);
}

void TestNtpReply::timestampsBecomeMillisecondsSince1970()
{
    QFETCH(quint32, seconds);
    QFETCH(quint32, fraction);
    QFETCH(qint64, ms);
    const QByteArray stamp = timestamp(seconds, fraction);
    QCOMPARE(qint64(NtpTimestampToMs(reinterpret_cast<const unsigned char*>(stamp.constData()))), ms);

    // The same stamp is used as the transmit time, with a receive time of k1970+5, which must read
    // back as 5000 ms.
    const QByteArray packet = reply(timestamp(k1970 + 5, 0), stamp);
    const auto times = ReadNtpReply(reinterpret_cast<const unsigned char*>(packet.constData()), 48);
    if (seconds == 0 && fraction == 0) {
        QVERIFY(!times);  // a zero transmit time is no time
        return;
    }
    QVERIFY(times);
    QCOMPARE(qint64(times->receiveMs), qint64(5000));
    QCOMPARE(qint64(times->transmitMs), ms);
}

void TestNtpReply::unusableRepliesAreRefused_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("usable");

    const QByteArray good = reply(timestamp(k1970 + 10, 0), timestamp(k1970 + 11, 0));
    QTest::newRow("server mode, version 3") << good << true;
    QTest::newRow("server mode, version 4") << reply(timestamp(k1970, 1), timestamp(k1970, 2), 0x24) << true;
    // Only the first 48 bytes are read; the 20 trailing bytes change nothing.
    QTest::newRow("longer than 48 bytes: the first 48 count") << good + QByteArray(20, 'x') << true;
    QTest::newRow("47 bytes") << good.left(47) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("client mode echoed") << reply(timestamp(k1970, 1), timestamp(k1970, 2), 0x1B) << false;
    QTest::newRow("broadcast mode") << reply(timestamp(k1970, 1), timestamp(k1970, 2), 0x1D) << false;
    QTest::newRow("all bits set: mode 7") << QByteArray(48, '\xff') << false;
    QTest::newRow("kiss-of-death, transmit time 0")
        << reply(QByteArray(8, '\0'), QByteArray(8, '\0'), char(0xDC)) << false;
    // Only a zero transmit stamp refuses a reply; a zero receive stamp is accepted.
    QTest::newRow("receive time 0 alone is a time") << reply(QByteArray(8, '\0'), timestamp(k1970 + 1, 0)) << true;
}

void TestNtpReply::unusableRepliesAreRefused()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, usable);
    const auto times =
        ReadNtpReply(reinterpret_cast<const unsigned char*>(packet.constData()), static_cast<size_t>(packet.size()));
    QCOMPARE(times.has_value(), usable);
}

void TestNtpReply::networkTimeIsTransmitPlusHalfTheRoundTrip()
{
    // Local clock 1000 behind the server, 40 ms each way, 20 ms in the server.
    NtpReplyTimes server;
    server.receiveMs = 11040;
    server.transmitMs = 11060;
    // T1=10000, T2=11040, T3=11060 and T4=10100 give ((1040)+(-960))/2 = 40, so the result is
    // 11060 + 40 = 11100.
    QCOMPARE(qint64(NtpNetworkTime(10000, server, 10100)), qint64(11060 + 40));
    // Integer division of an odd sum truncates toward zero.
    server.receiveMs = 11001;
    server.transmitMs = 11001;
    QCOMPARE(qint64(NtpNetworkTime(10000, server, 10000)), qint64(11001 + (1001 - 1001) / 2));
    // (11001-10000) + (10001-11001) = 1001 - 1000 = 1, and 1/2 truncates to 0.
    QCOMPARE(qint64(NtpNetworkTime(10000, server, 10001)), qint64(11001));
    QCOMPARE(qint64(NtpNetworkTime(10002, server, 10001)), qint64(11001 - 0));
    // (11001-10003) + (10000-11001) = 998 - 1001 = -3, and -3/2 truncates toward zero to -1.
    QCOMPARE(qint64(NtpNetworkTime(10003, server, 10000)), qint64(11001 - 1));
}

QTEST_GUILESS_MAIN(TestNtpReply)
#include "tst_ntpreply.moc"
