// Sign-in, session end, shutdown and loading of the Nuvix stand-in against the
// classroom service started in-process.

#include "ClassroomService.h"
#include "NuvixApi.h"
#include "NuvixTestSupport.h"
#include "ProcessTable.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace nuvixtest;

namespace {

// Default account for LoginOk and most tests. cleanupTestCase expects "login of student_1001" in
// the library log, so at least one test must log it in.
const char* const kStudent = "student_1001";

}  // namespace

using testsupport::OwnThreadNames;

// Each test function gets a fresh in-process classroom service and an initialised library from
// init(). cleanup() tears both down so sessions, notifiers and held requests never carry over.
// Every signature handed out is kept in signatures_, so cleanupTestCase can check that none
// reached stderr or the library log.
class NuvixSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loginCompletesOnceOnGuiThread();
    void refusedLoginReportsServiceCode_data();
    void refusedLoginReportsServiceCode();
    void refusedCallNeverCompletes_data();
    void refusedCallNeverCompletes();
    void unreachableServiceCompletesWithNetworkError();
    void lostConnectionCompletesPendingCallOnce();
    void heldCompletionArrivesOnceAfterRelease();
    void secondSignInKicksFirstSessionOnce();
    void expiredSignatureEndsSessionAndLogin();
    void clearedNotifierIsNotCalled();
    void logoutEndsSession();
    void lateLogoutAnswerSparesTheNextLogin_data();
    void lateLogoutAnswerSparesTheNextLogin();
    void uninitDropsOutstandingWorkAndStopsThreads();
    void loadingBySonameGivesSameInstance();
    void registrationsWorkBeforeInit();
    void userTextsAreEscapedInTheLog();

private:
    // Makes a one-hour signature for user, stores it, logs in, and waits until the completion
    // reports code 0. The calling test fails otherwise.
    void LoginOk(const std::string& user = kStudent);

    // Holds stderr.txt and the log directory the library writes to. It lives for the whole run so
    // cleanupTestCase can still read the log.
    QTemporaryDir dir_;
    std::unique_ptr<StderrCapture> stderr_;
    std::unique_ptr<classroom::ClassroomService> service_;
    std::vector<std::string> signatures_;
    // True while ZOLInit has succeeded and ZOLUninit is still owed. Tests that uninitialise the
    // library themselves clear it, so cleanup() calls ZOLUninit at most once.
    bool initialised_ = false;
};

void NuvixSessionTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // From here until cleanupTestCase resets the capture, stderr goes into a file under dir_.
    stderr_ = std::make_unique<StderrCapture>(dir_.filePath(QStringLiteral("stderr.txt")));
}

