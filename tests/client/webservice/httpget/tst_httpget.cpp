// The four blocking requests against the school stand-in on loopback: results,
// failures, time-outs, the loading dialog's life and the nested event loop.
#include <QtTest>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <unistd.h>

#include "GifLoadingWid.h"
#include "HttpGet.h"
#include "AnswerLimit.h"
#include "HttpTimeouts.h"
#include "JsonAnswer.h"
#include "LogRecorder.h"
#include "LoopbackHttpServer.h"
#include "ModalWaits.h"
#include "SchoolStandin.h"
#include "record/RecordService.h"
#include "WebServiceUrls.h"

namespace {

// Counts live GifLoadingWid widgets in the whole application; cleanup() uses it to check that each
// wait deleted its dialog rather than only hiding it.
int LoadingDialogCount()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        if (qobject_cast<GifLoadingWid*>(widget))
            ++count;
    return count;
}

// An answer that never ends: a chunked body, or one that announces 100 MB. Either
// is sent as fast as the client reads until it goes away.
void AnswerWithoutEnd(bool chunked, const LoopbackHttpServer::Send& send)
{
    // Neither head lets the client finish: the chunked one never sends the terminating zero-size
    // chunk, and the fixed length is far beyond what the test lets the client hold.
    const std::string head = chunked ? "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                       "Transfer-Encoding: chunked\r\n\r\n"
                                     : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                       "Content-Length: 104857600\r\n\r\n";
    const std::string piece(64 * 1024, ' ');
    // In chunked encoding the size line is hex: 0x10000 = 65536 bytes, the length of piece.
    const std::string chunk = chunked ? "10000\r\n" + piece + "\r\n" : piece;
    // A false return from send is taken as the client having gone; the loop has no other exit.
    if (send(head))
        while (send(chunk)) {
        }
}

// Resident memory of this process, in bytes (0 when it cannot be read).
qint64 ResidentBytes()
{
    // On Linux, the second field of statm is resident pages; times the page size gives bytes, e.g.
    // 25000 pages × 4096 = 102,400,000 bytes.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // Fewer than two fields gives 0, which the caller rejects with its before > 0 check.
    return fields.size() > 1 ? fields.at(1).toLongLong() * qint64(::sysconf(_SC_PAGESIZE)) : 0;
}

// Wraps a URL in a HomeWorkInfo with only file_url set, the form HttpGetBatch takes its entries
// in.
HomeWorkInfo Homework(const QString& url)
{
    HomeWorkInfo info;
    info.file_url = url.toStdString();
    return info;
}

}  // namespace

// All tests share one standin_ started in initTestCase; init() clears its scripts and recorded
// requests so a route or count from one test cannot answer or skew the next.
class TestHttpGet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void timeouts_haveTheClientsDefaults();
    void sync_okWithWholeBody();
    void request_failureStatusGivesEmptyTextEvenWithBody_data();
    void request_failureStatusGivesEmptyTextEvenWithBody();
    void request_malformedBodyReadsAsEmptyAnswer_data();
    void request_malformedBodyReadsAsEmptyAnswer();
    void request_unresponsiveServerEndsAfterTransferTimeout_data();
    void request_unresponsiveServerEndsAfterTransferTimeout();
    void request_answerPastTheBoundIsAFailure_data();
    void request_answerPastTheBoundIsAFailure();
    void batch_pictureWithoutEndIsAFailedEntry();
    void request_fastEndlessAnswerStaysBoundedOnABusyThread_data();
    void request_fastEndlessAnswerStaysBoundedOnABusyThread();
    void request_httpsTrustsTheCaFileSetting_data();
    void request_httpsTrustsTheCaFileSetting();
    void request_refusesUrlsThatAreNotHttp_data();
    void request_refusesUrlsThatAreNotHttp();
    void request_unreachableHostIsAFailure();
    void withLoading_showsModalDialogWithParentAndClosesIt();
    void withLoading_escapeDoesNotEndTheWait();
    void withLoading_parentDestroyedDuringWaitEndsAsFailure();
    void withTimeout_answerPastTheTimeOutIsAFailure();
    void withTimeout_slowAnswerWithinTheTimeOutIsNotCutByTransferTimeout();
    void failureLog_neverCarriesTheQuery();
    void batch_emptyListReturnsAtOnceWithoutDialog();
    void batch_oneEntryPerUrlFailedOnesEmptyDialogClosesAfterLastReply();
    void batch_filesRepliesUnderTheUrlTextAsked();
    void batch_skipsUrlsThatAreNotHttp();

