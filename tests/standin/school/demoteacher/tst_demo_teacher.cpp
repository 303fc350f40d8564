// The demo teacher against the classroom service: what it sends to a student in
// a small class, in a live chat room and to a raised hand, read back through the
// service's inboxes and room state.
#include "DemoTeacher.h"
#include "SchoolStandin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>

namespace {

constexpr const char* kStudent = "20001";  // 林小雨, in the demo small class "1041"
constexpr const char* kTeacher = "teacher_504";
constexpr std::int64_t kLiveChatRoom = 81002;       // live lesson "1002"
constexpr std::int64_t kRaiseHandChatRoom = 81021;  // raise-hand lesson "1021"

// The step points are in rising order (grantAt 6 < withdrawAt 12 < shareAt 16 < shareEndAt 22 <
// cycle 30), which matches the event order that smallClassLives asserts: granted, withdrawn,
// shared, back to the whiteboard.
school::DemoTeacher::Timing Fast()
{
    school::DemoTeacher::Timing timing;
    timing.tickMs = 20;
    timing.strokeEvery = 3;
    timing.groupTextEvery = 4;
    timing.chatEvery = 2;
    timing.acceptAfter = 5;
    timing.cycle = 30;
    timing.grantAt = 6;
    timing.withdrawAt = 12;
    timing.shareAt = 16;
    timing.shareEndAt = 22;
    return timing;
}

// What a group member received, element by element: a custom element's data
// object gets its "type" (or "board" for board sync data), a text element "text".
QStringList GroupEvents(const std::vector<std::string>& inbox)
{
    QStringList events;
    for (const std::string& text : inbox) {
        const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        for (const QJsonValue element : message.value(QStringLiteral("message_elem_array")).toArray()) {
            const QJsonObject elem = element.toObject();
            // An element of type 0 counts as "text" whatever its content, so only its presence can
            // be checked.
            if (elem.value(QStringLiteral("elem_type")).toInt() == 0) {
                events << QStringLiteral("text");
                continue;
            }
            // Board elements are recognised by their extension tag before any parsing, so their
            // data never adds a type of its own.
            if (elem.value(QStringLiteral("custom_elem_ext")).toString() == QLatin1String("QVWhiteBoardExt")) {
                events << QStringLiteral("board");
                continue;
            }
            // custom_elem_data is a JSON document stored as a string, so it is parsed a second
            // time.
            const QJsonObject data =
                QJsonDocument::fromJson(elem.value(QStringLiteral("custom_elem_data")).toString().toUtf8()).object();
            QString event = data.value(QStringLiteral("type")).toString();
            // A "check" flag makes the event name carry its state: type "whiteboard control" with
            // check true becomes "whiteboard control on".
            if (data.contains(QStringLiteral("check")))
                event += data.value(QStringLiteral("check")).toBool() ? QStringLiteral(" on") : QStringLiteral(" off");
            // Data that is not a JSON object or has no type adds no event.
            if (!event.isEmpty())
                events << event;
        }
    }
    return events;
}

// The chat-room messages in a driven member's inbox: (sender, type, attachment).
QList<QStringList> ChatMessages(const std::vector<std::string>& inbox)
{
    QList<QStringList> messages;
    for (const std::string& frame : inbox) {
        const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(frame))
                                        .object()
                                        .value(QStringLiteral("message"))
                                        .toObject();
        // Frames without a "message" object are skipped, so the result holds chat messages only.
        if (!message.isEmpty())
            messages << QStringList{message.value(QStringLiteral("from_id")).toString(),
                                    QString::number(message.value(QStringLiteral("msg_type")).toInt()),
                                    message.value(QStringLiteral("msg_attach")).toString()};
    }
    return messages;
}

std::string HandMessage(const char* action, const char* student)
{
    // The student id goes inside as a JSON string. The tests compare it with the account that
    // posts the hand.
    return QJsonDocument(QJsonObject{{"action", action}, {"type", "interact class"}, {"zantrel_student_id", student}})
        .toJson()
        .toStdString();
}

}  // namespace

