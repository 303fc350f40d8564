/*
 * Runs NetworkTimeClient against a local NtpResponder, which answers each request by the next
 * queued reply script and otherwise by its default script, and which records every exchange. init
 * resets the responder before each test, so queued replies, recorded exchanges and the clock
 * offset never carry over between tests. TimeOutcome gathers the completion under a mutex, notes
 * the thread it ran on, and lets the test thread block until it fires. A normal answer arrives on
 * another thread, while the set-up failures tested here run their completion before QueryNtpTime
 * returns, on the calling thread. The other cases cover the time arithmetic, retries after
 * time-outs and bad replies, non-positive attempt counts, the server taken from an environment
 * variable, and destruction ending a pending query.
 */
#include "NetworkTimeClient.h"

#include "ntp/NtpResponder.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using school::NtpReplyScript;
using school::NtpResponder;
using Kind = NtpReplyScript::Kind;

Q_DECLARE_METATYPE(NtpReplyScript::Kind)

namespace {

// Short tries keep the tests quick; the responder's late replies are later still.
constexpr int kTryMs = 300;

// Wall-clock milliseconds since the Unix epoch, the same base as the responder's stamps and the
// client's result, so the two can be compared directly.
qint64 localMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The completions a query delivered, with the thread they ran on.
class TimeOutcome {
public:
    // The lambda captures this, so the TimeOutcome must outlive the query; the destruction test
    // keeps it in the outer scope for that reason. Each call overwrites the previous values, and
    // calls_ counts every call so a test can check that exactly one completion arrived.
    NtpCompletion callable()
    {
        return [this](int32_t code, const std::string& text, int64_t time) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++calls_;
            code_ = code;
            text_ = QString::fromStdString(text);
            time_ = time;
            thread_ = std::this_thread::get_id();
            done_.notify_all();
        };
    }
    // The predicate makes wait return at once if the completion already ran before the wait began,
    // and it also guards against spurious wake-ups. The result is false only when ms pass with no
    // call recorded.
    bool wait(int ms = testsupport::kWaitLimitMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return done_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return calls_ > 0; });
    }
    int calls() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    int code() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return code_;
    }
    QString text() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    qint64 time() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return time_;
    }
    std::thread::id thread() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return thread_;
    }

private:
    // mutable so that the const getters can lock it; every field below is read and written only
    // while it is held.
    mutable std::mutex mutex_;
    std::condition_variable done_;
    int calls_ = 0;
    int code_ = 0;
    QString text_;
    qint64 time_ = 0;
    std::thread::id thread_;
};

// Builds a reply script of the given kind; delayMs is the delay the responder applies to that
// reply, and 0 means an immediate answer.
NtpReplyScript script(Kind kind, int delayMs = 0)
{
    NtpReplyScript s;
    s.kind = kind;
    s.delayMs = delayMs;
    return s;
}

}  // namespace

class TestNetworkTimeClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void timeIsTheServersClockPlusHalfTheRoundTrip();
    void answerOnTheSecondTryAfterATimeOut();
    void noAnswerEndsWithTheTimeOutOfTheLastTry();
    void badReplyFailsItsTry_data();
    void badReplyFailsItsTry();
    void noAttemptsSendsNothing();
    void setUpFailuresArriveAtOnceOnTheCallingThread_data();
    void setUpFailuresArriveAtOnceOnTheCallingThread();
    void emptyServerMeansTheSetting();
    void destroyingTheClientEndsQueriesWithoutCompletion();

private:
    NtpResponder responder_;
};

// The responder is started once for the whole test case, and every test reaches it through
// responder_.Server().
void TestNetworkTimeClient::initTestCase()
{
    QVERIFY(responder_.Start());
}

// Clear drops any queued scripts and recorded exchanges left over from the previous test.
void TestNetworkTimeClient::init()
{
    responder_.Clear();
    responder_.SetDefaultReply(script(Kind::Normal));
    responder_.SetClockOffset(0);
}

