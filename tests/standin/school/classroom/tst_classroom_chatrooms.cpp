// The classroom service's chat rooms on the wire, against members that ask for
// too much: answers larger than a frame, history asked for as fast as a link
// can, links that hop between rooms, enter tokens taken and never used, one
// account signing in over every connection it can open. Talks the framed
// protocol directly.

#include "ChatRooms.h"
#include "ClassroomService.h"
#include "RawClassroomClient.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace wire = classroom::wire;
using classroomtest::RawClient;
using classroomtest::Request;

namespace {

constexpr char kAppKey[] = "0123456789abcdef0123456789abcdef";
constexpr char kTeacher[] = "teacher_1";
constexpr char kStudent[] = "student_1001";
constexpr char kClassmate[] = "student_2002";
constexpr std::int64_t kRoomA = 7001;
constexpr std::int64_t kRoomB = 7002;

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A reply's code, -1 when no reply came.
int CodeOf(const Json::Value& reply)
{
    return reply.isNull() ? -1 : common::Int32Member(reply, "code", -1);
}

}  // namespace

class ClassroomChatRoomsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void historyAnswerFitsInAFrame();
    void historyAnswersAreRationedPerAccount();
    void answerTooLargeForAFrameGetsAnError();
    void enteringAnotherRoomLeavesThePrevious();
    void enterTokensExpireAndGoWithTheirSession_data();
    void enterTokensExpireAndGoWithTheirSession();
    void oneAccountCannotTakeEveryPlace_data();
    void oneAccountCannotTakeEveryPlace();

private:
    // Logs the account's chat client in over client (seq 1).
    void LogIn(RawClient& client, const std::string& account = kStudent);
    // An enter token for the room, asked for over a logged-in client.
    std::string EnterToken(RawClient& client, std::int64_t roomId, int seq);
    int Enter(RawClient& link, std::int64_t roomId, const std::string& token, int seq);
    // A link of the account in room A.
    std::unique_ptr<RawClient> LinkInRoomA(const std::string& account = kStudent);

    std::unique_ptr<classroom::ClassroomService> service_;
};

void ClassroomChatRoomsTest::init()
{
    service_ = std::make_unique<classroom::ClassroomService>();
    service_->SetChatAppKey(kAppKey);
    QVERIFY(service_->Start(0));
    for (std::int64_t room : {kRoomA, kRoomB}) {
        service_->CreateChatRoom(room, kTeacher);
        service_->EnterChatRoomAs(room, kTeacher, "teacher");
    }
}

void ClassroomChatRoomsTest::cleanup()
{
    service_.reset();
}

void ClassroomChatRoomsTest::LogIn(RawClient& client, const std::string& account)
{
    Json::Value login = Request("nim_login", 1);
    login["app_key"] = kAppKey;
    login["account"] = account;
    login["token"] = service_->MakeChatToken(account);
    login["client_type"] = 4;
    QVERIFY(client.Send(wire::WriteCompact(login)));
    QCOMPARE(CodeOf(client.Reply(1)), 200);
}

std::string ClassroomChatRoomsTest::EnterToken(RawClient& client, std::int64_t roomId, int seq)
{
    Json::Value request = Request("nim_enter_token", seq);
    request["room_id"] = Json::Int64(roomId);
    client.Send(wire::WriteCompact(request));
    const Json::Value reply = client.Reply(seq);
    return CodeOf(reply) == 200 ? common::StringMember(common::Member(reply, "data"), "token") : std::string();
}

int ClassroomChatRoomsTest::Enter(RawClient& link, std::int64_t roomId, const std::string& token, int seq)
{
    Json::Value request = Request("chatroom_enter", seq);
    request["room_id"] = Json::Int64(roomId);
    request["token"] = token;
    request["nick"] = "student";
    link.Send(wire::WriteCompact(request));
    return CodeOf(link.Reply(seq));
}