private:
    // Plain concatenation: no slash is added, so every path passed here starts with '/'.
    QString Url(const QString& path) const { return standin_.BaseUrl() + path; }

    school::SchoolStandin standin_;
};

void TestHttpGet::initTestCase()
{
    QVERIFY(standin_.Start(0));
    // The URL builders such as QrCodeUrl and AccountLoginUrl read this variable, so they reach
    // standin_ too.
    qputenv("CLASSVUE_WEB_BASE_URL", standin_.BaseUrl().toUtf8());
}

void TestHttpGet::init()
{
    standin_.Http().ClearScripts();
    standin_.Http().ClearRequests();
}

void TestHttpGet::cleanup()
{
    // Tests shorten the time-outs with the setters; resetting here keeps a short value from a
    // failed test out of later ones, which timeouts_haveTheClientsDefaults depends on.
    ResetHttpTimeouts();
    QCOMPARE(LoadingDialogCount(), 0);  // every wait destroyed its dialog
}

void TestHttpGet::cleanupTestCase()
{
    standin_.Stop();
}

void TestHttpGet::timeouts_haveTheClientsDefaults()
{
    // 30 s for a stalled transfer, 120 s overall for HttpGetWithTimeout.
    QCOMPARE(HttpTransferTimeoutMs(), 30000);
    QCOMPARE(HttpGetTimeoutMs(), 120000);
}

void TestHttpGet::sync_okWithWholeBody()
{
    // A 200000-byte body, well past one socket read, shows the whole body is assembled before the
    // result is returned.
    QByteArray big(200000, 'x');
    standin_.Http().SetReply(QStringLiteral("/t/sync"), school::HttpReply::Bytes("text/plain", big));
    testsupport::ModalSnapshot probe;
    HttpResult result;
    {
        // The probe watches for a GifLoadingWid while the sync call runs; none may appear.
        testsupport::ModalProbe prober(probe, "GifLoadingWid", 0);
        result = HttpGetSync(Url(QStringLiteral("/t/sync")));
    }
    QVERIFY(result.ok);
    // Success carries a QVariant ByteArray, while the failure tests expect an empty QString, so
    // callers can tell the two apart by type.
    QCOMPARE(result.body.type(), QVariant::ByteArray);
    QCOMPARE(result.body.toByteArray(), big);
    QVERIFY(!probe.seen);  // nothing is shown
    const auto requests = standin_.Http().Requests(QStringLiteral("/t/sync"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).method, QStringLiteral("GET"));
    // No Cookie header is sent with the request.
    QVERIFY(requests.at(0).Header("Cookie").isEmpty());
}

using Request = std::function<HttpResult(const QString&)>;
// Lets one data row pick which of the blocking request functions its row runs.
Q_DECLARE_METATYPE(Request)

namespace {

void AddRequestKinds()
{
    QTest::addColumn<Request>("request");
}

// Adds one row per blocking variant under the tag, each with a null parent.
void AddRequestRows(const char* what)
{
    QTest::newRow(QByteArray("sync, ").append(what)) << Request([](const QString& u) { return HttpGetSync(u); });
    QTest::newRow(QByteArray("with loading, ").append(what))
        << Request([](const QString& u) { return HttpGetWithLoading(u, nullptr); });
    QTest::newRow(QByteArray("with timeout, ").append(what))
        << Request([](const QString& u) { return HttpGetWithTimeout(u, nullptr); });
}

}  // namespace

void TestHttpGet::request_failureStatusGivesEmptyTextEvenWithBody_data()
{
    AddRequestKinds();
    QTest::addColumn<int>("status");
    // Three statuses × three variants = nine rows.
    for (int status : {404, 500, 503}) {
        const QByteArray tag = QByteArray::number(status);
        QTest::newRow("sync " + tag) << Request([](const QString& u) { return HttpGetSync(u); }) << status;
        QTest::newRow("with loading " + tag)
            << Request([](const QString& u) { return HttpGetWithLoading(u, nullptr); }) << status;
        QTest::newRow("with timeout " + tag)
            << Request([](const QString& u) { return HttpGetWithTimeout(u, nullptr); }) << status;
    }
}

void TestHttpGet::request_failureStatusGivesEmptyTextEvenWithBody()
{
    QFETCH(Request, request);
    QFETCH(int, status);
    standin_.Http().SetReply(QStringLiteral("/t/status"),
                             school::HttpReply::Json(R"({"flag":1,"msg":"not here"})", status));
    const HttpResult result = request(Url(QStringLiteral("/t/status")));
    QVERIFY(!result.ok);
    QCOMPARE(result.body.type(), QVariant::String);
    QVERIFY(result.body.toString().isEmpty());
}