void NuvixSessionTest::cleanupTestCase()
{
    // Nothing the service or the library logged may carry a signature.
    const QByteArray text = stderr_->Text();
    // The text is read first, then the capture is released, so stderr is restored before later
    // checks report failures.
    stderr_.reset();
    QFile log(dir_.filePath(QStringLiteral("log/nuvix.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    struct stat info {};
    QCOMPARE(::fstat(log.handle(), &info), 0);
    // The permission bits must be exactly 0600: owner read and write only, no group or other
    // access, and no setuid, setgid or sticky bit.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));  // what the student did is the user's alone
    const QByteArray libraryLog = log.readAll();
    QVERIFY(libraryLog.contains("login of student_1001"));
    // For every signature handed out, neither the full value nor its part after the last dot may
    // appear in either text.
    for (const std::string& sig : signatures_) {
        QVERIFY2(!text.contains(QByteArray::fromStdString(sig)), "a signature reached stderr");
        QVERIFY2(!libraryLog.contains(QByteArray::fromStdString(sig)), "a signature reached the library log");
        // Nor its MAC alone.
        const QByteArray mac = QByteArray::fromStdString(sig.substr(sig.rfind('.') + 1));
        // rfind('.') + 1 starts just after the last dot. With no dot, rfind gives npos and +1
        // wraps to 0, so the whole signature is checked again.
        QVERIFY(!text.contains(mac) && !libraryLog.contains(mac));
    }
}

void NuvixSessionTest::init()
{
    // The service is started on port 0, so the system picks a free port. The library finds it
    // through CLASSVUE_CLASSROOM_ADDRESS.
    service_ = std::make_unique<classroom::ClassroomService>();
    QVERIFY(service_->Start(0));
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service_->Address()));
    // Both the log and config paths point at dir_/log. cleanupTestCase and
    // userTextsAreEscapedInTheLog read nuvix.log from there.
    const QByteArray config = QJsonDocument(QJsonObject{
                                                {"sdk_config_log_file_path", dir_.filePath(QStringLiteral("log"))},
                                                {"sdk_config_config_file_path", dir_.filePath(QStringLiteral("log"))},
                                            })
                                  .toJson(QJsonDocument::Compact);
    // The library is initialised with the service's own app id, and 0 means success.
    QCOMPARE(ZOLInit(uint64_t(service_->SdkAppId()), config.constData()), 0);
    initialised_ = true;
}

void NuvixSessionTest::cleanup()
{
    // ZOLUninit runs only while still owed; a second call would return 6013, as
    // uninitDropsOutstandingWorkAndStopsThreads checks.
    if (initialised_)
        ZOLUninit();
    initialised_ = false;
    // Notifiers are cleared even when the library was not initialised, because registrations hold
    // even without init. They would otherwise point at a finished test's locals.
    ZOLSetKickedOfflineCallback(nullptr, nullptr);
    ZOLSetUserSigExpiredCallback(nullptr, nullptr);
    // The service is destroyed only after the library has been shut down.
    service_.reset();
}

void NuvixSessionTest::LoginOk(const std::string& user)
{
    // log lives on this stack, so QTRY_COMPARE must see the completion before the function
    // returns.
    CompletionLog log;
    // 3600 is the lifetime passed to MakeUserSig; the expired case in
    // refusedLoginReportsServiceCode passes -5.
    signatures_.push_back(service_->MakeUserSig(user, 3600));
    QCOMPARE(ZOLLogin(user.c_str(), signatures_.back().c_str(), &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 0);
}

void NuvixSessionTest::loginCompletesOnceOnGuiThread()
{
    CompletionLog log;
    signatures_.push_back(service_->MakeUserSig(kStudent, 3600));
    // The log must still be empty right after the call, so completions only come later and never
    // from inside the API call.
    QCOMPARE(Call([&] { return ZOLLogin(kStudent, signatures_.back().c_str(), &CompletionLog::Record, &log); }), 0);
    QCOMPARE(log.Count(), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.entries[0].code, 0);
    QVERIFY(log.entries[0].mainThread);
    // Each entry records whether its callback ran on the main thread and whether it ran while an
    // API call was in progress.
    QVERIFY(!log.entries[0].insideCall);
    QVERIFY(service_->IsOnline(kStudent));
    // Settle lets pending events run, so a second, duplicate completion would show up in the
    // count.
    Settle();
    QCOMPARE(log.Count(), 1);
}

void NuvixSessionTest::refusedLoginReportsServiceCode_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("expected");
    // Each row names a fault applied before login and the service code the completion must carry.
    QTest::newRow("signature of another user") << "other user" << 70003;
    QTest::newRow("tampered signature") << "tampered" << 70003;
    QTest::newRow("expired signature") << "expired" << 70001;
    QTest::newRow("application id not accepted") << "app id" << 70013;
    QTest::newRow("injected failure") << "injected" << 6208;
}

void NuvixSessionTest::refusedLoginReportsServiceCode()
{
    QFETCH(QString, fault);
    QFETCH(int, expected);
    std::string sig = service_->MakeUserSig(kStudent, 3600);
    // The tampered case flips the last character between '0' and '1', so it differs from a valid
    // signature by one character.
    if (fault == "other user")
        sig = service_->MakeUserSig("student_2002", 3600);
    else if (fault == "tampered")
        sig.back() = sig.back() == '0' ? '1' : '0';
    else if (fault == "expired")
        sig = service_->MakeUserSig(kStudent, -5);
    else if (fault == "app id")
        service_->SetSdkAppId(service_->SdkAppId() + 1);
    else if (fault == "injected")
        service_->FailNext("im_login", 6208, "kicked by injection");
    // Refused signatures are stored as well, so the leak checks in cleanupTestCase cover them.
    signatures_.push_back(sig);

    CompletionLog log;
    // The call itself returns 0; the refusal arrives only through the completion.
    QCOMPARE(ZOLLogin(kStudent, sig.c_str(), &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), expected);
    QVERIFY(!service_->IsOnline(kStudent));
    if (fault == "app id")
        service_->SetSdkAppId(service_->SdkAppId() - 1);
    // Not signed in: calls that need a session are refused at once.
    CompletionLog joins;
    // 6014 comes back synchronously and the callback is never called, which the joins count
    // confirms later.
    QCOMPARE(ZOLGroupJoin("9001", nullptr, &CompletionLog::Record, &joins), 6014);
    // A later, valid login works.
    LoginOk();
    Settle();
    QCOMPARE(joins.Count(), 0);
    // The refused login's log keeps exactly one entry, because the later login reports to its own
    // log.
    QCOMPARE(log.Count(), 1);
}

void NuvixSessionTest::refusedCallNeverCompletes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("expected");
    // Each row is a call refused synchronously: the expected code is the return value, and no
    // completion may follow.
    QTest::newRow("login before init") << "login before init" << 6013;
    QTest::newRow("login without signature") << "login no sig" << 6017;
    QTest::newRow("second login") << "second login" << 6023;
    QTest::newRow("logout signed out") << "logout" << 6014;
    QTest::newRow("join without session") << "join" << 6014;
    QTest::newRow("join null group") << "join null" << 6017;
    QTest::newRow("create with bad JSON") << "create bad" << 6017;
    QTest::newRow("send with bad JSON") << "send bad" << 6017;
    QTest::newRow("send to system conversation") << "send system" << 6017;
    QTest::newRow("set config with bad JSON") << "config bad" << 6017;
}

