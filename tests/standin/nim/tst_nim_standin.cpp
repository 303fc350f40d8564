// The chat-room SDK stand-in's own guarantees, called directly: callbacks on its
// own threads and never inside the call, exactly one completion for an accepted
// call, and clean-up as a barrier (also from inside one of its callbacks).
#include "NimSdk.h"

#include "classroom/ClassroomService.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

extern "C" {
bool nim_client_init(const char*, const char*, const char*);
void nim_client_login(const char*, const char*, const char*, const char*, NimJsonCallback, const void*);
void nim_client_logout(int, const char*, NimJsonCallback, const void*);
void nim_client_cleanup(const char*);
void nim_client_reg_disconnect_cb(const char*, NimJsonCallback, const void*);
void nim_plugin_chatroom_request_enter_async(std::int64_t, const char*, NimEnterTokenCallback, const void*);
const char* nim_tool_get_uuid();
bool nim_chatroom_init(const char*, const char*);
bool nim_chatroom_enter(std::int64_t, const char*, const char*, const char*);
void nim_chatroom_reg_enter_cb(const char*, NimChatRoomEnterCallback, const void*);
void nim_chatroom_cleanup(const char*);
void nim_chatroom_send_msg(std::int64_t, const char*, const char*);
void nim_chatroom_reg_send_msg_ack_cb(const char*, NimChatRoomAckCallback, const void*);
void nim_chatroom_get_members_online_async(std::int64_t, const char*, const char*, NimChatRoomQueryCallback,
                                           const void*);
}

namespace {

// The same key is set on the service, placed in Config and passed to login; all three must match
// for login to succeed.
constexpr char kAppKey[] = "00112233445566778899aabbccddeeff";

// What the callbacks saw; filled on the stand-in's threads.
struct Seen {
    // Guards texts, codes and threads; count is atomic so waits can read it without the lock.
    std::mutex mutex;
    QStringList texts;
    QList<int> codes;
    std::set<std::thread::id> threads;
    std::atomic<int> count{0};
    // Read by OnJson on the library's thread; it is set before login and not changed afterwards.
    bool cleanupInCallback = false;

    // The new count. The count goes up last, outside the lock: once it shows, a
    // test waiting for it may let this go.
    int Add(const char* text, int code)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            texts << QString::fromUtf8(text);
            codes << code;
            // Thread ids let a test show that no callback ran on the calling thread.
            threads.insert(std::this_thread::get_id());
        }
        return ++count;
    }
};

// The Seen passed as user data comes back as const void*, so the cast drops const. The flag is
// read before Add, and only the first callback (new count 1) cleans up.
void OnJson(const char* json, const void* seen)
{
    auto* s = const_cast<Seen*>(static_cast<const Seen*>(seen));
    const bool cleanUp = s->cleanupInCallback;
    if (s->Add(json, 0) == 1 && cleanUp)
        nim_client_cleanup("");  // ends the callbacks from inside one of them
}

void OnToken(int code, const char* token, const char*, const void* seen)
{
    const_cast<Seen*>(static_cast<const Seen*>(seen))->Add(token, code);
}

void OnQuery(std::int64_t, int code, const char* json, const char*, const void* seen)
{
    const_cast<Seen*>(static_cast<const Seen*>(seen))->Add(json, code);
}

void OnAck(std::int64_t, int code, const char* json, const char*, const void* seen)
{
    const_cast<Seen*>(static_cast<const Seen*>(seen))->Add(json, code);
}

// Only the authenticated step is counted; every other enter step is ignored.
void OnEnter(std::int64_t, int step, int code, const char*, const char*, const void* seen)
{
    if (step == nim_chatroom::enter_step::kAuthenticated)
        const_cast<Seen*>(static_cast<const Seen*>(seen))->Add("", code);
}

// Callbacks run on the library's threads: waits for them without an event loop,
// closely enough for a test that repeats a step many times.
bool Reaches(const std::atomic<int>& count, int wanted)
{
    // Polls every millisecond until the deadline and fails on timeout. It also fails when the
    // count has overshot, so an extra callback is caught.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kWaitLimitMs);
    while (count.load() < wanted) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return count.load() == wanted;
}

