// The classroom service's chat rooms on the wire, against members that ask for
// too much: answers larger than a frame, links that hop between rooms, enter
// tokens taken and never used. Talks the framed protocol directly.

#include "ClassroomService.h"
#include "RawClassroomClient.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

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
    void answerTooLargeForAFrameGetsAnError();
    void enteringAnotherRoomLeavesThePrevious();
    void enterTokensExpireAndGoWithTheirSession_data();
    void enterTokensExpireAndGoWithTheirSession();

private:
    // Logs the student's chat client in over client (seq 1).
    void LogIn(RawClient& client);
    // An enter token for the room, asked for over a logged-in client.
    std::string EnterToken(RawClient& client, std::int64_t roomId, int seq);
    int Enter(RawClient& link, std::int64_t roomId, const std::string& token, int seq);
    // A link of the student in room A.
    std::unique_ptr<RawClient> LinkInRoomA();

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

void ClassroomChatRoomsTest::LogIn(RawClient& client)
{
    Json::Value login = Request("nim_login", 1);
    login["app_key"] = kAppKey;
    login["account"] = kStudent;
    login["token"] = service_->MakeChatToken(kStudent);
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

std::unique_ptr<RawClient> ClassroomChatRoomsTest::LinkInRoomA()
{
    RawClient client(service_->Address());
    LogIn(client);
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

QTEST_GUILESS_MAIN(ClassroomChatRoomsTest)
#include "tst_classroom_chatrooms.moc"
