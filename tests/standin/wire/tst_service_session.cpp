// A stand-in library's session with the classroom service, against a loopback
// service made by the test: calls get their own replies whatever the order, a
// reply that does not name a call and a result code is logged and dropped (never
// taken for another answer or for a lost link), and every accepted call gets
// exactly one completion: its reply, the lost link, or none after Close.

#include "LoopbackService.h"
#include "StderrCapture.h"
#include "wire/ServiceLog.h"
#include "wire/ServiceSession.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

#include <QTemporaryDir>
#include <QtTest>

#include <mutex>
#include <string>
#include <vector>

namespace wire = classroom::wire;
using testsupport::StderrCapture;
using wiretest::LoopbackService;

namespace {

// The result code the session is given for calls ended by a lost link; the expected lines in the
// lost-link test are built from it.
constexpr int kLostCode = 6002;

// What the session handed over, on its reader thread.
struct Seen {
    // The reader thread adds entries while the test thread reads them, so every access goes
    // through this mutex.
    std::mutex mutex;
    std::vector<std::string> lines;  // "reply <tag> <code> <desc> <data>", "event <name>", "closed <connected>"
    // Parallel to lines: entry i says whether completion i came with linkLost set.
    std::vector<bool> lost;

    // Pushes both vectors under one lock, so their indices stay in step.
    void Add(std::string line, bool linkLost = false)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
        lost.push_back(linkLost);
    }
    // Returns a copy, so comparisons run on a snapshot taken under the lock.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    int Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(lines.size());
    }
};

// Captures seen by reference, so it must outlive the session. An empty desc leaves two spaces, as
// in "reply a 0  {\"n\":1}", and a null data prints "-".
wire::ServiceSession::ReplyHandler Record(Seen& seen, const std::string& tag)
{
    return [&seen, tag](const wire::ServiceReply& reply) {
        seen.Add("reply " + tag + " " + std::to_string(reply.code) + " " + reply.desc + " " +
                     (reply.data.isNull() ? std::string("-") : wire::WriteCompact(reply.data)),
                 reply.linkLost);
    };
}

// The event handler records the event name and the frame's "text" member; the closed handler
// records whether a connection had been made.
std::unique_ptr<wire::ServiceSession> MakeSession(const wire::ServiceLog& log, Seen& seen)
{
    return std::make_unique<wire::ServiceSession>(
        log, kLostCode,
        [&seen](const std::string& event, const Json::Value& frame) {
            seen.Add("event " + event + " " + common::StringMember(frame, "text"));
        },
        [&seen](bool connected) { seen.Add(std::string("closed ") + (connected ? "connected" : "unreachable")); });
}

// A session whose first call ("login") went to a loopback service of its own.
struct StartedSession {
    // Members are built in order and destroyed in reverse: the service exists before its address
    // is read, and the session goes before the Seen its handlers point at.
    LoopbackService service;
    Seen seen;
    std::unique_ptr<wire::ServiceSession> session;
    int fd = -1;

    explicit StartedSession(const wire::ServiceLog& log, Json::Value login = Json::Value(Json::objectValue))
    {
        // The environment variable is set before the session is created and started, pointing it
        // at this service's port.
        qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service.Address()));
        session = MakeSession(log, seen);
        session->Start("login", std::move(login), Record(seen, "login"), "session-test");
        // Accept waits up to 5 s and gives -1 when no connection came, which each test checks.
        fd = service.Accept();
    }
};

// The next frame the service reads, as an object; a null value when none came.
Json::Value ReadCall(int fd)
{
    // Gives a null value when the read or the parse fails, so callers can tell a missing frame
    // with isNull.
    std::string payload;
    Json::Value call;
    if (!wire::ReadFrame(fd, payload) || !wire::ParseObject(payload, call))
        return Json::Value();
    return call;
}

}  // namespace

class ServiceSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void callsGetTheirOwnRepliesInAnyOrder();
    void malformedRepliesAreLoggedAndDropped_data();
    void malformedRepliesAreLoggedAndDropped();
    void lostLinkCompletesEveryWaitingCallOnce_data();
    void lostLinkCompletesEveryWaitingCallOnce();
    void closeEndsWithoutCompletions();
    void callThatCannotBeSentIsRefusedAndNeverCompletes();

private:
    // Holds the file the stderr captures write to.
    QTemporaryDir dir_;
    // Its name shows up in log lines as "[session-test]", which the malformed-reply test looks
    // for.
    wire::ServiceLog log_{"session-test"};
};

void ServiceSessionTest::initTestCase()
{
    QVERIFY(dir_.isValid());
}

void ServiceSessionTest::callsGetTheirOwnRepliesInAnyOrder()
{
    // The login members are sent along in the first frame, as the checks below show.
    Json::Value login(Json::objectValue);
    login["user_id"] = "u1";
    StartedSession link(log_, login);
    auto& [service, seen, session, fd] = link;
    QVERIFY(fd >= 0);
    const Json::Value first = ReadCall(fd);
    QCOMPARE(common::StringMember(first, "op"), std::string("login"));
    QCOMPARE(common::StringMember(first, "user_id"), std::string("u1"));
    // The reply echoes the call's seq; code 0 and desc OK give "reply login 0 OK -".
    QVERIFY(wire::WriteFrame(fd, R"({"op":"reply","seq":)" + std::to_string(common::Int64Member(first, "seq")) +
                                     R"(,"code":0,"desc":"OK"})"));
    QTRY_COMPARE(seen.Count(), 1);

    QVERIFY(session->Call("first", Json::Value(Json::objectValue), Record(seen, "a")));
    QVERIFY(session->Call("second", Json::Value(Json::objectValue), Record(seen, "b")));
    const Json::Value a = ReadCall(fd);
    const Json::Value b = ReadCall(fd);
    QCOMPARE(common::StringMember(a, "op"), std::string("first"));
    QCOMPARE(common::StringMember(b, "op"), std::string("second"));
    // Distinct seqs are what let each reply find its own call.
    QVERIFY(common::Int64Member(a, "seq") != common::Int64Member(b, "seq"));
    // Answered the other way round, with an event between them.
    QVERIFY(wire::WriteFrame(fd, R"({"op":"reply","seq":)" + std::to_string(common::Int64Member(b, "seq")) +
                                     R"(,"code":10010,"desc":"no group"})"));
    QVERIFY(wire::WriteFrame(fd, R"({"op":"event","event":"hello","text":"there"})"));
    QVERIFY(wire::WriteFrame(fd, R"({"op":"reply","seq":)" + std::to_string(common::Int64Member(a, "seq")) +
                                     R"(,"code":0,"data":{"n":1}})"));
    QTRY_COMPARE(seen.Count(), 4);
    // Lines follow the order in which replies arrived, not the order of the calls.
    QCOMPARE(seen.Lines(), (std::vector<std::string>{"reply login 0 OK -", "reply b 10010 no group -",
                                                     "event hello there", "reply a 0  {\"n\":1}"}));
    // Closing with nothing waiting adds no line, not even a closed notice.
    session->Close();
    QCOMPARE(seen.Count(), 4);
}