void TestHttpGet::request_malformedBodyReadsAsEmptyAnswer_data()
{
    AddRequestKinds();
    AddRequestRows("malformed");
}

void TestHttpGet::request_malformedBodyReadsAsEmptyAnswer()
{
    QFETCH(Request, request);
    const QByteArray whole = R"({"flag":1,"uname":"Li","courseInfo":[]})";
    standin_.Http().SetReply(QStringLiteral("/t/cut"), school::HttpReply::Json(whole));
    standin_.Http().AnswerMalformed(QStringLiteral("/t/cut"));
    // The request is expected to deliver a strict prefix of the body or fail; an empty string is a
    // prefix of anything, so both outcomes pass the checks below.
    const HttpResult result = request(Url(QStringLiteral("/t/cut")));
    // The request does not judge the answer: whatever arrived (or the empty text of
    // a failure) reads leniently as an answer without members.
    const QByteArray body = result.ok ? result.body.toByteArray() : result.body.toString().toUtf8();
    QVERIFY(body != whole);
    QVERIFY(whole.startsWith(body));
    const JsonAnswer answer(body.toStdString());
    // The cut text must parse leniently to an answer with no flag and no user name, without
    // throwing.
    QVERIFY(!answer.GetInt("flag").found);
    QVERIFY(answer.ParseUserInfo().uname.empty());
}

void TestHttpGet::request_unresponsiveServerEndsAfterTransferTimeout_data()
{
    AddRequestKinds();
    // HttpGetWithTimeout is left out:
    // withTimeout_slowAnswerWithinTheTimeOutIsNotCutByTransferTimeout shows the transfer time-out
    // does not end that call.
    QTest::newRow("sync") << Request([](const QString& u) { return HttpGetSync(u); });
    QTest::newRow("with loading") << Request([](const QString& u) { return HttpGetWithLoading(u, nullptr); });
}

void TestHttpGet::request_unresponsiveServerEndsAfterTransferTimeout()
{
    QFETCH(Request, request);
    // 300 ms instead of 30 s keeps the held answer from stalling the test.
    SetHttpTransferTimeoutMs(300);
    standin_.Http().SetReply(QStringLiteral("/t/held"), school::HttpReply::Json("{}"));
    standin_.Http().HoldAnswer(QStringLiteral("/t/held"));
    const HttpResult result = request(Url(QStringLiteral("/t/held")));
    QVERIFY(!result.ok);
    QVERIFY(result.body.toString().isEmpty());
    // Exactly one request reached the server: the time-out is not followed by a retry.
    QCOMPARE(standin_.Http().RequestCount(QStringLiteral("/t/held")), 1);
}

void TestHttpGet::request_answerPastTheBoundIsAFailure_data()
{
    AddRequestKinds();
    QTest::addColumn<bool>("chunked");
    for (const bool chunked : {true, false}) {
        const QByteArray tag = chunked ? "chunked without end" : "announced 100 MB";
        QTest::newRow("sync, " + tag) << Request([](const QString& u) { return HttpGetSync(u); }) << chunked;
        QTest::newRow("with loading, " + tag)
            << Request([](const QString& u) { return HttpGetWithLoading(u, nullptr); }) << chunked;
        QTest::newRow("with timeout, " + tag)
            << Request([](const QString& u) { return HttpGetWithTimeout(u, nullptr); }) << chunked;
    }
}

void TestHttpGet::request_answerPastTheBoundIsAFailure()
{
    QFETCH(Request, request);
    QFETCH(bool, chunked);
    // A raw loopback server, not standin_, because the answer is a hand-written HTTP stream with
    // no end.
    LoopbackHttpServer server(
        [chunked](const std::string&, const LoopbackHttpServer::Send& send) { AnswerWithoutEnd(chunked, send); });
    QVERIFY(server.Listening());
    testsupport::LogRecorder log;
    // The request ends (rather than growing until memory runs out) as a failure.
    const HttpResult result = request(QString::fromStdString(server.BaseUrl()) + QStringLiteral("/entry?token=t"));
    // On failure the message shows how many bytes came back, followed by the log text.
    QVERIFY2(!result.ok, qPrintable(QString::number(result.body.toByteArray().size()) + log.Text()));
    QCOMPARE(result.body.type(), QVariant::String);
    QVERIFY(result.body.toString().isEmpty());
    // The log names kMaxAnswerBytes, showing the size bound ended the request rather than a
    // time-out.
    QVERIFY(log.Text().contains(QString::number(common::kMaxAnswerBytes)));
}

