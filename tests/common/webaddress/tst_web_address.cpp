// The one check of outside URLs, with the scheme sets of its callers: the web
// requests and the teacher's photos (http, https) and the stream player (rtmp,
// rtmps, http, https).

#include "WebAddress.h"

#include <QtTest>

// Each row states whether common::IsAddressFor accepts the text with the web scheme set and with
// the stream scheme set.
class WebAddressTest : public QObject {
    Q_OBJECT

private slots:
    void addressesNeedAKnownSchemeAndAHost_data();
    void addressesNeedAKnownSchemeAndAHost();
};

void WebAddressTest::addressesNeedAKnownSchemeAndAHost_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("web");
    QTest::addColumn<bool>("stream");
    QTest::newRow("http") << QStringLiteral("http://x") << true << true;
    // The scheme compares without regard to case, so HTTP, HtTpS and RTMP are accepted.
    QTest::newRow("upper-case scheme") << QStringLiteral("HTTP://x") << true << true;
    QTest::newRow("mixed-case https") << QStringLiteral("HtTpS://img.example/a.png") << true << true;
    QTest::newRow("upper-case rtmp") << QStringLiteral("RTMP://127.0.0.1/live/1") << false << true;
    QTest::newRow("rtmps") << QStringLiteral("rtmps://host/live") << false << true;
    // A host is required. An empty authority, a bare scheme, a missing "//" and user info with no
    // host are all refused.
    QTest::newRow("missing host") << QStringLiteral("http:///path") << false << false;
    QTest::newRow("scheme only") << QStringLiteral("http://") << false << false;
    QTest::newRow("no authority") << QStringLiteral("http:host/p") << false << false;
    QTest::newRow("user info") << QStringLiteral("http://user:pw@host/p") << true << true;
    QTest::newRow("user info, no host") << QStringLiteral("http://user@/p") << false << false;
    // A plain space is accepted in the path but refused in the host and before the scheme.
    QTest::newRow("space in the path") << QStringLiteral("http://host/a b.png") << true << true;
    QTest::newRow("space in the host") << QStringLiteral("http://ho st/p") << false << false;
    QTest::newRow("leading space") << QStringLiteral(" http://host/p") << false << false;
    // Control characters are refused anywhere, including line breaks, ESC and DEL in the path.
    QTest::newRow("line break") << QStringLiteral("http://host/a\nforged line") << false << false;
    QTest::newRow("escape sequence") << QStringLiteral("rtmp://host/live\x1b[2J") << false << false;
    QTest::newRow("DEL") << QStringLiteral("http://host/a\x7f") << false << false;
    // Non-ASCII hosts and paths pass, as do bracketed IPv6 hosts with a port. A port above 65535
    // is refused.
    QTest::newRow("non-ASCII path and host") << QStringLiteral("http://主机.example/作业.png") << true << true;
    QTest::newRow("IPv6 host and port") << QStringLiteral("http://[::1]:8080/x") << true << true;
    QTest::newRow("port out of range") << QStringLiteral("http://host:99999/") << false << false;
    // Schemes outside both sets, such as ftp, rtsp, file and javascript, are refused.
    QTest::newRow("ftp") << QStringLiteral("ftp://host/f") << false << false;
    QTest::newRow("rtsp") << QStringLiteral("rtsp://host/live") << false << false;
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false << false;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false << false;
    // Texts with no scheme of their own are refused, whether relative or scheme-relative.
    QTest::newRow("relative") << QStringLiteral("/Wap/Index/userScheduleList?uid=1") << false << false;
    QTest::newRow("scheme-relative") << QStringLiteral("//host/p") << false << false;
    QTest::newRow("empty") << QString() << false << false;
}

// Both sets are checked on each text; the rtmp rows differ between the two columns, so the scheme
// list passed in decides.
void WebAddressTest::addressesNeedAKnownSchemeAndAHost()
{
    QFETCH(QString, text);
    QFETCH(bool, web);
    QFETCH(bool, stream);
    QCOMPARE(common::IsAddressFor(text, {"http", "https"}), web);
    QCOMPARE(common::IsAddressFor(text, {"rtmp", "rtmps", "http", "https"}), stream);
}

QTEST_APPLESS_MAIN(WebAddressTest)
#include "tst_web_address.moc"