// stopLeavesTheRooms must stay the last slot: it stops the teacher that every earlier slot relies
// on.
class TestDemoTeacher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void smallClassLives();
    void liveChatRoomIsBusy();
    void raisedHandIsAccepted_data();
    void raisedHandIsAccepted();
    void stopLeavesTheRooms();

private:
    std::unique_ptr<school::SchoolStandin> standin_;
    std::unique_ptr<school::DemoTeacher> teacher_;
};

void TestDemoTeacher::initTestCase()
{
    standin_ = std::make_unique<school::SchoolStandin>();
    QVERIFY(standin_->Start());
    teacher_ = std::make_unique<school::DemoTeacher>(standin_->Classroom(), standin_->Web().GetDemoData(), Fast());
    teacher_->Start();
}

void TestDemoTeacher::cleanupTestCase()
{
    // The teacher goes first, while the service it was given still exists.
    teacher_.reset();
    standin_.reset();
}

void TestDemoTeacher::smallClassLives()
{
    classroom::ClassroomService& service = standin_->Classroom();
    // The teacher waits in the room with the camera on before anyone comes.
    QTRY_VERIFY(service.AvMember(kTeacher).inRoom);
    QCOMPARE(service.AvMember(kTeacher).roomId, 1041u);
    QVERIFY(service.AvMember(kTeacher).video);

    // JoinGroup returns 0 on success. The student joins the small class the teacher is already
    // waiting in.
    service.SignIn(kStudent);
    QCOMPARE(service.JoinGroup(kStudent, "1041"), 0);
    // One whole cycle: named, camera on, strokes, chat, drawing granted then
    // withdrawn, screen share and back.
    QTRY_VERIFY_WITH_TIMEOUT(
        GroupEvents(service.ReceivedMessages(kStudent)).contains(QStringLiteral("switch whiteboard")),
        testsupport::kWaitLimitMs);
    // One snapshot is taken after the wait, so every check below reads the same inbox.
    const QStringList events = GroupEvents(service.ReceivedMessages(kStudent));
    QVERIFY2(events.indexOf(QStringLiteral("username")) >= 0, qPrintable(events.join(',')));
    // The name must be announced before the camera is reported on.
    QVERIFY(events.indexOf(QStringLiteral("username")) < events.indexOf(QStringLiteral("enabledCamera on")));
    QVERIFY(events.contains(QStringLiteral("board")));
    QVERIFY(events.contains(QStringLiteral("text")));
    const int granted = events.indexOf(QStringLiteral("whiteboard control on"));
    const int withdrawn = events.indexOf(QStringLiteral("whiteboard control off"));
    const int shared = events.indexOf(QStringLiteral("switch screenshare"));
    // indexOf finds first occurrences, so the order is checked on the first cycle even if later
    // cycles have arrived by now.
    QVERIFY2(granted >= 0 && granted < withdrawn && withdrawn < shared &&
                 shared < events.indexOf(QStringLiteral("switch whiteboard")),
             qPrintable(events.join(',')));
    // Even if more than one cycle is in the snapshot, the name is sent once.
    QCOMPARE(events.count(QStringLiteral("username")), 1);

    // The member list names the teacher with the camera on and the student by name.
    for (const std::string& text : service.ReceivedMessages(kStudent)) {
        // A plain substring test skips most messages before any JSON is parsed.
        if (!QByteArray::fromStdString(text).contains("user_list"))
            continue;
        const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        // The member list is taken from the first element only.
        const QJsonObject data = QJsonDocument::fromJson(message.value(QStringLiteral("message_elem_array"))
                                                             .toArray()
                                                             .at(0)
                                                             .toObject()
                                                             .value(QStringLiteral("custom_elem_data"))
                                                             .toString()
                                                             .toUtf8())
                                     .object();
        QCOMPARE(data.value(QStringLiteral("to_user_id")).toString(), QStringLiteral("all"));
        const QJsonArray users = data.value(QStringLiteral("user_list")).toArray();
        // Exactly two members, teacher first with video active, then the student with the display
        // name.
        QCOMPARE(users.size(), 2);
        QCOMPARE(users.at(0).toObject().value(QStringLiteral("user_id")).toString(), QLatin1String(kTeacher));
        QVERIFY(users.at(0).toObject().value(QStringLiteral("is_video_active")).toBool());
        QCOMPARE(users.at(1).toObject().value(QStringLiteral("user_id")).toString(), QLatin1String(kStudent));
        QCOMPARE(users.at(1).toObject().value(QStringLiteral("user_name")).toString(), QStringLiteral("林小雨"));
    }
    // Drawing permission goes to the student alone.
    for (const std::string& text : service.SentMessages(kTeacher))
        if (QByteArray::fromStdString(text).contains("whiteboard control"))
            QVERIFY(QByteArray::fromStdString(text).contains("\\\"to_user_id\\\":\\\"20001\\\""));
    // The student leaves the group so no other test sees it as a member.
    QCOMPARE(service.QuitGroup(kStudent, "1041"), 0);
}