void TestHttpGet::batch_pictureWithoutEndIsAFailedEntry()
{
    LoopbackHttpServer server(
        [](const std::string&, const LoopbackHttpServer::Send& send) { AnswerWithoutEnd(true, send); });
    QVERIFY(server.Listening());
    standin_.Http().SetReply(QStringLiteral("/pic/1.png"), school::HttpReply::Bytes("image/png", "ONE"));
    const QString endless = QString::fromStdString(server.BaseUrl()) + QStringLiteral("/pic/2.png");
    const QString one = Url(QStringLiteral("/pic/1.png"));
    // An endless picture next to a normal one: the batch must still finish, the good entry keeps
    // its bytes, and the endless one becomes an empty string.
    const QMap<QString, QVariant> bodies = HttpGetBatch({Homework(endless), Homework(one)}, nullptr);
    QCOMPARE(bodies.value(one).toByteArray(), QByteArray("ONE"));
    QCOMPARE(bodies.value(endless).type(), QVariant::String);
    QVERIFY(bodies.value(endless).toString().isEmpty());
}

namespace {

// Every way the client reads an answer whole: the entry and the lists wait in the
// loading dialog, the version check in a plain loop, the QR picture with its own
// time-out, the homework pictures in a batch, and the covers, photos and the live
// poll make a request of their own and limit its reply.
std::vector<std::pair<QByteArray, Request>> WholeAnswerRequests()
{
    return {
        {"sync", [](const QString& u) { return HttpGetSync(u); }},
        {"with loading", [](const QString& u) { return HttpGetWithLoading(u, nullptr); }},
        {"with timeout", [](const QString& u) { return HttpGetWithTimeout(u, nullptr); }},
        {"batch",
         [](const QString& u) {
             // Failed batch entries are strings, so ok is derived from the entry being a
             // ByteArray.
             const QVariant body = HttpGetBatch({Homework(u)}, nullptr).value(u);
             return HttpResult{body.type() == QVariant::ByteArray, body};
         }},
        {"a request of its own",
         [](const QString& u) {
             QNetworkAccessManager manager;
             QNetworkReply* reply = manager.get(WebRequest(QUrl(u)));
             // The limit is attached before the loop runs, so data arriving from then on counts
             // against the bound.
             LimitAnswerSize(reply);
             QEventLoop loop;
             QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
             // If the reply has already finished, its finished signal is past and exec() would
             // never return, hence the check.
             if (!reply->isFinished())
                 loop.exec();
             // Both are read before the reply is deleted; a failure maps to a default HttpResult,
             // which the tests expect to be not ok.
             const bool failed = AnswerFailed(reply);
             const QByteArray body = AnswerBody(reply);
             delete reply;
             return failed ? HttpResult{} : HttpResult{true, QVariant(body)};
         }},
    };
}

}  // namespace

void TestHttpGet::request_fastEndlessAnswerStaysBoundedOnABusyThread_data()
{
    AddRequestKinds();
    // One row per path in WholeAnswerRequests, five in all.
    for (const auto& [name, request] : WholeAnswerRequests())
        QTest::newRow(name.constData()) << request;
}

void TestHttpGet::request_fastEndlessAnswerStaysBoundedOnABusyThread()
{
    QFETCH(Request, request);
    // An endless chunked answer in 1 MiB chunks, written as fast as the socket takes
    // them, while the GUI thread is mostly busy elsewhere: whatever Qt has queued for
    // the reply must stay bounded, and the bound, not the transfer time-out, ends it.
    constexpr qint64 kAllowedGrowth = 50 * 1024 * 1024;
    std::atomic<bool> giveUp{false};
    LoopbackHttpServer server([&giveUp](const std::string&, const LoopbackHttpServer::Send& send) {
        // Hex 100000 = 1,048,576 bytes, the 1 MiB body of each chunk.
        const std::string chunk = "100000\r\n" + std::string(1024 * 1024, ' ') + "\r\n";
        if (send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
            while (!giveUp && send(chunk)) {
            }
    });
    QVERIFY(server.Listening());
    const qint64 before = ResidentBytes();
    QVERIFY(before > 0);
    qint64 most = before;
    // At a 0 ms interval the timer fires on every pass of whatever loop is running, including the
    // request's nested one, and each firing sleeps 40 ms, so the socket fills while events are
    // rarely processed.
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, &busy, [&] {
        QThread::msleep(40);
        // most keeps the peak resident size seen between the sleeps.
        most = qMax(most, ResidentBytes());
        // Without a bound the client would grow until the machine runs out: the
        // server stops once the test has seen enough, and the check below fails.
        if (most - before > kAllowedGrowth)
            giveUp = true;
    });
    busy.start(0);
    testsupport::LogRecorder log;
    const HttpResult result = request(QString::fromStdString(server.BaseUrl()) + QStringLiteral("/entry"));
    busy.stop();
    // Flushed so glog output is in the recorder before the log text is checked.
    google::FlushLogFiles(google::GLOG_INFO);
    QVERIFY(!result.ok);
    // (most - before) >> 20 turns the growth in bytes into MiB for the message.
    QVERIFY2(most - before < kAllowedGrowth, qPrintable(QStringLiteral("grew by %1 MiB").arg((most - before) >> 20)));
    QVERIFY2(log.Text().contains(QStringLiteral("is larger than %1 bytes").arg(common::kMaxAnswerBytes)),
             qPrintable(log.Text()));
}

