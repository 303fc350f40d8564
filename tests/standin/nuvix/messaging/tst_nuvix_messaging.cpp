// Groups, message routing and message receivers of the Nuvix stand-in against the
// classroom service started in-process; the teacher and a second student are
// driven through the service's control interface.

#include "ClassroomService.h"
#include "NuvixApi.h"
#include "NuvixTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace nuvixtest;

namespace {

const char* const kStudent = "student_1001";
const char* const kTeacher = "teacher_1";
const char* const kOther = "student_2002";
const char* const kGroup = "9001";

QJsonObject Parse(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

QJsonObject FirstElement(const QJsonObject& message)
{
    // Returns the first entry of message_elem_array as an object. Every test here expects at least
    // one element.
    return message.value(QStringLiteral("message_elem_array")).toArray().first().toObject();
}

// Receivers that act on the registration list while being called.
MessageLog* g_selfRemovingLog = nullptr;
// Removes itself during its own call, so it records the first batch only.
void SelfRemovingReceiver(const char* json, void* userData)
{
    MessageLog::Record(json, userData);
    ZOLRemoveRecvNewMsgCallback(&SelfRemovingReceiver);
}

void SecondReceiver(const char* json, void* userData)
{
    MessageLog::Record(json, userData);
}

// Registered before SecondReceiver, so this removal happens before the same delivery walk reaches
// SecondReceiver.
void RemovesSecondReceiver(const char* json, void* userData)
{
    MessageLog::Record(json, userData);
    ZOLRemoveRecvNewMsgCallback(&SecondReceiver);
}

std::atomic<bool> g_slowInside{false};
// Keeps g_slowInside true for 300 ms so that another thread can try to remove it while it runs.
void SlowReceiver(const char*, void*)
{
    g_slowInside = true;
    QThread::msleep(300);
    g_slowInside = false;
}

}  // namespace

class NuvixMessagingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void groupJoinAnswers_data();
    void groupJoinAnswers();
    void groupQuitAnswers_data();
    void groupQuitAnswers();
    void groupCreateAndDelete();
    void sentMessageIsStampedByServiceAndNotEchoed_data();
    void sentMessageIsStampedByServiceAndNotEchoed();
    void receivedMessagesKeepTheirConversation_data();
    void receivedMessagesKeepTheirConversation();
    void groupTipsForJoinAndLeave();
    void dismissedGroupReportsToMembers();
    void everyReceiverGetsEachBatch();
    void removedReceiverIsNotCalled();
    void removalFromAnotherThreadWaitsForRunningReceiver();
    void malformedServiceInputIsDropped_data();
    void malformedServiceInputIsDropped();

private:
    // Built once per test object, not per test function, so the log directory and its file carry
    // over from one test to the next.
    QTemporaryDir dir_;
    std::unique_ptr<classroom::ClassroomService> service_;
    // The receiver that init registers for every test.
    MessageLog messages_;
};

void NuvixMessagingTest::init()
{
    service_ = std::make_unique<classroom::ClassroomService>();
    QVERIFY(service_->Start(0));
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service_->Address()));
    const QByteArray config =
        QJsonDocument(QJsonObject{{"sdk_config_log_file_path", dir_.filePath(QStringLiteral("log"))}})
            .toJson(QJsonDocument::Compact);
    QCOMPARE(ZOLInit(uint64_t(service_->SdkAppId()), config.constData()), 0);
    // Reset before registering so that each test counts only its own batches.
    messages_ = MessageLog();
    QCOMPARE(ZOLAddRecvNewMsgCallback(&MessageLog::Record, &messages_), 0);
    CompletionLog log;
    const std::string sig = service_->MakeUserSig(kStudent, 3600);
    QCOMPARE(ZOLLogin(kStudent, sig.c_str(), &CompletionLog::Record, &log), 0);
    // Login completes asynchronously, and QTRY_COMPARE runs the event loop until the completion is
    // recorded.
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 0);
    service_->SignIn(kTeacher);
    service_->SignIn(kOther);
    QCOMPARE(service_->CreateGroup(kTeacher, kGroup), 0);
    QCOMPARE(service_->JoinGroup(kOther, kGroup), 0);
}

void NuvixMessagingTest::cleanup()
{
    // The receiver is removed before ZOLUninit, and the client is shut down before the service it
    // talks to is destroyed.
    ZOLRemoveRecvNewMsgCallback(&MessageLog::Record);
    ZOLUninit();
    service_.reset();
}