void NuvixSessionTest::refusedCallNeverCompletes()
{
    QFETCH(QString, call);
    QFETCH(int, expected);
    CompletionLog log;
    auto* cb = &CompletionLog::Record;
    const std::string sig = service_->MakeUserSig(kStudent, 3600);
    signatures_.push_back(sig);
    // These calls are refused only once a session exists, so they log in first. With a session
    // active, a further login is refused with 6023.
    const bool needsSession = call == "second login" || call == "join null" || call == "create bad" ||
                              call == "send bad" || call == "send system";
    if (needsSession)
        LoginOk();
    // Uninitialising here makes the login hit the not-initialised case (6013). The flag is cleared
    // so cleanup skips ZOLUninit.
    if (call == "login before init") {
        ZOLUninit();
        initialised_ = false;
    }
    int32_t code = -1;
    // "login before init" and "login no sig" both start with "login"; the second passes an empty
    // signature.
    if (call.startsWith("login") || call == "second login")
        code = ZOLLogin(kStudent, call == "login no sig" ? "" : sig.c_str(), cb, &log);
    else if (call == "logout")
        code = ZOLLogout(cb, &log);
    else if (call == "join")
        code = ZOLGroupJoin("9001", nullptr, cb, &log);
    else if (call == "join null")
        code = ZOLGroupJoin(nullptr, nullptr, cb, &log);
    else if (call == "create bad")
        code = ZOLGroupCreate("{not json", cb, &log);
    else if (call == "send bad")
        code = ZOLMsgSendNewMsg("9001", kZOLConv_Group, "[1]", cb, &log);
    else if (call == "send system")
        code = ZOLMsgSendNewMsg("9001", kZOLConv_System, TextMessage("x").c_str(), cb, &log);
    else if (call == "config bad")
        code = ZOLSetConfig("nope", cb, &log);
    // code stays -1 only if no branch matched, and then this compare fails.
    QCOMPARE(code, expected);
    Settle();
    QCOMPARE(log.Count(), 0);
}

