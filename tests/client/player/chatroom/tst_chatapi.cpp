/*
 * Tests ChatAPI against an in-process classroom::ClassroomService that acts as the chat server,
 * with ChatOwner recording every slot ChatAPI invokes. init builds a fresh service, owner and API
 * for each test; each test drives the server side through service_ (forcing failures, posting
 * messages, kicking, dropping links) and polls what the owner recorded under
 * testsupport::kWaitLimitMs. cleanup must call Cleanup before freeing the API, and only then
 * checks that no slot ran off the owner's thread. Environment values that never change are set
 * once in initTestCase; the server address is set again in init for each new service.
 */
#include "ChatAPI.h"
#include "ChatOwner.h"

#include "classroom/ClassroomService.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// kRoom and kRoomText must name the same room: tests pass the text form to Login and QueryHistory
// and the number to the service.
constexpr std::int64_t kRoom = 8101;
constexpr char kRoomText[] = "8101";
constexpr char kStudent[] = "stu_cr_1";
constexpr char kTeacher[] = "tea_cr_1";
// The same key goes into the client's environment and into the service through SetChatAppKey, so
// both sides use one value.
constexpr char kAppKey[] = "0123456789abcdef0123456789abcdef";

// Keeps the members' order, so the comparison checks the order in which the owner received them as
// well as who is in the list.
QStringList Accounts(const QVector<nim_chatroom::ChatRoomMemberInfo>& members)
{
    QStringList accounts;
    for (const auto& member : members)
        accounts << QString::fromStdString(member.account);
    return accounts;
}

}  // namespace

class ChatApiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entryGathersFixedAndTemporaryMembers();
    void entryAfterTimeOutStillSucceeds();
    void loginAndEntryFailuresReportTheirCode_data();
    void loginAndEntryFailuresReportTheirCode();
    void firstMemberAnswerWithoutMembersForwardsNothing();
    void sendsAreAcknowledgedExceptCustomOnes_data();
    void sendsAreAcknowledgedExceptCustomOnes();
    void roomMessagesAndNotificationsReachTheOwner();
    void historyHoldsTheNewestHundredNewestFirst();
    void leaveFlagsActAtLogoutInTheirOrder();
    void signOutResultsAreQueuedEvenOnTheSdksOwnThread();
    void anExitByTheServerLogsOut_data();
    void anExitByTheServerLogsOut();
    void multiSpotFromAnotherPcLeaves_data();
    void multiSpotFromAnotherPcLeaves();
    void lostConnectionIsReportedAndLoggedInAgain();
    void malformedCallbackContentsAreReadAsDefaults_data();
    void malformedCallbackContentsAreReadAsDefaults();
    void cleanupIsABarrierForCallbacksInFlight();

private:
    // Init, owner and login as the student; waits for the entry when asked.
    void EnterAsStudent(const QString& roomId = QString::fromLatin1(kRoomText), bool waitForEntry = true);

    // Made the current directory for the whole run; QTemporaryDir removes it when the test object
    // is destroyed.
    QTemporaryDir workDir_;
    std::unique_ptr<classroom::ClassroomService> service_;
    std::unique_ptr<ChatOwner> owner_;
    std::unique_ptr<ChatAPI> api_;
    QString token_;
};

void ChatApiTest::initTestCase()
{
    QVERIFY(workDir_.isValid());
    QVERIFY(QDir::setCurrent(workDir_.path()));
    qputenv("CLASSVUE_NIM_APP_KEY", kAppKey);
    qputenv("CLASSVUE_NIM_DB_KEY", "0123456789ab");
}