void NuvixMessagingTest::groupJoinAnswers_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("memberAlready");
    QTest::addColumn<int>("expected");
    // Each row pairs a group id with the code the join completion must carry. The "already a
    // member" row joins through the service first.
    QTest::newRow("fresh join") << kGroup << false << 0;
    QTest::newRow("already a member") << kGroup << true << 10013;
    QTest::newRow("missing group") << "9999" << false << 10010;
    QTest::newRow("invalid group id") << "bad id!" << false << 10015;
    QTest::newRow("empty group id") << "" << false << 10015;
}

void NuvixMessagingTest::groupJoinAnswers()
{
    QFETCH(QString, group);
    QFETCH(bool, memberAlready);
    QFETCH(int, expected);
    if (memberAlready)
        QCOMPARE(service_->JoinGroup(kStudent, kGroup), 0);
    CompletionLog log;
    QCOMPARE(ZOLGroupJoin(group.toUtf8().constData(), nullptr, &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), expected);
    QVERIFY(log.entries[0].mainThread);
    const std::vector<std::string> members = service_->GroupMembers(kGroup);
    // One entry is expected after a fresh join or an earlier join. For 10010 or 10015 the student
    // never joined kGroup. For example, "missing group" joins "9999", so kGroup must still lack
    // kStudent.
    QCOMPARE(std::count(members.begin(), members.end(), kStudent),
             long(expected == 10010 || expected == 10015 ? 0 : 1));
}

void NuvixMessagingTest::groupQuitAnswers_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("expected");
    QTest::newRow("member") << "member" << 0;
    QTest::newRow("not a member") << "not member" << 10009;
    QTest::newRow("group dissolved") << "dissolved" << 10010;
}

void NuvixMessagingTest::groupQuitAnswers()
{
    QFETCH(QString, situation);
    QFETCH(int, expected);
    // "not member" skips the join. "dissolved" joins and then dismisses the group before the quit
    // is attempted.
    if (situation != "not member")
        QCOMPARE(service_->JoinGroup(kStudent, kGroup), 0);
    if (situation == "dissolved")
        QVERIFY(service_->DismissGroup(kGroup));
    CompletionLog log;
    QCOMPARE(ZOLGroupQuit(kGroup, &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), expected);
    const std::vector<std::string> members = service_->GroupMembers(kGroup);
    // Whatever code the quit reports, the student ends up outside kGroup.
    QVERIFY(std::find(members.begin(), members.end(), kStudent) == members.end());
}