void TestHttpGet::request_httpsTrustsTheCaFileSetting_data()
{
    AddRequestKinds();
    QTest::addColumn<bool>("given");
    for (const auto& [name, request] : WholeAnswerRequests()) {
        // Every whole-answer path, with and without the CA file: ten rows.
        QTest::newRow(name + ", CA file given") << request << true;
        QTest::newRow(name + ", no CA file") << request << false;
    }
}

void TestHttpGet::request_httpsTrustsTheCaFileSetting()
{
    QFETCH(Request, request);
    QFETCH(bool, given);
    // A server whose certificate comes from a certificate authority of its own: the
    // client trusts it only when the CA file setting names that authority's file.
    school::RecordService service;
    QVERIFY(service.Start());
    // A non-empty CA path is required so the "given" rows really name a file.
    QVERIFY(!service.CaFile().isEmpty());
    service.Http().SetReply(QStringLiteral("/t/trusted"), school::HttpReply::Json(R"({"flag":1})"));
    if (given)
        qputenv("CLASSVUE_CA_FILE", service.CaFile().toUtf8());
    else
        qunsetenv("CLASSVUE_CA_FILE");
    const HttpResult result = request(QStringLiteral("https://%1/t/trusted").arg(service.Host()));
    // Unset before any comparison, so a failing row cannot leave the setting behind for later
    // rows.
    qunsetenv("CLASSVUE_CA_FILE");
    QCOMPARE(result.ok, given);
    if (given)
        QCOMPARE(result.body.toByteArray(), QByteArray(R"({"flag":1})"));
    // Without the CA file the TLS handshake fails before any request reaches the handler, so the
    // count is 0.
    QCOMPARE(service.Http().RequestCount(QStringLiteral("/t/trusted")), given ? 1 : 0);
}

void TestHttpGet::request_refusesUrlsThatAreNotHttp_data()
{
    AddRequestKinds();
    QTest::addColumn<QString>("url");
    // QFINDTESTDATA finds this very source file; the file exists, so the refusal is about the
    // scheme, not a missing file.
    const QString file = QUrl::fromLocalFile(QFINDTESTDATA("tst_httpget.cpp")).toString();
    const struct {
        const char* name;
        QString url;
    } urls[] = {{"local file", file},
                {"resource", QStringLiteral("qrc:/Classvue/Resources/slices/loading.gif")},
                {"data", QStringLiteral("data:text/plain,hello")},
                {"ftp", QStringLiteral("ftp://127.0.0.1/x")},
                {"no scheme", QStringLiteral("/Wap/Index/userScheduleList?uid=1")}};
    for (const auto& u : urls) {
        QTest::newRow(QByteArray("sync, ") + u.name)
            << Request([](const QString& x) { return HttpGetSync(x); }) << u.url;
        QTest::newRow(QByteArray("with loading, ") + u.name)
            << Request([](const QString& x) { return HttpGetWithLoading(x, nullptr); }) << u.url;
        QTest::newRow(QByteArray("with timeout, ") + u.name)
            << Request([](const QString& x) { return HttpGetWithTimeout(x, nullptr); }) << u.url;
    }
}

void TestHttpGet::request_refusesUrlsThatAreNotHttp()
{
    QFETCH(Request, request);
    QFETCH(QString, url);
    // Each row must fail with an empty string, even the data: URL, whose content needs no network
    // at all.
    const HttpResult result = request(url);
    QVERIFY(!result.ok);
    QVERIFY(result.body.toString().isEmpty());
}

void TestHttpGet::request_unreachableHostIsAFailure()
{
    // A port that was just free: nothing listens there.
    school::SchoolStandin gone;
    QVERIFY(gone.Start(0));
    const QString url = gone.BaseUrl() + QStringLiteral("/t/none");
    gone.Stop();
    // Only the sync and loading variants are checked against the closed port.
    QVERIFY(!HttpGetSync(url).ok);
    QVERIFY(!HttpGetWithLoading(url, nullptr).ok);
}

