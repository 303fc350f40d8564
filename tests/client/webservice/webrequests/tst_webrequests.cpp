// Each request operation of the web service against the school stand-in: what
// reaches the service, which window the loading dialog belongs to, and the result
// on success, on a failure status and on a malformed answer.
#include <QtTest>

#include <QTimer>

#include <functional>

#include "GifLoadingWid.h"
#include "ModalWaits.h"
#include "SchoolStandin.h"
#include "WebServiceRequests.h"

using Operation = std::function<HttpResult(QWidget* parent)>;
// Q_DECLARE_METATYPE lets the std::function type serve as a QTest data column and travel through
// QFETCH.
Q_DECLARE_METATYPE(Operation)

namespace {

// The loading dialog seen while the answer is delayed: its parent, or why none.
testsupport::ModalSnapshot Run(const Operation& operation, QWidget* parent, HttpResult* result)
{
    // The probe is created before the operation runs, so it is already watching while the call
    // waits for its answer, and it records what it finds into seen.
    testsupport::ModalSnapshot seen;
    testsupport::ModalProbe probe(seen, "GifLoadingWid", 150);
    *result = operation(parent);
    return seen;
}

}  // namespace

class TestWebRequests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void operation_sendsItsEndpointAndShowsDialogWithItsParent_data();
    void operation_sendsItsEndpointAndShowsDialogWithItsParent();
    void operation_failureStatusGivesOkFalseAndEmptyText_data();
    void operation_failureStatusGivesOkFalseAndEmptyText();
    void operation_doesNotJudgeTheAnswer_data();
    void operation_doesNotJudgeTheAnswer();

private:
    void AddOperations();
    school::SchoolStandin standin_;
};

void TestWebRequests::initTestCase()
{
    QVERIFY(standin_.Start(0));
    qputenv("CLASSVUE_WEB_BASE_URL", standin_.BaseUrl().toUtf8());
}

void TestWebRequests::init()
{
    // Clears both scripted replies and recorded requests, so a row never gets an earlier reply or
    // counts an earlier request.
    standin_.Http().ClearScripts();
    standin_.Http().ClearRequests();
}

void TestWebRequests::cleanupTestCase()
{
    standin_.Stop();
}

// Each row holds the operation, the endpoint it must hit, the exact raw query it must send, and
// whether the loading dialog must have the passed window as parent.
void TestWebRequests::AddOperations()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("dialogHasParent");
    QTest::newRow("GetUserScheduleList") << Operation([](QWidget* p) {
        // The space in "u 1" must reach the service as %20. Likewise "f+3" below must become
        // f%2B3, because a raw '+' in a query can be read as a space.
        return GetUserScheduleList(QStringLiteral("u 1"), p);
    }) << QStringLiteral("/Wap/Index/userScheduleList")
                                         << QStringLiteral("uid=u%201") << true;
    // GetLiveEntry takes no parent, so the lambda drops p and the row expects a dialog without
    // one. The same holds for the other rows marked false.
    QTest::newRow("GetLiveEntry") << Operation([](QWidget*) { return GetLiveEntry("s7", "u1"); })
                                  << QStringLiteral("/Wap/direct/direct") << QStringLiteral("schedule_id=s7&uid=u1")
                                  << false;
    QTest::newRow("GetSmallClassEntry") << Operation([](QWidget* p) { return GetSmallClassEntry("u1", "s7", p); })
                                        << QStringLiteral("/Wap/Direct/privateClassLive")
                                        << QStringLiteral("uid=u1&schedule_id=s7") << true;
    QTest::newRow("GetRecordedVideo") << Operation([](QWidget*) { return GetRecordedVideo("s7", "u1"); })
                                      << QStringLiteral("/Wap/direct/playRecordeVideo")
                                      << QStringLiteral("schedule_id=s7&uid=u1") << false;
    QTest::newRow("GetReplayList") << Operation([](QWidget*) { return GetReplayList("s7", "u1"); })
                                   << QStringLiteral("/Wap/direct/playBack") << QStringLiteral("uid=u1&schedule_id=s7")
                                   << false;
    QTest::newRow("GetMyHomework") << Operation([](QWidget* p) { return GetMyHomework("u1", "s7", p); })
                                   << QStringLiteral("/Wap/Homework/myHomework")
                                   << QStringLiteral("schedule_id=s7&uid=u1") << true;
    QTest::newRow("DeleteHomework") << Operation([](QWidget* p) { return DeleteHomework("u1", "f+3", p); })
                                    << QStringLiteral("/Wap/Homework/delectHomework")
                                    << QStringLiteral("file_id=f%2B3&uid=u1") << true;
}

void TestWebRequests::operation_sendsItsEndpointAndShowsDialogWithItsParent_data()
{
    AddOperations();
}

void TestWebRequests::operation_sendsItsEndpointAndShowsDialogWithItsParent()
{
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(bool, dialogHasParent);
    const QByteArray answer = R"({"flag":1,"data":{}})";
    standin_.Http().SetReply(path, school::HttpReply::Json(answer));
    // Holding the answer back for 400 keeps the request open long enough for the loading dialog to
    // appear and be seen by the probe.
    standin_.Http().DelayAnswer(path, 400);

    QWidget window;
    window.show();
    HttpResult result;
    const testsupport::ModalSnapshot seen = Run(operation, &window, &result);
    QVERIFY(result.ok);
    // The body comes back as the raw bytes of the answer, unparsed.
    QCOMPARE(result.body.toByteArray(), answer);
    QVERIFY(seen.visible);
    QCOMPARE(seen.parent, dialogHasParent ? &window : nullptr);
    // Once the operation returns, no loading dialog may remain among the window's children.
    QCOMPARE(window.findChildren<GifLoadingWid*>().size(), 0);  // closed and destroyed

    const auto requests = standin_.Http().Requests(path);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).method, QStringLiteral("GET"));
    // Compared as the raw string, so both the parameter order and the percent-encoding must match
    // exactly.
    QCOMPARE(requests.at(0).rawQuery, query);
    QVERIFY(requests.at(0).body.isEmpty());
}

void TestWebRequests::operation_failureStatusGivesOkFalseAndEmptyText_data()
{
    AddOperations();
}

void TestWebRequests::operation_failureStatusGivesOkFalseAndEmptyText()
{
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    // The JSON still says flag 1, so only the 500 status can make ok false.
    standin_.Http().SetReply(path, school::HttpReply::Json(R"({"flag":1})", 500));
    QWidget window;
    HttpResult result;
    Run(operation, &window, &result);
    QVERIFY(!result.ok);
    // On failure the body is an empty QString, not a byte array or an invalid variant, and the
    // test pins that type.
    QCOMPARE(result.body.type(), QVariant::String);
    QVERIFY(result.body.toString().isEmpty());
}

void TestWebRequests::operation_doesNotJudgeTheAnswer_data()
{
    AddOperations();
}

void TestWebRequests::operation_doesNotJudgeTheAnswer()
{
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    // A body that is no JSON at all is the caller's to read.
    standin_.Http().SetReply(path, school::HttpReply::Bytes("text/html", "<html>oops"));
    HttpResult result;
    // The operation gets no parent here, and the HTML body still gives ok true. Judging the
    // content is left to the caller.
    Run(operation, nullptr, &result);
    QVERIFY(result.ok);
    QCOMPARE(result.body.toByteArray(), QByteArray("<html>oops"));
}

QTEST_MAIN(TestWebRequests)
#include "tst_webrequests.moc"