void NuvixMessagingTest::groupCreateAndDelete()
{
    // Describes group 7001 with no initial members. Creating it a second time with the same id
    // must fail with 10021.
    const char* param = R"({"create_group_param_group_id":"7001","create_group_param_group_type":0,)"
                        R"("create_group_param_group_name":"7001","create_group_param_group_member_array":[],)"
                        R"("create_group_param_add_option":2})";
    CompletionLog log;
    QCOMPARE(ZOLGroupCreate(param, &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 0);
    QCOMPARE(ZOLGroupCreate(param, &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 2);
    QCOMPARE(log.LastCode(), 10021);
    // The teacher joins 7001 so that a member other than its creator can receive the report when
    // the group is deleted.
    QCOMPARE(service_->JoinGroup(kTeacher, "7001"), 0);

    // Only the owner may delete; the members then get the group report.
    QCOMPARE(ZOLGroupDelete(kGroup, &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 3);
    // The student created 7001 but not kGroup, so this delete is refused and kGroup survives.
    QCOMPARE(log.LastCode(), 10007);
    QCOMPARE(ZOLGroupDelete("7001", &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 4);
    QCOMPARE(log.LastCode(), 0);
    QVERIFY(service_->GroupMembers("7001").empty());
    // The teacher's newest message must be the report: conversation type 3, element type 8, report
    // type 5, naming group 7001.
    const QJsonObject report = Parse(service_->ReceivedMessages(kTeacher).back());
    QCOMPARE(report.value("message_conv_type").toInt(), 3);
    QCOMPARE(FirstElement(report).value("elem_type").toInt(), 8);
    QCOMPARE(FirstElement(report).value("group_report_elem_report_type").toInt(), 5);
    QCOMPARE(FirstElement(report).value("group_report_elem_group_id").toString(), QStringLiteral("7001"));
}

void NuvixMessagingTest::sentMessageIsStampedByServiceAndNotEchoed_data()
{
    QTest::addColumn<int>("convType");
    QTest::addColumn<QString>("convId");
    QTest::newRow("one-to-one") << 1 << kTeacher;
    QTest::newRow("group") << 2 << kGroup;
}

void NuvixMessagingTest::sentMessageIsStampedByServiceAndNotEchoed()
{
    QFETCH(int, convType);
    QFETCH(QString, convId);
    // Joining lets the group send reach the group, and it also produces a join tip for the
    // student. That tip is awaited and the log is reset, so the no-echo check below starts from
    // zero.
    QCOMPARE(service_->JoinGroup(kStudent, kGroup), 0);
    QTRY_COMPARE(messages_.Count(), 1);  // the student's own join tip
    messages_ = MessageLog();
    // Counting from the teacher's current total lets QTRY wait for exactly one new message.
    const std::size_t before = service_->ReceivedMessages(kTeacher).size();

    CompletionLog log;
    // The client claims to be the teacher; the service knows better.
    QCOMPARE(ZOLMsgSendNewMsg(convId.toUtf8().constData(), ZOLConvType(convType),
                              TextMessage("大家好", kTeacher).c_str(), &CompletionLog::Record, &log),
             0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 0);
    // The completion JSON already names kStudent as sender, not the kTeacher the message claimed.
    QCOMPARE(Parse(log.entries[0].json).value("message_sender").toString(), QString::fromUtf8(kStudent));

    QTRY_COMPARE(service_->ReceivedMessages(kTeacher).size(), before + 1);
    const QJsonObject received = Parse(service_->ReceivedMessages(kTeacher).back());
    QCOMPARE(received.value("message_sender").toString(), QString::fromUtf8(kStudent));
    QCOMPARE(received.value("message_conv_type").toInt(), convType);
    // In a one-to-one conversation the teacher sees it under the sender's id, kStudent. In a group
    // conversation it keeps the group id.
    QCOMPARE(received.value("message_conv_id").toString(), convType == 1 ? QString::fromUtf8(kStudent) : convId);
    QVERIFY(received.value("message_server_time").toDouble() > 0);
    QCOMPARE(FirstElement(received).value("text_elem_content").toString(), QStringLiteral("大家好"));
    if (convType == 2)
        QTRY_COMPARE(service_->ReceivedMessages(kOther).back(), service_->ReceivedMessages(kTeacher).back());
    // Gives any echo time to arrive before asserting that none did.
    Settle();
    QCOMPARE(messages_.Count(), 0);  // never echoed to the sender
}

void NuvixMessagingTest::receivedMessagesKeepTheirConversation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("convType");
    QTest::addColumn<QString>("convId");
    QTest::addColumn<int>("elemType");
    // Each row names how the service sends, and the conversation type, conversation id and element
    // type the student must see. The system row expects an empty conversation id and the element
    // type given in its own JSON.
    QTest::newRow("one-to-one text") << "c2c text" << 1 << kTeacher << 0;
    QTest::newRow("one-to-one custom") << "c2c custom" << 1 << kTeacher << 3;
    QTest::newRow("group text") << "group text" << 2 << kGroup << 0;
    QTest::newRow("group custom with ext") << "group custom" << 2 << kGroup << 3;
    QTest::newRow("system") << "system" << 3 << "" << 8;
}

void NuvixMessagingTest::receivedMessagesKeepTheirConversation()
{
    QFETCH(QString, kind);
    QFETCH(int, convType);
    QFETCH(QString, convId);
    QFETCH(int, elemType);
    QCOMPARE(service_->JoinGroup(kStudent, kGroup), 0);
    // The student's own join tip is awaited and cleared so that only the message under test is
    // counted.
    QTRY_COMPARE(messages_.Count(), 1);
    messages_ = MessageLog();
    if (kind == "c2c text")
        QCOMPARE(service_->SendText(kTeacher, 1, kStudent, "你好"), 0);
    else if (kind == "c2c custom")
        QCOMPARE(service_->SendCustom(kTeacher, 1, kStudent, "{\"type\":\"x\"}"), 0);
    else if (kind == "group text")
        QCOMPARE(service_->SendText(kTeacher, 2, kGroup, "你好"), 0);
    else if (kind == "group custom")
        QCOMPARE(service_->SendCustom(kTeacher, 2, kGroup, "{\"type\":\"x\"}", "QVConferenceExt"), 0);
    else
        service_->SendSystemMessage(kStudent, R"([{"elem_type":8,"group_report_elem_report_type":6}])");
    QTRY_COMPARE(messages_.Count(), 1);
    QVERIFY(messages_.allOnMainThread);
    const QJsonObject message = messages_.LastMessage();
    QCOMPARE(message.value("message_conv_type").toInt(), convType);
    QCOMPARE(message.value("message_conv_id").toString(), convId);
    // System messages, conversation type 3, carry no sender, so an empty string is expected.
    QCOMPARE(message.value("message_sender").toString(), convType == 3 ? QString() : QString::fromUtf8(kTeacher));
    const QJsonObject element = FirstElement(message);
    QCOMPARE(element.value("elem_type").toInt(), elemType);
    if (elemType == 0)
        QCOMPARE(element.value("text_elem_content").toString(), QStringLiteral("你好"));
    if (elemType == 3)
        QCOMPARE(element.value("custom_elem_data").toString(), QStringLiteral("{\"type\":\"x\"}"));
    // Only the group custom row sends an ext value, so only that row checks it.
    if (kind == "group custom")
        QCOMPARE(element.value("custom_elem_ext").toString(), QStringLiteral("QVConferenceExt"));
}

void NuvixMessagingTest::groupTipsForJoinAndLeave()
{
    // The student's own join: a tip type 1 to every member, the joiner included.
    CompletionLog log;
    QCOMPARE(ZOLGroupJoin(kGroup, nullptr, &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(messages_.Count(), 1);
    // Checked only after the tip arrived, and it is already 1, so the completion was recorded
    // first.
    QCOMPARE(log.Count(), 1);  // the completion came first
    QJsonObject tip = FirstElement(messages_.LastMessage());
    QCOMPARE(tip.value("elem_type").toInt(), 5);
    QCOMPARE(tip.value("group_tips_elem_tip_type").toInt(), 1);
    QCOMPARE(tip.value("group_tips_elem_user_array").toArray(), QJsonArray{kStudent});
    // The teacher's copy of the tip names the same joiner.
    QCOMPARE(
        FirstElement(Parse(service_->ReceivedMessages(kTeacher).back())).value("group_tips_elem_user_array").toArray(),
        QJsonArray{kStudent});

    // A third student joins, and kStudent hears of another member's join under the kGroup
    // conversation.
    service_->SignIn("student_3003");
    QCOMPARE(service_->JoinGroup("student_3003", kGroup), 0);
    QTRY_COMPARE(messages_.Count(), 2);
    tip = FirstElement(messages_.LastMessage());
    QCOMPARE(tip.value("group_tips_elem_tip_type").toInt(), 1);
    QCOMPARE(tip.value("group_tips_elem_user_array").toArray(), QJsonArray{"student_3003"});
    QCOMPARE(messages_.LastMessage().value("message_conv_id").toString(), QString::fromUtf8(kGroup));

    // kOther leaves on its own: tip type 2, with the leaver as op user.
    QCOMPARE(service_->QuitGroup(kOther, kGroup), 0);
    QTRY_COMPARE(messages_.Count(), 3);
    tip = FirstElement(messages_.LastMessage());
    QCOMPARE(tip.value("group_tips_elem_tip_type").toInt(), 2);
    QCOMPARE(tip.value("group_tips_elem_op_user").toString(), QString::fromUtf8(kOther));

    // Removed by the owner: type 3, and the removed member hears it too.
    QVERIFY(service_->RemoveFromGroup(kGroup, kStudent));
    QTRY_COMPARE(messages_.Count(), 4);
    tip = FirstElement(messages_.LastMessage());
    QCOMPARE(tip.value("group_tips_elem_tip_type").toInt(), 3);
    QCOMPARE(tip.value("group_tips_elem_user_array").toArray(), QJsonArray{kStudent});
}

void NuvixMessagingTest::dismissedGroupReportsToMembers()
{
    QCOMPARE(service_->JoinGroup(kStudent, kGroup), 0);
    QTRY_COMPARE(messages_.Count(), 1);
    QVERIFY(service_->DismissGroup(kGroup));
    QTRY_COMPARE(messages_.Count(), 2);
    const QJsonObject report = messages_.LastMessage();
    QCOMPARE(report.value("message_conv_type").toInt(), 3);
    const QJsonObject element = FirstElement(report);
    QCOMPARE(element.value("elem_type").toInt(), 8);
    QCOMPARE(element.value("group_report_elem_report_type").toInt(), 5);
    QCOMPARE(element.value("group_report_elem_group_id").toString(), QString::fromUtf8(kGroup));
    CompletionLog log;
    // Once the group is dissolved, sending to it fails with 10010, the same code a join to a
    // missing group gets.
    QCOMPARE(ZOLMsgSendNewMsg(kGroup, kZOLConv_Group, TextMessage("x").c_str(), &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 10010);
}

void NuvixMessagingTest::everyReceiverGetsEachBatch()
{
    MessageLog second;
    // Registered with second first; the next call with the same function swaps in replaced.
    QCOMPARE(ZOLAddRecvNewMsgCallback(&SecondReceiver, &second), 0);
    // Adding again only replaces the user data: still one call per batch.
    MessageLog replaced;
    QCOMPARE(ZOLAddRecvNewMsgCallback(&SecondReceiver, &replaced), 0);
    QCOMPARE(service_->SendText(kTeacher, 1, kStudent, "one"), 0);
    QTRY_COMPARE(messages_.Count(), 1);
    QTRY_COMPARE(replaced.Count(), 1);
    // second stays at 0 because its user data is no longer registered.
    QCOMPARE(second.Count(), 0);
    QVERIFY(messages_.allOnMainThread && replaced.allOnMainThread);
    // No receiver ran inside an API call; delivery happens later on the main thread's event loop.
    QVERIFY(!messages_.anyInsideCall);
    Settle();
    // Still one after Settle, so the repeated registration did not add a second delivery.
    QCOMPARE(replaced.Count(), 1);
    // cleanup removes only MessageLog::Record, so this test removes its own receiver before its
    // local logs go out of scope.
    ZOLRemoveRecvNewMsgCallback(&SecondReceiver);
}

void NuvixMessagingTest::removedReceiverIsNotCalled()
{
    MessageLog selfRemoving;
    g_selfRemovingLog = &selfRemoving;
    MessageLog remover;
    MessageLog second;
    // After init's MessageLog::Record, the order is SelfRemoving, RemovesSecond, Second. The
    // counts below depend on that order.
    QCOMPARE(ZOLAddRecvNewMsgCallback(&SelfRemovingReceiver, &selfRemoving), 0);
    QCOMPARE(ZOLAddRecvNewMsgCallback(&RemovesSecondReceiver, &remover), 0);
    QCOMPARE(ZOLAddRecvNewMsgCallback(&SecondReceiver, &second), 0);
    QCOMPARE(service_->SendText(kTeacher, 1, kStudent, "one"), 0);
    QCOMPARE(service_->SendText(kTeacher, 1, kStudent, "two"), 0);
    // Each SendText arrives as its own batch, so two batches are expected.
    QTRY_COMPARE(messages_.Count(), 2);
    // Removed during its own call: that call completes, none follows.
    QCOMPARE(selfRemoving.Count(), 1);
    // Removed by an earlier receiver of the same walk: not called for that batch.
    QCOMPARE(remover.Count(), 2);
    QCOMPARE(second.Count(), 0);

    // Removed between batches that are already queued: none of them reaches it.
    QCOMPARE(service_->SendText(kTeacher, 1, kStudent, "three"), 0);
    QCOMPARE(service_->SendText(kTeacher, 1, kStudent, "four"), 0);
    // qSleep blocks without processing events, so neither batch can be delivered before the
    // removal below.
    QTest::qSleep(100);  // both batches are queued for the GUI thread by now
    ZOLRemoveRecvNewMsgCallback(&RemovesSecondReceiver);
    QTRY_COMPARE(messages_.Count(), 4);
    Settle();
    // Still 2: neither "three" nor "four" reached the remover, while messages_ got all four.
    QCOMPARE(remover.Count(), 2);
}

void NuvixMessagingTest::removalFromAnotherThreadWaitsForRunningReceiver()
{
    // SlowReceiver ignores its user data, so nullptr is passed.
    QCOMPARE(ZOLAddRecvNewMsgCallback(&SlowReceiver, nullptr), 0);
    std::atomic<bool> removed{false};
    std::atomic<bool> stillInsideAtReturn{true};
    // Waits until SlowReceiver is running on the main thread, removes it, and records whether it
    // was still running when the removal returned.
    std::thread remover([&] {
        while (!g_slowInside)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ZOLRemoveRecvNewMsgCallback(&SlowReceiver);
        stillInsideAtReturn = g_slowInside.load();
        removed = true;
    });
    QCOMPARE(service_->SendText(kTeacher, 1, kStudent, "slow"), 0);
    // QTRY_VERIFY keeps the main event loop running so that the batch is delivered and
    // SlowReceiver runs. Joining first would leave the remover thread waiting for a flag that is
    // never set.
    QTRY_VERIFY(removed.load());
    remover.join();
    // False means the removal returned only after the 300 ms receiver had finished.
    QVERIFY(!stillInsideAtReturn);
}

void NuvixMessagingTest::malformedServiceInputIsDropped_data()
{
    // Each row pairs a raw frame with the reason that the log's drop line must contain.
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("logLine");
    QTest::newRow("not JSON") << QByteArray("{this is not json") << QByteArray("not a JSON object");
    QTest::newRow("JSON array") << QByteArray("[1,2,3]") << QByteArray("not a JSON object");
    QTest::newRow("no op") << QByteArray(R"({"event":"im_messages"})") << QByteArray("no known \"op\"");
    QTest::newRow("messages missing") << QByteArray(R"({"op":"event","event":"im_messages"})")
                                      << QByteArray("no \"messages\" array");
    QTest::newRow("messages not objects")
        << QByteArray(R"({"op":"event","event":"im_messages","messages":[1,"x"]})") << QByteArray("not a JSON object");
    QTest::newRow("reply without seq") << QByteArray(R"({"op":"reply","code":0})")
                                       << QByteArray("\"seq\" or \"code\" missing");
    QTest::newRow("reply nobody waits for")
        << QByteArray(R"({"op":"reply","seq":4242,"code":0})") << QByteArray("no call waits for it");
    QTest::newRow("unknown event") << QByteArray(R"({"op":"event","event":"im_surprise"})")
                                   << QByteArray("unknown \"event\"");
    // 1000 opening brackets exceed the nesting the parser accepts, so the frame is reported as not
    // a JSON object.
    QTest::newRow("nested past the parser's limit") << QByteArray(1000, '[') << QByteArray("not a JSON object");
    QTest::newRow("messages nested past the limit")
        << (QByteArray(R"({"op":"event","event":"im_messages","messages":)") + QByteArray(1000, '['))
        << QByteArray("not a JSON object");
    // Seq values of 2^63 or more, a code of 1e19, and a code of 4294967296 (2^32) are all expected
    // to be logged as a missing seq or code.
    QTest::newRow("reply seq 2^64-1") << QByteArray(R"({"op":"reply","seq":18446744073709551615,"code":0})")
                                      << QByteArray("\"seq\" or \"code\" missing");
    QTest::newRow("reply seq 2^63") << QByteArray(R"({"op":"reply","seq":9223372036854775808,"code":0})")
                                    << QByteArray("\"seq\" or \"code\" missing");
    QTest::newRow("reply code 1e19") << QByteArray(R"({"op":"reply","seq":4242,"code":1e19})")
                                     << QByteArray("\"seq\" or \"code\" missing");
    QTest::newRow("reply code past 32 bits")
        << QByteArray(R"({"op":"reply","seq":4242,"code":4294967296})") << QByteArray("\"seq\" or \"code\" missing");
}

void NuvixMessagingTest::malformedServiceInputIsDropped()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, logLine);
    QFile log(dir_.filePath(QStringLiteral("log/nuvix.log")));
    // dir_ survives across rows, so the log already holds earlier rows' lines. Only bytes appended
    // after this offset are searched, and a missing file counts as size 0.
    const qint64 before = log.exists() ? log.size() : 0;
    QVERIFY(service_->SendRawImFrame(kStudent, frame.toStdString()));
    auto newLines = [&] {
        QFile file(log.fileName());
        // An unopenable file or one that has not grown yields an empty array, so the QTRY below
        // keeps polling.
        if (!file.open(QIODevice::ReadOnly) || file.size() <= before)
            return QByteArray();
        file.seek(before);
        return file.readAll();
    };
    // Waiting for "dropped" first ensures the line is written before its reason is checked. On
    // failure the new log text is printed.
    QTRY_VERIFY(newLines().contains("dropped"));
    QVERIFY2(newLines().contains(logLine), newLines().constData());
    // Nothing reached the receivers and the session still works.
    QCOMPARE(service_->SendText(kTeacher, 1, kStudent, "after"), 0);
    // Exactly one batch means the malformed frame delivered nothing to the receivers.
    QTRY_COMPARE(messages_.Count(), 1);
    QCOMPARE(FirstElement(messages_.LastMessage()).value("text_elem_content").toString(), QStringLiteral("after"));
    QVERIFY(service_->IsOnline(kStudent));
}

QTEST_GUILESS_MAIN(NuvixMessagingTest)
#include "tst_nuvix_messaging.moc"