void ServiceSessionTest::malformedRepliesAreLoggedAndDropped_data()
{
    // Each frame is sent while the call with seq 1 waits; %1 stands for that seq.
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("logLine");
    // One log text covers every reply whose seq or code cannot be used: a missing, null, text or
    // fractional value, a code past 32 bits, or a seq of 0, below 0 or 2^64-1.
    const QByteArray noSeqOrCode("\"seq\" or \"code\" missing");
    QTest::newRow("no code") << QByteArray(R"({"op":"reply","seq":%1})") << noSeqOrCode;
    QTest::newRow("code null") << QByteArray(R"({"op":"reply","seq":%1,"code":null})") << noSeqOrCode;
    QTest::newRow("code a text") << QByteArray(R"({"op":"reply","seq":%1,"code":"0"})") << noSeqOrCode;
    QTest::newRow("code not whole") << QByteArray(R"({"op":"reply","seq":%1,"code":0.5})") << noSeqOrCode;
    QTest::newRow("code past 32 bits") << QByteArray(R"({"op":"reply","seq":%1,"code":4294967296})") << noSeqOrCode;
    QTest::newRow("code 1e19") << QByteArray(R"({"op":"reply","seq":%1,"code":1e19})") << noSeqOrCode;
    QTest::newRow("no seq") << QByteArray(R"({"op":"reply","code":0})") << noSeqOrCode;
    QTest::newRow("seq a text") << QByteArray(R"({"op":"reply","seq":"%1","code":0})") << noSeqOrCode;
    QTest::newRow("seq 0") << QByteArray(R"({"op":"reply","seq":0,"code":0})") << noSeqOrCode;
    QTest::newRow("seq negative") << QByteArray(R"({"op":"reply","seq":-1,"code":0})") << noSeqOrCode;
    QTest::newRow("seq not whole") << QByteArray(R"({"op":"reply","seq":%1.5,"code":0})") << noSeqOrCode;
    QTest::newRow("seq 2^64-1") << QByteArray(R"({"op":"reply","seq":18446744073709551615,"code":0})") << noSeqOrCode;
    // A well-formed seq that no waiting call has is logged with its own text.
    QTest::newRow("seq of no call") << QByteArray(R"({"op":"reply","seq":4242,"code":0})")
                                    << QByteArray("no call waits for it");
    QTest::newRow("not JSON") << QByteArray("{\"op\":\"reply\",") << QByteArray("not a JSON object");
    QTest::newRow("JSON array") << QByteArray("[1,2]") << QByteArray("not a JSON object");
    // Nested past the JSON reader's limit, so the frame counts as not an object.
    QTest::newRow("nested past the parser's limit") << QByteArray(1000, '[') << QByteArray("not a JSON object");
    QTest::newRow("no op") << QByteArray(R"({"seq":%1,"code":0})") << QByteArray("no known \"op\"");
}

void ServiceSessionTest::malformedRepliesAreLoggedAndDropped()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, logLine);
    StderrCapture capture(dir_.filePath(QStringLiteral("stderr.txt")));
    StartedSession link(log_);
    auto& [service, seen, session, fd] = link;
    QVERIFY(fd >= 0);
    // The login is the first call and carries seq 1, which QString::arg puts in place of %1.
    const std::string seq = std::to_string(common::Int64Member(ReadCall(fd), "seq"));
    QCOMPARE(seq, std::string("1"));
    QVERIFY(wire::WriteFrame(fd, QString::fromUtf8(frame).arg(QString::fromStdString(seq)).toStdString()));
    // QTRY waits, because the log line is written on the session's reader thread.
    QTRY_VERIFY2(capture.Text().contains(logLine), capture.Text().constData());
    QVERIFY2(capture.Text().contains("[session-test] dropped a"), capture.Text().constData());
    QCOMPARE(seen.Count(), 0);
    // The call still waits for its answer, and gets that one only.
    QVERIFY(wire::WriteFrame(fd, R"({"op":"reply","seq":)" + seq + R"(,"code":70001,"desc":"expired"})"));
    QTRY_COMPARE(seen.Count(), 1);
    QCOMPARE(seen.Lines().front(), std::string("reply login 70001 expired -"));
    session->Close();
    QCOMPARE(seen.Count(), 1);
}

void ServiceSessionTest::lostLinkCompletesEveryWaitingCallOnce_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::newRow("connection lost") << true;
    QTest::newRow("service unreachable") << false;
}