std::string Config()
{
    // Builds {"app_key":"<key>","global_config":{"login_retry_max_times":1}}, the only
    // configuration the tests' successful inits use.
    return std::string(R"({"app_key":")") + kAppKey + R"(","global_config":{"login_retry_max_times":1}})";
}

}  // namespace

class NimStandinTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void initWithoutApplicationKeyFails();
    void loginReportsItsStepsOnTheLibrarysThread();
    void cleanupFromInsideACallbackIsTheLastCallback();
    void callsWithoutSessionCompleteOnce_data();
    void callsWithoutSessionCompleteOnce();
    void droppedLinksGoWithoutEndingTheProcess_data();
    void droppedLinksGoWithoutEndingTheProcess();
    void uuidsAreFresh();
    void malformedReplyIsNoAnswer_data();
    void malformedReplyIsNoAnswer();

private:
    QTemporaryDir dir_;
    std::unique_ptr<classroom::ClassroomService> service_;
    std::string token_;
};

void NimStandinTest::initTestCase()
{
    QVERIFY(dir_.isValid());
}

// A fresh service per test with the chat key, a token for stu_nim and its address in the
// environment; all are ready before any init call.
void NimStandinTest::init()
{
    service_ = std::make_unique<classroom::ClassroomService>();
    QVERIFY(service_->Start(0));
    service_->SetChatAppKey(kAppKey);
    token_ = service_->MakeChatToken("stu_nim");
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service_->Address()));
}

void NimStandinTest::cleanup()
{
    // The chat room is cleaned before the client. Some tests already cleaned up, so a second
    // cleanup must be accepted.
    nim_chatroom_cleanup("");
    nim_client_cleanup("");
    service_.reset();
}

// Init is refused without an application key and on text that is not JSON. A valid init creates
// the data folder named by the path, trailing slash included.
void NimStandinTest::initWithoutApplicationKeyFails()
{
    const QByteArray data = (dir_.path() + "/bin/").toUtf8();
    QVERIFY(!nim_client_init(data.constData(), "", R"({"global_config":{}})"));
    QVERIFY(!nim_client_init(data.constData(), "", "not json"));
    QVERIFY(nim_client_init(data.constData(), "", Config().c_str()));
    QVERIFY2(QDir(dir_.path() + "/bin").exists(), "the data folder is made");
}

// Login reports step 1 and then step 3, both with err_code 200, never on the calling thread, and
// the service then sees the client online.
void NimStandinTest::loginReportsItsStepsOnTheLibrarysThread()
{
    QVERIFY(nim_client_init(dir_.path().toUtf8().constData(), "", Config().c_str()));
    Seen seen;
    nim_client_login(kAppKey, "stu_nim", token_.c_str(), "", &OnJson, &seen);
    QTRY_COMPARE_WITH_TIMEOUT(seen.count.load(), 2, testsupport::kWaitLimitMs);
    QCOMPARE(seen.texts.at(0), QStringLiteral(R"({"err_code":200,"login_step":1})"));
    QCOMPARE(seen.texts.at(1), QStringLiteral(R"({"err_code":200,"login_step":3})"));
    // The texts are read without the lock once count reaches 2, which Add raises only after
    // releasing it.
    QVERIFY(seen.threads.count(std::this_thread::get_id()) == 0);
    QVERIFY(service_->ChatClientOnline("stu_nim"));
}

