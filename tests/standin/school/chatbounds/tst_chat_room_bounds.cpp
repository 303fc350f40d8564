// What a chat room keeps when a member posts huge messages or very many: a
// message's size is bounded, and so are the bytes of the history and of the
// inboxes of members driven from the control interface. The hostile member talks
// the framed protocol directly.

#include "ChatRooms.h"
#include "ClassroomService.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

#include <QtTest>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace wire = classroom::wire;
using classroom::ChatRooms;

namespace {

constexpr char kAppKey[] = "00112233445566778899aabbccddeeff";
constexpr std::int64_t kRoom = 97001;
constexpr char kTeacher[] = "tea_bounds";
constexpr char kMember[] = "stu_hostile";

// A chat member on the bare protocol: logs in, enters the room, sends and asks.
class RawChatMember {
public:
    RawChatMember(const std::string& address) : fd_(wire::ConnectTo(address))
    {
        timeval timeout{testsupport::kWaitLimitMs / 1000, 0};
        if (fd_ >= 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~RawChatMember()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawChatMember(const RawChatMember&) = delete;
    RawChatMember& operator=(const RawChatMember&) = delete;

    // The reply to the request (events before it are skipped); null when none came.
    Json::Value Ask(const char* op, Json::Value request)
    {
        request["op"] = op;
        request["seq"] = ++seq_;
        if (!wire::WriteFrame(fd_, wire::WriteCompact(request)))
            return Json::Value();
        for (;;) {
            std::string payload;
            Json::Value frame;
            if (!wire::ReadFrame(fd_, payload) || !wire::ParseObject(payload, frame))
                return Json::Value();
            lastFrameBytes_ = payload.size();
            if (common::StringMember(frame, "op") == "reply" && common::Int64Member(frame, "seq") == seq_)
                return frame;
        }
    }
    bool Enter(const std::string& account, const std::string& token, std::int64_t room)
    {
        Json::Value login(Json::objectValue);
        login["app_key"] = kAppKey;
        login["account"] = account;
        login["token"] = token;
        login["client_type"] = 4;
        if (common::Int64Member(Ask("nim_login", login), "code") != 200)
            return false;
        Json::Value tokenRequest(Json::objectValue);
        tokenRequest["room_id"] = Json::Int64(room);
        const Json::Value granted = Ask("nim_enter_token", tokenRequest);
        Json::Value enter(Json::objectValue);
        enter["room_id"] = Json::Int64(room);
        enter["token"] = common::StringMember(common::Member(granted, "data"), "token");
        return common::Int64Member(Ask("chatroom_enter", enter), "code") == 200;
    }
    Json::Value Send(const std::string& attachment)
    {
        Json::Value message(Json::objectValue);
        message["msg_type"] = 0;
        message["msg_attach"] = attachment;
        message["client_msg_id"] = "c" + std::to_string(seq_);
        Json::Value request(Json::objectValue);
        request["message"] = message;
        return Ask("chatroom_send", request);
    }
    // The texts of the room's history answer, newest first.
    std::vector<std::string> History()
    {
        Json::Value request(Json::objectValue);
        request["limit"] = 100;
        const Json::Value reply = Ask("chatroom_history", request);
        std::vector<std::string> texts;
        for (const Json::Value& message : common::Member(common::Member(reply, "data"), "messages"))
            texts.push_back(common::StringMember(message, "msg_attach"));
        return texts;
    }
    std::size_t LastFrameBytes() const { return lastFrameBytes_; }

private:
    int fd_ = -1;
    int seq_ = 0;
    std::size_t lastFrameBytes_ = 0;
};

// The attachments of the chat messages among inbox frames, in order.
std::vector<std::string> Attachments(const std::vector<std::string>& frames)
{
    std::vector<std::string> texts;
    for (const std::string& frame : frames) {
        Json::Value value;
        if (wire::ParseObject(frame, value) && common::StringMember(value, "event") == "chatroom_msg")
            texts.push_back(common::StringMember(common::Member(value, "message"), "msg_attach"));
    }
    return texts;
}

std::size_t TotalBytes(const std::vector<std::string>& texts)
{
    std::size_t total = 0;
    for (const std::string& text : texts)
        total += text.size();
    return total;
}

// An attachment of n bytes that says which it is at its start.
std::string Numbered(int number, std::size_t bytes)
{
    std::string text = std::to_string(number) + ":";
    text.resize(bytes, 'x');
    return text;
}

}  // namespace

class ChatRoomBoundsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void messageSizeIsBounded_data();
    void messageSizeIsBounded();
    void roomKeepsBoundedBytes();
    void inboxSinceTakesOnlyWhatIsNew();

private:
    std::unique_ptr<classroom::ClassroomService> service_;
    std::unique_ptr<RawChatMember> member_;
};

void ChatRoomBoundsTest::init()
{
    service_ = std::make_unique<classroom::ClassroomService>();
    service_->SetChatAppKey(kAppKey);
    QVERIFY(service_->Start(0));
    service_->CreateChatRoom(kRoom, kTeacher);
    service_->EnterChatRoomAs(kRoom, kTeacher);
    member_ = std::make_unique<RawChatMember>(service_->Address());
    QVERIFY(member_->Enter(kMember, service_->MakeChatToken(kMember), kRoom));
}

void ChatRoomBoundsTest::cleanup()
{
    member_.reset();
    service_.reset();
}

void ChatRoomBoundsTest::messageSizeIsBounded_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("code");
    const int limit = static_cast<int>(ChatRooms::kMaxAttachmentBytes);
    QTest::newRow("1 KiB") << 1024 << 200;
    QTest::newRow("at the limit") << limit << 200;
    QTest::newRow("one byte over") << limit + 1 << 414;
    QTest::newRow("1 MiB") << 1024 * 1024 << 414;
    QTest::newRow("near the frame limit") << 15 * 1024 * 1024 << 414;
}