void ServiceSessionTest::lostLinkCompletesEveryWaitingCallOnce()
{
    QFETCH(bool, reachable);
    Seen seen;
    // The session is made outside the block so it outlives the service; leaving the block destroys
    // the service, closing its listening socket and any accepted connection.
    auto session = MakeSession(log_, seen);
    {
        LoopbackService service;
        // An address nothing listens on once the service below is gone.
        qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service.Address()));
        if (reachable) {
            session->Start("login", Json::Value(Json::objectValue), Record(seen, "login"), "session-test");
            const int fd = service.Accept();
            QVERIFY(fd >= 0);
            QVERIFY(session->Call("more", Json::Value(Json::objectValue), Record(seen, "more")));
            // Both the login and the second call are read before the link goes, so both are
            // waiting when it is lost.
            QVERIFY(!ReadCall(fd).isNull());
            QVERIFY(!ReadCall(fd).isNull());
        }
    }
    // Started only after the service is gone, so it aims at a port nothing listens on.
    if (!reachable)
        session->Start("login", Json::Value(Json::objectValue), Record(seen, "login"), "session-test");
    const std::string desc =
        reachable ? "connection to the classroom service lost" : "cannot reach the classroom service";
    // Every waiting call completes with kLostCode, and the closed notice follows last.
    std::vector<std::string> expected{"reply login " + std::to_string(kLostCode) + " " + desc + " -"};
    if (reachable)
        expected.push_back("reply more " + std::to_string(kLostCode) + " " + desc + " -");
    expected.push_back(reachable ? "closed connected" : "closed unreachable");
    QTRY_COMPARE(seen.Count(), static_cast<int>(expected.size()));
    QCOMPARE(seen.Lines(), expected);
    QVERIFY(seen.lost.front());
    // After the end nothing is taken.
    QVERIFY(!session->Call("late", Json::Value(Json::objectValue), Record(seen, "late")));
    QTest::qWait(100);
    QCOMPARE(seen.Count(), static_cast<int>(expected.size()));
}

void ServiceSessionTest::closeEndsWithoutCompletions()
{
    StartedSession link(log_);
    auto& [service, seen, session, fd] = link;
    QVERIFY(fd >= 0);
    QVERIFY(session->Call("more", Json::Value(Json::objectValue), Record(seen, "more")));
    // Close with a call still waiting: neither Close nor destroying the session completes it.
    session->Close();
    QVERIFY(!session->Call("after", Json::Value(Json::objectValue), Record(seen, "after")));
    session.reset();
    QCOMPARE(seen.Count(), 0);
}

void ServiceSessionTest::callThatCannotBeSentIsRefusedAndNeverCompletes()
{
    StderrCapture capture(dir_.filePath(QStringLiteral("stderr.txt")));
    StartedSession link(log_);
    auto& [service, seen, session, fd] = link;
    QVERIFY(fd >= 0);
    const std::int64_t loginSeq = common::Int64Member(ReadCall(fd), "seq");
    Json::Value huge(Json::objectValue);
    // A text member of kMaxFrameBytes plus its JSON wrapping cannot fit in one frame, so the call
    // is refused.
    huge["text"] = std::string(wire::kMaxFrameBytes, 'x');
    QVERIFY(!session->Call("huge", huge, Record(seen, "huge")));
    // The link goes on.
    QVERIFY(session->Call("small", Json::Value(Json::objectValue), Record(seen, "small")));
    const Json::Value small = ReadCall(fd);
    QCOMPARE(common::StringMember(small, "op"), std::string("small"));
    QVERIFY(wire::WriteFrame(fd, R"({"op":"reply","seq":)" + std::to_string(common::Int64Member(small, "seq")) +
                                     R"(,"code":0})"));
    // The login is answered after the small call, so its line comes second.
    QVERIFY(wire::WriteFrame(fd, R"({"op":"reply","seq":)" + std::to_string(loginSeq) + R"(,"code":0})"));
    QTRY_COMPARE(seen.Count(), 2);
    session->Close();
    QCOMPARE(seen.Lines(), (std::vector<std::string>{"reply small 0  -", "reply login 0  -"}));
}

QTEST_GUILESS_MAIN(ServiceSessionTest)
#include "tst_service_session.moc"
