// The classroom service on the wire: signatures it accepts, where it listens, and
// what a client sending nonsense does to it. Talks the framed protocol directly.

#include "ClassroomService.h"
#include "RawClassroomClient.h"
#include "StderrCapture.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QElapsedTimer>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace wire = classroom::wire;
using classroomtest::GroupCustomMessage;
using classroomtest::LengthPrefix;
using classroomtest::RawClient;
using classroomtest::Request;

namespace {

// Resident memory of this process (the service runs in it), in KB.
long ResidentKb()
{
    // Reads the kernel's per-process status text; where there is no /proc the open fails and -1
    // comes back, which the memory test rejects through its before > 0 check.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line reads like "VmRSS:   12345 kB": mid(6) drops the label, trimming drops the
        // padding, and the first space-separated word is the number, 12345 in that example. A
        // status text without the line falls through to -1.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Threads of this process (the service runs in it).
int ThreadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The "Threads:" line holds only a count, so skipping the eight-character label and
        // trimming leaves the number. A malformed value makes toInt give 0, which the caller's
        // before > 0 check also rejects.
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

// The code of the answer to a sign-in, -1 when none came (the connection was refused or ended).
int SignInCode(RawClient& client, const classroom::ClassroomService& service, const std::string& user)
{
    // However busy the machine, a sign-in is answered: only a hang takes this long.
    client.SetReceiveTimeout(20000);
    // The signature is made by the service for exactly this user, so the reply code reflects how
    // the service treats the connection, not a bad signature.
    const Json::Value reply = client.Login(user, service.MakeUserSig(user, 600), service.SdkAppId());
    // Set to a short wait afterwards, so later reads on this client that expect nothing give up
    // after 500 ms instead of 20 s.
    client.SetReceiveTimeout(500);
    // An event frame, or the null value of a closed connection, maps to -1, and so does a reply
    // without an integer code.
    return common::StringMember(reply, "op") == "reply" ? common::Int32Member(reply, "code", -1) : -1;
}

// Whether a request on a signed-in connection is still answered.
bool Answers(RawClient& client, int seq)
{
    // Group 9001 need not exist. Any reply carrying this seq counts, whatever its code, because
    // only whether the connection is still served matters.
    Json::Value request = Request("group_join", seq);
    request["group_id"] = "9001";
    // A failed send, meaning the connection is gone, short-circuits to false. Otherwise the reply
    // matched by seq must arrive within the receive timeout.
    return client.Send(wire::WriteCompact(request)) && !client.Reply(seq).isNull();
}

}  // namespace

// Each slot runs against its own service, created in init and destroyed in cleanup. Tests that
// need other limits restart it through RestartWith and then connect to its new address.
class ClassroomServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function. Start(0) lets the system pick a free port, and a Port() of
    // 0 afterwards would mean the listener never bound.
    void init();
    // Destroying the service after each slot means limits changed by RestartWith, groups and
    // revocations never carry into the next test.
    void cleanup();

    void signaturesAreCheckedPerUser_data();
    void signaturesAreCheckedPerUser();
    void listensOnLoopbackOnly();
    void requestsNeedASignedInSession();
    void secondSignInPushesFirstOut();
    void nonsenseFromAClientBreaksNothing_data();
    void nonsenseFromAClientBreaksNothing();
    void restartKeepsGroupsAndDropsSessions();
    void outOfRangeNumbersFromASignedInClient_data();
    void outOfRangeNumbersFromASignedInClient();
    void announcedFramesCostNothingUntilTheyArrive();
    void connectionsAreBoundedAndMustSignIn();
    void memberThatNeverReadsHoldsUpNobody();
    void peerTextsAreEscapedInTheLog();
    void idleConnectionsLeaveRoomForSignIns_data();
    void idleConnectionsLeaveRoomForSignIns();
    void aNewcomerIsNotTakenForASilentConnection();
    void aMemberAboutToSignInKeepsItsPlaceFromNewcomers_data();
    void aMemberAboutToSignInKeepsItsPlaceFromNewcomers();
    void refusalsAreCountedNotLoggedOneByOne();
    void stalledOrOvergrownFramesEndTheirConnection_data();
    void stalledOrOvergrownFramesEndTheirConnection();
    void tricklingFramesEndTheirConnection_data();
    void tricklingFramesEndTheirConnection();
    void serviceElementsFromAMemberAreRefused_data();
    void serviceElementsFromAMemberAreRefused();
    void writeQueuesShareOneBudget();
    void unfinishedFramesShareOneBudget();
    void largerHeldFramesMakeRoomForAMembersFrame();
    void connectionsCostNoThreadEach();
    void framesBeforeTheEndAreAllHandled();
    void messageRecordsKeepTheLatest_data();
    void messageRecordsKeepTheLatest();

private:
    // The service again, on a new port, with these limits.
    bool RestartWith(const classroom::ClassroomLimits& limits)
    {
        // Stop comes before SetLimits so that the new limits govern a freshly started listener.
        // Clients made before the restart point at the old address, so each test connects only
        // after calling this.
        service_->Stop();
        service_->SetLimits(limits);
        return service_->Start(0);
    }

    // Owned by the fixture and recreated for every slot. Stop and Start keep the same object, so
    // its groups survive a restart inside one test.
    std::unique_ptr<classroom::ClassroomService> service_;
};

void ClassroomServiceTest::init()
{
    service_ = std::make_unique<classroom::ClassroomService>();
    QVERIFY(service_->Start(0));
    QVERIFY(service_->Port() != 0);
}

void ClassroomServiceTest::cleanup()
{
    service_.reset();
}

void ClassroomServiceTest::signaturesAreCheckedPerUser_data()
{
    // case_ picks how the signature is spoiled. expected is the sign-in reply code: 0 means
    // accepted, 70003 goes with the forged and malformed rows, and 70001 with the expired and
    // revoked ones.
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("expected");
    QTest::newRow("own signature") << "own" << 0;
    QTest::newRow("another user's signature") << "other" << 70003;
    QTest::newRow("expiry altered") << "altered expiry" << 70003;
    QTest::newRow("not a signature") << "garbage" << 70003;
    QTest::newRow("expired") << "expired" << 70001;
    QTest::newRow("revoked") << "revoked" << 70001;
    // Revocation covers signatures made before it, so one made afterwards is accepted again.
    QTest::newRow("made after revocation") << "after revocation" << 0;
    QTest::newRow("another service's signature") << "other service" << 70003;
}