namespace {

// Watches a wait for its loading dialog: what the dialog was when first seen, and
// the 20 ms ticks the wait let through while it was up. Released() holds once the
// dialog has been seen over a few ticks, so an answer held for it comes while the
// dialog is up however slow the machine, rather than at a time it may outrun.
class LoadingDialogWatch {
public:
    // Every 20 ms the ticker looks for an active modal that inherits GifLoadingWid; only the first
    // sighting fills the snapshot, and ticks count only while such a dialog is up.
    explicit LoadingDialogWatch(testsupport::ModalSnapshot& snapshot) : snapshot_(snapshot)
    {
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->inherits("GifLoadingWid"))
                return;
            if (!snapshot_.seen) {
                snapshot_.seen = true;
                snapshot_.visible = modal->isVisible();
                snapshot_.parent = modal->parentWidget();
            }
            // The fourth tick with the dialog up releases the watch, about 80 ms at 20 ms each;
            // storeRelease pairs with loadAcquire on the server thread.
            if (++snapshot_.ticks > 3)
                released_.storeRelease(1);
        });
        ticker_.start(20);
    }

    // From any thread.
    bool Released() const { return released_.loadAcquire() != 0; }

    // The stand-in's answer for path: reply, once the watch is released (or when
    // only a hang would still be waiting).
    school::HttpHandler AnswerWhenReleased(const school::HttpReply& reply) const
    {
        // The handler captures this, so the watch must outlive the route; the tests remove the
        // route inside the watch's scope. It polls every 10 ms and, past kWaitLimitMs, answers
        // anyway so a broken test fails instead of hanging.
        return [this, reply](const school::HttpRequest&) {
            const QDeadlineTimer limit(testsupport::kWaitLimitMs);
            while (!Released() && !limit.hasExpired())
                QThread::msleep(10);
            return reply;
        };
    }

private:
    // A reference: the caller's snapshot must outlive the watch.
    testsupport::ModalSnapshot& snapshot_;
    QTimer ticker_;
    QAtomicInt released_{0};
};

}  // namespace

void TestHttpGet::withLoading_showsModalDialogWithParentAndClosesIt()
{
    QWidget window;
    window.show();
    testsupport::ModalSnapshot probe;
    HttpResult result;
    {
        // Scoped so the ticker stops before the checks below read the snapshot.
        LoadingDialogWatch watch(probe);
        standin_.Http().SetHandler(QStringLiteral("/t/slow"),
                                   watch.AnswerWhenReleased(school::HttpReply::Json(R"({"flag":1})")));
        result = HttpGetWithLoading(Url(QStringLiteral("/t/slow")), &window);
        // Removed while the watch still exists, since the handler refers to it.
        standin_.Http().RemoveRoute(QStringLiteral("/t/slow"));
    }
    QVERIFY(result.ok);
    QCOMPARE(result.body.toByteArray(), QByteArray(R"({"flag":1})"));
    QVERIFY(probe.seen);
    QVERIFY(probe.visible);
    // The dialog's parent is the window passed to the call.
    QCOMPARE(probe.parent, &window);
    QVERIFY(probe.ticks > 3);  // the nested loop kept dispatching timers
    // No GifLoadingWid remains under the window: the dialog was deleted, not just hidden.
    QCOMPARE(window.findChildren<GifLoadingWid*>().size(), 0);
}

void TestHttpGet::withLoading_escapeDoesNotEndTheWait()
{
    // The answer comes only after Escape has been typed into the dialog.
    QAtomicInt escaped{0};
    // The handler holds its answer until Escape has been sent, so the answer can only come after
    // Escape; an ok result then shows Escape did not end the wait.
    standin_.Http().SetHandler(QStringLiteral("/t/slow"), [&escaped](const school::HttpRequest&) {
        const QDeadlineTimer limit(testsupport::kWaitLimitMs);
        while (!escaped.loadAcquire() && !limit.hasExpired())
            QThread::msleep(10);
        return school::HttpReply::Json(R"({"flag":1})");
    });
    // When the modal appears, Escape is typed into it and the flag is set that releases the
    // handler.
    testsupport::WhenModal([&escaped](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        escaped.storeRelease(1);
    });
    const HttpResult result = HttpGetWithLoading(Url(QStringLiteral("/t/slow")), nullptr);
    standin_.Http().RemoveRoute(QStringLiteral("/t/slow"));
    QVERIFY(escaped.loadAcquire());
    QVERIFY(result.ok);
    QCOMPARE(result.body.toByteArray(), QByteArray(R"({"flag":1})"));
}

