// Every endpoint URL: base URL, exact path with its letter case, query keys in
// their order, values percent-encoded so the service reads them back unchanged.
#include <QtTest>

#include <QUrlQuery>

#include <functional>

#include "WebServiceUrls.h"

using UrlOf = std::function<QString()>;
// Registering std::function lets a data row hold a deferred call, so each URL is built only when
// the test body runs, after init() has set the base URL variable, rather than while the data
// function fills the table.
Q_DECLARE_METATYPE(UrlOf)

class TestEndpointUrls : public QObject {
    Q_OBJECT
private slots:
    void init();
    void endpoint_hasExactPathAndKeyOrder_data();
    void endpoint_hasExactPathAndKeyOrder();
    void values_arePercentEncodedAndDecodeBackUnchanged_data();
    void values_arePercentEncodedAndDecodeBackUnchanged();
    void baseUrl_isReadOnEveryCallAndTrailingSlashIsNotDoubled();
};

// Runs before every row of every test, so the base URL is back at the loopback value even after
// baseUrl_isReadOnEveryCallAndTrailingSlashIsNotDoubled has changed or unset it.
void TestEndpointUrls::init()
{
    // This equals the fallback that the last test expects with the variable unset, so the expected
    // strings hold whether a function reads the variable or falls back.
    qputenv("CLASSVUE_WEB_BASE_URL", "http://127.0.0.1:18080");
}

void TestEndpointUrls::endpoint_hasExactPathAndKeyOrder_data()
{
    QTest::addColumn<UrlOf>("url");
    QTest::addColumn<QString>("expected");
    // b must match the value init() sets; every expected string is b followed by the path, so one
    // slash is all that separates them.
    const QString b = QStringLiteral("http://127.0.0.1:18080");
    QTest::newRow("account sign-in") << UrlOf([] { return AccountLoginUrl("13800000000", "pw"); })
                                     << b + "/Wap/login/AccountLogin?phone=13800000000&password=pw";
    QTest::newRow("institutions after account sign-in")
        << UrlOf([] { return InstitutionListUrl("u1", 2); }) << b + "/Wap/Index/jgList?uid=u1&is_telephone=2";
    QTest::newRow("institutions after sign-in page")
        << UrlOf([] { return InstitutionListUrl("u1", 1); }) << b + "/Wap/Index/jgList?uid=u1&is_telephone=1";
    QTest::newRow("QR picture") << UrlOf([] { return QrCodeUrl("9"); }) << b + "/Wap/index/getQrcode?jg_id=9";
    QTest::newRow("schedule list") << UrlOf([] { return ScheduleListUrl("u1"); })
                                   << b + "/Wap/Index/userScheduleList?uid=u1";
    QTest::newRow("live entry") << UrlOf([] { return LiveEntryUrl("s7", "u1"); })
                                << b + "/Wap/direct/direct?schedule_id=s7&uid=u1";
    // The row names record ordering quirks: SmallClassEntryUrl takes uid first and emits it first,
    // ReplayListUrl takes the schedule first but emits uid first, and DeleteHomeworkUrl takes uid
    // first but emits file_id first.
    QTest::newRow("small-class entry, uid first") << UrlOf([] { return SmallClassEntryUrl("u1", "s7"); })
                                                  << b + "/Wap/Direct/privateClassLive?uid=u1&schedule_id=s7";
    QTest::newRow("recorded video, schedule first") << UrlOf([] { return RecordedVideoUrl("s7", "u1"); })
                                                    << b + "/Wap/direct/playRecordeVideo?schedule_id=s7&uid=u1";
    QTest::newRow("replay, uid first") << UrlOf([] { return ReplayListUrl("s7", "u1"); })
                                       << b + "/Wap/direct/playBack?uid=u1&schedule_id=s7";
    QTest::newRow("live status") << UrlOf([] { return LiveStatusUrl("s7"); })
                                 << b + "/index/getZantrelLiveStatus?schedule_id=s7";
    QTest::newRow("my homework") << UrlOf([] { return MyHomeworkUrl("s7", "u1"); })
                                 << b + "/Wap/Homework/myHomework?schedule_id=s7&uid=u1";
    QTest::newRow("delete homework, file first")
        << UrlOf([] { return DeleteHomeworkUrl("u1", "f3"); }) << b + "/Wap/Homework/delectHomework?file_id=f3&uid=u1";
    QTest::newRow("upload homework") << UrlOf([] { return UploadHomeworkUrl("s7", "u1"); })
                                     << b + "/Wap/Homework/uploadHomework?schedule_id=s7&uid=u1";
    // No query at all, not even a bare '?', since the function takes no arguments.
    QTest::newRow("version comparison") << UrlOf([] { return ClientVersionUrl(); })
                                        << b + "/Wap/clientVersionComparison";
    // This path starts with lower-case "wap", unlike the others; QCOMPARE is case-sensitive, so
    // the exact case is pinned.
    QTest::newRow("sign-in page") << UrlOf([] { return SignInPageUrl(); }) << b + "/wap/plLogin";
    // Null QStrings still produce "key=" pairs: keys are never dropped for empty values.
    QTest::newRow("empty values keep their keys")
        << UrlOf([] { return LiveEntryUrl(QString(), QString()); }) << b + "/Wap/direct/direct?schedule_id=&uid=";
}