// A cleanup made inside the first callback is the last callback: nothing follows in 300 ms. A
// later init and login work as before.
void NimStandinTest::cleanupFromInsideACallbackIsTheLastCallback()
{
    QVERIFY(nim_client_init(dir_.path().toUtf8().constData(), "", Config().c_str()));
    Seen seen;
    seen.cleanupInCallback = true;
    nim_client_login(kAppKey, "stu_nim", token_.c_str(), "", &OnJson, &seen);
    QTRY_COMPARE_WITH_TIMEOUT(seen.count.load(), 1, testsupport::kWaitLimitMs);
    QTest::qWait(300);
    QCOMPARE(seen.count.load(), 1);

    // Started again, it works as before.
    Seen again;
    QVERIFY(nim_client_init(dir_.path().toUtf8().constData(), "", Config().c_str()));
    nim_client_login(kAppKey, "stu_nim", token_.c_str(), "", &OnJson, &again);
    QTRY_COMPARE_WITH_TIMEOUT(again.count.load(), 2, testsupport::kWaitLimitMs);
}

// call selects the operation in the test body; code is the single completion's code, 0 for logout
// and 1000 for the room calls made outside any room.
void NimStandinTest::callsWithoutSessionCompleteOnce_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("code");
    QTest::newRow("logout") << 0 << 0;
    QTest::newRow("enter token") << 1 << 1000;
    QTest::newRow("send outside a room") << 2 << 1000;
    QTest::newRow("members outside a room") << 3 << 1000;
}

void NimStandinTest::callsWithoutSessionCompleteOnce()
{
    QFETCH(int, call);
    QFETCH(int, code);
    QVERIFY(nim_client_init(dir_.path().toUtf8().constData(), "", Config().c_str()));
    // Sending takes no callback of its own, so the acknowledgement callback registered next is how
    // its completion is seen.
    QVERIFY(nim_chatroom_init("", ""));
    Seen seen;
    nim_chatroom_reg_send_msg_ack_cb("", &OnAck, &seen);
    switch (call) {
    case 0:
        nim_client_logout(1, "", &OnJson, &seen);
        break;
    case 1:
        // Room 5 was never entered; each of these calls must still complete exactly once.
        nim_plugin_chatroom_request_enter_async(5, "", &OnToken, &seen);
        break;
    case 2:
        nim_chatroom_send_msg(5, R"({"msg_type":0,"msg_attach":"x"})", "");
        break;
    default:
        nim_chatroom_get_members_online_async(5, R"({"type":0})", "", &OnQuery, &seen);
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(seen.count.load(), 1, testsupport::kWaitLimitMs);
    QTest::qWait(200);
    QCOMPARE(seen.count.load(), 1);
    QCOMPARE(seen.codes.at(0), code);
    if (call == 3)
        QCOMPARE(seen.texts.at(0), QStringLiteral("[]"));
    // Unregistered before seen leaves scope, so later tests cannot reach it.
    nim_chatroom_reg_send_msg_ack_cb("", nullptr, nullptr);
}

void NimStandinTest::droppedLinksGoWithoutEndingTheProcess_data()
{
    QTest::addColumn<bool>("cleanUp");
    QTest::newRow("logged in again after each drop") << false;
    QTest::newRow("cleaned up right after each drop") << true;
}

void NimStandinTest::droppedLinksGoWithoutEndingTheProcess()
{
    // A link the service ends is let go from its own reader thread's report; that
    // thread must never be the one that destroys it (the process would abort).
    QFETCH(bool, cleanUp);
    const QByteArray data = dir_.path().toUtf8();
    // 150 rounds to catch a race between the reader thread that reports the drop and the code that
    // lets the link go.
    for (int round = 0; round < 150; ++round) {
        QVERIFY(nim_client_init(data.constData(), "", Config().c_str()));
        Seen lost;
        nim_client_reg_disconnect_cb("", &OnJson, &lost);
        Seen login;
        nim_client_login(kAppKey, "stu_nim", token_.c_str(), "", &OnJson, &login);
        QVERIFY(Reaches(login.count, 2));
        QVERIFY(service_->DropChatClient("stu_nim") >= 1);  // an earlier link may not have ended there yet
        if (cleanUp) {
            nim_client_cleanup("");
            // Cleaning up at once races the drop report.
            continue;
        }
        // Otherwise the round waits for the disconnect report and then unregisters, since lost
        // ends with the round.
        QVERIFY(Reaches(lost.count, 1));
        nim_client_reg_disconnect_cb("", nullptr, nullptr);
    }
    nim_client_cleanup("");
}

// 1000 ids, each 36 characters long, and none repeats.
void NimStandinTest::uuidsAreFresh()
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string uuid = nim_tool_get_uuid();
        QCOMPARE(uuid.size(), std::size_t(36));
        QVERIFY(seen.insert(uuid).second);
    }
}