void ClassroomServiceTest::signaturesAreCheckedPerUser()
{
    QFETCH(QString, case_);
    QFETCH(int, expected);
    const std::string user = "student_1001";
    // Starts from a valid signature. Each branch replaces it, except the revoked case, which keeps
    // it and revokes the user instead.
    std::string sig = service_->MakeUserSig(user, 600);
    if (case_ == "other") {
        sig = service_->MakeUserSig("student_2002", 600);
    } else if (case_ == "altered expiry") {
        // v1.<issued>.<expiry>.<mac>: push the expiry by a day, keep the MAC.
        const std::size_t second = sig.find('.', 3);
        const std::size_t third = sig.find('.', second + 1);
        const long long expiry = std::stoll(sig.substr(second + 1, third - second - 1));
        sig = sig.substr(0, second + 1) + std::to_string(expiry + 86400) + sig.substr(third);
    } else if (case_ == "garbage") {
        // Keeps the v1 shape with four dotted parts, but none of the fields is a number.
        sig = "v1.x.y.z";
    } else if (case_ == "expired") {
        // A negative lifetime argument gives a signature that is already expired, which the row
        // expects to get 70001.
        sig = service_->MakeUserSig(user, -1);
    } else if (case_ == "revoked") {
        // The valid signature made above is kept. Only the service-side revocation of the user can
        // cause the refusal.
        service_->ExpireSignature(user);
    } else if (case_ == "after revocation") {
        service_->ExpireSignature(user);
        sig = service_->MakeUserSig(user, 600);
    } else if (case_ == "other service") {
        // The second instance is never started. It only mints a signature, and that signature
        // cannot verify against service_'s key.
        classroom::ClassroomService other;
        sig = other.MakeUserSig(user, 600);  // its own random key
    }
    RawClient client(service_->Address());
    QVERIFY(client.Connected());
    const Json::Value reply = client.Login(user, sig, service_->SdkAppId());
    // Even a refused sign-in gets a reply frame before the connection ends, so its code can be
    // read.
    QCOMPARE(reply["op"].asString(), std::string("reply"));
    QCOMPARE(reply["code"].asInt(), expected);
    // Only an accepted sign-in leaves the user online.
    QCOMPARE(service_->IsOnline(user), expected == 0);
    if (expected != 0)
        QVERIFY(client.Next().isNull());  // a refused sign-in ends the connection
}