void TestDemoTeacher::liveChatRoomIsBusy()
{
    classroom::ClassroomService& service = standin_->Classroom();
    // The classmates and tea_501 are expected in the room before any probe enters, that is, from
    // the teacher's start alone.
    const std::vector<std::string> online = service.ChatRoomOnline(kLiveChatRoom);
    for (const std::string& member : school::DemoTeacher::DemoClassmates())
        QVERIFY(std::find(online.begin(), online.end(), member) != online.end());
    QVERIFY(std::find(online.begin(), online.end(), "tea_501") != online.end());

    service.EnterChatRoomAs(kLiveChatRoom, "stu_probe", "旁听");
    // Eight messages are enough to see more than one sender.
    QTRY_VERIFY_WITH_TIMEOUT(ChatMessages(service.ChatRoomInbox(kLiveChatRoom, "stu_probe")).size() >= 8,
                             testsupport::kWaitLimitMs);
    QSet<QString> senders;
    for (const QStringList& message : ChatMessages(service.ChatRoomInbox(kLiveChatRoom, "stu_probe"))) {
        // Every message must be plain type 0 with a non-empty attachment.
        QCOMPARE(message.at(1), QStringLiteral("0"));
        QVERIFY(!message.at(2).isEmpty());
        senders << message.at(0);
    }
    QVERIFY(senders.contains(QStringLiteral("tea_501")));
    QVERIFY(senders.contains(QStringLiteral("stu_demo_1")));
    service.LeaveChatRoomAs(kLiveChatRoom, "stu_probe");
}

void TestDemoTeacher::raisedHandIsAccepted_data()
{
    // Raise-hand messages in order: sender's chat account, action, student id inside.
    QTest::addColumn<QList<QStringList>>("messages");
    // The expected accepted student ids, in the order the teacher answers them.
    QTest::addColumn<QStringList>("accepted");
    QTest::newRow("own hand") << QList<QStringList>{{"stu_20001", "request", "20001"}} << QStringList{"20001"};
    // The hand of 20002 is withdrawn before it is answered, so only 20001 is accepted.
    QTest::newRow("taken back before the answer") << QList<QStringList>{{"stu_20001", "request", "20001"},
                                                                        {"stu_20002", "request", "20002"},
                                                                        {"stu_20002", "cancel", "20002"}}
                                                  << QStringList{"20001"};
    // The account stu_20002 asks for 20001, so the teacher accepts nobody.
    QTest::newRow("a classmate cannot raise another's hand")
        << QList<QStringList>{{"stu_20002", "request", "20001"}} << QStringList{};
    QTest::newRow("a classmate cannot take another's hand back")
        << QList<QStringList>{{"stu_20001", "request", "20001"}, {"stu_20002", "cancel", "20001"}}
        << QStringList{"20001"};
    // An exit message from stu_probe on behalf of 20001 leaves that hand raised and accepted.
    QTest::newRow("nor leave the room for another")
        << QList<QStringList>{{"stu_20001", "request", "20001"}, {"stu_probe", "exit room", "20001"}}
        << QStringList{"20001"};
}

