/*
 * Tests RecordReport against a local RecordService that records the HTTP requests reaching it.
 * init clears those requests and points the code under test at the service through
 * CLASSVUE_RECORD_HOST and CLASSVUE_CA_FILE. Send is checked end to end, as method, path, raw
 * query and body, for both its production and test path. Build is checked on its own for
 * percent-encoding, and its URL and body are then posted by hand to confirm the service accepts
 * them.
 */
#include "AsyncHttpClient.h"
#include "HttpExchange.h"
#include "RecordReport.h"

#include "record/RecordService.h"

#include <QtTest>

using school::HttpRequest;
using school::RecordService;

namespace {

// A user signature as the classroom service makes them: base64 with "+", "/" and "=".
const std::string kUserSig = "eJw1jV+r/2/Lp+Q==";

}  // namespace

class TestRecordReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void reportReachesTheRecordService_data();
    void reportReachesTheRecordService();
    void queryValuesArePercentEncoded();

private:
    RecordService service_;
};

void TestRecordReport::initTestCase()
{
    QVERIFY(service_.Start());
}

void TestRecordReport::init()
{
    service_.Http().ClearRequests();
    // Set before every test, so the expected URLs can use service_.Host().
    qputenv("CLASSVUE_RECORD_HOST", service_.Host().toUtf8());
    qputenv("CLASSVUE_CA_FILE", service_.CaFile().toUtf8());
}

void TestRecordReport::reportReachesTheRecordService_data()
{
    QTest::addColumn<bool>("test");
    QTest::addColumn<QString>("path");
    QTest::newRow("production") << false << QStringLiteral("/v4/ruvex_edu/record");
    QTest::newRow("test") << true << QStringLiteral("/v4/ruvex_test/record");
}

void TestRecordReport::reportReachesTheRecordService()
{
    QFETCH(bool, test);
    QFETCH(QString, path);

    AsyncHttpClient client;
    RecordReport::Send(client, test, 1400000001u, "student_7", kUserSig, "1041");
    QVERIFY(service_.Http().WaitForRequests(path, 1, 10000));

    const QVector<HttpRequest> reports = service_.Reports();
    QCOMPARE(reports.size(), 1);
    const HttpRequest& report = reports.first();
    QCOMPARE(report.method, QStringLiteral("POST"));
    QCOMPARE(report.path, path);
    // '+', '/' and '=' become %2B, %2F and %3D in the raw query, and QueryValue below decodes them
    // back to kUserSig.
    QCOMPARE(report.rawQuery,
             QStringLiteral("sdkappid=1400000001&identifier=student_7&usersig=eJw1jV%2Br%2F2%2FLp%2BQ%3D%3D"
                            "&contenttype=json"));
    QCOMPARE(report.QueryValue(QStringLiteral("usersig")), QString::fromStdString(kUserSig));
    QCOMPARE(report.body, QByteArray(R"({"cmd":"open_record_svc","group_id":"1041","sub_cmd":"report_group"})"));
    // The JSON body goes out with no Content-Type header.
    QVERIFY(report.Header("Content-Type").isEmpty());
}

void TestRecordReport::queryValuesArePercentEncoded()
{
    // A space becomes %20 rather than '+', and '&' and '=' are encoded so the identifier cannot
    // split the query. The group id "-5" is copied into the body as it stands.
    const RecordReport report = RecordReport::Build(false, 7u, "a b&c=d", "x+y/z=", "-5");
    QCOMPARE(QString::fromStdString(report.url),
             QStringLiteral("https://%1/v4/ruvex_edu/record?sdkappid=7&identifier=a%20b%26c%3Dd&usersig=x%2By%2Fz%3D"
                            "&contenttype=json")
                 .arg(service_.Host()));
    QCOMPARE(QByteArray::fromStdString(report.body),
             QByteArray(R"({"cmd":"open_record_svc","group_id":"-5","sub_cmd":"report_group"})"));

    // The service answers, and the client gets 0 for its 200.
    AsyncHttpClient client;
    HttpExchange exchange;
    client.Post(HttpRequestOptions(), report.url, report.body, exchange.resultCallable());
    QVERIFY(exchange.wait());
    // An HTTP 200 from the service is reported to the callback as code 0.
    QCOMPARE(exchange.code(), 0);
    QCOMPARE(service_.Reports().value(0).QueryValue(QStringLiteral("identifier")), QStringLiteral("a b&c=d"));
}

QTEST_GUILESS_MAIN(TestRecordReport)
#include "tst_recordreport.moc"