void TestHttpGet::withLoading_parentDestroyedDuringWaitEndsAsFailure()
{
    standin_.Http().SetReply(QStringLiteral("/t/slow"), school::HttpReply::Json(R"({"flag":1})"));
    // The held answer never comes, so only deleting the parent can end the wait.
    standin_.Http().HoldAnswer(QStringLiteral("/t/slow"));
    auto* window = new QWidget;
    window->show();
    QPointer<QWidget> guard(window);
    // The QPointer keeps the deferred delete from touching a freed widget; the shot fires after
    // 150 ms from inside the request's nested loop.
    QTimer::singleShot(150, this, [guard] { delete guard.data(); });
    const HttpResult result = HttpGetWithLoading(Url(QStringLiteral("/t/slow")), window);
    // The window is gone and the call returned a failure with an empty string instead of waiting
    // for the held answer.
    QVERIFY(guard.isNull());
    QVERIFY(!result.ok);
    QVERIFY(result.body.toString().isEmpty());
}

void TestHttpGet::withTimeout_answerPastTheTimeOutIsAFailure()
{
    // A 300 ms overall limit so the held QR request gives up quickly.
    SetHttpGetTimeoutMs(300);
    standin_.Http().SetReply(QStringLiteral("/Wap/index/getQrcode"), school::HttpReply::Bytes("image/png", "PNG"));
    standin_.Http().HoldAnswer(QStringLiteral("/Wap/index/getQrcode"));
    QWidget window;
    window.show();
    testsupport::ModalSnapshot probe;
    HttpResult result;
    {
        testsupport::ModalProbe prober(probe, "GifLoadingWid", 100);
        // QrCodeUrl reaches standin_ because initTestCase pointed the base URL variable at it.
        result = HttpGetWithTimeout(QrCodeUrl(QStringLiteral("9")), &window);
    }
    QVERIFY(!result.ok);
    QVERIFY(result.body.toString().isEmpty());
    QVERIFY(probe.seen);
    QCOMPARE(probe.parent, &window);
    // It gave up at the time-out: the server never answers.
    QVERIFY(probe.ticks < 150);
}

void TestHttpGet::withTimeout_slowAnswerWithinTheTimeOutIsNotCutByTransferTimeout()
{
    // 150 ms transfer time-out against a 600 ms server delay: if the transfer time-out applied to
    // this call the request would fail, so success shows only the call's own limit counts here.
    SetHttpTransferTimeoutMs(150);
    SetHttpGetTimeoutMs(testsupport::kWaitLimitMs);
    standin_.Http().SetReply(QStringLiteral("/t/slow"), school::HttpReply::Bytes("image/png", "PNGDATA"));
    standin_.Http().DelayAnswer(QStringLiteral("/t/slow"), 600);
    const HttpResult result = HttpGetWithTimeout(Url(QStringLiteral("/t/slow")), nullptr);
    QVERIFY(result.ok);
    QCOMPARE(result.body.toByteArray(), QByteArray("PNGDATA"));
}

void TestHttpGet::failureLog_neverCarriesTheQuery()
{
    standin_.Http().FailWithStatus(QStringLiteral("/Wap/login/AccountLogin"), 500);
    testsupport::LogRecorder log;
    // The phone and password travel in the query; the log may name the path but none of the
    // query's keys or values.
    const HttpResult result =
        HttpGetWithLoading(AccountLoginUrl(QStringLiteral("13800000000"), QStringLiteral("s3cret-pw")), nullptr);
    QVERIFY(!result.ok);
    google::FlushLogFiles(google::GLOG_INFO);
    const QString text = log.Text();
    QVERIFY2(text.contains(QStringLiteral("/Wap/login/AccountLogin")), qPrintable(text));  // the failure is logged
    QVERIFY(!text.contains(QStringLiteral("s3cret")));
    QVERIFY(!text.contains(QStringLiteral("password")));
    QVERIFY(!text.contains(QStringLiteral("13800000000")));
}

void TestHttpGet::batch_emptyListReturnsAtOnceWithoutDialog()
{
    bool loopRan = false;
    // A 0 ms single shot fires only when an event loop runs, so loopRan still false after the call
    // proves no nested loop ran; QTRY_VERIFY then spins the loop so the timer does not fire during
    // a later test.
    QTimer::singleShot(0, this, [&loopRan] { loopRan = true; });
    const QMap<QString, QVariant> bodies = HttpGetBatch({}, nullptr);
    QVERIFY(bodies.isEmpty());
    QVERIFY(!loopRan);  // no nested loop, hence no dialog
    QTRY_VERIFY(loopRan);
}