std::unique_ptr<RawClient> ClassroomChatRoomsTest::LinkInRoomA(const std::string& account)
{
    RawClient client(service_->Address());
    LogIn(client, account);
    auto link = std::make_unique<RawClient>(service_->Address());
    const int code = Enter(*link, kRoomA, EnterToken(client, kRoomA, 2), 1);
    return code == 200 ? std::move(link) : nullptr;
}

void ClassroomChatRoomsTest::historyAnswerFitsInAFrame()
{
    // More history than one frame carries: the room keeps a few MiB of messages,
    // but control characters take six bytes each once written as JSON.
    constexpr int kPosts = 80;
    const std::string padding(60u * 1024u, '\x01');
    for (int i = 0; i < kPosts; ++i)
        QCOMPARE(service_->PostChatMessage(kRoomA, kTeacher, 0, "n=" + std::to_string(i) + ";" + padding), 200);
    const std::unique_ptr<RawClient> link = LinkInRoomA();
    QVERIFY(link);
    link->SetReceiveTimeout(20000);
    Json::Value request = Request("chatroom_history", 5);
    request["limit"] = 100;
    QVERIFY(link->Send(wire::WriteCompact(request)));
    const Json::Value reply = link->Reply(5);
    QCOMPARE(CodeOf(reply), 200);
    // The newest first, as many as fit, none skipped.
    const Json::Value& messages = common::Member(common::Member(reply, "data"), "messages");
    QVERIFY(messages.isArray());
    QVERIFY(messages.size() >= 16);
    QVERIFY(messages.size() < Json::ArrayIndex(kPosts));
    for (Json::ArrayIndex i = 0; i < messages.size(); ++i) {
        const std::string marker = "n=" + std::to_string(kPosts - 1 - int(i)) + ";";
        QCOMPARE(common::StringMember(messages[i], "msg_attach").substr(0, marker.size()), marker);
    }
}

void ClassroomChatRoomsTest::historyAnswersAreRationedPerAccount()
{
    // A few MiB of history: every full answer is large.
    const std::string padding(60u * 1024u, 'h');
    for (int i = 0; i < 60; ++i)
        QCOMPARE(service_->PostChatMessage(kRoomA, kTeacher, 0, padding), 200);
    const std::unique_ptr<RawClient> link = LinkInRoomA();
    QVERIFY(link);
    link->SetReceiveTimeout(20000);

    // The classmate asks as fast as its link takes requests (a refused one makes
    // its link rest, so the later ones are read as the allowance comes back).
    constexpr int kAsked = 12;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int seq = 1; seq <= kAsked; ++seq)
        QVERIFY(link->Send(wire::WriteCompact(Request("chatroom_history", seq))));
    int answered = 0;
    int refused = 0;
    double answeredBytes = 0;
    for (int seq = 1; seq <= kAsked; ++seq) {
        const Json::Value reply = link->Reply(seq);
        const Json::Value& messages = common::Member(common::Member(reply, "data"), "messages");
        const int code = CodeOf(reply);
        if (code == 200) {
            ++answered;
            answeredBytes += double(wire::WriteCompact(messages).size());
        } else {
            QCOMPARE(code, classroom::ChatRooms::kTooFrequent);
            QVERIFY(messages.isArray() && messages.empty());
            ++refused;
        }
    }
    const double seconds = double(elapsed.elapsed()) / 1000.0;
    QVERIFY(refused > 0);
    // Never more than twice a second's allowance at once and a second's for every
    // second since (the last answer counts once it is made).
    const classroom::ClassroomLimits limits;
    QVERIFY2(answered <= (2 + seconds) * limits.historyAnswersPerSecond + 1,
             qPrintable(QStringLiteral("%1 answers in %2 s").arg(answered).arg(seconds)));
    QVERIFY2(answeredBytes <= (2 + seconds) * limits.historyBytesPerSecond + 5.0 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 bytes in %2 s").arg(answeredBytes).arg(seconds)));

    // The allowance is the account's: another member of the room is answered ...
    const std::unique_ptr<RawClient> other = LinkInRoomA(kClassmate);
    QVERIFY(other);
    other->SetReceiveTimeout(20000);
    QVERIFY(other->Send(wire::WriteCompact(Request("chatroom_history", 1))));
    QCOMPARE(CodeOf(other->Reply(1)), 200);
    // ... and the classmate is again once it has waited.
    int code = -1;
    for (int seq = 100; seq < 140 && code != 200; ++seq) {
        QTest::qWait(250);
        QVERIFY(link->Send(wire::WriteCompact(Request("chatroom_history", seq))));
        code = CodeOf(link->Reply(seq));
    }
    QCOMPARE(code, 200);
}