void NuvixSessionTest::unreachableServiceCompletesWithNetworkError()
{
    const std::string sig = service_->MakeUserSig(kStudent, 3600);
    signatures_.push_back(sig);
    const std::string address = service_->Address();
    service_->Stop();  // the port is free now: nobody listens there
    CompletionLog log;
    // Login is still accepted synchronously. The failed connection shows up once, as completion
    // 6002.
    QCOMPARE(ZOLLogin(kStudent, sig.c_str(), &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 6002);
    Settle();
    QCOMPARE(log.Count(), 1);
}

void NuvixSessionTest::lostConnectionCompletesPendingCallOnce()
{
    LoginOk();
    // CreateGroup gives the join a target, and HoldNext keeps the next group_join unanswered.
    // HeldCount confirms the request arrived before the stop.
    service_->CreateGroup("teacher_1", "9001");
    service_->HoldNext("group_join");
    CompletionLog log;
    QCOMPARE(ZOLGroupJoin("9001", nullptr, &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(service_->HeldCount(), std::size_t(1));
    // Stopping drops the connection while the join is pending; the library must complete it
    // exactly once, with 6002.
    service_->Stop();
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 6002);
    Settle();
    QCOMPARE(log.Count(), 1);
    // The session is gone with the connection.
    QCOMPARE(ZOLGroupJoin("9001", nullptr, &CompletionLog::Record, &log), 6014);
}

void NuvixSessionTest::heldCompletionArrivesOnceAfterRelease()
{
    LoginOk();
    service_->CreateGroup("teacher_1", "9001");
    service_->HoldNext("group_join");
    CompletionLog log;
    QCOMPARE(ZOLGroupJoin("9001", nullptr, &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(service_->HeldCount(), std::size_t(1));
    // Settling while the answer is held proves nothing completes before it is released.
    Settle();
    QCOMPARE(log.Count(), 0);
    service_->ReleaseHeld();
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 0);
    QVERIFY(log.entries[0].mainThread);
    Settle();
    QCOMPARE(log.Count(), 1);
}

void NuvixSessionTest::secondSignInKicksFirstSessionOnce()
{
    // Both notifiers are set so the test can check that a kick reaches only the kicked-offline
    // one.
    NotifierCount kicked;
    NotifierCount expired;
    ZOLSetKickedOfflineCallback(&NotifierCount::Record, &kicked);
    ZOLSetUserSigExpiredCallback(&NotifierCount::Record, &expired);
    LoginOk();
    service_->SignIn(kStudent);  // the same account signs in elsewhere
    QTRY_COMPARE(kicked.calls, 1);
    QVERIFY(kicked.mainThread);
    Settle();
    QCOMPARE(kicked.calls, 1);
    QCOMPARE(expired.calls, 0);
    CompletionLog log;
    // After the kick no session remains, so session calls are refused at once.
    QCOMPARE(ZOLGroupJoin("9001", nullptr, &CompletionLog::Record, &log), 6014);
    // Signing in again takes the account back (and pushes the other one out).
    LoginOk();
    // The service's last message to the account must be a kick notice for the sign-in SignIn made.
    // The library's own kick count stays at 1.
    QVERIFY(service_->ReceivedMessages(kStudent).back().find("im_kicked") != std::string::npos);
    QCOMPARE(kicked.calls, 1);
}

void NuvixSessionTest::expiredSignatureEndsSessionAndLogin()
{
    NotifierCount kicked;
    NotifierCount expired;
    ZOLSetKickedOfflineCallback(&NotifierCount::Record, &kicked);
    ZOLSetUserSigExpiredCallback(&NotifierCount::Record, &expired);
    LoginOk();
    const std::string oldSig = signatures_.back();
    // The service ends the session as expired. This must reach the expired notifier exactly once
    // and the kicked notifier never.
    service_->ExpireSignature(kStudent);
    QTRY_COMPARE(expired.calls, 1);
    Settle();
    QCOMPARE(expired.calls, 1);
    QCOMPARE(kicked.calls, 0);
    CompletionLog log;
    // The old signature is now refused with 70001, the same code as a signature made already
    // expired.
    QCOMPARE(ZOLLogin(kStudent, oldSig.c_str(), &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 70001);
    LoginOk();  // a fresh signature is accepted
}

void NuvixSessionTest::clearedNotifierIsNotCalled()
{
    NotifierCount kicked;
    ZOLSetKickedOfflineCallback(&NotifierCount::Record, &kicked);
    LoginOk();
    // Clearing with nullptr must silence the notifier. The kick still takes effect, as IsOnline
    // shows.
    ZOLSetKickedOfflineCallback(nullptr, nullptr);
    service_->KickUser(kStudent);
    QTRY_VERIFY(!service_->IsOnline(kStudent));
    Settle();
    QCOMPARE(kicked.calls, 0);
}

void NuvixSessionTest::logoutEndsSession()
{
    LoginOk();
    CompletionLog log;
    QCOMPARE(ZOLLogout(&CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 0);
    QTRY_VERIFY(!service_->IsOnline(kStudent));
    // After logout completes, a second logout is refused synchronously with 6014. Its callback
    // never runs, so log keeps one entry through the next login.
    QCOMPARE(ZOLLogout(&CompletionLog::Record, &log), 6014);
    LoginOk();
    Settle();
    QCOMPARE(log.Count(), 1);
}

void NuvixSessionTest::lateLogoutAnswerSparesTheNextLogin_data()
{
    QTest::addColumn<QString>("end");  // how the unanswered logout ends
    QTest::newRow("answer released after the next login") << "released";
    QTest::newRow("service stops after the next login") << "stopped";
}

// A login made while the last logout's answer is still out signs in at once; the
// late answer completes that logout alone and leaves the new session signed in.
void NuvixSessionTest::lateLogoutAnswerSparesTheNextLogin()
{
    QFETCH(QString, end);
    NotifierCount kicked;
    ZOLSetKickedOfflineCallback(&NotifierCount::Record, &kicked);
    LoginOk();
    // The logout request is held so its answer is still out when the next login runs.
    service_->HoldNext("im_logout");
    CompletionLog logout;
    QCOMPARE(ZOLLogout(&CompletionLog::Record, &logout), 0);
    QTRY_COMPARE(service_->HeldCount(), std::size_t(1));
    // The service already counts the student offline while the logout answer is held.
    QTRY_VERIFY(!service_->IsOnline(kStudent));
    // Signing out: nothing else is taken meanwhile.
    CompletionLog refused;
    QCOMPARE(ZOLLogout(&CompletionLog::Record, &refused), 6014);
    QCOMPARE(ZOLGroupJoin("9001", nullptr, &CompletionLog::Record, &refused), 6014);

    LoginOk();
    QVERIFY(service_->IsOnline(kStudent));
    // teacher_1 is signed in to receive the message sent in the released case.
    service_->SignIn("teacher_1");
    if (end == "released") {
        service_->ReleaseHeld();
        QTRY_COMPARE(logout.Count(), 1);
        QCOMPARE(logout.LastCode(), 0);
    } else {
        // When stopped, the held logout completes with 6002. The service is restarted on a new
        // port and the address variable updated, so the final LoginOk can connect.
        service_->Stop();
        QTRY_COMPARE(logout.Count(), 1);
        QCOMPARE(logout.LastCode(), 6002);
        QVERIFY(service_->Start(0));
        qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service_->Address()));
    }
    Settle();
    QCOMPARE(logout.Count(), 1);
    QCOMPARE(refused.Count(), 0);
    // Neither ending may be reported as a kick of the new session.
    QCOMPARE(kicked.calls, 0);
    if (end == "released") {
        // The new session is the one signed in, and it works.
        QVERIFY(service_->IsOnline(kStudent));
        CompletionLog sent;
        QCOMPARE(ZOLMsgSendNewMsg("teacher_1", kZOLConv_C2C, TextMessage("still here").c_str(), &CompletionLog::Record,
                                  &sent),
                 0);
        QTRY_COMPARE(sent.Count(), 1);
        QCOMPARE(sent.LastCode(), 0);
        CompletionLog secondLogout;
        QCOMPARE(ZOLLogout(&CompletionLog::Record, &secondLogout), 0);
        QTRY_COMPARE(secondLogout.Count(), 1);
        QCOMPARE(secondLogout.LastCode(), 0);
    }
    // Signing in once more closes the retired link and works as ever.
    LoginOk();
}

void NuvixSessionTest::uninitDropsOutstandingWorkAndStopsThreads()
{
    NotifierCount kicked;
    MessageLog messages;
    ZOLSetKickedOfflineCallback(&NotifierCount::Record, &kicked);
    // The receiver is removed at the end because MessageLog lives on this stack.
    QCOMPARE(ZOLAddRecvNewMsgCallback(&MessageLog::Record, &messages), 0);
    LoginOk();
    // A thread named nuvix-session exists while signed in and must be gone once ZOLUninit returns.
    QVERIFY(OwnThreadNames().contains(QStringLiteral("nuvix-session")));
    service_->CreateGroup("teacher_1", "9001");
    service_->SignIn("teacher_1");
    service_->HoldNext("group_join");
    CompletionLog log;
    QCOMPARE(ZOLGroupJoin("9001", nullptr, &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(service_->HeldCount(), std::size_t(1));
    Settle();  // the student's own join tip is not held back
    // The count is taken after settling, so any later increase could only come from work delivered
    // after uninit.
    const int delivered = messages.Count();
    // Work already queued for the GUI thread when ZOLUninit runs is dropped too.
    service_->SendText("teacher_1", 1, kStudent, "late");
    // qSleep does not run the event loop. The library can receive "late" and queue its delivery,
    // but the queued work is not run before ZOLUninit.
    QTest::qSleep(100);
    QCOMPARE(ZOLUninit(), 0);
    initialised_ = false;
    QVERIFY(!OwnThreadNames().contains(QStringLiteral("nuvix-session")));
    // The held join is released and the user kicked after uninit; none of this may reach a
    // callback.
    service_->ReleaseHeld();
    service_->KickUser(kStudent);
    Settle(300);
    QCOMPARE(log.Count(), 0);
    QCOMPARE(messages.Count(), delivered);
    QCOMPARE(kicked.calls, 0);
    // A second ZOLUninit returns 6013, the same code as login before init.
    QCOMPARE(ZOLUninit(), 6013);
    ZOLRemoveRecvNewMsgCallback(&MessageLog::Record);
}

void NuvixSessionTest::loadingBySonameGivesSameInstance()
{
    // The whiteboard library reaches the host's copy by soname, or by the path beside itself.
    void* bySoname = dlopen("libnuvix.so", RTLD_NOW | RTLD_NOLOAD);
    QVERIFY(bySoname != nullptr);
    const QByteArray path = QByteArray(NUVIX_LIBRARY_DIR) + "/libnuvix.so";
    void* byPath = dlopen(path.constData(), RTLD_NOW);
    // Opening by path must give the same handle, so only one copy of the library is loaded.
    QCOMPARE(byPath, bySoname);
    using AddReceiver = int32_t (*)(ZOLRecvNewMsgCallback, void*);
    using Send = int32_t (*)(const char*, ZOLConvType, const char*, ZOLCommCallback, void*);
    auto add = reinterpret_cast<AddReceiver>(dlsym(byPath, "ZOLAddRecvNewMsgCallback"));
    auto send = reinterpret_cast<Send>(dlsym(byPath, "ZOLMsgSendNewMsg"));
    QVERIFY(dlsym(byPath, "ZOLGetSDKVersion") != nullptr);
    // The looked-up symbol must be the linked function's own address, so add and send share the
    // linked copy's state.
    QCOMPARE(reinterpret_cast<void*>(add), reinterpret_cast<void*>(&ZOLAddRecvNewMsgCallback));

    // The session made through the linked functions serves the loaded ones.
    LoginOk();
    service_->SignIn("teacher_1");
    MessageLog messages;
    QCOMPARE(add(&MessageLog::Record, &messages), 0);
    service_->SendText("teacher_1", 1, kStudent, "hello");
    QTRY_COMPARE(messages.Count(), 1);
    CompletionLog log;
    QCOMPARE(send("teacher_1", kZOLConv_C2C, TextMessage("hi").c_str(), &CompletionLog::Record, &log), 0);
    QTRY_COMPARE(log.Count(), 1);
    QCOMPARE(log.LastCode(), 0);
    ZOLRemoveRecvNewMsgCallback(&MessageLog::Record);
    // Each dlopen raised the library's reference count, so both handles are closed to balance
    // them.
    dlclose(byPath);
    dlclose(bySoname);
}

void NuvixSessionTest::registrationsWorkBeforeInit()
{
    // Uninitialising first makes every registration below happen before init.
    ZOLUninit();
    initialised_ = false;
    MessageLog messages;
    NotifierCount kicked;
    CompletionLog config;
    QCOMPARE(ZOLAddRecvNewMsgCallback(&MessageLog::Record, &messages), 0);
    QCOMPARE(ZOLSetKickedOfflineCallback(&NotifierCount::Record, &kicked), 0);
    // ZOLSetConfig completes through its callback even before init.
    QCOMPARE(ZOLSetConfig(R"({"set_config_user_config":{"user_config_is_sync_report":true}})", &CompletionLog::Record,
                          &config),
             0);
    QTRY_COMPARE(config.Count(), 1);
    QCOMPARE(config.LastCode(), 0);
    // ZOLInit accepts a null config here.
    QCOMPARE(ZOLInit(uint64_t(service_->SdkAppId()), nullptr), 0);
    initialised_ = true;
    LoginOk();
    service_->SignIn("teacher_1");
    service_->SendText("teacher_1", 1, kStudent, "hello");
    QTRY_COMPARE(messages.Count(), 1);
    service_->KickUser(kStudent);
    // The kick notifier set before init is still in force after init and login.
    QTRY_COMPARE(kicked.calls, 1);
    ZOLRemoveRecvNewMsgCallback(&MessageLog::Record);
}

void NuvixSessionTest::userTextsAreEscapedInTheLog()
{
    // The user id embeds a newline, a line that looks like a log prefix, and an ESC control
    // sequence.
    const std::string user = "student_1001\n[nuvix] forged line\x1b[2J";
    LoginOk(user);
    QFile log(dir_.filePath(QStringLiteral("log/nuvix.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The log must hold the escaped form, with the newline as \n and ESC as \x1b, so the entry
    // stays on one line.
    QVERIFY2(text.contains(R"(login of student_1001\n[nuvix] forged line\x1b[2J started)"), text.constData());
    QVERIFY(!text.contains("\n[nuvix] forged"));
    QVERIFY(!text.contains('\x1b'));
    const QByteArray errors = stderr_->Text();
    // The same control characters must not reach stderr raw either.
    QVERIFY(!errors.contains("\n[nuvix] forged") && !errors.contains('\x1b'));
}

QTEST_GUILESS_MAIN(NuvixSessionTest)
#include "tst_nuvix_session.moc"