void ChatRoomBoundsTest::messageSizeIsBounded()
{
    QFETCH(int, bytes);
    QFETCH(int, code);
    const std::string attachment = Numbered(1, static_cast<std::size_t>(bytes));

    const Json::Value reply = member_->Send(attachment);
    QCOMPARE(common::Int32Member(reply, "code"), code);
    const bool kept = code == 200;
    // What was refused reached nobody and is not kept, nor sent back to the sender.
    QCOMPARE(Attachments(service_->ChatRoomInbox(kRoom, kTeacher)).size(), std::size_t(kept ? 1 : 0));
    QCOMPARE(member_->History().size(), std::size_t(kept ? 1 : 0));
    if (!kept)
        QVERIFY2(member_->LastFrameBytes() < 4096, qPrintable(QString::number(member_->LastFrameBytes())));
    // The control interface posts under the same limit.
    QCOMPARE(service_->PostChatMessage(kRoom, kTeacher, 0, attachment), code);
}

void ChatRoomBoundsTest::roomKeepsBoundedBytes()
{
    // Far more than the room keeps, each message within the limit.
    const std::size_t size = ChatRooms::kMaxAttachmentBytes - 100;
    const int count = static_cast<int>(3 * ChatRooms::kInboxBytesKept / size);
    for (int i = 0; i < count; ++i)
        QCOMPARE(common::Int32Member(member_->Send(Numbered(i, size)), "code"), 200);
    const std::string newest = Numbered(count - 1, size);

    const std::vector<std::string> inbox = Attachments(service_->ChatRoomInbox(kRoom, kTeacher));
    QVERIFY(!inbox.empty());
    QVERIFY2(TotalBytes(inbox) <= ChatRooms::kInboxBytesKept, qPrintable(QString::number(TotalBytes(inbox))));
    QVERIFY(inbox.back() == newest);

    // The history too, also once the sender has gone.
    member_ = std::make_unique<RawChatMember>(service_->Address());
    QVERIFY(member_->Enter("stu_reader", service_->MakeChatToken("stu_reader"), kRoom));
    const std::vector<std::string> history = member_->History();
    QVERIFY(!history.empty());
    QVERIFY2(TotalBytes(history) <= ChatRooms::kHistoryBytesKept, qPrintable(QString::number(TotalBytes(history))));
    QVERIFY(history.front() == newest);
}

void ChatRoomBoundsTest::inboxSinceTakesOnlyWhatIsNew()
{
    const auto post = [this](int from, int count) {
        for (int i = from; i < from + count; ++i)
            QCOMPARE(service_->PostChatMessage(kRoom, kMember, 0, std::to_string(i)), 200);
    };
    std::uint64_t seen = 0;
    post(0, 3);
    QCOMPARE(Attachments(service_->ChatRoomInboxSince(kRoom, kTeacher, seen)),
             (std::vector<std::string>{"0", "1", "2"}));
    post(3, 2);
    QCOMPARE(Attachments(service_->ChatRoomInboxSince(kRoom, kTeacher, seen)), (std::vector<std::string>{"3", "4"}));
    QVERIFY(service_->ChatRoomInboxSince(kRoom, kTeacher, seen).empty());

    // More than the inbox keeps while nobody reads: what was pushed out is skipped,
    // and the count goes on from there.
    const int flood = static_cast<int>(ChatRooms::kInboxKept) + 10;
    post(5, flood);
    const std::vector<std::string> kept = Attachments(service_->ChatRoomInboxSince(kRoom, kTeacher, seen));
    QCOMPARE(kept.size(), ChatRooms::kInboxKept);
    QCOMPARE(kept.back(), std::to_string(5 + flood - 1));
    post(5 + flood, 1);
    QCOMPARE(Attachments(service_->ChatRoomInboxSince(kRoom, kTeacher, seen)),
             (std::vector<std::string>{std::to_string(5 + flood)}));

    // A member that never received anything.
    std::uint64_t none = 7;
    QVERIFY(service_->ChatRoomInboxSince(kRoom, "tea_absent", none).empty());
    QCOMPARE(none, std::uint64_t(0));
}

QTEST_GUILESS_MAIN(ChatRoomBoundsTest)
#include "tst_chat_room_bounds.moc"