void TestNetworkTimeClient::timeIsTheServersClockPlusHalfTheRoundTrip()
{
    // 3600123 ms, an hour plus 123 ms, so the result must run that far ahead of the local clock.
    const qint64 offset = 3600 * 1000 + 123;
    responder_.SetClockOffset(offset);
    responder_.QueueReplies({script(Kind::Normal, 80)});  // 80 ms between the server's receive and transmit

    NetworkTimeClient client;
    TimeOutcome outcome;
    const qint64 before = localMs();
    client.QueryNtpTime(responder_.Server().toStdString(), 3, outcome.callable());
    QVERIFY(outcome.wait());
    const qint64 after = localMs();

    QCOMPARE(outcome.code(), 0);
    QCOMPARE(outcome.text(), QString());
    QVERIFY(outcome.thread() != std::this_thread::get_id());
    const auto exchanges = responder_.Exchanges();
    QCOMPARE(exchanges.size(), 1);
    // The request is 48 bytes, and all of them are zero except the first, 0x1B.
    QCOMPARE(exchanges.first().request.size(), 48);
    QCOMPARE(exchanges.first().request.at(0), char(0x1B));
    QCOMPARE(exchanges.first().request.mid(1), QByteArray(47, '\0'));

    // T1 and T4 lie between `before` and `after`; the result is T3 + ((T2 - T1) + (T4 - T3)) / 2.
    const qint64 t2 = exchanges.first().receiveTimeMs;
    const qint64 t3 = exchanges.first().transmitTimeMs;
    QVERIFY(t3 - t2 >= 80);
    // Taking T1 as after and T4 as before gives the smallest possible result, and the reverse
    // gives the largest, with ±1 added for division truncating. For example, with before=0,
    // after=10, t2=100 and t3=180, the bounds are 180+(90-180)/2-1=134 and 180+(100-170)/2+1=146.
    const qint64 lowest = t3 + ((t2 - after) + (before - t3)) / 2 - 1;
    const qint64 highest = t3 + ((t2 - before) + (after - t3)) / 2 + 1;
    QVERIFY2(outcome.time() >= lowest && outcome.time() <= highest,
             qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(outcome.time()).arg(lowest).arg(highest)));
    // So the network time runs the offset ahead of the local clock.
    QVERIFY(qAbs(outcome.time() - (after + offset)) <= after - before + 1);
}

void TestNetworkTimeClient::answerOnTheSecondTryAfterATimeOut()
{
    // The first request gets no reply and times out, and the second is answered normally.
    responder_.QueueReplies({script(Kind::Lost), script(Kind::Normal)});
    NetworkTimeClient client(kTryMs);
    TimeOutcome outcome;
    client.QueryNtpTime(responder_.Server().toStdString(), 8, outcome.callable());
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.code(), 0);
    QCOMPARE(outcome.text(), QString());  // the first try's time-out text is cleared
    QVERIFY(qAbs(outcome.time() - localMs()) < 5000);
    // Eight attempts were allowed, yet only two requests were sent, so tries stop at the first
    // good answer.
    QCOMPARE(responder_.RequestCount(), 2);
}

void TestNetworkTimeClient::noAnswerEndsWithTheTimeOutOfTheLastTry()
{
    responder_.SetDefaultReply(script(Kind::Lost));
    NetworkTimeClient client(kTryMs);
    TimeOutcome outcome;
    client.QueryNtpTime(responder_.Server().toStdString(), 3, outcome.callable());
    QVERIFY(outcome.wait());
    // All three tries time out; the completion carries code 10060 with the time-out text and runs
    // only once, after the last try.
    QCOMPARE(outcome.code(), 10060);
    QCOMPARE(outcome.text(), QStringLiteral("Receive data from NTP server time out."));
    QCOMPARE(outcome.time(), qint64(0));
    QCOMPARE(responder_.RequestCount(), 3);
    QCOMPARE(outcome.calls(), 1);
}

void TestNetworkTimeClient::badReplyFailsItsTry_data()
{
    QTest::addColumn<NtpReplyScript::Kind>("kind");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    const QString failed = QStringLiteral("Receive data from NTP server failed.");
    QTest::newRow("shorter than 48 bytes") << Kind::Short << 0 << -1 << failed;
    QTest::newRow("from another address") << Kind::FromOtherAddress << 0 << -1 << failed;
    QTest::newRow("malformed, not server mode") << Kind::Malformed << 0 << -1 << failed;
    QTest::newRow("kiss-of-death with transmit time 0") << Kind::KissOfDeath << 0 << -1 << failed;
    // A normal reply sent 400 ms after the try's limit counts as a time-out, not as a failed read.
    QTest::newRow("later than the try's time-out")
        << Kind::Normal << kTryMs + 400 << 10060 << QStringLiteral("Receive data from NTP server time out.");
}

void TestNetworkTimeClient::badReplyFailsItsTry()
{
    QFETCH(NtpReplyScript::Kind, kind);
    QFETCH(int, delayMs);
    QFETCH(int, code);
    QFETCH(QString, text);

    NetworkTimeClient client(kTryMs);
    // Alone, the bad reply is the query's outcome.
    responder_.QueueReplies({script(kind, delayMs)});
    TimeOutcome alone;
    client.QueryNtpTime(responder_.Server().toStdString(), 1, alone.callable());
    QVERIFY(alone.wait());
    QCOMPARE(alone.code(), code);
    QCOMPARE(alone.text(), text);
    QCOMPARE(alone.time(), qint64(0));
    // Waits until the responder has seen the request, so that Clear cannot run before the request
    // is counted and leave it in the next count.
    QVERIFY(responder_.WaitForRequests(1, testsupport::kWaitLimitMs));
    QTest::qWait(delayMs);  // let a late reply land before the next query
    responder_.Clear();

    // It fails only its try: the next one is made, and its good answer counts.
    // (A late reply to the first request may be what the second try reads;
    // either way it is a time.)
    responder_.QueueReplies({script(kind, delayMs), script(Kind::Normal)});
    TimeOutcome retried;
    client.QueryNtpTime(responder_.Server().toStdString(), 2, retried.callable());
    QVERIFY(retried.wait());
    QCOMPARE(retried.code(), 0);
    QVERIFY(qAbs(retried.time() - localMs()) < 5000);
    // The first try fails and the second succeeds, so exactly two requests are seen.
    QCOMPARE(responder_.RequestCount(), 2);
}