void NimStandinTest::malformedReplyIsNoAnswer_data()
{
    // %1 stands for every sequence number the room's link may have used.
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("no code") << QByteArray(R"({"op":"reply","seq":%1,"data":{}})");
    QTest::newRow("code a text") << QByteArray(R"({"op":"reply","seq":%1,"code":"200"})");
    // 4294967496 is 2^32 + 200; cut to 32 bits it would read as 200, the success code.
    QTest::newRow("code past 32 bits") << QByteArray(R"({"op":"reply","seq":%1,"code":4294967496})");
}

// Logs in, takes an entry token (200) and enters the room (200). While the service holds the send,
// forged replies for seq 1 to 200 must not complete it. Once released, the real answer gives
// exactly one acknowledgement with 200.
void NimStandinTest::malformedReplyIsNoAnswer()
{
    QFETCH(QByteArray, frame);
    constexpr std::int64_t kRoom = 7301;
    service_->CreateChatRoom(kRoom, "tea_nim");
    QVERIFY(nim_client_init(dir_.path().toUtf8().constData(), "", Config().c_str()));
    Seen login;
    nim_client_login(kAppKey, "stu_nim", token_.c_str(), "", &OnJson, &login);
    QTRY_COMPARE_WITH_TIMEOUT(login.count.load(), 2, testsupport::kWaitLimitMs);
    Seen token;
    nim_plugin_chatroom_request_enter_async(kRoom, "", &OnToken, &token);
    QTRY_COMPARE_WITH_TIMEOUT(token.count.load(), 1, testsupport::kWaitLimitMs);
    QCOMPARE(token.codes.at(0), 200);
    QVERIFY(nim_chatroom_init("", ""));
    Seen entered;
    nim_chatroom_reg_enter_cb("", &OnEnter, &entered);
    QVERIFY(nim_chatroom_enter(kRoom, token.texts.at(0).toUtf8().constData(), "{}", ""));
    QTRY_COMPARE_WITH_TIMEOUT(entered.count.load(), 1, testsupport::kWaitLimitMs);
    QCOMPARE(entered.codes.at(0), 200);

    // While the service keeps its answer back, a reply without a usable code comes
    // for every call the link may have made: none of them is the answer.
    Seen acks;
    nim_chatroom_reg_send_msg_ack_cb("", &OnAck, &acks);
    service_->HoldNext("chatroom_send");
    nim_chatroom_send_msg(kRoom, R"({"msg_type":0,"msg_attach":"held"})", "");
    // Waiting until the service holds the send makes the call outstanding before the forged frames
    // arrive.
    QTRY_COMPARE_WITH_TIMEOUT(service_->HeldCount(), std::size_t(1), testsupport::kWaitLimitMs);
    for (int seq = 1; seq <= 200; ++seq)
        QVERIFY(service_->SendRawChatRoomFrame(kRoom, "stu_nim", QString::fromUtf8(frame).arg(seq).toStdString()));
    QTest::qWait(300);
    QCOMPARE(acks.count.load(), 0);
    service_->ReleaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(acks.count.load(), 1, testsupport::kWaitLimitMs);
    QCOMPARE(acks.codes.at(0), 200);
    QTest::qWait(200);
    QCOMPARE(acks.count.load(), 1);
    // Unregistered before acks and entered leave scope.
    nim_chatroom_reg_send_msg_ack_cb("", nullptr, nullptr);
    nim_chatroom_reg_enter_cb("", nullptr, nullptr);
}

QTEST_GUILESS_MAIN(NimStandinTest)
#include "tst_nim_standin.moc"