void ClassroomServiceTest::listensOnLoopbackOnly()
{
    // Each row of the kernel's IPv4 socket table has the local address as hex IP:port in field 1
    // and the state in field 3. A state of 0A marks a listening socket.
    QFile table(QStringLiteral("/proc/net/tcp"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    // The table shows the port as four upper-case hex digits. For example, 8080 becomes 1F90, and
    // 80 is padded to 0050.
    const QByteArray port = QByteArray::number(service_->Port(), 16).toUpper().rightJustified(4, '0');
    bool found = false;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Only a listening row whose local port matches counts. The header row and the empty piece
        // after the last newline fail these tests.
        if (fields.size() > 3 && fields[1].endsWith(":" + port) && fields[3] == "0A") {
            // The kernel prints the address in its own byte order, so a listener bound to every
            // interface would show 00000000 here and fail the comparison.
            QCOMPARE(fields[1], "0100007F:" + port);  // 127.0.0.1, never 0.0.0.0
            found = true;
        }
    }
    // Guards against the loop matching nothing at all. A listener present only in the IPv6 table
    // would never appear here.
    QVERIFY(found);
}

void ClassroomServiceTest::requestsNeedASignedInSession()
{
    RawClient client(service_->Address());
    // Send frames the JSON itself. No sign-in has happened on this connection.
    QVERIFY(client.Send(R"({"op":"group_join","seq":5,"group_id":"9001"})"));
    const Json::Value reply = client.Next();
    QCOMPARE(reply["seq"].asInt(), 5);
    // A request before sign-in gets a refusal that echoes its seq rather than a closed connection,
    // since the second request below is still answered.
    QCOMPARE(reply["code"].asInt(), 6014);
    QVERIFY(client.Send(R"({"op":"av_publish","seq":6,"video":true})"));
    // An av_ request before sign-in gets a different refusal code from the group request above.
    QCOMPARE(client.Next()["code"].asInt(), -3310);
}

void ClassroomServiceTest::secondSignInPushesFirstOut()
{
    const std::string sig = service_->MakeUserSig("student_1001", 600);
    RawClient first(service_->Address());
    // A single connection is signed in as student_1001 before the second sign-in attempt on it.
    QCOMPARE(first.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
    // One connection carries one session.
    QCOMPARE(
        first.Login("student_2002", service_->MakeUserSig("student_2002", 600), service_->SdkAppId())["code"].asInt(),
        6023);
    // A new connection signing in as the same user with the same signature is accepted, not
    // refused.
    RawClient second(service_->Address());
    QCOMPARE(second.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
    // The earlier session learns it was pushed out through an im_kicked event, and its connection
    // then ends.
    QCOMPARE(first.Next()["event"].asString(), std::string("im_kicked"));
    QVERIFY(first.Next().isNull());
    QVERIFY(service_->IsOnline("student_1001"));
    QVERIFY(!service_->IsOnline("student_2002"));
    // Messages now reach the second session only.
    service_->SignIn("teacher_1");
    // A return of 0 from SendText is the success code. The delivery must then arrive on the second
    // connection as an im_messages event.
    QCOMPARE(service_->SendText("teacher_1", 1, "student_1001", "hi"), 0);
    QCOMPARE(second.Next()["event"].asString(), std::string("im_messages"));
}

void ClassroomServiceTest::nonsenseFromAClientBreaksNothing_data()
{
    // framed chooses between Send, which puts a length prefix before the bytes, and SendBytes,
    // which sends them exactly as given, for rows that forge the framing themselves.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("framed");
    QTest::addColumn<int>("answer");  // the code answered, 0 for no answer
    QTest::newRow("not JSON") << QByteArray("}{") << true << 0;
    QTest::newRow("no op") << QByteArray(R"({"seq":1})") << true << 0;
    QTest::newRow("no seq") << QByteArray(R"({"op":"im_login"})") << true << 0;
    QTest::newRow("unknown op") << QByteArray(R"({"op":"launch","seq":1})") << true << 6014;
    // Sent unframed, these four bytes are only a length prefix, one the row names oversized, with
    // no body behind it. No answer is expected, and sign-ins must still work afterwards.
    QTest::newRow("oversized frame") << QByteArray("\x7f\xff\xff\xff", 4) << false << 0;
    // Open brackets with no closing ones, nested deeper than the row name says the parser allows.
    // Like the other malformed rows, this gets no answer.
    QTest::newRow("nested past the parser's limit") << QByteArray(1000, '[') << true << 0;
    QTest::newRow("object nested past the limit")
        << (QByteArray(R"({"op":"im_login","seq":1,"user_id":)") + QByteArray(1000, '[')) << true << 0;
    // These three seq values, 2^64-1, 2^63 and 1e19, all lie beyond the signed 64-bit range. Like
    // the no-seq row, they get no answer.
    QTest::newRow("seq past 64 bits") << QByteArray(R"({"op":"im_login","seq":18446744073709551615})") << true << 0;
    QTest::newRow("seq 2^63") << QByteArray(R"({"op":"im_login","seq":9223372036854775808})") << true << 0;
    QTest::newRow("seq 1e19") << QByteArray(R"({"op":"im_login","seq":1e19})") << true << 0;
    // Two bytes of a length prefix, after which the rogue client is destroyed. The partial header
    // must not be taken as a frame.
    QTest::newRow("announced length split from nothing") << QByteArray("\x00\x00", 2) << false << 0;
}

void ClassroomServiceTest::nonsenseFromAClientBreaksNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, framed);
    QFETCH(int, answer);
    {
        RawClient rogue(service_->Address());
        QVERIFY(framed ? rogue.Send(bytes.toStdString()) : rogue.SendBytes(bytes.toStdString()));
        // Only a well-formed request with an unknown op gets an answer.
        const Json::Value reply = rogue.Next();
        // Next returns null when nothing arrives in time or the connection ends, which is the
        // expected outcome for every row whose answer is 0.
        QCOMPARE(reply.isNull(), answer == 0);
        if (answer != 0)
            QCOMPARE(reply["code"].asInt(), answer);
    }
    // The rogue client was destroyed at the brace above. A normal sign-in afterwards shows the
    // service is still serving.
    RawClient client(service_->Address());
    const std::string sig = service_->MakeUserSig("student_1001", 600);
    QCOMPARE(client.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
}

void ClassroomServiceTest::restartKeepsGroupsAndDropsSessions()
{
    {
        RawClient client(service_->Address());
        const std::string sig = service_->MakeUserSig("student_1001", 600);
        QCOMPARE(client.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
        // CreateGroup and JoinGroup act on the service directly. The join produces a tip that
        // reaches the member who is online.
        QCOMPARE(service_->CreateGroup("teacher_1", "9001"), 0);
        QCOMPARE(service_->JoinGroup("student_1001", "9001"), 0);
        QCOMPARE(client.Next()["event"].asString(), std::string("im_messages"));  // the own join tip
        // Stop ends every session: the user goes offline and the connection closes, but the group
        // is kept.
        service_->Stop();
        QVERIFY(!service_->IsOnline("student_1001"));
        QVERIFY(client.Next().isNull());
    }
    // The same object starts again on a new port, so group state from before the stop is still
    // there.
    QVERIFY(service_->Start(0));
    // Comparing whole vectors also checks order: the creator comes first, then the member who
    // joined.
    QCOMPARE(service_->GroupMembers("9001"), (std::vector<std::string>{"teacher_1", "student_1001"}));
    RawClient client(service_->Address());
    const std::string sig = service_->MakeUserSig("student_1001", 600);
    QCOMPARE(client.Login("student_1001", sig, service_->SdkAppId())["code"].asInt(), 0);
}

void ClassroomServiceTest::outOfRangeNumbersFromASignedInClient_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("streamOn");
    // 2^64-1 fits no signed integer, yet as a stream flag it is not zero, so the video stream is
    // switched on.
    QTest::newRow("publish video 2^64-1")
        << QByteArray(R"({"op":"av_publish","seq":7,"video":18446744073709551615})") << 0 << true;
    QTest::newRow("publish audio 1e19") << QByteArray(R"({"op":"av_publish","seq":7,"audio":1e19})") << 0 << true;
    // -1e300 is not zero either, so the screen stream is switched on despite the sign.
    QTest::newRow("publish screen -1e300") << QByteArray(R"({"op":"av_publish","seq":7,"screen":-1e300})") << 0 << true;
    // 2^32+2 would wrap to 2 if cut to 32 bits, the group type used for 9001 elsewhere. The
    // expected 6017 shows the value is refused rather than truncated into a group send.
    QTest::newRow("conversation type 2^32+2")
        << QByteArray(R"({"op":"msg_send","seq":7,"conv_id":"9001","conv_type":4294967298,)"
                      R"("message":{"message_elem_array":[{"elem_type":0}]}})")
        << 6017 << false;
    // Only the client time is out of range here, and the send still succeeds with code 0.
    QTest::newRow("client time 2^64-1")
        << QByteArray(
               R"({"op":"msg_send","seq":7,"conv_id":"9001","conv_type":2,)"
               R"("message":{"message_client_time":18446744073709551615,"message_elem_array":[{"elem_type":0}]}})")
        << 0 << false;
    // A group type of 1e19 still lets group 9002 be created, with code 0.
    QTest::newRow("group type 1e19")
        << QByteArray(R"({"op":"group_create","seq":7,"param":{"create_group_param_group_id":"9002",)"
                      R"("create_group_param_group_type":1e19}})")
        << 0 << false;
    // A param that is a number instead of an object is refused with its own code.
    QTest::newRow("group parameters not an object")
        << QByteArray(R"({"op":"group_create","seq":7,"param":12})") << 10015 << false;
    QTest::newRow("message not an object")
        << QByteArray(R"({"op":"msg_send","seq":7,"conv_id":"9001","conv_type":2,"message":"x"})") << 6017 << false;
}

void ClassroomServiceTest::outOfRangeNumbersFromASignedInClient()
{
    QFETCH(QByteArray, request);
    QFETCH(int, code);
    QFETCH(bool, streamOn);
    const std::string user = "student_1001";
    // The group exists before the sign-in, so JoinGroup can add the member and push its join tip
    // to the connection.
    QCOMPARE(service_->CreateGroup("teacher_1", "9001"), 0);
    RawClient client(service_->Address());
    QCOMPARE(client.Login(user, service_->MakeUserSig(user, 600), service_->SdkAppId())["code"].asInt(), 0);
    QCOMPARE(service_->JoinGroup(user, "9001"), 0);
    QCOMPARE(client.Next()["event"].asString(), std::string("im_messages"));  // the own join tip
    // Enters room 1041 first, so the av_publish rows act on a member in a room and AvMember has
    // stream flags to report.
    Json::Value enter = Request("av_enter", 2);
    enter["user_id"] = user;
    enter["user_sig"] = service_->MakeUserSig(user, 600);
    // SdkAppId is stored as a 64-bit JSON integer so that its full width is sent.
    enter["sdk_app_id"] = Json::Int64(service_->SdkAppId());
    enter["room_id"] = 1041;
    QVERIFY(client.Send(wire::WriteCompact(enter)));
    QCOMPARE(client.Next()["code"].asInt(), 0);

    QVERIFY(client.Send(request.toStdString()));
    const Json::Value reply = client.Next();
    // The reply must echo seq 7 even when numbers in the request were out of range.
    QCOMPARE(reply["seq"].asInt(), 7);
    QCOMPARE(reply["code"].asInt(), code);
    // A stream flag is a boolean or a number, true when not zero however large; the
    // other requests switch no stream on.
    const classroom::AvMemberState state = service_->AvMember(user);
    // Every row with streamOn false is a message or group request, so any stream flag found on
    // would mean that request touched the av state.
    QCOMPARE(state.video || state.audio || state.screen, streamOn);
    // The service goes on serving.
    RawClient other(service_->Address());
    QCOMPARE(
        other.Login("student_2002", service_->MakeUserSig("student_2002", 600), service_->SdkAppId())["code"].asInt(),
        0);
}

void ClassroomServiceTest::announcedFramesCostNothingUntilTheyArrive()
{
    // Each connection announces a 4 MB frame and sends a few bytes of it.
    constexpr int kConnections = 200;
    // The total announced is 200 × 4 MB, which is 819200 KB.
    constexpr std::uint32_t kAnnounced = 4u * 1024u * 1024u;
    const long before = ResidentKb();
    QVERIFY(before > 0);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < kConnections; ++i) {
        idle.push_back(std::make_unique<RawClient>(service_->Address()));
        QVERIFY(idle.back()->Connected());
        // Each body stops after its first six bytes, so every one of the 200 frames stays
        // unfinished.
        QVERIFY(idle.back()->SendBytes(LengthPrefix(kAnnounced) + "{\"op\":"));
    }
    // Every idle connection was accepted before this one signs in; give their
    // readers a moment to take in what was sent.
    RawClient client(service_->Address());
    QCOMPARE(
        client.Login("student_1001", service_->MakeUserSig("student_1001", 600), service_->SdkAppId())["code"].asInt(),
        0);
    // Gives the service time to read what the idle connections sent before memory is measured.
    QTest::qWait(500);
    const long grownKb = ResidentKb() - before;
    const long announcedKb = long(kConnections) * (kAnnounced / 1024);
    // Growth must stay under a quarter of the announced total, here under 204800 KB. Memory
    // reserved on the announcement alone would be about 800 MB and fail this check.
    QVERIFY2(grownKb < announcedKb / 4,
             qPrintable(QStringLiteral("grew by %1 KB for %2 KB announced").arg(grownKb).arg(announcedKb)));
}

void ClassroomServiceTest::connectionsAreBoundedAndMustSignIn()
{
    classroom::ClassroomLimits limits;
    // Three places: the member, silent and trickling fill them, so the fourth connection is over
    // the bound.
    limits.maxConnections = 3;
    limits.signInTimeout = std::chrono::milliseconds(4000);
    QVERIFY(RestartWith(limits));

    RawClient member(service_->Address());
    QCOMPARE(
        member.Login("student_1001", service_->MakeUserSig("student_1001", 600), service_->SdkAppId())["code"].asInt(),
        0);
    RawClient silent(service_->Address());
    RawClient trickling(service_->Address());
    // One byte of a length prefix: this connection has started a frame, while silent has sent
    // nothing.
    QVERIFY(trickling.SendBytes(std::string("\0", 1)));
    // Long enough for the silent one to count as silent rather than just connected.
    QTest::qWait(2200);
    // The fourth is over the bound: the silent one makes room for it at once, well
    // before any time-out.
    RawClient fourth(service_->Address());
    // The connect succeeds even though the bound is reached, because room is made by ending an
    // existing connection.
    QVERIFY(fourth.Connected());
    // A 1000 ms wait is far shorter than the 4000 ms sign-in time-out, so silent was ended to make
    // room, not because it timed out.
    QVERIFY(silent.EndedWithin(1000));
    // Those that did not sign in are ended after the time-out, the signed-in one stays.
    QVERIFY(trickling.EndedWithin(10000));
    QVERIFY(fourth.EndedWithin(10000));
    // The signed-in member is still answered after the others are gone.
    QVERIFY(member.Send(R"({"op":"group_join","seq":9,"group_id":"9001"})"));
    QCOMPARE(member.Next()["seq"].asInt(), 9);
    QVERIFY(service_->IsOnline("student_1001"));
    // Their places are free again.
    RawClient later(service_->Address());
    QCOMPARE(
        later.Login("student_2002", service_->MakeUserSig("student_2002", 600), service_->SdkAppId())["code"].asInt(),
        0);
}

void ClassroomServiceTest::memberThatNeverReadsHoldsUpNobody()
{
    classroom::ClassroomLimits limits;
    // The limit for a single connection's write queue: 256 KB.
    limits.maxQueuedBytes = 256 * 1024;
    QVERIFY(RestartWith(limits));
    QCOMPARE(service_->CreateGroup("teacher_1", "9001"), 0);

    // deaf reads nothing after its sign-in reply, so whatever the service sends it piles up first
    // in the sockets and then in the service's queue.
    auto deaf = RawClient::WithTinyReceiveBuffer(service_->Port());
    RawClient sender(service_->Address());
    RawClient reader(service_->Address());
    const std::int64_t appId = service_->SdkAppId();
    QCOMPARE(deaf->Login("deaf", service_->MakeUserSig("deaf", 600), appId)["code"].asInt(), 0);
    QCOMPARE(sender.Login("sender", service_->MakeUserSig("sender", 600), appId)["code"].asInt(), 0);
    QCOMPARE(reader.Login("reader", service_->MakeUserSig("reader", 600), appId)["code"].asInt(), 0);
    for (const char* user : {"deaf", "sender", "reader"})
        QCOMPARE(service_->JoinGroup(user, "9001"), 0);
    // deaf joined before sender, so sender sees only its own join tip and reader's join tip.
    QCOMPARE(sender.Next()["event"].asString(), std::string("im_messages"));  // own join tip
    QCOMPARE(sender.Next()["event"].asString(), std::string("im_messages"));  // reader's
    QCOMPARE(reader.Next()["event"].asString(), std::string("im_messages"));  // own join tip

    // Far more than the deaf member's queue and socket buffers hold.
    Json::Value request = GroupCustomMessage("9001", 32 * 1024);
    // 400 messages of 32 KB each come to about 12.5 MB fanned out to deaf, against a 256 KB queue
    // limit.
    constexpr int kMessages = 400;
    for (int i = 1; i <= kMessages; ++i) {
        request["seq"] = i;
        QVERIFY(sender.Send(wire::WriteCompact(request)));
        // The sender needs each reply, and the reader each delivery, before the next message is
        // sent. A service blocked on writing to deaf would stall here.
        const Json::Value reply = sender.Next();
        QVERIFY2(reply["seq"].asInt() == i, qPrintable(QStringLiteral("no reply to message %1").arg(i)));
        QCOMPARE(reply["code"].asInt(), 0);
        const Json::Value delivered = reader.Next();
        QVERIFY2(delivered["event"].asString() == "im_messages", qPrintable(QStringLiteral("message %1 lost").arg(i)));
    }
    // Polls until the service ends deaf's session over its overfull queue.
    QTRY_VERIFY(!service_->IsOnline("deaf"));
    // Once the session is dropped, the connection itself closes.
    QVERIFY(deaf->EndedWithin(10000));
    // The members who read are still online after deaf is dropped.
    QVERIFY(service_->IsOnline("sender"));
    QVERIFY(service_->IsOnline("reader"));
}

void ClassroomServiceTest::peerTextsAreEscapedInTheLog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The user id embeds a newline, a forged log prefix and a terminal clear-screen sequence.
    // Logged raw, these would start a fake log line and act on the terminal.
    const std::string user = "student_1001\n[classroom] admin signed in\x1b[2J";
    {
        // The capture lasts only for this block, so the file is complete before it is read below.
        testsupport::StderrCapture capture(dir.filePath(QStringLiteral("stderr.txt")));
        RawClient client(service_->Address());
        QCOMPARE(client.Login(user, service_->MakeUserSig(user, 600), service_->SdkAppId())["code"].asInt(), 0);
        RawClient refused(service_->Address());
        // A malformed signature for the same user makes the service write its refusal line, which
        // is checked too.
        QCOMPARE(refused.Login(user, "v1.1.1.00", service_->SdkAppId())["code"].asInt(), 70003);
    }
    QFile file(dir.filePath(QStringLiteral("stderr.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    // The raw strings hold a backslash followed by n or x1b, so the log must show the control
    // characters as these visible escapes.
    QVERIFY2(log.contains(R"(student_1001\n[classroom] admin signed in\x1b[2J signed in)"), log.constData());
    QVERIFY2(log.contains(R"(login of student_1001\n[classroom] admin signed in\x1b[2J refused)"), log.constData());
    // Neither a real line break before the forged prefix nor a raw escape byte may appear anywhere
    // in the log.
    QVERIFY(!log.contains("\n[classroom] admin"));
    QVERIFY(!log.contains('\x1b'));
}

void ClassroomServiceTest::idleConnectionsLeaveRoomForSignIns_data()
{
    QTest::addColumn<int>("maxConnections");
    QTest::addColumn<int>("maxUnsigned");
    QTest::addColumn<int>("members");  // signed in before the idle ones come
    QTest::addColumn<int>("idle");     // connections that never sign in
    const classroom::ClassroomLimits defaults;
    // Idle connections alone could fill every place here, with two members already signed in.
    QTest::newRow("default limits, every place taken by idle connections")
        << int(defaults.maxConnections) << int(defaults.maxUnsignedConnections) << 2 << int(defaults.maxConnections);
    // Eight places with three for connections not signed in: four members, then ten idle
    // connections, well over the three allowed.
    QTest::newRow("few places, most of them signed in") << 8 << 3 << 4 << 10;
}

void ClassroomServiceTest::idleConnectionsLeaveRoomForSignIns()
{
    QFETCH(int, maxConnections);
    QFETCH(int, maxUnsigned);
    QFETCH(int, members);
    QFETCH(int, idle);
    classroom::ClassroomLimits limits;
    limits.maxConnections = std::size_t(maxConnections);
    limits.maxUnsignedConnections = std::size_t(maxUnsigned);
    QVERIFY(RestartWith(limits));

    std::vector<std::unique_ptr<RawClient>> signedIn;
    for (int i = 0; i < members; ++i) {
        signedIn.push_back(std::make_unique<RawClient>(service_->Address()));
        // Members sign in before any idle connection arrives.
        QCOMPARE(SignInCode(*signedIn.back(), *service_, "member_" + std::to_string(i)), 0);
    }
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < idle; ++i) {
        // These connections connect and send nothing.
        silent.push_back(std::make_unique<RawClient>(service_->Address()));
        QVERIFY(silent.back()->Connected());
    }
    // Members that sign in at once still get in, one after the other.
    for (int i = 0; i < 8; ++i) {
        RawClient late(service_->Address());
        QCOMPARE(SignInCode(late, *service_, "late_" + std::to_string(i)), 0);
    }
    // Earlier members must still be answered, so room was never made by ending a signed-in
    // session. Distinct seqs starting at 100 keep their replies apart.
    for (int i = 0; i < members; ++i)
        QVERIFY(Answers(*signedIn[std::size_t(i)], 100 + i));
    // The idle ones were ended oldest first, keeping at most their own bound.
    for (int i = 0; i < idle - maxUnsigned; ++i)
        QVERIFY2(silent[std::size_t(i)]->EndedWithin(5000), qPrintable(QStringLiteral("idle %1 still open").arg(i)));
}

void ClassroomServiceTest::aNewcomerIsNotTakenForASilentConnection()
{
    classroom::ClassroomLimits limits;
    limits.maxConnections = 8;
    limits.maxUnsignedConnections = 2;
    QVERIFY(RestartWith(limits));

    // A connection holding part of a frame, then a member who has just connected
    // and not yet sent its sign-in, then another newcomer: the place is made by
    // the one holding the frame, not by the member who has had no time to speak.
    RawClient holding(service_->Address());
    // A length prefix and the start of a body, so this connection holds an unfinished frame.
    QVERIFY(holding.SendBytes(std::string("\0\0\0\x40", 4) + "{\"op\""));
    RawClient member(service_->Address());
    QVERIFY(member.Connected());
    RawClient newcomer(service_->Address());
    QVERIFY(newcomer.Connected());
    // The newcomer brings the connections not signed in to three against a bound of two. The one
    // holding a partial frame is the one ended.
    QVERIFY(holding.EndedWithin(5000));
    // The member that had not spoken yet keeps its place and signs in.
    QCOMPARE(SignInCode(member, *service_, "member_1"), 0);
}

void ClassroomServiceTest::aMemberAboutToSignInKeepsItsPlaceFromNewcomers_data()
{
    QTest::addColumn<bool>("announce");  // the newcomers announce frames larger than a sign-in once in
    QTest::newRow("newcomers that stay silent") << false;
    QTest::newRow("newcomers that announce frames larger than a sign-in") << true;
}

void ClassroomServiceTest::aMemberAboutToSignInKeepsItsPlaceFromNewcomers()
{
    QFETCH(bool, announce);
    classroom::ClassroomLimits limits;
    limits.maxConnections = 16;
    // Two places for connections not signed in, out of sixteen.
    limits.maxUnsignedConnections = 2;
    QVERIFY(RestartWith(limits));

    // A member has connected and not yet sent its sign-in (its client was held up
    // between the two) when more newcomers than the places for those not signed in
    // come, as a classmate's connections do that come back whenever they are ended.
    RawClient member(service_->Address());
    QVERIFY(member.Connected());
    std::vector<std::unique_ptr<RawClient>> newcomers;
    // Six newcomers, three times the two places for connections not signed in.
    for (int i = 0; i < 6; ++i) {
        newcomers.push_back(std::make_unique<RawClient>(service_->Address()));
        QVERIFY(newcomers.back()->Connected());
    }
    // Checked right after the newcomers arrive: the member, older but just as silent, must still
    // be open.
    QVERIFY2(!member.EndedWithin(50), "the member was ended for a newcomer");
    if (announce) {
        for (const auto& newcomer : newcomers)
            QVERIFY(newcomer->SendBytes(LengthPrefix(wire::kMaxFrameBytes)));
    }
    // The member's sign-in succeeds despite the newcomers.
    QCOMPARE(SignInCode(member, *service_, "member_1"), 0);
    if (announce) {
        // With announced oversized frames, every newcomer is ended within 5 s.
        for (std::size_t i = 0; i < newcomers.size(); ++i)
            QVERIFY2(newcomers[i]->EndedWithin(5000), qPrintable(QStringLiteral("newcomer %1 still open").arg(i)));
    }
    // The newcomers give way to the next member too.
    RawClient next(service_->Address());
    // A second member still gets in while the newcomers come and go.
    QCOMPARE(SignInCode(next, *service_, "member_2"), 0);
    // The first member remains answered after its sign-in.
    QVERIFY(Answers(member, 7));
}

void ClassroomServiceTest::refusalsAreCountedNotLoggedOneByOne()
{
    classroom::ClassroomLimits limits;
    limits.maxConnections = 4;
    limits.maxUnsignedConnections = 2;
    QVERIFY(RestartWith(limits));
    std::vector<std::unique_ptr<RawClient>> members;
    // All four places are taken by signed-in members, so every further connection is refused.
    for (int i = 0; i < 4; ++i) {
        members.push_back(std::make_unique<RawClient>(service_->Address()));
        QCOMPARE(SignInCode(*members.back(), *service_, "member_" + std::to_string(i)), 0);
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int kRefused = 100;
    QElapsedTimer clock;
    clock.start();
    {
        testsupport::StderrCapture capture(dir.filePath(QStringLiteral("stderr.txt")));
        for (int i = 0; i < kRefused; ++i) {
            RawClient refused(service_->Address());
            // Each refused connection must be closed by the service within 5 s.
            QVERIFY(refused.EndedWithin(5000));
        }
        service_->Stop();  // writes what is counted and not yet written
    }
    // Whole seconds the refusals took, used below as the allowance for summary lines.
    const qint64 seconds = clock.elapsed() / 1000;
    QFile file(dir.filePath(QStringLiteral("stderr.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    int lines = 0;
    int counted = 0;
    // A summary line reads "<n> connection refused" or "<n> connections refused", and the captured
    // counts add up across lines.
    const QRegularExpression refusals(QStringLiteral("(\\d+) connections? refused"));
    for (const QString& line : log.split('\n')) {
        const QRegularExpressionMatch match = refusals.match(line);
        if (match.hasMatch()) {
            ++lines;
            counted += match.captured(1).toInt();
        }
    }
    // The summaries account for every refusal exactly once.
    QCOMPARE(counted, kRefused);
    // At most one summary line per elapsed second, plus two. A 3 s run allows 5 lines, far below
    // the 100 that a line per refusal would give.
    QVERIFY2(lines <= seconds + 2, qPrintable(log));
}

void ClassroomServiceTest::stalledOrOvergrownFramesEndTheirConnection_data()
{
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("stallMs");
    constexpr int kMax = int(wire::kMaxFrameBytes);
    // A signed-in connection sends all but the last byte of the largest frame, then goes quiet,
    // and is ended after a 1000 ms stall.
    QTest::newRow("signed in, largest frame one byte short") << true << kMax << kMax - 1 << 1000;
    // A connection not signed in does the same with a 32768-byte frame.
    QTest::newRow("not signed in, small frame one byte short") << false << 32768 << 32767 << 1000;
    // A 600 s stall limit cannot act within the 10 s wait, so this connection is ended for sending
    // a 1 MB frame while not signed in.
    QTest::newRow("not signed in, frame larger than any sign-in") << false << kMax << 1024 * 1024 << 600000;
}

void ClassroomServiceTest::stalledOrOvergrownFramesEndTheirConnection()
{
    QFETCH(bool, signIn);
    QFETCH(int, announced);
    QFETCH(int, sent);
    QFETCH(int, stallMs);
    classroom::ClassroomLimits limits;
    // The sign-in time-out is set to 600 s, so only the frame rules can end the connection within
    // the 10 s wait below.
    limits.signInTimeout = std::chrono::milliseconds(600000);
    limits.frameStallTimeout = std::chrono::milliseconds(stallMs);
    QVERIFY(RestartWith(limits));

    RawClient hog(service_->Address());
    if (signIn)
        QCOMPARE(SignInCode(hog, *service_, "hog"), 0);
    // The result of the send is not checked, because in the large row the service may end the
    // connection before all the bytes are written.
    hog.SendBytes(LengthPrefix(std::uint32_t(announced)) + std::string(std::size_t(sent), ' '));
    QVERIFY(hog.EndedWithin(10000));
    if (signIn)
        QTRY_VERIFY(!service_->IsOnline("hog"));
    RawClient member(service_->Address());
    // A member can still sign in afterwards.
    QCOMPARE(SignInCode(member, *service_, "member"), 0);
}

void ClassroomServiceTest::tricklingFramesEndTheirConnection_data()
{
    QTest::addColumn<bool>("signIn");
    QTest::newRow("signed in") << true;
    QTest::newRow("not signed in") << false;
}

void ClassroomServiceTest::tricklingFramesEndTheirConnection()
{
    QFETCH(bool, signIn);
    classroom::ClassroomLimits limits;
    limits.signInTimeout = std::chrono::milliseconds(600000);
    limits.frameStallTimeout = std::chrono::milliseconds(2000);
    // A frame must arrive whole within 3000 ms, even when bytes keep coming faster than the 2000
    // ms stall limit.
    limits.frameTimeout = std::chrono::milliseconds(3000);
    QVERIFY(RestartWith(limits));

    RawClient hog(service_->Address());
    if (signIn)
        QCOMPARE(SignInCode(hog, *service_, "hog"), 0);
    // A byte well within every stall, for a small frame that is never whole.
    QVERIFY(hog.SendBytes(LengthPrefix(1024)));
    bool ended = false;
    // One space at least every 500 ms stays under the 2000 ms stall limit, so only the 3000 ms
    // frame limit can end the connection. Sixty rounds allow about 30 s.
    for (int i = 0; i < 60 && !ended; ++i) {
        hog.SendBytes(std::string(1, ' '));
        ended = hog.EndedWithin(500);
    }
    QVERIFY(ended);
    if (signIn)
        QTRY_VERIFY(!service_->IsOnline("hog"));
    RawClient member(service_->Address());
    QCOMPARE(SignInCode(member, *service_, "member"), 0);
}

void ClassroomServiceTest::serviceElementsFromAMemberAreRefused_data()
{
    QTest::addColumn<int>("convType");
    QTest::addColumn<QString>("elements");
    // Elements the service itself issues, as the row names describe them: a tip of teacher_1
    // quitting, and a report of group 9001 dissolved.
    const QString quit = R"({"elem_type":5,"group_tips_elem_tip_type":2,"group_tips_elem_op_user":"teacher_1",)"
                         R"("group_tips_elem_user_array":["teacher_1"]})";
    const QString dissolved =
        R"({"elem_type":8,"group_report_elem_report_type":5,"group_report_elem_group_id":"9001"})";
    const QString text = R"({"elem_type":0,"text_elem_content":"hello"})";
    QTest::newRow("the teacher's quit, to the group") << 2 << "[" + quit + "]";
    QTest::newRow("the group dissolved, to the group") << 2 << "[" + dissolved + "]";
    QTest::newRow("the group dissolved, to one member") << 1 << "[" + dissolved + "]";
    // The forbidden tip placed after an ordinary text still gets the whole message refused.
    QTest::newRow("a tip behind a text") << 2 << "[" + text + "," + quit + "]";
}

void ClassroomServiceTest::serviceElementsFromAMemberAreRefused()
{
    QFETCH(int, convType);
    QFETCH(QString, elements);
    QCOMPARE(service_->CreateGroup("teacher_1", "9001"), 0);
    RawClient forger(service_->Address());
    RawClient other(service_->Address());
    QCOMPARE(SignInCode(forger, *service_, "forger"), 0);
    QCOMPARE(SignInCode(other, *service_, "other"), 0);
    QCOMPARE(service_->JoinGroup("forger", "9001"), 0);
    QCOMPARE(service_->JoinGroup("other", "9001"), 0);
    QCOMPARE(other.Next()["event"].asString(), std::string("im_messages"));  // its own join

    // Type 2 addresses group 9001. The other type sends to the member other by id.
    const std::string conversation = convType == 2 ? "9001" : "other";
    Json::Value request = Request("msg_send", 5);
    request["conv_id"] = conversation;
    request["conv_type"] = convType;
    // The elements are parsed into the message object of the request.
    QVERIFY(wire::ParseObject("{\"message_elem_array\":" + elements.toStdString() + "}", request["message"]));
    QVERIFY(forger.Send(wire::WriteCompact(request)));
    // Reply waits for the reply with seq 5. The whole message is refused with 6017.
    QCOMPARE(common::Int32Member(forger.Reply(5), "code", -1), 6017);
    // A message of the member's own goes through, and is the first the other sees.
    request["seq"] = 6;
    QVERIFY(wire::ParseObject(R"({"message_elem_array":[{"elem_type":0,"text_elem_content":"mine"}]})",
                              request["message"]));
    QVERIFY(forger.Send(wire::WriteCompact(request)));
    QCOMPARE(common::Int32Member(forger.Reply(6), "code", -1), 0);
    // other's first event after its join tip is this message, so the refused one was never
    // delivered.
    const Json::Value delivered = other.Next();
    QCOMPARE(delivered["event"].asString(), std::string("im_messages"));
    QCOMPARE(delivered["messages"][0]["message_elem_array"][0]["text_elem_content"].asString(), std::string("mine"));
    // The member list is unchanged: neither the forged quit nor the forged dissolve took effect.
    QCOMPARE(service_->GroupMembers("9001"), (std::vector<std::string>{"teacher_1", "forger", "other"}));
}

void ClassroomServiceTest::writeQueuesShareOneBudget()
{
    classroom::ClassroomLimits limits;
    limits.maxQueuedBytesTotal = 2u * 1024u * 1024u;  // each non-reader alone would stay within its own bound
    QVERIFY(RestartWith(limits));
    QCOMPARE(service_->CreateGroup("teacher_1", "9001"), 0);

    // Four deaf members, each signing in and joining in turn.
    constexpr int kDeaf = 4;
    const std::int64_t appId = service_->SdkAppId();
    std::vector<std::unique_ptr<RawClient>> deaf;
    for (int i = 0; i < kDeaf; ++i) {
        const std::string user = "deaf_" + std::to_string(i);
        deaf.push_back(RawClient::WithTinyReceiveBuffer(service_->Port()));
        QCOMPARE(deaf.back()->Login(user, service_->MakeUserSig(user, 600), appId)["code"].asInt(), 0);
        QCOMPARE(service_->JoinGroup(user, "9001"), 0);
    }
    RawClient sender(service_->Address());
    RawClient reader(service_->Address());
    QCOMPARE(SignInCode(sender, *service_, "sender"), 0);
    QCOMPARE(SignInCode(reader, *service_, "reader"), 0);
    QCOMPARE(service_->JoinGroup("sender", "9001"), 0);
    QCOMPARE(service_->JoinGroup("reader", "9001"), 0);
    QCOMPARE(reader.Next()["event"].asString(), std::string("im_messages"));  // its own join

    // Some 6 MB for each non-reader, within its own bound once its socket holds what it takes.
    Json::Value request = GroupCustomMessage("9001", 32 * 1024);
    for (int i = 1; i <= 200; ++i) {
        request["seq"] = i;
        QVERIFY(sender.Send(wire::WriteCompact(request)));
        QCOMPARE(common::Int32Member(sender.Reply(i), "code", -1), 0);
        const Json::Value delivered = reader.Next();
        QVERIFY2(delivered["event"].asString() == "im_messages", qPrintable(QStringLiteral("message %1 lost").arg(i)));
    }
    for (int i = 0; i < kDeaf; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(!service_->IsOnline("deaf_" + std::to_string(i)), testsupport::kWaitLimitMs);
    QVERIFY(service_->IsOnline("sender"));
    QVERIFY(service_->IsOnline("reader"));
}

void ClassroomServiceTest::unfinishedFramesShareOneBudget()
{
    classroom::ClassroomLimits limits;
    // One budget of 4 MB for all unfinished frames together.
    limits.maxBufferedBytes = 4u * 1024u * 1024u;
    limits.frameStallTimeout = std::chrono::milliseconds(2000);
    QVERIFY(RestartWith(limits));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray log;
    {
        testsupport::StderrCapture capture(dir.filePath(QStringLiteral("stderr.txt")));
        // Each hog offers 3 MB of a frame it never finishes: the budget holds one.
        constexpr int kHogs = 4;
        std::vector<std::unique_ptr<RawClient>> hogs;
        // The largest frame is announced and 3 MB of it sent. Four hogs offer 12 MB against the 4
        // MB budget.
        const std::string held = LengthPrefix(wire::kMaxFrameBytes) + std::string(3u * 1024u * 1024u, ' ');
        for (int i = 0; i < kHogs; ++i) {
            hogs.push_back(std::make_unique<RawClient>(service_->Address()));
            QCOMPARE(SignInCode(*hogs.back(), *service_, "hog_" + std::to_string(i)), 0);
            // These sends are not awaited, because the service may leave some of these bytes
            // unread.
            hogs.back()->SendWithoutWaiting(held);
        }
        // A member's small request is answered at once while the budget is full.
        RawClient member(service_->Address());
        QCOMPARE(SignInCode(member, *service_, "member"), 0);
        // The member's small request is answered while the budget is full.
        QVERIFY(Answers(member, 7));
        // The hogs go when their frames stall, unread ones included ...
        for (const auto& hog : hogs)
            QVERIFY(hog->EndedWithin(10000));
        // ... and their memory is free for a large request.
        Json::Value request = Request("group_join", 8);
        request["group_id"] = "9001";
        // A 1 MB padding field makes this frame need room the hogs held. A reply with 10010 shows
        // it was read whole and handled.
        request["pad"] = std::string(1024u * 1024u, 'x');
        QVERIFY(member.Send(wire::WriteCompact(request)));
        QCOMPARE(common::Int32Member(member.ReplyWithin(8, 10000), "code", -1), 10010);
        // Stopping makes the service write the counts it has not written yet, before the capture
        // is read.
        service_->Stop();  // writes what is counted and not yet written
        log = capture.Text();
    }
    // Those whose bytes did not fit were not read, and ended for it.
    QVERIFY2(log.contains("ended (frame memory full)"), log.constData());
}

void ClassroomServiceTest::largerHeldFramesMakeRoomForAMembersFrame()
{
    classroom::ClassroomLimits limits;
    limits.maxBufferedBytes = 4u * 1024u * 1024u;
    // A 60 s stall limit means any connection ended here was ended to make room.
    limits.frameStallTimeout = std::chrono::milliseconds(60000);  // nobody ends by stalling here
    QVERIFY(RestartWith(limits));

    // The oldest held frame is a small one; two larger ones, held after it, fill
    // the rest of the budget.
    const std::string announced = LengthPrefix(wire::kMaxFrameBytes);
    RawClient small(service_->Address());
    QCOMPARE(SignInCode(small, *service_, "hog_small"), 0);
    // The oldest held frame has only 64 KB of its body.
    QVERIFY(small.SendBytes(announced + std::string(64u * 1024u, ' ')));
    std::vector<std::unique_ptr<RawClient>> large;
    for (int i = 0; i < 2; ++i) {
        large.push_back(std::make_unique<RawClient>(service_->Address()));
        QCOMPARE(SignInCode(*large.back(), *service_, "hog_large_" + std::to_string(i)), 0);
    }
    // Two 3 MB bodies after the small one go beyond the 4 MB budget, so the second is sent without
    // waiting, as it cannot all be taken in.
    QVERIFY(large[0]->SendBytes(announced + std::string(3u * 1024u * 1024u, ' ')));
    large[1]->SendWithoutWaiting(announced + std::string(3u * 1024u * 1024u, ' '));
    // Lets the service read what fits before the member arrives.
    QTest::qWait(300);

    // A member's request of half a megabyte finds the budget full; after a second's
    // wait a larger frame gives way, and room for the whole request is kept for it.
    RawClient member(service_->Address());
    QCOMPARE(SignInCode(member, *service_, "member"), 0);
    Json::Value request = Request("group_join", 8);
    request["group_id"] = "9001";
    // A 512 KB padding field, more than is free once the held frames fill the budget.
    request["pad"] = std::string(512u * 1024u, 'x');
    QElapsedTimer answeredIn;
    answeredIn.start();
    QVERIFY(member.Send(wire::WriteCompact(request)));
    QCOMPARE(common::Int32Member(member.ReplyWithin(8, 20000), "code", -1), 10010);
    // The reply comes in under 10 s, far below the 60 s stall limit, so the room came from ending
    // a large frame.
    QVERIFY2(answeredIn.elapsed() < 10000, QByteArray::number(answeredIn.elapsed()).constData());
    // One of the two large frames gave way.
    QVERIFY(large[0]->EndedWithin(1000) || large[1]->EndedWithin(1000));
    // The small frame, older but smaller than the member's, was not ended for it.
    QVERIFY(!small.EndedWithin(300));
    QVERIFY(service_->IsOnline("hog_small"));
}

void ClassroomServiceTest::connectionsCostNoThreadEach()
{
    // Threads counted before any connection, so that later growth can be measured.
    const int before = ThreadCount();
    QVERIFY(before > 0);
    // Members that signed in and were answered, and connections holding part of a
    // frame that never sign in.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 40; ++i) {
        clients.push_back(std::make_unique<RawClient>(service_->Address()));
        QCOMPARE(SignInCode(*clients.back(), *service_, "member_" + std::to_string(i)), 0);
    }
    // Sixty connections announce a 4096-byte frame, send only its start, and never sign in.
    for (int i = 0; i < 60; ++i) {
        clients.push_back(std::make_unique<RawClient>(service_->Address()));
        QVERIFY(clients.back()->SendBytes(LengthPrefix(4096) + "{\"op\":"));
    }
    // Accepted in order: when this one is answered, every one before it is served.
    RawClient last(service_->Address());
    QCOMPARE(SignInCode(last, *service_, "last"), 0);
    const int grown = ThreadCount() - before;
    // Fewer than 10 new threads for 101 connections (40 members, 60 partial frames and last) shows
    // that threads do not grow with each connection.
    QVERIFY2(grown < 10, qPrintable(QStringLiteral("%1 threads more for 101 connections").arg(grown)));
    // Each of the 40 members is still answered, with its own seq starting at 200.
    for (int i = 0; i < 40; ++i)
        QVERIFY(Answers(*clients[std::size_t(i)], 200 + i));
}

void ClassroomServiceTest::framesBeforeTheEndAreAllHandled()
{
    // teacher_1 is online through the service itself, so the group messages are recorded as
    // received by it.
    service_->SignIn("teacher_1");
    QCOMPARE(service_->CreateGroup("teacher_1", "9001"), 0);
    {
        RawClient client(service_->Address());
        QCOMPARE(SignInCode(client, *service_, "student_1001"), 0);
        // Several requests in one write, the stream closed right behind them: each is
        // handled, in order (the messages need the join before them), before the end.
        std::string bytes;
        Json::Value join = Request("group_join", 2);
        join["group_id"] = "9001";
        // EncodeFrame adds the length prefix here, because all the frames go out together through
        // SendBytes.
        bytes += wire::EncodeFrame(wire::WriteCompact(join));
        for (int i = 0; i < 5; ++i) {
            Json::Value send = Request("msg_send", 3 + i);
            send["conv_id"] = "9001";
            send["conv_type"] = 2;
            Json::Value element(Json::objectValue);
            element["elem_type"] = 0;
            element["text_elem_content"] = "n=" + std::to_string(i);
            send["message"]["message_elem_array"].append(element);
            bytes += wire::EncodeFrame(wire::WriteCompact(send));
        }
        // All six frames go out in one write. The client is destroyed at the brace below, which
        // closes the stream right behind them.
        QVERIFY(client.SendBytes(bytes));
    }
    // The session ends once the close is seen. By then, the frames sent before it must have been
    // handled.
    QTRY_VERIFY(!service_->IsOnline("student_1001"));
    std::vector<std::string> texts;
    for (const std::string& message : service_->ReceivedMessages("teacher_1")) {
        // Each recorded message is JSON text. The marker starts just after the quote found here,
        // and three characters give n=0 through n=4.
        const std::size_t at = message.find("\"n=");
        if (at != std::string::npos)
            texts.push_back(message.substr(at + 1, 3));
    }
    // All five messages arrived, in the order sent, so the join before them was handled first.
    QCOMPARE(texts, (std::vector<std::string>{"n=0", "n=1", "n=2", "n=3", "n=4"}));
}

void ClassroomServiceTest::messageRecordsKeepTheLatest_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("size");
    // 1500 small messages exceed the number of records kept.
    QTest::newRow("many small messages") << 1500 << 16;
    // 40 messages of 1 MB, 40 MB in all, exceed the bytes kept.
    QTest::newRow("a few large messages") << 40 << 1024 * 1024;
}

void ClassroomServiceTest::messageRecordsKeepTheLatest()
{
    QFETCH(int, messages);
    QFETCH(int, size);
    service_->SignIn("teacher_1");
    service_->SignIn("student_1001");
    for (int i = 0; i < messages; ++i) {
        // The "n=<i>;" marker lets each kept record be matched to its send order.
        const std::string text = "n=" + std::to_string(i) + ";" + std::string(std::size_t(size), 'x');
        QCOMPARE(service_->SendText("student_1001", 1, "teacher_1", text), 0);
    }
    // Both the sender's record and the receiver's record are checked.
    for (const std::vector<std::string>& kept :
         {service_->SentMessages("student_1001"), service_->ReceivedMessages("teacher_1")}) {
        QVERIFY(!kept.empty());
        // Fewer records were kept than sent, so the older ones were dropped.
        QVERIFY(kept.size() < std::size_t(messages));
        QVERIFY(kept.size() <= 1000);
        std::size_t bytes = 0;
        for (std::size_t j = 0; j < kept.size(); ++j) {
            // The newest, in order.
            const std::string marker = "n=" + std::to_string(messages - int(kept.size()) + int(j)) + ";";
            QVERIFY2(kept[j].find(marker) != std::string::npos, kept[j].substr(0, 200).c_str());
            bytes += kept[j].size();
        }
        // The kept bytes stay within 17 MB, so most of the 40 MB in the large row was let go.
        QVERIFY(bytes <= 17u * 1024u * 1024u);
    }
}

// Runs every slot without a GUI application, with init before and cleanup after each one.
QTEST_GUILESS_MAIN(ClassroomServiceTest)
#include "tst_classroom_service.moc"