void TestNetworkTimeClient::noAttemptsSendsNothing()
{
    NetworkTimeClient client(kTryMs);
    // Both zero and a negative count complete with code 0, empty text and time 0, and send no
    // request.
    for (const int attempts : {0, -3}) {
        TimeOutcome outcome;
        client.QueryNtpTime(responder_.Server().toStdString(), attempts, outcome.callable());
        QVERIFY(outcome.wait());
        QCOMPARE(outcome.code(), 0);
        QCOMPARE(outcome.text(), QString());
        QCOMPARE(outcome.time(), qint64(0));
    }
    // Gives any stray request time to reach the responder before the count is checked.
    QTest::qWait(50);
    QCOMPARE(responder_.RequestCount(), 0);
}

void TestNetworkTimeClient::setUpFailuresArriveAtOnceOnTheCallingThread_data()
{
    QTest::addColumn<QString>("server");
    // Names the resolver refuses without asking anyone: a label over 63 bytes,
    // and a port that is no number.
    QTest::newRow("unresolvable host") << QString(QString(70, QLatin1Char('x')) + QStringLiteral(".invalid"));
    QTest::newRow("port out of range") << QStringLiteral("127.0.0.1:70000");
    // A port with nothing before it leaves the host empty.
    QTest::newRow("empty host") << QStringLiteral(":123");
}

void TestNetworkTimeClient::setUpFailuresArriveAtOnceOnTheCallingThread()
{
    QFETCH(QString, server);
    NetworkTimeClient client(kTryMs);
    TimeOutcome outcome;
    client.QueryNtpTime(server.toStdString(), 8, outcome.callable());
    // Checked without waiting: the completion must already have run, and on this thread.
    QCOMPARE(outcome.calls(), 1);
    QCOMPARE(outcome.thread(), std::this_thread::get_id());
    QCOMPARE(outcome.code(), -1);
    QCOMPARE(outcome.text(), QStringLiteral("Get NTP server ip info failed."));
    QCOMPARE(outcome.time(), qint64(0));
}

void TestNetworkTimeClient::emptyServerMeansTheSetting()
{
    // With an empty server argument, the client reads the server from CLASSVUE_NTP_SERVER. The
    // variable is unset before the compares so that a failed compare, which returns early, does
    // not leave it set for later tests.
    qputenv("CLASSVUE_NTP_SERVER", responder_.Server().toUtf8());
    NetworkTimeClient client(kTryMs);
    TimeOutcome outcome;
    client.QueryNtpTime(std::string(), 1, outcome.callable());
    QVERIFY(outcome.wait());
    qunsetenv("CLASSVUE_NTP_SERVER");
    QCOMPARE(outcome.code(), 0);
    QCOMPARE(responder_.RequestCount(), 1);
}

void TestNetworkTimeClient::destroyingTheClientEndsQueriesWithoutCompletion()
{
    responder_.SetDefaultReply(script(Kind::Lost));
    TimeOutcome outcome;
    {
        NetworkTimeClient client;  // 8 tries of 4000 ms if it were left to run
        client.QueryNtpTime(responder_.Server().toStdString(), 8, outcome.callable());
        QVERIFY(responder_.WaitForRequests(1, testsupport::kWaitLimitMs));
    }
    // Destroying the client ended the query: no completion was delivered, and only the first
    // request had been sent.
    QCOMPARE(outcome.calls(), 0);
    QCOMPARE(responder_.RequestCount(), 1);

    // CancelAll leaves the client usable.
    responder_.SetDefaultReply(script(Kind::Normal));
    NetworkTimeClient client(kTryMs);
    // Calling CancelAll with nothing pending must not stop the next query from completing
    // normally.
    client.CancelAll();
    TimeOutcome later;
    client.QueryNtpTime(responder_.Server().toStdString(), 1, later.callable());
    QVERIFY(later.wait());
    QCOMPARE(later.code(), 0);
}

QTEST_GUILESS_MAIN(TestNetworkTimeClient)
#include "tst_networktimeclient.moc"