void TestEndpointUrls::endpoint_hasExactPathAndKeyOrder()
{
    QFETCH(UrlOf, url);
    QFETCH(QString, expected);
    // The first comparison pins the exact text the function returns.
    QCOMPARE(url(), expected);
    // The text is what goes on the wire: parsing and encoding it again changes nothing.
    QCOMPARE(QString::fromLatin1(QUrl(url()).toEncoded()), expected);
}

void TestEndpointUrls::values_arePercentEncodedAndDecodeBackUnchanged_data()
{
    // Only the password varies; the phone is fixed at "138", so the parsed query always has
    // exactly two items.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("encoded");
    // A raw '+' is read as a blank by form decoders, so it must come out as %2B.
    QTest::newRow("plus is not a blank") << QStringLiteral("a+b") << QStringLiteral("a%2Bb");
    QTest::newRow("blank") << QStringLiteral("a b") << QStringLiteral("a%20b");
    // If '&' and '=' went out raw, the decoded query would hold a third item "uid", and the size
    // check below would fail.
    QTest::newRow("ampersand and equals cannot add keys") << QStringLiteral("x&uid=1") << QStringLiteral("x%26uid%3D1");
    // '%' is itself encoded, otherwise "%41" in the password would decode to a different character
    // on the service side.
    QTest::newRow("percent stays a percent") << QStringLiteral("a%41") << QStringLiteral("a%2541");
    QTest::newRow("hash") << QStringLiteral("p#1") << QStringLiteral("p%231");
    QTest::newRow("unreserved kept") << QStringLiteral("Az09-._~") << QStringLiteral("Az09-._~");
    QTest::newRow("Chinese as UTF-8") << QStringLiteral("密码") << QStringLiteral("%E5%AF%86%E7%A0%81");
    // These characters are all expected encoded, including ones a query could carry raw; the
    // comparison demands the encoded form exactly.
    QTest::newRow("sub-delimiters") << QStringLiteral("!$'()*,;/?:@")
                                    << QStringLiteral("%21%24%27%28%29%2A%2C%3B%2F%3F%3A%40");
}

void TestEndpointUrls::values_arePercentEncodedAndDecodeBackUnchanged()
{
    QFETCH(QString, password);
    QFETCH(QString, encoded);
    const QString url = AccountLoginUrl(QStringLiteral("138"), password);
    QCOMPARE(url, QStringLiteral("http://127.0.0.1:18080/Wap/login/AccountLogin?phone=138&password=") + encoded);
    // QUrlQuery splits the parsed URL on '&' and '='; FullyDecoded undoes every escape, so item 1
    // must give back the original password unchanged.
    const QUrlQuery query{QUrl(url)};
    const auto items = query.queryItems(QUrl::FullyDecoded);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(1).first, QStringLiteral("password"));
    QCOMPARE(items.at(1).second, password);
}

void TestEndpointUrls::baseUrl_isReadOnEveryCallAndTrailingSlashIsNotDoubled()
{
    // Changing the variable between calls in one process shows the base URL is read on each call,
    // not cached.
    qputenv("CLASSVUE_WEB_BASE_URL", "http://127.0.0.1:40001");
    QCOMPARE(ScheduleListUrl("u"), QStringLiteral("http://127.0.0.1:40001/Wap/Index/userScheduleList?uid=u"));
    // With a trailing slash in the base, the expected URL still has a single slash before "Wap".
    qputenv("CLASSVUE_WEB_BASE_URL", "https://school.test:8443/");
    QCOMPARE(QrCodeUrl("1"), QStringLiteral("https://school.test:8443/Wap/index/getQrcode?jg_id=1"));
    // With the variable unset, the functions fall back to the same loopback base that init() sets.
    qunsetenv("CLASSVUE_WEB_BASE_URL");
    QCOMPARE(ClientVersionUrl(), QStringLiteral("http://127.0.0.1:18080/Wap/clientVersionComparison"));
}

QTEST_MAIN(TestEndpointUrls)
#include "tst_endpointurls.moc"