void TestDemoTeacher::raisedHandIsAccepted()
{
    QFETCH(QList<QStringList>, messages);
    QFETCH(QStringList, accepted);
    classroom::ClassroomService& service = standin_->Classroom();
    // The teacher waits in the lesson's room with the camera on.
    QTRY_VERIFY(service.AvMember("teacher_502").inRoom);
    QCOMPARE(service.AvMember("teacher_502").roomId, 1021u);
    QVERIFY(service.AvMember("teacher_502").video);

    service.EnterChatRoomAs(kRaiseHandChatRoom, "stu_probe", "旁听");
    // seen is the read position passed to ChatRoomInboxSince. The first call drops what earlier
    // rows left, so readAccepts sees only this row's answers.
    std::uint64_t seen = 0;
    service.ChatRoomInboxSince(kRaiseHandChatRoom, "stu_probe", seen);  // what came before this row
    QStringList addressed;
    // Each call reads only new messages, so accepts build up in addressed across the polls of
    // QTRY_VERIFY. Only type-100 messages from tea_502 with action "accept" count.
    const auto readAccepts = [&] {
        for (const QStringList& message :
             ChatMessages(service.ChatRoomInboxSince(kRaiseHandChatRoom, "stu_probe", seen))) {
            if (message.at(0) != QLatin1String("tea_502") || message.at(1) != QLatin1String("100"))
                continue;
            const QJsonObject answer = QJsonDocument::fromJson(message.at(2).toUtf8()).object();
            if (answer.value(QStringLiteral("action")).toString() == QLatin1String("accept"))
                addressed << answer.value(QStringLiteral("zantrel_student_uid")).toString();
        }
        return addressed;
    };
    // The service answers each post with 200.
    for (const QStringList& message : messages)
        QCOMPARE(service.PostChatMessage(kRaiseHandChatRoom, message.at(0).toStdString(), 100,
                                         HandMessage(qPrintable(message.at(1)), qPrintable(message.at(2)))),
                 200);
    // A hand raised last is answered no earlier than the others: once it is, every
    // answer to the row's messages has come.
    QCOMPARE(service.PostChatMessage(kRaiseHandChatRoom, "stu_29999", 100, HandMessage("request", "29999")), 200);
    // The sentinel 29999 is posted last, so seeing it accepted means every earlier hand has had
    // its answer.
    QTRY_VERIFY_WITH_TIMEOUT(readAccepts().contains(QStringLiteral("29999")), testsupport::kWaitLimitMs);
    // Once the sentinel is removed, the rest is compared in order, so both the accepted ids and
    // their order must match.
    addressed.removeAll(QStringLiteral("29999"));
    QCOMPARE(addressed, accepted);
    service.LeaveChatRoomAs(kRaiseHandChatRoom, "stu_probe");
}

void TestDemoTeacher::stopLeavesTheRooms()
{
    classroom::ClassroomService& service = standin_->Classroom();
    // The checks below are not retried, so the teacher must already have left its rooms when Stop
    // returns.
    teacher_->Stop();
    QVERIFY(!service.AvMember(kTeacher).inRoom);
    QVERIFY(!service.AvMember(kTeacher).screen);
    QVERIFY(!service.AvMember("teacher_502").inRoom);
    const std::vector<std::string> online = service.ChatRoomOnline(kLiveChatRoom);
    for (const std::string& member : school::DemoTeacher::DemoClassmates())
        QVERIFY(std::find(online.begin(), online.end(), member) == online.end());
    // Nothing more arrives once stopped.
    service.EnterChatRoomAs(kLiveChatRoom, "stu_late", "迟到");
    // 200 ms is ten times the 20 ms tickMs from Fast(), long enough for a running teacher to send
    // chat.
    QTest::qWait(200);
    QVERIFY(ChatMessages(service.ChatRoomInbox(kLiveChatRoom, "stu_late")).isEmpty());
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestDemoTeacher)
#include "tst_demo_teacher.moc"