void ChatApiTest::init()
{
    service_ = std::make_unique<classroom::ClassroomService>();
    // Start(0) leaves the port open, so the real address is read back below and put in the
    // environment again for each new service.
    QVERIFY(service_->Start(0));
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service_->Address()));
    service_->SetChatAppKey(kAppKey);
    // Tests may replace token_ before logging in, as the wrong-token row does.
    token_ = QString::fromStdString(service_->MakeChatToken(kStudent));
    // The teacher is a fixed member with a nick and is online, which
    // entryGathersFixedAndTemporaryMembers expects at index 2 with onlineState 1.
    service_->CreateChatRoom(kRoom, kTeacher);
    service_->AddChatRoomMember(kRoom, kTeacher, "王老师", true);
    service_->EnterChatRoomAs(kRoom, kTeacher);
    // Both are made new for each test, so slot counts and codes start empty.
    owner_ = std::make_unique<ChatOwner>();
    api_ = std::make_unique<ChatAPI>();
}

void ChatApiTest::cleanup()
{
    // Checks for null because cleanupIsABarrierForCallbacksInFlight cleans up and frees the API
    // itself.
    if (api_)
        api_->Cleanup();
    api_.reset();
    // Checked once the API is gone, so no later slot call can still set the flag.
    QVERIFY2(!owner_ || !owner_->offThread, "a slot ran off the owner's thread");
    owner_.reset();
    service_.reset();
}

void ChatApiTest::EnterAsStudent(const QString& roomId, bool waitForEntry)
{
    // The order Init, SetOwner, Login is kept everywhere. Failure tests pass false because the
    // success slot never comes.
    QVERIFY(api_->Init());
    api_->SetOwner(owner_.get());
    api_->Login(QString::fromLatin1(kStudent), token_, roomId);
    if (waitForEntry)
        QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatLoginSuccess"), 1, testsupport::kWaitLimitMs);
}

void ChatApiTest::entryGathersFixedAndTemporaryMembers()
{
    // From the expected list: a member added with the fourth argument true is listed even when
    // offline, one with the fifth also true only once it entered, and one with false only when
    // online, so temp_offline is absent.
    service_->AddChatRoomMember(kRoom, "fixed_offline", "", true);
    service_->AddChatRoomMember(kRoom, "guest_offline", "", true, true);
    service_->AddChatRoomMember(kRoom, "guest_online", "", true, true);
    service_->EnterChatRoomAs(kRoom, "guest_online");
    service_->EnterChatRoomAs(kRoom, "temp_online");
    service_->AddChatRoomMember(kRoom, "temp_offline", "", false);

    EnterAsStudent();
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomMemberInfoInit"), 1, testsupport::kWaitLimitMs);
    // Fixed first (offline guests dropped), then every temporary member online, the student included.
    QCOMPARE(Accounts(owner_->members),
             (QStringList{"fixed_offline", "guest_online", "tea_cr_1", kStudent, "temp_online"}));
    // Login success arrives before the member list.
    QCOMPARE(owner_->calls.first(), QStringLiteral("onNIMChatLoginSuccess"));
    QCOMPARE(owner_->Count("onNIMChatLoginFaild"), 0);
    QCOMPARE(owner_->members.at(2).nick, std::string("王老师"));
    QCOMPARE(owner_->members.at(2).onlineState, 1);
    QCOMPARE(owner_->members.at(0).onlineState, 0);
}