void ClassroomChatRoomsTest::answerTooLargeForAFrameGetsAnError()
{
    // Fixed members whose nicks together are more than a frame.
    for (int i = 0; i < 20; ++i)
        service_->AddChatRoomMember(kRoomA, "member_" + std::to_string(i), std::string(1024u * 1024u, 'n'), true);
    const std::unique_ptr<RawClient> link = LinkInRoomA();
    QVERIFY(link);
    link->SetReceiveTimeout(20000);
    Json::Value request = Request("chatroom_members", 4);
    request["type"] = 0;
    request["limit"] = 0;
    QVERIFY(link->Send(wire::WriteCompact(request)));
    const int code = CodeOf(link->Reply(4));
    QVERIFY2(code != -1, "no answer");
    QVERIFY(code != 200);
    // The link goes on working.
    QVERIFY(link->Send(wire::WriteCompact(Request("chatroom_history", 5))));
    QCOMPARE(CodeOf(link->Reply(5)), 200);
}

void ClassroomChatRoomsTest::enteringAnotherRoomLeavesThePrevious()
{
    RawClient client(service_->Address());
    LogIn(client);
    const std::string tokenA = EnterToken(client, kRoomA, 2);
    const std::string tokenB = EnterToken(client, kRoomB, 3);
    {
        RawClient link(service_->Address());
        QCOMPARE(Enter(link, kRoomA, tokenA, 1), 200);
        QCOMPARE(Enter(link, kRoomB, tokenB, 2), 200);
        QVERIFY(!Contains(service_->ChatRoomOnline(kRoomA), kStudent));
        QVERIFY(Contains(service_->ChatRoomOnline(kRoomB), kStudent));
        QCOMPARE(service_->PostChatMessage(kRoomA, kTeacher, 0, "to A"), 200);
        QCOMPARE(service_->PostChatMessage(kRoomB, kTeacher, 0, "to B"), 200);
        // The first room's message never reaches the link.
        const Json::Value first = link.Next();
        QCOMPARE(common::StringMember(first, "event"), std::string("chatroom_msg"));
        QCOMPARE(common::Int64Member(common::Member(first, "message"), "room_id"), kRoomB);
    }
    QTRY_VERIFY(!Contains(service_->ChatRoomOnline(kRoomB), kStudent));
    QVERIFY(!Contains(service_->ChatRoomOnline(kRoomA), kStudent));
}

void ClassroomChatRoomsTest::enterTokensExpireAndGoWithTheirSession_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("expected");
    QTest::newRow("used in time") << "in time" << 200;
    QTest::newRow("used after its lifetime") << "expired" << 302;
    QTest::newRow("used after its session logged out") << "logged out" << 302;
    QTest::newRow("oldest of too many unused") << "oldest" << 302;
    QTest::newRow("newest of too many unused") << "newest" << 200;
}

void ClassroomChatRoomsTest::enterTokensExpireAndGoWithTheirSession()
{
    QFETCH(QString, case_);
    QFETCH(int, expected);
    service_->Stop();
    classroom::ClassroomLimits limits;
    limits.enterTokenLifetime = std::chrono::milliseconds(case_ == "expired" ? 300 : 60000);
    service_->SetLimits(limits);
    QVERIFY(service_->Start(0));

    RawClient client(service_->Address());
    LogIn(client);
    std::vector<std::string> tokens;
    const int taken = case_ == "oldest" || case_ == "newest" ? 100 : 1;
    for (int i = 0; i < taken; ++i) {
        tokens.push_back(EnterToken(client, kRoomA, 10 + i));
        QVERIFY(!tokens.back().empty());
    }
    if (case_ == "expired")
        QTest::qWait(800);
    if (case_ == "logged out") {
        QVERIFY(client.Send(wire::WriteCompact(Request("nim_logout", 9))));
        QCOMPARE(CodeOf(client.Reply(9)), 200);
    }
    RawClient link(service_->Address());
    QCOMPARE(Enter(link, kRoomA, case_ == "oldest" ? tokens.front() : tokens.back(), 1), expected);
}