void TestHttpGet::batch_oneEntryPerUrlFailedOnesEmptyDialogClosesAfterLastReply()
{
    auto& http = standin_.Http();
    http.SetReply(QStringLiteral("/pic/1.png"), school::HttpReply::Bytes("image/png", "ONE"));
    http.FailWithStatus(QStringLiteral("/pic/missing.png"), 404);
    const QString one = Url(QStringLiteral("/pic/1.png"));
    const QString two = Url(QStringLiteral("/pic/2.png"));
    const QString missing = Url(QStringLiteral("/pic/missing.png"));

    QWidget window;
    window.show();
    testsupport::ModalSnapshot probe;
    QMap<QString, QVariant> bodies;
    {
        // The second picture is held until the dialog has been seen: the dialog
        // stays while a reply is still out.
        LoadingDialogWatch watch(probe);
        http.SetHandler(QStringLiteral("/pic/2.png"),
                        watch.AnswerWhenReleased(school::HttpReply::Bytes("image/png", "TWO")));
        // Four records: one twice, missing answering 404, and two held until the dialog is seen.
        // The map is keyed by URL, so it has three entries, yet each record makes its own request.
        bodies = HttpGetBatch({Homework(one), Homework(missing), Homework(two), Homework(one)}, &window);
        http.RemoveRoute(QStringLiteral("/pic/2.png"));
    }
    QCOMPARE(bodies.size(), 3);
    QCOMPARE(bodies.value(one).toByteArray(), QByteArray("ONE"));
    QCOMPARE(bodies.value(two).toByteArray(), QByteArray("TWO"));
    QCOMPARE(bodies.value(missing).type(), QVariant::String);
    QVERIFY(bodies.value(missing).toString().isEmpty());
    QVERIFY(probe.seen && probe.visible);
    QCOMPARE(probe.parent, &window);
    QCOMPARE(http.RequestCount(QStringLiteral("/pic/1.png")), 2);  // one request per record
    // 2 requests for one + 1 for missing + 1 for two = 4.
    QCOMPARE(http.Requests().size(), 4);
}

void TestHttpGet::batch_filesRepliesUnderTheUrlTextAsked()
{
    auto& http = standin_.Http();
    // Routes are registered under the percent-encoded paths that go on the wire, while the batch
    // files each body under the unencoded text it was given.
    http.SetReply(QStringLiteral("/pic/a%20b.png"), school::HttpReply::Bytes("image/png", "SPACED"));
    http.SetReply(QStringLiteral("/pic/%E4%BD%9C%E4%B8%9A.png"), school::HttpReply::Bytes("image/png", "CJK"));
    const QString spaced = Url(QStringLiteral("/pic/a b.png"));
    const QString cjk = Url(QStringLiteral("/pic/作业.png"));
    const QMap<QString, QVariant> bodies = HttpGetBatch({Homework(spaced), Homework(cjk)}, nullptr);
    // QMap keys come back in sorted order; this pins that the keys are exactly the two texts asked
    // for.
    QCOMPARE(bodies.keys(), (QStringList{spaced, cjk}));
    QCOMPARE(bodies.value(spaced).toByteArray(), QByteArray("SPACED"));
    QCOMPARE(bodies.value(cjk).toByteArray(), QByteArray("CJK"));
}

void TestHttpGet::batch_skipsUrlsThatAreNotHttp()
{
    standin_.Http().SetReply(QStringLiteral("/pic/1.png"), school::HttpReply::Bytes("image/png", "ONE"));
    const QString one = Url(QStringLiteral("/pic/1.png"));
    const QString local = QUrl::fromLocalFile(QFINDTESTDATA("tst_httpget.cpp")).toString();
    QMap<QString, QVariant> bodies = HttpGetBatch({Homework(local), Homework(one)}, nullptr);
    // A non-HTTP entry is kept as an empty string, not dropped from the map.
    QCOMPARE(bodies.size(), 2);
    QVERIFY(bodies.value(local).toString().isEmpty());
    QCOMPARE(bodies.value(one).toByteArray(), QByteArray("ONE"));

    // Nothing to fetch at all: the map, and no wait.
    bodies = HttpGetBatch({Homework(local), Homework(QString())}, nullptr);
    // An empty URL also gets an entry, keyed by the empty QString.
    QCOMPARE(bodies.size(), 2);
    QVERIFY(bodies.value(local).toString().isEmpty());
    QVERIFY(bodies.value(QString()).toString().isEmpty());
}

QTEST_MAIN(TestHttpGet)
#include "tst_httpget.moc"