void ChatApiTest::entryAfterTimeOutStillSucceeds()
{
    // A 408 answer to the entry must count as neither a failure nor a lost entry: the member list
    // still follows.
    service_->FailNext("chatroom_enter", 408);
    EnterAsStudent();
    QCOMPARE(owner_->Count("onNIMChatLoginFaild"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomMemberInfoInit"), 1, testsupport::kWaitLimitMs);
}

void ChatApiTest::loginAndEntryFailuresReportTheirCode_data()
{
    QTest::addColumn<QString>("faultKind");
    QTest::addColumn<int>("faultCode");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<int>("expected");

    // Columns: server call to fail next (empty for none) with its code, token to use instead
    // (empty keeps the made one), room id as text, and the code the failure slot must carry.
    QTest::newRow("wrong token") << QString() << 0 << "not-the-token" << kRoomText << 302;
    QTest::newRow("login refused") << "nim_login" << 417 << QString() << kRoomText << 417;
    QTest::newRow("entry refused") << "chatroom_enter" << 13003 << QString() << kRoomText << 13003;
    // Not a number: room 0, which has no chat room; its empty enter token fails the entry.
    QTest::newRow("room id not a number") << QString() << 0 << QString() << "abc" << 302;
    // Room 777 was never created, so it fails with the same 302 as a wrong token.
    QTest::newRow("unknown room") << QString() << 0 << QString() << "777" << 302;
}

void ChatApiTest::loginAndEntryFailuresReportTheirCode()
{
    QFETCH(QString, faultKind);
    QFETCH(int, faultCode);
    QFETCH(QString, token);
    QFETCH(QString, roomId);
    QFETCH(int, expected);
    if (!faultKind.isEmpty())
        service_->FailNext(faultKind.toStdString(), faultCode);
    if (!token.isEmpty())
        token_ = token;
    EnterAsStudent(roomId, false);
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatLoginFaild"), 1, testsupport::kWaitLimitMs);
    // Exactly one code, so a single failure is reported and nothing else wrote a code.
    QCOMPARE(owner_->codes, QList<int>{expected});
    QCOMPARE(owner_->Count("onNIMChatLoginSuccess"), 0);
}

void ChatApiTest::firstMemberAnswerWithoutMembersForwardsNothing()
{
    // A room without fixed members: the teacher is an ordinary online member here.
    service_->CreateChatRoom(kRoom + 1, kTeacher);
    // Only this temporary member enters the new room; no member is added to it as fixed.
    service_->EnterChatRoomAs(kRoom + 1, "temp_online");
    EnterAsStudent(QString::number(kRoom + 1));
    // The send's acknowledgement comes after the member answer on the same link.
    api_->SendTextMessage(QStringLiteral("hello"));
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomSendMsgRes"), 1, testsupport::kWaitLimitMs);
    // The acknowledgement has already arrived, so the member answer was handled by now; a zero
    // count means nothing was forwarded, not that it is late.
    QCOMPARE(owner_->Count("onNIMChatRoomMemberInfoInit"), 0);
}

void ChatApiTest::sendsAreAcknowledgedExceptCustomOnes_data()
{
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<int>("bytes");  // of the text; 0: a short one
    QTest::addColumn<QList<int>>("expected");
    // The first code is for the tested send and the second for the "after" text. A custom send
    // gets no answer, so its rows list only the "after" code.
    QTest::newRow("text") << false << false << 0 << QList<int>{200, 200};
    QTest::newRow("text while muted") << true << false << 0 << QList<int>{13004, 13004};
    // 65537 'x' characters, one byte each in UTF-8: one byte over 64 KiB. Only that send is
    // refused with 414; the short text after it still gets 200.
    QTest::newRow("text over the room's size limit") << false << false << 64 * 1024 + 1 << QList<int>{414, 200};
    QTest::newRow("custom") << false << true << 0 << QList<int>{200};
    QTest::newRow("custom while muted") << true << true << 0 << QList<int>{13004};
}

void ChatApiTest::sendsAreAcknowledgedExceptCustomOnes()
{
    QFETCH(bool, muted);
    QFETCH(bool, custom);
    QFETCH(int, bytes);
    QFETCH(QList<int>, expected);
    EnterAsStudent();
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomMemberInfoInit"), 1, testsupport::kWaitLimitMs);
    if (muted) {
        service_->MuteChatMember(kRoom, kStudent, true);
        // Waiting for the mute notification orders the mute before the sends below.
        QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomNotification"), 1, testsupport::kWaitLimitMs);
    }
    if (custom)
        api_->SendCustomMessage("{\n   \"action\" : \"request\"\n}\n");
    else
        api_->SendTextMessage(bytes > 0 ? QString(bytes, QLatin1Char('x')) : QStringLiteral("老师好"));
    // A text after it shows where the first one's answer would have been.
    api_->SendTextMessage(QStringLiteral("after"));
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomSendMsgRes"), expected.size(), testsupport::kWaitLimitMs);
    // A short extra wait lets a stray extra answer show up before the codes are compared.
    QTest::qWait(50);
    QCOMPARE(owner_->codes, expected);

    // The teacher sees what got through, with its type.
    QTRY_VERIFY_WITH_TIMEOUT(!service_->ChatRoomInbox(kRoom, kTeacher).empty(), testsupport::kWaitLimitMs);
    const auto inbox = service_->ChatRoomInbox(kRoom, kTeacher);
    bool sawCustom = false;
    // Custom frames carry msg_type 100; one must reach the teacher only when a custom send was
    // made unmuted.
    for (const std::string& frame : inbox)
        sawCustom = sawCustom || frame.find("\"msg_type\":100") != std::string::npos;
    QCOMPARE(sawCustom, custom && !muted);
}

void ChatApiTest::roomMessagesAndNotificationsReachTheOwner()
{
    EnterAsStudent();
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomMemberInfoInit"), 1, testsupport::kWaitLimitMs);
    // The enter and leave of stu_cr_2 give two notifications, 301 then 302; the two posts give a
    // text (type 0) and a custom message (type 100).
    service_->EnterChatRoomAs(kRoom, "stu_cr_2", "李四");
    QCOMPARE(service_->PostChatMessage(kRoom, kTeacher, 0, "<b>上课了</b>"), 200);
    QCOMPARE(service_->PostChatMessage(kRoom, kTeacher, 100, "{\"action\":\"accept\"}"), 200);
    service_->LeaveChatRoomAs(kRoom, "stu_cr_2");
    QTRY_COMPARE_WITH_TIMEOUT(owner_->received.size(), 2, testsupport::kWaitLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(owner_->notifications.size(), 2, testsupport::kWaitLimitMs);

    const nim_chatroom::ChatRoomMessage& text = owner_->received.at(0);
    QCOMPARE(text.fromAccount, std::string(kTeacher));
    QCOMPARE(text.fromNick, std::string("王老师"));
    QCOMPARE(text.type, 0);
    QCOMPARE(text.attachment, std::string("<b>上课了</b>"));  // carried as it came
    // A millisecond time tag, so it must be larger than this bound.
    QVERIFY(text.timeTag > 1600000000000LL);
    QCOMPARE(owner_->received.at(1).type, 100);

    const nim_chatroom::ChatRoomNotification& entered = owner_->notifications.at(0);
    QCOMPARE(entered.id, 301);
    QCOMPARE(entered.operatorAccount, std::string("stu_cr_2"));
    QCOMPARE(entered.targetAccounts, (std::list<std::string>{"stu_cr_2"}));
    QCOMPARE(entered.targetNicks, (std::list<std::string>{"李四"}));
    QCOMPARE(owner_->notifications.at(1).id, 302);
}

void ChatApiTest::historyHoldsTheNewestHundredNewestFirst()
{
    // 120 texts m0 to m119, plus 12 custom messages for i = 0, 10, ..., 110.
    for (int i = 0; i < 120; ++i) {
        QCOMPARE(service_->PostChatMessage(kRoom, kTeacher, 0, "m" + std::to_string(i)), 200);
        if (i % 10 == 0)  // custom messages are not part of the text history
            service_->PostChatMessage(kRoom, kTeacher, 100, "{}");
    }
    EnterAsStudent();
    api_->QueryHistory(QString::fromLatin1(kRoomText));
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomLogMessageRecv"), 1, testsupport::kWaitLimitMs);
    // Newest 100 of the 120 texts: m119 down to m20, with no custom message in between.
    QCOMPARE(owner_->history.size(), std::size_t(100));
    int expected = 119;
    for (const auto& message : owner_->history) {
        QCOMPARE(message.attachment, "m" + std::to_string(expected--));
        QCOMPARE(message.type, 0);
    }
}

// Logout forwards only one pending leave flag per call, and by a fixed order of its own rather
// than the order in which the flags were set.
void ChatApiTest::leaveFlagsActAtLogoutInTheirOrder()
{
    QVERIFY(api_->Init());
    api_->SetOwner(owner_.get());
    // Neither in the room nor logged in: nothing happens, the flag stays set.
    api_->LeaveAndCloseWindow();
    QTest::qWait(200);
    QVERIFY(owner_->calls.isEmpty());

    api_->Login(QString::fromLatin1(kStudent), token_, QString::fromLatin1(kRoomText));
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatLoginSuccess"), 1, testsupport::kWaitLimitMs);
    // Relogin comes before close-window: one logout forwards only it.
    api_->ExitRoomForRelogin();
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatAccountReLogin"), 1, testsupport::kWaitLimitMs);
    QTest::qWait(100);
    QCOMPARE(owner_->Count("onNIMChatCloseWindow"), 0);
    // Confirms the client really logged out on the server before the next step.
    QTRY_VERIFY_WITH_TIMEOUT(!service_->ChatClientOnline(kStudent), testsupport::kWaitLimitMs);

    // The next logout acts on the flag still pending.
    api_->Logout();
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatCloseWindow"), 1, testsupport::kWaitLimitMs);

    // Logged out now: three flags gather, and each logout forwards the first pending.
    const int before = owner_->calls.size();
    // Set in the order close-window, close-main-window, relogin; the expected list below shows
    // them forwarded as close-main-window, relogin, close-window.
    api_->LeaveAndCloseWindow();
    api_->LeaveAndCloseMainWindow();
    api_->ExitRoomForRelogin();  // not in a room: the exit is answered at once, then logs out
    QTRY_COMPARE_WITH_TIMEOUT(owner_->calls.size(), before + 1, testsupport::kWaitLimitMs);
    api_->Logout();
    QTRY_COMPARE_WITH_TIMEOUT(owner_->calls.size(), before + 2, testsupport::kWaitLimitMs);
    api_->Logout();
    QTRY_COMPARE_WITH_TIMEOUT(owner_->calls.size(), before + 3, testsupport::kWaitLimitMs);
    // All three flags were used; this one must forward nothing.
    api_->Logout();  // nothing pending any more
    QTest::qWait(200);
    QCOMPARE(owner_->calls.mid(before),
             (QStringList{"onNIMChatAccountCloseMainWindow", "onNIMChatAccountReLogin", "onNIMChatCloseWindow"}));

    // A close of the window dropped before the logout is not forwarded.
    api_->LeaveAndCloseWindow();
    // Cancelling clears the close-window flag, so the later logout forwards nothing and the count
    // stays at three.
    api_->CancelCloseWindow();
    api_->Logout();
    QTest::qWait(200);
    QCOMPARE(owner_->calls.size(), before + 3);
}

namespace {

// Runs work on the chat SDK's callback thread, after what the SDK has queued
// there already: a logout of a client that has no link is answered there.
void OnSdkThread(std::function<void()> work)
{
    using Callback = void (*)(const char*, const void*);
    using Logout = void (*)(int, const char*, Callback, const void*);
    // Opened by name only to get nim_client_logout; dlclose drops the reference taken here.
    void* client = dlopen("libnim.so", RTLD_NOW | RTLD_LOCAL);
    QVERIFY(client);
    const auto logout = reinterpret_cast<Logout>(dlsym(client, "nim_client_logout"));
    QVERIFY(logout);
    // On the heap because the callback runs after this function returns; the callback runs it once
    // and deletes it.
    auto* held = new std::function<void()>(std::move(work));
    // A lambda with no captures turns into the plain function pointer the C callback type needs.
    logout(
        1, "",
        [](const char*, const void* data) {
            auto* task = static_cast<std::function<void()>*>(const_cast<void*>(data));
            (*task)();
            delete task;
        },
        held);
    dlclose(client);
}

}  // namespace

void ChatApiTest::signOutResultsAreQueuedEvenOnTheSdksOwnThread()
{
    QVERIFY(api_->Init());
    api_->SetOwner(owner_.get());
    // The owner lives on the thread the SDK calls back on: a direct call would run
    // its slot inside the SDK's callback.
    std::atomic<QThread*> sdkThread{nullptr};
    // Gets the SDK callback thread so the owner can be moved onto it.
    OnSdkThread([&] { sdkThread = QThread::currentThread(); });
    QTRY_VERIFY_WITH_TIMEOUT(sdkThread.load() != nullptr, testsupport::kWaitLimitMs);
    QThread* gui = QThread::currentThread();
    // From now on the owner's own thread is the SDK's, so ChatAPI must still deliver through the
    // owner's event queue.
    owner_->moveToThread(sdkThread);

    // Only the flag is set; the logout after it is answered on the SDK thread.
    api_->LeaveAndCloseWindow();  // in no room and not logged in: only the flag
    api_->Logout();
    std::atomic<int> duringCallback{-1};
    std::atomic<int> fromQueue{-1};
    // Runs after the logout answer on the same thread. A count of 0 here proves the slot was not
    // called inside the callback; sending the posted MetaCall events then delivers the queued
    // call, giving 1.
    OnSdkThread([&] {
        duringCallback = owner_->Count("onNIMChatCloseWindow");
        QCoreApplication::sendPostedEvents(owner_.get(), QEvent::MetaCall);
        fromQueue = owner_->Count("onNIMChatCloseWindow");
        // Moves the owner back so cleanup's thread check and its deletion happen on the test
        // thread.
        owner_->moveToThread(gui);
    });
    QTRY_VERIFY_WITH_TIMEOUT(fromQueue.load() != -1, testsupport::kWaitLimitMs);
    QCOMPARE(duringCallback.load(), 0);
    QCOMPARE(fromQueue.load(), 1);
    QCOMPARE(owner_->thread(), gui);
}

void ChatApiTest::anExitByTheServerLogsOut_data()
{
    QTest::addColumn<bool>("closeRoom");
    QTest::newRow("kicked") << false;
    QTest::newRow("room closed") << true;
}

void ChatApiTest::anExitByTheServerLogsOut()
{
    QFETCH(bool, closeRoom);
    EnterAsStudent();
    QVERIFY(service_->ChatClientOnline(kStudent));
    if (closeRoom)
        QVERIFY(service_->CloseChatRoom(kRoom));
    else
        QVERIFY(service_->KickChatMember(kRoom, kStudent));
    QTRY_VERIFY_WITH_TIMEOUT(!service_->ChatClientOnline(kStudent), testsupport::kWaitLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomNotification"), 1, testsupport::kWaitLimitMs);
    // A kick is reported as notification 306 and a closed room as 310; either way the client also
    // logs out.
    QCOMPARE(owner_->notifications.at(0).id, closeRoom ? 310 : 306);
}

void ChatApiTest::multiSpotFromAnotherPcLeaves_data()
{
    QTest::addColumn<int>("clientType");
    QTest::addColumn<bool>("leaves");
    // Only another Windows PC login (type 4) makes the client leave; phone (1) and web (16) logins
    // leave it online.
    QTest::newRow("windows pc") << 4 << true;
    QTest::newRow("phone") << 1 << false;
    QTest::newRow("web") << 16 << false;
}

void ChatApiTest::multiSpotFromAnotherPcLeaves()
{
    QFETCH(int, clientType);
    QFETCH(bool, leaves);
    EnterAsStudent();
    service_->LoginChatElsewhere(kStudent, clientType);
    if (leaves) {
        QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatMultiSpotLogin"), 1, testsupport::kWaitLimitMs);
        QVERIFY(!service_->ChatClientOnline(kStudent));
    } else {
        // Waits a fixed time, since the check is that no slot comes.
        QTest::qWait(300);
        QCOMPARE(owner_->Count("onNIMChatMultiSpotLogin"), 0);
        QVERIFY(service_->ChatClientOnline(kStudent));
    }
}

void ChatApiTest::lostConnectionIsReportedAndLoggedInAgain()
{
    EnterAsStudent();
    // Exactly one link of the student was dropped; the client must report it and log in again by
    // itself.
    QCOMPARE(service_->DropChatClient(kStudent), std::size_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatDisconnect"), 1, testsupport::kWaitLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatReLoginRes"), 1, testsupport::kWaitLimitMs);
    // The relogin result 200 is the only code recorded.
    QCOMPARE(owner_->codes, QList<int>{200});
    QVERIFY(service_->ChatClientOnline(kStudent));
}

void ChatApiTest::malformedCallbackContentsAreReadAsDefaults_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("slot");
    // Each row sends one bad frame; the non-JSON frame sent after it must not produce a slot, so
    // the count stays 1.
    QTest::newRow("message not an object")
        << QByteArray(R"({"op":"event","event":"chatroom_msg","message":"text"})") << "onNIMChatRoomMessageRecv";
    QTest::newRow("message members of wrong types")
        << QByteArray(
               R"({"op":"event","event":"chatroom_msg","message":{"msg_type":"0","time":1e300,"from_id":7,"msg_attach":[1]}})")
        << "onNIMChatRoomMessageRecv";
    QTest::newRow("message without members")
        << QByteArray(R"({"op":"event","event":"chatroom_msg"})") << "onNIMChatRoomMessageRecv";
    QTest::newRow("notification lists of wrong types")
        << QByteArray(
               R"({"op":"event","event":"chatroom_notification","notification":{"id":"301","target":"a","target_nick":[1,null]}})")
        << "onNIMChatRoomNotification";
}

void ChatApiTest::malformedCallbackContentsAreReadAsDefaults()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, slot);
    EnterAsStudent();
    QVERIFY(service_->SendRawChatRoomFrame(kRoom, kStudent, frame.toStdString()));
    QVERIFY(service_->SendRawChatRoomFrame(kRoom, kStudent, "not json at all"));
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count(slot), 1, testsupport::kWaitLimitMs);
    for (const auto& message : owner_->received) {
        QCOMPARE(message.type, 0);
        QCOMPARE(message.timeTag, std::int64_t(0));
        QCOMPARE(message.fromAccount, std::string());
        QCOMPARE(message.attachment, std::string());
    }
    for (const auto& notification : owner_->notifications) {
        QCOMPARE(notification.id, 0);
        QVERIFY(notification.targetAccounts.empty());
        QCOMPARE(notification.targetNicks, (std::list<std::string>{"", ""}));
    }
    // The link still works.
    api_->SendTextMessage(QStringLiteral("still here"));
    QTRY_COMPARE_WITH_TIMEOUT(owner_->Count("onNIMChatRoomSendMsgRes"), 1, testsupport::kWaitLimitMs);
}

void ChatApiTest::cleanupIsABarrierForCallbacksInFlight()
{
    EnterAsStudent();
    std::atomic<bool> flooding{true};
    // Posts without pause until stopped, so callbacks are still arriving while Cleanup runs.
    std::thread teacher([&] {
        while (flooding)
            service_->PostChatMessage(kRoom, kTeacher, 0, "flood");
    });
    // More than 20 messages shows the flood reaches the owner before the clean-up.
    QTRY_VERIFY_WITH_TIMEOUT(owner_->received.size() > 20, testsupport::kWaitLimitMs);
    api_->Cleanup();
    // Nothing of the SDK may reach the object once Cleanup returned: free it now.
    api_.reset();
    // Slot calls queued before Cleanup returned may still land; the count taken afterwards is the
    // baseline.
    QTest::qWait(300);  // let queued slot calls made before the clean-up arrive
    const int settled = owner_->received.size();
    QTest::qWait(300);
    // The flood is stopped only after the second wait, so messages keep arriving on the server all
    // through it.
    flooding = false;
    teacher.join();
    // An unchanged count means no callback reached the owner after Cleanup, though the teacher
    // kept posting.
    QCOMPARE(owner_->received.size(), settled);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ChatApiTest)
#include "tst_chatapi.moc"