void ClassroomChatRoomsTest::oneAccountCannotTakeEveryPlace_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("instant-messaging sessions that stop reading") << "im";
    QTest::newRow("chat clients") << "clients";
    QTest::newRow("chat-room links") << "links";
}

void ClassroomChatRoomsTest::oneAccountCannotTakeEveryPlace()
{
    QFETCH(QString, how);
    constexpr int kPlaces = 8;
    service_->Stop();
    classroom::ClassroomLimits limits;
    limits.maxConnections = kPlaces;
    service_->SetLimits(limits);
    QVERIFY(service_->Start(0));

    // The account signs in over every connection it can open, each one signed in
    // as the service answers it.
    std::vector<std::unique_ptr<RawClient>> held;
    if (how == "im") {
        service_->SignIn(kTeacher);
        const std::string sig = service_->MakeUserSig(kStudent, 600);
        const std::string chunk(32u * 1024u, 'x');
        for (int i = 0; i < kPlaces; ++i) {
            held.push_back(RawClient::WithTinyReceiveBuffer(service_->Port()));
            held.back()->SetReceiveTimeout(20000);
            QCOMPARE(CodeOf(held.back()->Login(kStudent, sig, service_->SdkAppId())), 0);
            // It reads no more: what comes for it waits, and so would the notice
            // that a newer sign-in pushed it out.
            for (int m = 0; m < 160; ++m)
                QCOMPARE(service_->SendText(kTeacher, 1, kStudent, chunk), 0);
        }
    } else {
        held.push_back(std::make_unique<RawClient>(service_->Address()));
        LogIn(*held.back());
        for (int i = 1; i < kPlaces; ++i) {
            held.push_back(std::make_unique<RawClient>(service_->Address()));
            if (how == "clients")
                LogIn(*held.back());
            else
                QCOMPARE(Enter(*held.back(), kRoomA, EnterToken(*held.front(), kRoomA, 10 + i), 1), 200);
        }
    }

    // Every other member still signs in ...
    RawClient member(service_->Address());
    member.SetReceiveTimeout(20000);
    QCOMPARE(CodeOf(member.Login(kClassmate, service_->MakeUserSig(kClassmate, 600), service_->SdkAppId())), 0);
    QVERIFY(service_->IsOnline(kClassmate));
    // ... the account's newest session goes on working and its oldest has ended.
    RawClient& newest = *held.back();
    if (how == "im") {
        Json::Value join = Request("group_join", 20);
        join["group_id"] = "9001";
        QVERIFY(newest.Send(wire::WriteCompact(join)));
        QCOMPARE(CodeOf(newest.Reply(20)), 10010);
        QVERIFY(service_->IsOnline(kStudent));
        QVERIFY(held.front()->EndedWithin(20000));
    } else if (how == "clients") {
        QVERIFY(!EnterToken(newest, kRoomA, 20).empty());
        QVERIFY(held.front()->EndedWithin(10000));
    } else {
        QVERIFY(newest.Send(wire::WriteCompact(Request("chatroom_history", 20))));
        QCOMPARE(CodeOf(newest.Reply(20)), 200);
        QVERIFY(held[1]->EndedWithin(10000));
        QVERIFY(Contains(service_->ChatRoomOnline(kRoomA), kStudent));
    }
}

QTEST_GUILESS_MAIN(ClassroomChatRoomsTest)
#include "tst_classroom_chatrooms.moc"
