// The classroom manager against the school stand-in's classroom service over the
// real instant-messaging and audio/video libraries, with the board page loading in
// a real render process: the join road and the quit road, every way a join fails
// or survives an error, cancelled joins, vanished groups, forced sign-out and
// signature expiry, the receive path with the teacher sending, the senders, and
// start-up and shutdown of the services.

#include "ImStatusListener.h"
#include "KROManager.h"
#include "NetworkTimeClient.h"
#include "RelayTarget.h"
#include "SchoolStandin.h"
#include "WhiteBoardListener.h"

#include <glog/logging.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>
#include <mutex>

using school::NtpReplyScript;

namespace {

// The signed-in user in every test; Login issues this user a fresh signature, and the service's
// membership and device checks look this user up.
const std::string kStudent = "student_m1";
// Owner of each test's group and sender of the messages on the receive path; signed in once in
// initTestCase.
const std::string kTeacher = "teacher_m1";
// A second member who joins and leaves the group in receivePath rows, so that member tips about
// someone other than the signed-in user can be checked.
const std::string kOtherStudent = "student_m2";
// Passed to every successful Init; initAndUninit passes 0 instead to get the refused start-up.
constexpr int32_t kSdkAppId = 1400000001;
// Joins load the board page in a render process, so join waits use the shared wait limit rather
// than ResultLog's 10-second default.
constexpr int kJoinTimeoutMs = testsupport::kWaitLimitMs;
// Code that the manager reports, with no round trip, when a join or a send is attempted while
// signed out.
constexpr int kNotLoggedIn = 6014;

// One reported outcome. A default Result has module -1: Last() on an empty log returns it, a
// timed-out Join returns it, and offline record results are stored with module -1.
struct Result {
    int module = -1;
    int code = 0;
    QString desc;
};

// Results of one operation. Shared with the callback, so a result that came after
// the test would still land somewhere valid (and be seen by no one).
class ResultLog {
public:
    // The lambda captures a copy of the shared_ptr, so the vector lives as long as any copy of the
    // callback does, even after this ResultLog is destroyed. Each call appends, so duplicate
    // reports stay countable.
    KROCallback Callback() const
    {
        auto results = results_;
        return [results](KROModule module, int32_t code, const std::string& desc) {
            results->push_back(Result{module, code, QString::fromStdString(desc)});
        };
    }
    // Number of results so far; tests compare it to 1 or 0 to prove that a report came exactly
    // once or never.
    int Count() const { return static_cast<int>(results_->size()); }
    // The newest result, or a default Result with module -1 when nothing has arrived.
    Result Last() const { return results_->empty() ? Result() : results_->back(); }
    // Spins the Qt event loop until at least one result arrives, and returns false on timeout. It
    // does not wait for later results, so tests that must rule out a second report wait again and
    // recount.
    bool Wait(int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] { return Count() > 0; }, timeoutMs);
    }

private:
    // Created per instance and shared with every callback handed out by Callback().
    std::shared_ptr<std::vector<Result>> results_ = std::make_shared<std::vector<Result>>();
};

// All three listener kinds, each call written as one line.
class RecordingListener : public KROMessageListener, public KROEventListener, public KROIMStatusListener {
public:
    // One formatted line per listener call, in arrival order; receivePath compares whole
    // sequences, so the order and exact spacing matter.
    QStringList calls;
    // Set by a test to act from inside a delivery; init resets it so no hook outlives its test.
    std::function<void()> onGroupText;  // run inside onKRORecvGroupTextMessage

    static QString Text(const std::string& text) { return QString::fromStdString(text); }
    // Formats ids as "[a,b]"; an empty vector gives "[]".
    static QString List(const std::vector<std::string>& ids)
    {
        QStringList list;
        for (const std::string& id : ids)
            list << Text(id);
        // Brackets are added even for an empty list, so an empty id list is still visible in the
        // recorded line.
        return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
    }

    void onKRORecvTextMessage(const std::string& from, const std::string& text) override
    {
        calls << QStringLiteral("text %1 %2").arg(Text(from), Text(text));
    }
    void onKRORecvCustomMessage(const std::string& from, const std::string& data) override
    {
        calls << QStringLiteral("custom %1 %2").arg(Text(from), Text(data));
    }
    void onKRORecvGroupTextMessage(const std::string& from, const std::string& text) override
    {
        calls << QStringLiteral("groupText %1 %2").arg(Text(from), Text(text));
        if (onGroupText)
            onGroupText();
    }
    void onKRORecvGroupCustomMessage(const std::string& from, const std::string& data) override
    {
        calls << QStringLiteral("groupCustom %1 %2").arg(Text(from), Text(data));
    }
    // Records only "whole" in calls and keeps the raw JSON aside, so receivePath can parse the
    // batch and check that it held one message.
    void onKRORecvMessage(const std::string& json) override
    {
        calls << QStringLiteral("whole");
        wholeMessages << Text(json);
    }
    void onKROUserVideoAvailable(const std::string& userId, bool available) override
    {
        calls << QStringLiteral("video %1 %2").arg(Text(userId)).arg(available);
    }
    void onKROUserAudioAvailable(const std::string& userId, bool available) override
    {
        calls << QStringLiteral("audio %1 %2").arg(Text(userId)).arg(available);
    }
    void onKROUserSubStreamAvailable(const std::string& userId, bool available) override
    {
        calls << QStringLiteral("subStream %1 %2").arg(Text(userId)).arg(available);
    }
    void onKROMemberJoin(const std::vector<std::string>& ids) override { calls << "memberJoin " + List(ids); }
    void onKROMemberQuit(const std::vector<std::string>& ids) override { calls << "memberQuit " + List(ids); }
    void onKROClassroomDestroy() override { calls << QStringLiteral("classroomDestroy"); }
    // Records whether the board controller still existed when the listener was told;
    // sessionEndTearsClassroomDown expects false, meaning the teardown happened first.
    void onKROForceOffline() override
    {
        calls << QStringLiteral("forceOffline");
        boardAtNotification = GetKROManager()->GetBoardController() != nullptr;
    }
    // Same probe as onKROForceOffline, for the expiry notification.
    void onKROUserSigExpired() override
    {
        calls << QStringLiteral("userSigExpired");
        boardAtNotification = GetKROManager()->GetBoardController() != nullptr;
    }

    // Arrives on the time query's thread.
    void onKROSendOfflineRecordInfo(int32_t code, const std::string& desc) override
    {
        // The time query's thread appends while the test thread reads, so both sides take this
        // lock.
        std::lock_guard<std::mutex> lock(offlineMutex_);
        offlineResults_.push_back(Result{-1, code, Text(desc)});
    }
    // Returns a copy taken under the lock, so callers can poll its size without racing the
    // appending thread.
    std::vector<Result> OfflineRecordResults() const
    {
        std::lock_guard<std::mutex> lock(offlineMutex_);
        return offlineResults_;
    }

    // Raw JSON of each whole-message call; cleared per test and after receivePath's preparation
    // marker.
    QStringList wholeMessages;
    // Starts true so that only a notification actually observed with no board can make it false;
    // init resets it for every row.
    bool boardAtNotification = true;

private:
    // Mutable so the const reader can lock it.
    mutable std::mutex offlineMutex_;
    std::vector<Result> offlineResults_;
};

// Another listener that appears from inside a call.
class LateListener : public KROMessageListener {
public:
    // Texts of group text messages only, in arrival order; used to tell which listener received
    // which message.
    QStringList texts;
    void onKRORecvGroupTextMessage(const std::string& from, const std::string& text) override
    {
        (void)from;
        texts << QString::fromStdString(text);
    }
};

// Every line the client's own code logs through glog.
class LogCollector : public google::LogSink {
public:
    // Keeps only the message text, dropping severity, file, line and time; glog may call it from
    // any thread, hence the lock. Each message gets a trailing newline.
    void send(google::LogSeverity, const char*, const char*, int, const struct ::tm*, const char* message,
              size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.append(message, static_cast<int>(length)).append('\n');
    }
    // Copy taken under the lock; cleanupTestCase searches it for signature parts.
    QByteArray Text() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

private:
    mutable std::mutex mutex_;
    QByteArray text_;
};

// QJsonDocument::fromJson accepts only an array or object at top level, so the page's answer is
// wrapped in brackets first. For example, "true" becomes "[true]" and yields true. Null or
// unparsable text gives an empty array and a null QJsonValue.
QJsonValue ParseJson(const char* text)
{
    const QByteArray wrapped = "[" + QByteArray(text ? text : "") + "]";
    const QJsonArray array = QJsonDocument::fromJson(wrapped).array();
    return array.isEmpty() ? QJsonValue() : array.first();
}

// A JavaScript string literal of a text.
QString JsString(const std::string& text)
{
    // Serialises ["text"] compactly and drops the outer brackets, leaving a quoted, escaped
    // literal. For example, ab"c becomes ["ab\"c"] and then "ab\"c", which can be pasted into a
    // page expression.
    const QByteArray array = QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

// Drives one process-wide manager through every slot. Per-test state (class id, group, signature)
// is rebuilt in init and torn down in cleanup, while listeners and the log sink stay registered
// for the whole run.
class TestKroManagerClassroom : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests; init and cleanup run around every data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void joinRoadAndQuitRoad_data();
    void joinRoadAndQuitRoad();
    void joinFailureLeavesNothingBehind_data();
    void joinFailureLeavesNothingBehind();
    void joinSurvivesOtherErrors_data();
    void joinSurvivesOtherErrors();
    void secondErrorIsSilent();
    void quitCancelsPendingJoin_data();
    void quitCancelsPendingJoin();
    void quitOfVanishedGroupSucceeds_data();
    void quitOfVanishedGroupSucceeds();
    void sessionEndTearsClassroomDown_data();
    void sessionEndTearsClassroomDown();
    void receivePath_data();
    void receivePath();
    void senders_data();
    void senders();
    void sendersRefusedWhenSignedOut_data();
    void sendersRefusedWhenSignedOut();
    void listenersMayChangeListsAndNestLoops();
    void initAndUninit();
    void offlineRecordAndReport_data();
    void offlineRecordAndReport();
    void uninitEndsTimeQuery();

private:
    // Shortcut to the classroom side of the service, which creates groups, holds or fails
    // requests, and reports membership and received messages.
    classroom::ClassroomService& service() { return standin_.Classroom(); }
    // The manager is a single global instance, so every test sees what earlier tests left
    // registered.
    KROManager* manager() { return GetKROManager(); }
    KROClassroomOption Option();
    Result Join(const KROClassroomOption& option);
    // Holds the room entry and starts a join; true once the board is ready.
    bool StartJoinHeldAtRoom(ResultLog& log);
    // Evaluates an expression inside the board page through the controller and parses the returned
    // text; with no board it returns a null value, which reads as false.
    QJsonValue Page(const QString& expression);
    // Asks the page to fire a board callback of the given kind with a code and a text; the text is
    // placed inside single quotes unescaped, so callers pass plain words.
    bool RaiseBoard(const char* kind, int code, const char* text);
    // Both ask the service for the current member list on each call, so QTRY loops see changes as
    // they happen.
    bool InGroup(const std::string& user) const;
    bool InRoom(const std::string& user) const;
    // The timing messages ("QVConferenceExt") a user driven by the service received.
    std::vector<QJsonObject> TimingMessagesOf(const std::string& user);
    // Issues a new signature for kStudent, records it for the final log scan and signs in, failing
    // the test unless the code is 0.
    void Login();

    // Becomes XDG_DATA_HOME, so the libraries' data and log files land here, where initTestCase
    // checks folder modes and cleanupTestCase scans for signatures.
    QTemporaryDir data_;
    school::SchoolStandin standin_;
    RecordingListener listener_;
    // Records relayed board and status calls, and whether they all arrived on the GUI thread;
    // boardRelay_ and statusRelay_ forward into it.
    RelayTarget window_;
    WhiteBoardListener boardRelay_{&window_, nullptr};
    ImStatusListener statusRelay_{&window_, nullptr};
    // Each data row takes the next id, so every row gets a new class and group and nothing from an
    // earlier row's group leaks in.
    int32_t nextClassId_ = 7001;
    int32_t classId_ = 0;
    // The decimal text of classId_; the group created by the teacher in init and expected in sent
    // messages and the record report.
    std::string groupId_;
    // Signature of the current sign-in; the record report's query must carry it.
    std::string userSig_;
    // Every signature issued during the run; cleanupTestCase checks that none of their last parts
    // was logged.
    std::vector<std::string> signatures_;
    LogCollector log_;
};

// The environment that points the client at the service is set before the manager's first call.
// The two other users are signed in before Init so they can create groups and send.
void TestKroManagerClassroom::initTestCase()
{
    QVERIFY(data_.isValid());
    qputenv("XDG_DATA_HOME", data_.path().toUtf8());
    // The service must be running before its addresses are read into the environment below.
    QVERIFY(standin_.Start());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_.ClassroomAddress().toUtf8());
    qputenv("CLASSVUE_BOARD_PAGE_HOST", standin_.BaseUrl().toUtf8());
    qputenv("CLASSVUE_RECORD_HOST", standin_.Record().Host().toUtf8());
    qputenv("CLASSVUE_CA_FILE", standin_.Record().CaFile().toUtf8());
    qputenv("CLASSVUE_NTP_SERVER", standin_.Ntp().Server().toUtf8());
    service().SetDevices({{"camera-0", "Camera A"}, {"camera-1", "Camera B"}},
                         {{"mic-0", "Microphone A"}, {"mic-1", "Microphone B"}}, {{"speaker-0", "Speaker"}});
    service().SignIn(kTeacher);
    service().SignIn(kOtherStudent);

    ResultLog init;
    manager()->Init(kSdkAppId, init.Callback());
    // Init reports synchronously: the result is there before the call returns, with no wait.
    QCOMPARE(init.Count(), 1);  // reported at once
    QCOMPARE(init.Last().module, 0);
    QCOMPARE(init.Last().code, 0);
    QCOMPARE(init.Last().desc, QStringLiteral("NUVIX init succeed"));
    QVERIFY(QFileInfo::exists(data_.filePath(QStringLiteral("Zantrel/nuvix"))));
    // The library's log there holds user ids: its folders are the user's alone.
    for (const char* level : {"Zantrel", "Zantrel/nuvix"}) {
        // st_mode & 07777 keeps the permission bits plus setuid, setgid and sticky, so only
        // exactly rwx for the owner passes.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(data_.filePath(QLatin1String(level))).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }

    // listener_ hears all three kinds, while statusRelay_ only hears IM status and forwards it to
    // window_, which lets tests see what reaches the window.
    manager()->AddMessageListener(&listener_);
    manager()->AddEventListener(&listener_);
    manager()->AddIMStatusListener(&listener_);
    manager()->AddIMStatusListener(&statusRelay_);
    // From here on every glog line goes into log_ as well.
    google::AddLogSink(&log_);
}

// Listeners are removed before Uninit and the service is stopped before the scan, so no late
// callback or log line arrives while the files are read.
void TestKroManagerClassroom::cleanupTestCase()
{
    manager()->RemoveMessageListener(&listener_);
    manager()->RemoveEventListener(&listener_);
    manager()->RemoveIMStatusListener(&listener_);
    manager()->RemoveIMStatusListener(&statusRelay_);
    ResultLog uninit;
    manager()->Uninit(uninit.Callback());
    QCOMPARE(uninit.Count(), 1);
    QCOMPARE(uninit.Last().code, 0);
    QCOMPARE(uninit.Last().desc, QStringLiteral("NUVIX uninit failed"));
    standin_.Stop();
    google::RemoveLogSink(&log_);

    // No user signature reaches the manager's log or the libraries' log files.
    QByteArray logs = log_.Text();
    // Recursive over every file under the data folder; files that fail to open are skipped.
    QDirIterator files(data_.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            logs += file.readAll();
    }
    // Without content the absence check below would pass without proving anything.
    QVERIFY(!logs.isEmpty());
    for (const std::string& sig : signatures_) {
        // Takes the text after the last '.'. If a signature has no '.', rfind gives npos and npos
        // + 1 wraps to 0, so the whole signature is searched for. An empty part is rejected first,
        // because every text contains the empty string.
        const QByteArray mac = QByteArray::fromStdString(sig.substr(sig.rfind('.') + 1));
        QVERIFY(!mac.isEmpty());
        QVERIFY2(!logs.contains(mac), "a user signature was logged");
    }
}

void TestKroManagerClassroom::Login()
{
    // Fresh signature on every sign-in, so the record report and the log scan use the one actually
    // in force.
    ResultLog login;
    userSig_ = service().MakeUserSig(kStudent);
    signatures_.push_back(userSig_);
    manager()->Login(kStudent, userSig_, login.Callback());
    QVERIFY(login.Wait());
    QCOMPARE(login.Last().code, 0);
}

void TestKroManagerClassroom::init()
{
    // Each row gets a new class id and group owned by the teacher before the student signs in.
    classId_ = nextClassId_++;
    groupId_ = std::to_string(classId_);
    QCOMPARE(service().CreateGroup(kTeacher, groupId_), 0);
    Login();
    // Cleared after Login, so sign-in side effects never count toward a test's expectations.
    listener_.calls.clear();
    listener_.wholeMessages.clear();
    listener_.onGroupText = nullptr;
    listener_.boardAtNotification = true;
    window_.calls.clear();
}

void TestKroManagerClassroom::cleanup()
{
    // Quits whether or not the test joined; the result is waited for but not checked, since a test
    // may already have quit or never joined.
    ResultLog quit;
    manager()->QuitClassroom(false, quit.Callback());
    quit.Wait();
    // Lets any request a test left held complete, so it cannot block the next row.
    service().ReleaseHeld();
    ResultLog logout;
    manager()->Logout(logout.Callback());
    logout.Wait();
    // After quit and logout no board controller may remain, whatever the test did.
    QVERIFY(!manager()->GetBoardController());
}

KROClassroomOption TestKroManagerClassroom::Option()
{
    // As the classroom window joins: microphone on, the board read-only with a pen.
    KROClassroomOption option;
    option.classId = classId_;
    option.openMic = true;
    option.boardCallback = &boardRelay_;
    option.boardInitParam.drawEnable = false;
    option.boardInitParam.toolType = SLATRIX_TOOL_TYPE_PEN;
    option.boardInitParam.brushColor = {61, 147, 255, 255};
    option.boardInitParam.brushThin = 30;
    return option;
}

Result TestKroManagerClassroom::Join(const KROClassroomOption& option)
{
    // Counted before the join, so the timing result of this join can be told apart from earlier
    // ones.
    const size_t timingResults = listener_.OfflineRecordResults().size();
    ResultLog join;
    manager()->JoinClassroom(option, join.Callback());
    // On timeout returns a default Result, whose code is 0.
    if (!join.Wait(kJoinTimeoutMs))
        return Result();
    // A joined classroom has sent its timing message too; waiting for its result
    // keeps it out of what the test sends and receives next.
    if (join.Last().code == 0 &&
        !QTest::qWaitFor([&] { return listener_.OfflineRecordResults().size() > timingResults; }, 20000))
        qWarning("the joined classroom's timing message brought no result within 20 s");
    return join.Last();
}

bool TestKroManagerClassroom::StartJoinHeldAtRoom(ResultLog& log)
{
    // Holds the next room entry request at the service. The wait ends once the window saw
    // boardInit and the service lists the student in the room, so the join has passed its group
    // and board steps and reported nothing yet.
    service().HoldNext("av_enter");
    manager()->JoinClassroom(Option(), log.Callback());
    return QTest::qWaitFor([&] { return window_.calls.contains(QStringLiteral("boardInit")) && InRoom(kStudent); },
                           kJoinTimeoutMs);
}

QJsonValue TestKroManagerClassroom::Page(const QString& expression)
{
    SlatrixController* board = manager()->GetBoardController();
    if (!board)
        return QJsonValue();
    // The page answers with JSON text.
    return ParseJson(board->CallExperimentalAPI(expression.toUtf8().constData()));
}

bool TestKroManagerClassroom::RaiseBoard(const char* kind, int code, const char* text)
{
    // The kind and text go inside single quotes and the code goes in bare; for example,
    // ("SLX_ERROR", 2, "first") gives test.raise('callback', 'SLX_ERROR', 2, 'first').
    return Page(QStringLiteral("test.raise('callback', '%1', %2, '%3')")
                    .arg(QLatin1String(kind))
                    .arg(code)
                    .arg(QLatin1String(text)))
        .toBool();
}

bool TestKroManagerClassroom::InGroup(const std::string& user) const
{
    // service() is non-const, hence the cast; membership is read fresh from the service each time.
    const std::vector<std::string> members =
        const_cast<TestKroManagerClassroom*>(this)->service().GroupMembers(groupId_);
    return std::find(members.begin(), members.end(), user) != members.end();
}

bool TestKroManagerClassroom::InRoom(const std::string& user) const
{
    const std::vector<std::string> members =
        const_cast<TestKroManagerClassroom*>(this)->service().RoomMembers(static_cast<uint32_t>(classId_));
    return std::find(members.begin(), members.end(), user) != members.end();
}

// Parses every message the service delivered to the user and keeps each one having any element
// whose custom_elem_ext is "QVConferenceExt"; the break adds a message once even if several
// elements carry the tag.
std::vector<QJsonObject> TestKroManagerClassroom::TimingMessagesOf(const std::string& user)
{
    std::vector<QJsonObject> found;
    for (const std::string& text : service().ReceivedMessages(user)) {
        const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        for (const QJsonValue& element : message.value("message_elem_array").toArray()) {
            if (element.toObject().value("custom_elem_ext").toString() == QLatin1String("QVConferenceExt")) {
                found.push_back(message);
                break;
            }
        }
    }
    return found;
}

// ---------------------------------------------------------------- join and quit

void TestKroManagerClassroom::joinRoadAndQuitRoad_data()
{
    // Rows differ in prior group membership, in which devices open with or without ids, and in
    // whether the board is cleared on quit.
    QTest::addColumn<bool>("alreadyMember");
    QTest::addColumn<bool>("openCamera");
    QTest::addColumn<QString>("cameraId");
    QTest::addColumn<bool>("openMic");
    QTest::addColumn<QString>("micId");
    QTest::addColumn<bool>("clearBoard");
    QTest::newRow("fresh join, microphone, board kept") << false << false << "" << true << "" << false;
    QTest::newRow("already a member, camera and microphone by id, board cleared")
        << true << true << "camera-1" << true << "mic-1" << true;
    QTest::newRow("camera without id, no microphone") << false << true << "" << false << "" << false;
}

void TestKroManagerClassroom::joinRoadAndQuitRoad()
{
    // Already being a member checks that the join also works when the group join finds the student
    // in the group.
    QFETCH(bool, alreadyMember);
    QFETCH(bool, openCamera);
    QFETCH(QString, cameraId);
    QFETCH(bool, openMic);
    QFETCH(QString, micId);
    QFETCH(bool, clearBoard);
    if (alreadyMember)
        QCOMPARE(service().JoinGroup(kStudent, groupId_), 0);

    KROClassroomOption option = Option();
    option.openCamera = openCamera;
    option.cameraId = cameraId.toStdString();
    option.openMic = openMic;
    option.micId = micId.toStdString();
    // The manager keeps its own copies: the caller's texts may go away at once.
    std::string ratio = "4:3";
    option.boardInitParam.ratio = ratio.c_str();
    option.boardInitParam.extraJson = "{\"classId\": 1}";
    option.boardInitParam.progressEnable = true;
    ResultLog join;
    manager()->JoinClassroom(option, join.Callback());
    // Overwriting the ratio buffer and resetting the option right after the call, before the join
    // finishes, means a manager that kept the caller's pointers would hand the page "XXX" instead
    // of "4:3".
    ratio.assign("XXX");
    option = KROClassroomOption();
    QVERIFY(join.Wait(kJoinTimeoutMs));
    QCOMPARE(join.Last().module, 2);
    QCOMPARE(join.Last().code, 0);
    QCOMPARE(join.Last().desc, QStringLiteral("Join classroom success"));

    // The board: started by the manager with its copies, the window's callback added.
    QVERIFY(manager()->GetBoardController());
    QVERIFY(window_.calls.contains(QStringLiteral("boardInit")));
    // Every relayed board call must have arrived on the GUI thread.
    QVERIFY(window_.allOnGuiThread);
    // The page reports the parameters it was started with. toBool(true) defaults to true, so a
    // missing drawEnable or progressEnable key fails the comparison.
    const QJsonObject params = Page(QStringLiteral("test.initParams()")).toObject();
    QCOMPARE(params.value("classId").toInt(), classId_);
    QCOMPARE(params.value("userId").toString(), QString::fromStdString(kStudent));
    QCOMPARE(params.value("ratio").toString(), QStringLiteral("4:3"));
    QCOMPARE(params.value("drawEnable").toBool(true), false);
    QCOMPARE(params.value("progressEnable").toBool(true), false);
    // JsString quotes and escapes the signature so it can sit in the expression as a literal.
    QVERIFY(Page(QStringLiteral("test.checkUserSig(%1)").arg(JsString(userSig_))).toBool());
    // The group, the room and the devices.
    QVERIFY(InGroup(kStudent));
    QVERIFY(InRoom(kStudent));
    // Device state reaches the service after the join result, so it is polled.
    QTRY_COMPARE(service().AvMember(kStudent).video, openCamera);
    QTRY_COMPARE(service().AvMember(kStudent).audio, openMic);
    // The tips of the own join list only the signed-in user.
    if (!alreadyMember)
        QVERIFY(listener_.calls.contains(QStringLiteral("memberJoin []")));
    // Exactly one join result, even after the devices and tips have arrived.
    QCOMPARE(join.Count(), 1);

    ResultLog quit;
    manager()->QuitClassroom(clearBoard, quit.Callback());
    // The board controller is gone as soon as QuitClassroom returns, before its result.
    QVERIFY(!manager()->GetBoardController());
    QVERIFY(quit.Wait());
    QCOMPARE(quit.Last().module, 0);
    QCOMPARE(quit.Last().code, 0);
    // Leaving the group and the room reaches the service asynchronously.
    QTRY_VERIFY(!InGroup(kStudent));
    QTRY_VERIFY(!InRoom(kStudent));
    QVERIFY(!service().AvMember(kStudent).video);
    QVERIFY(!service().AvMember(kStudent).audio);
    // No board event reaches the window after the quit.
    const int boardCalls = window_.calls.size();
    QTest::qWait(300);
    QCOMPARE(window_.calls.size(), boardCalls);
    QCOMPARE(join.Count(), 1);
}

void TestKroManagerClassroom::joinFailureLeavesNothingBehind_data()
{
    // Each row names how the join is broken and the module, code and text of the one result
    // expected.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("desc");
    QTest::newRow("group join refused (signed out)") << "signedOut" << 0 << kNotLoggedIn << "NUVIX join group failed";
    QTest::newRow("group join answered with an error") << "groupJoin" << 0 << 10015 << "injected group failure";
    QTest::newRow("no such group") << "noGroup" << 0 << 10010 << "group not found";
    QTest::newRow("board error 1") << "board" << 2 << 1 << "board failed";
    QTest::newRow("board error 2") << "board" << 2 << 2 << "board failed";
    QTest::newRow("board error 5") << "board" << 2 << 5 << "board failed";
    QTest::newRow("room entry refused") << "roomRefused" << 1 << -3316 << "injected room refusal";
    QTest::newRow("audio/video error -3301 while entering") << "avError" << 1 << -3301 << "room error";
    QTest::newRow("audio/video error -3320 while entering") << "avError" << 1 << -3320 << "room error";
}

void TestKroManagerClassroom::joinFailureLeavesNothingBehind()
{
    QFETCH(QString, fault);
    QFETCH(int, module);
    QFETCH(int, code);
    QFETCH(QString, desc);
    KROClassroomOption option = Option();
    ResultLog join;
    // Signed out, the join is refused without a network round trip, so the result is already
    // there.
    if (fault == QLatin1String("signedOut")) {
        ResultLog logout;
        manager()->Logout(logout.Callback());
        QVERIFY(logout.Wait());
        manager()->JoinClassroom(option, join.Callback());
        QCOMPARE(join.Count(), 1);  // at once
    } else if (fault == QLatin1String("groupJoin")) {
        service().FailNext("group_join", code, desc.toStdString());
        manager()->JoinClassroom(option, join.Callback());
    } else if (fault == QLatin1String("noGroup")) {
        // No group was created for this id, so the group join fails at the service.
        option.classId = classId_ + 100000;
        manager()->JoinClassroom(option, join.Callback());
    } else if (fault == QLatin1String("board")) {
        // Board errors need a live board, so the join is held at room entry first; codes 1, 2 and
        // 5 are expected to end the join.
        QVERIFY(StartJoinHeldAtRoom(join));
        QVERIFY(RaiseBoard("SLX_ERROR", code, "board failed"));
    } else if (fault == QLatin1String("roomRefused")) {
        service().FailNext("av_enter", code, desc.toStdString());
        manager()->JoinClassroom(option, join.Callback());
    } else {
        QVERIFY(StartJoinHeldAtRoom(join));
        // Audio/video errors raised while room entry is held; only the codes in these rows are
        // expected to end the join.
        QVERIFY(service().RaiseAvError(kStudent, code, desc.toStdString()));
    }
    QVERIFY(join.Wait(kJoinTimeoutMs));
    QCOMPARE(join.Last().module, module);
    QCOMPARE(join.Last().code, code);
    QCOMPARE(join.Last().desc, desc);

    QVERIFY(!manager()->GetBoardController());
    // The held room entry is let through so the final membership reflects the manager's cleanup,
    // not a request still pending.
    service().ReleaseHeld();
    QTRY_VERIFY(!InGroup(kStudent));
    QTRY_VERIFY(!InRoom(kStudent));
    QTRY_VERIFY(!service().AvMember(kStudent).audio);
    // A later error or completion must not produce a second result.
    QTest::qWait(300);
    QCOMPARE(join.Count(), 1);
}

void TestKroManagerClassroom::joinSurvivesOtherErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    // Codes expected to leave the join running: board error 3, a board warning, and the
    // audio/video and camera codes below.
    QTest::newRow("board error 3") << "board" << 3;
    QTest::newRow("board warning 2") << "boardWarning" << 2;
    QTest::newRow("audio/video error -3300") << "av" << -3300;
    QTest::newRow("audio/video error -3321") << "av" << -3321;
    QTest::newRow("camera error -1301") << "av" << -1301;
}

void TestKroManagerClassroom::joinSurvivesOtherErrors()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    ResultLog join;
    QVERIFY(StartJoinHeldAtRoom(join));
    if (kind == QLatin1String("board"))
        QVERIFY(RaiseBoard("SLX_ERROR", code, "not fatal"));
    else if (kind == QLatin1String("boardWarning"))
        QVERIFY(RaiseBoard("SLX_WARNING", code, "not fatal"));
    else
        QVERIFY(service().RaiseAvError(kStudent, code, "not fatal"));
    // Board errors and warnings reach the window as "boardError code text" or "boardWarning code
    // text".
    const QString expected = kind == QLatin1String("boardWarning") ? QStringLiteral("boardWarning %1 not fatal")
                                                                   : QStringLiteral("boardError %1 not fatal");
    // Audio/video errors have no window line to wait for, so a fixed wait stands in for the poll.
    if (kind != QLatin1String("av"))
        QTRY_VERIFY(window_.calls.contains(expected.arg(code)));
    else
        QTest::qWait(300);
    // Still held at room entry, and the error ended nothing: no result yet and the board still
    // exists.
    QCOMPARE(join.Count(), 0);
    QVERIFY(manager()->GetBoardController());

    service().ReleaseHeld();
    // Releasing the room entry lets the same join finish with success.
    QVERIFY(join.Wait(kJoinTimeoutMs));
    QCOMPARE(join.Last().module, 2);
    QCOMPARE(join.Last().code, 0);
    QCOMPARE(join.Last().desc, QStringLiteral("Join classroom success"));
}

void TestKroManagerClassroom::secondErrorIsSilent()
{
    // A board error ends the join first; the audio/video error after it must add no report, so the
    // one result keeps the board error's module and text.
    ResultLog join;
    QVERIFY(StartJoinHeldAtRoom(join));
    QVERIFY(RaiseBoard("SLX_ERROR", 2, "first"));
    QVERIFY(service().RaiseAvError(kStudent, -3302, "second"));
    QVERIFY(join.Wait());
    QTest::qWait(300);
    QCOMPARE(join.Count(), 1);
    QCOMPARE(join.Last().module, 2);
    QCOMPARE(join.Last().desc, QStringLiteral("first"));
}

void TestKroManagerClassroom::quitCancelsPendingJoin_data()
{
    QTest::addColumn<QString>("held");
    QTest::newRow("while the group join is outstanding") << "group_join";
    QTest::newRow("while the room is being entered") << "av_enter";
}

// Quit while the join is stopped at one of two stages: the group join reply, held after the
// student already shows as a member, or room entry.
void TestKroManagerClassroom::quitCancelsPendingJoin()
{
    QFETCH(QString, held);
    ResultLog join;
    if (held == QLatin1String("av_enter")) {
        QVERIFY(StartJoinHeldAtRoom(join));
    } else {
        service().HoldNext("group_join");
        manager()->JoinClassroom(Option(), join.Callback());
        QTRY_VERIFY(InGroup(kStudent));
    }
    ResultLog quit;
    manager()->QuitClassroom(false, quit.Callback());
    // Quit drops the board at once, even mid-join.
    QVERIFY(!manager()->GetBoardController());
    // Released after the quit, so the held reply arrives for a join that was already cancelled.
    service().ReleaseHeld();
    QVERIFY(quit.Wait());
    QTRY_VERIFY(!InGroup(kStudent));
    QTRY_VERIFY(!InRoom(kStudent));
    QTest::qWait(500);
    // The cancelled join never reports, neither success nor failure.
    QCOMPARE(join.Count(), 0);
    QVERIFY(!manager()->GetBoardController());
}

void TestKroManagerClassroom::quitOfVanishedGroupSucceeds_data()
{
    QTest::addColumn<bool>("dissolved");
    QTest::newRow("group dissolved (10010)") << true;
    QTest::newRow("removed from the group (10009)") << false;
}

// The group disappears under a joined classroom, by dissolution or removal; the listener is told,
// but the classroom stays up until the caller quits.
void TestKroManagerClassroom::quitOfVanishedGroupSucceeds()
{
    QFETCH(bool, dissolved);
    QCOMPARE(Join(Option()).code, 0);
    if (dissolved) {
        QVERIFY(service().DismissGroup(groupId_));
        QTRY_VERIFY(listener_.calls.contains(QStringLiteral("classroomDestroy")));
    } else {
        QVERIFY(service().RemoveFromGroup(groupId_, kStudent));
        QTRY_VERIFY(listener_.calls.contains(QStringLiteral("memberQuit [%1]").arg(QString::fromStdString(kStudent))));
    }
    // The manager tears nothing down by itself.
    QVERIFY(manager()->GetBoardController());
    ResultLog quit;
    manager()->QuitClassroom(true, quit.Callback());
    // Quitting a group that is gone still reports code 0 with an empty text.
    QVERIFY(quit.Wait());
    QCOMPARE(quit.Last().module, 0);
    QCOMPARE(quit.Last().code, 0);
    QCOMPARE(quit.Last().desc, QString());
}

void TestKroManagerClassroom::sessionEndTearsClassroomDown_data()
{
    QTest::addColumn<bool>("kicked");
    QTest::addColumn<bool>("joined");
    QTest::newRow("signed in elsewhere during the class") << true << true;
    QTest::newRow("signature expired during the class") << false << true;
    QTest::newRow("signed in elsewhere while joining") << true << false;
    QTest::newRow("signature expired while joining") << false << false;
}

// The session ends by a sign-in elsewhere or by signature expiry, either after a full join or
// while the join is held at room entry.
void TestKroManagerClassroom::sessionEndTearsClassroomDown()
{
    QFETCH(bool, kicked);
    QFETCH(bool, joined);
    ResultLog join;
    if (joined) {
        manager()->JoinClassroom(Option(), join.Callback());
        QVERIFY(join.Wait(kJoinTimeoutMs));
        QCOMPARE(join.Last().code, 0);
    } else {
        QVERIFY(StartJoinHeldAtRoom(join));
    }
    // 1 after a completed join, 0 while held; the ending session must not change it.
    const int joinResults = join.Count();
    const QString notification = kicked ? QStringLiteral("forceOffline") : QStringLiteral("userSigExpired");
    if (kicked)
        service().KickUser(kStudent);
    else
        service().ExpireSignature(kStudent);
    QTRY_VERIFY(listener_.calls.contains(notification));
    // Exactly one notification per session end.
    QCOMPARE(listener_.calls.count(notification), 1);
    // Torn down before the listeners hear of it.
    QVERIFY(!listener_.boardAtNotification);
    QVERIFY(!manager()->GetBoardController());
    // The status relay forwards only the forced sign-out.
    QCOMPARE(window_.calls.contains(QStringLiteral("forceOffline")), kicked);
    QVERIFY(!window_.calls.contains(QStringLiteral("userSigExpired")));
    // The held room entry is released so the check that the student left the room is not masked by
    // a pending request.
    service().ReleaseHeld();
    QTRY_VERIFY(!InRoom(kStudent));
    // The group is left alone.
    QVERIFY(InGroup(kStudent));
    QTest::qWait(300);
    QCOMPARE(join.Count(), joinResults);
}

// ---------------------------------------------------------------- messages

void TestKroManagerClassroom::receivePath_data()
{
    // The listener lines expected between the two markers; an empty list means the action reaches
    // no listener, not even as a whole message.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");
    const QString t = QString::fromStdString(kTeacher);
    const QString m2 = QString::fromStdString(kOtherStudent);
    QTest::newRow("one-to-one text") << "c2cText" << QStringList{"text " + t + " 你好", "whole"};
    QTest::newRow("one-to-one custom") << "c2cCustom" << QStringList{"custom " + t + " {\"a\":1}", "whole"};
    QTest::newRow("one-to-one custom tagged for the record channel passes")
        << "c2cConference" << QStringList{"custom " + t + " rec", "whole"};
    QTest::newRow("group text") << "groupText" << QStringList{"groupText " + t + " 大家好", "whole"};
    QTest::newRow("group custom") << "groupCustom" << QStringList{"groupCustom " + t + " {\"cmd\":1}", "whole"};
    QTest::newRow("group board sync reaches nobody") << "groupBoardSync" << QStringList();
    QTest::newRow("group record information reaches nobody") << "groupConference" << QStringList();
    QTest::newRow("whole message JSON") << "groupJson"
                                        << QStringList{"groupText " + t + " a", "groupCustom " + t + " b", "whole"};
    QTest::newRow("group message of another group") << "otherGroup" << QStringList{"whole"};
    QTest::newRow("tips 1: another member joins") << "memberJoins" << QStringList{"memberJoin [" + m2 + "]", "whole"};
    QTest::newRow("tips 2: a member quits") << "memberQuits" << QStringList{"memberQuit [" + m2 + "]", "whole"};
    QTest::newRow("tips 3: a member is removed") << "memberRemoved" << QStringList{"memberQuit [" + m2 + "]", "whole"};
    QTest::newRow("group report of this group") << "reportThis" << QStringList{"classroomDestroy", "whole"};
    QTest::newRow("group report of another group") << "reportOther" << QStringList{"whole"};
    // Elements with a missing or mistyped type, a non-string sender and unknown types still
    // produce two text calls with an empty sender, and no custom call.
    QTest::newRow("missing and mistyped members, unknown element types")
        << "malformed" << QStringList{"groupText  x", "groupText  ", "whole"};
    QTest::newRow("message without a conversation type") << "noConvType" << QStringList{"whole"};
    QTest::newRow("frame that is not JSON") << "notJson" << QStringList();
}

// Each row joins, prepares, fires one action and then a marker text; everything the listener
// recorded before the marker's two lines must equal the expected list exactly.
void TestKroManagerClassroom::receivePath()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    QCOMPARE(Join(Option()).code, 0);
    // An id 50000 past the current class, used for a second group and a report about another
    // group.
    const std::string other = std::to_string(classId_ + 50000);
    if (action == QLatin1String("otherGroup")) {
        QCOMPARE(service().CreateGroup(kTeacher, other), 0);
        QCOMPARE(service().JoinGroup(kStudent, other), 0);
    } else if (action == QLatin1String("memberQuits") || action == QLatin1String("memberRemoved")) {
        QCOMPARE(service().JoinGroup(kOtherStudent, groupId_), 0);
    }
    // Whatever the preparation caused has arrived once the marker has.
    service().SendText(kTeacher, 1, kStudent, "prepared");
    QTRY_VERIFY(listener_.calls.contains("text " + QString::fromStdString(kTeacher) + " prepared"));
    listener_.calls.clear();
    listener_.wholeMessages.clear();

    const std::string& g = groupId_;
    if (action == QLatin1String("c2cText"))
        QCOMPARE(service().SendText(kTeacher, 1, kStudent, "你好"), 0);
    else if (action == QLatin1String("c2cCustom"))
        QCOMPARE(service().SendCustom(kTeacher, 1, kStudent, "{\"a\":1}"), 0);
    else if (action == QLatin1String("c2cConference"))
        QCOMPARE(service().SendCustom(kTeacher, 1, kStudent, "rec", "QVConferenceExt"), 0);
    else if (action == QLatin1String("groupText"))
        QCOMPARE(service().SendText(kTeacher, 2, g, "大家好"), 0);
    else if (action == QLatin1String("groupCustom"))
        QCOMPARE(service().SendCustom(kTeacher, 2, g, "{\"cmd\":1}"), 0);
    else if (action == QLatin1String("groupBoardSync"))
        QCOMPARE(service().SendCustom(kTeacher, 2, g, "{\"v\":1}", "QVWhiteBoardExt"), 0);
    else if (action == QLatin1String("groupConference"))
        QCOMPARE(service().SendCustom(kTeacher, 2, g, "{\"type\":1008}", "QVConferenceExt"), 0);
    else if (action == QLatin1String("groupJson"))
        QCOMPARE(service().SendMessageJson(kTeacher, 2, g,
                                           "{\"message_elem_array\":[{\"elem_type\":0,\"text_elem_content\":\"a\"},"
                                           "{\"elem_type\":3,\"custom_elem_data\":\"b\"}]}"),
                 0);
    else if (action == QLatin1String("otherGroup"))
        QCOMPARE(service().SendText(kTeacher, 2, other, "elsewhere"), 0);
    else if (action == QLatin1String("memberJoins"))
        QCOMPARE(service().JoinGroup(kOtherStudent, g), 0);
    else if (action == QLatin1String("memberQuits"))
        QCOMPARE(service().QuitGroup(kOtherStudent, g), 0);
    else if (action == QLatin1String("memberRemoved"))
        QVERIFY(service().RemoveFromGroup(g, kOtherStudent));
    else if (action == QLatin1String("reportThis"))
        service().SendSystemMessage(kStudent, "[{\"elem_type\":8,\"group_report_elem_report_type\":5,"
                                              "\"group_report_elem_group_id\":\"" +
                                                  g + "\"}]");
    else if (action == QLatin1String("reportOther"))
        service().SendSystemMessage(kStudent, "[{\"elem_type\":8,\"group_report_elem_report_type\":5,"
                                              "\"group_report_elem_group_id\":\"" +
                                                  other + "\"}]");
    else if (action == QLatin1String("malformed"))
        QVERIFY(service().SendRawImFrame(
            kStudent,
            "{\"op\":\"event\",\"event\":\"im_messages\",\"messages\":[{\"message_conv_type\":2,\"message_conv_id\":\"" +
                g +
                "\",\"message_sender\":7,\"message_elem_array\":[{\"text_elem_content\":\"x\"},"
                "{\"elem_type\":42},{\"elem_type\":\"3\",\"custom_elem_data\":\"d\"},"
                "{\"elem_type\":5,\"group_tips_elem_tip_type\":\"1\"}]}]}"));
    else if (action == QLatin1String("noConvType"))
        QVERIFY(service().SendRawImFrame(
            kStudent,
            "{\"op\":\"event\",\"event\":\"im_messages\",\"messages\":[{\"message_elem_array\":[{\"elem_type\":0}]}]}"));
    else if (action == QLatin1String("notJson"))
        QVERIFY(service().SendRawImFrame(kStudent, "not json at all ["));
    else
        QFAIL("unknown action");

    // A one-to-one text from the teacher yields "text ..." and "whole". Once it arrives last,
    // everything the action caused before it is in the list.
    service().SendText(kTeacher, 1, kStudent, "marker");
    const QStringList marker{"text " + QString::fromStdString(kTeacher) + " marker", "whole"};
    QTRY_VERIFY(listener_.calls.size() >= 2 && listener_.calls.mid(listener_.calls.size() - 2) == marker);
    // Everything before the marker must match the expected list, including order.
    QCOMPARE(listener_.calls.mid(0, listener_.calls.size() - 2), expected);
    if (expected.contains(QStringLiteral("whole"))) {
        // wholeMessages was cleared after preparation, so the first entry is the action's batch,
        // and it must hold just that one message.
        const QJsonArray batch = QJsonDocument::fromJson(listener_.wholeMessages.first().toUtf8()).array();
        QCOMPARE(batch.size(), 1);
    }
}

void TestKroManagerClassroom::senders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("convType");
    QTest::addColumn<int>("elemType");
    QTest::addColumn<QString>("content");
    // convType 2 is a group and 1 one-to-one; elemType 0 is text and 3 custom, matching the
    // element types the raw JSON rows use.
    QTest::newRow("group text") << "groupText" << 2 << 0 << "老师好";
    QTest::newRow("group custom") << "groupCustom" << 2 << 3 << "{\"username\":\"小明\"}";
    QTest::newRow("group message JSON") << "groupJson" << 2 << 3 << "raw";
    QTest::newRow("one-to-one text") << "c2cText" << 1 << 0 << "hello";
    QTest::newRow("one-to-one custom") << "c2cCustom" << 1 << 3 << "data";
    QTest::newRow("one-to-one message JSON") << "c2cJson" << 1 << 0 << "raw text";
}

// Each row sends once, then looks at the newest message the teacher's side of the service
// received, checking conversation, sender, a single element of the right type and the content.
void TestKroManagerClassroom::senders()
{
    QFETCH(QString, kind);
    QFETCH(int, convType);
    QFETCH(int, elemType);
    QFETCH(QString, content);
    QCOMPARE(Join(Option()).code, 0);
    const std::string text = content.toStdString();
    // Counted first, so the poll below waits for this send's message and not an earlier one.
    const size_t before = service().ReceivedMessages(kTeacher).size();
    ResultLog sent;
    if (kind == QLatin1String("groupText"))
        manager()->SendGroupTextMessage(text, sent.Callback());
    else if (kind == QLatin1String("groupCustom"))
        manager()->SendGroupCustomMessage(text, sent.Callback());
    else if (kind == QLatin1String("groupJson"))
        manager()->SendGroupMessage("{\"message_elem_array\":[{\"elem_type\":3,\"custom_elem_data\":\"raw\","
                                    "\"custom_elem_ext\":\"mine\"}]}",
                                    sent.Callback());
    else if (kind == QLatin1String("c2cText"))
        manager()->SendTextMessage(kTeacher, text, sent.Callback());
    else if (kind == QLatin1String("c2cCustom"))
        manager()->SendCustomMessage(kTeacher, text, sent.Callback());
    else
        manager()->SendMessage(kTeacher,
                               "{\"message_elem_array\":[{\"elem_type\":0,\"text_elem_content\":\"raw text\"}]}",
                               sent.Callback());
    QVERIFY(sent.Wait());
    QCOMPARE(sent.Last().module, 0);
    QCOMPARE(sent.Last().code, 0);

    QTRY_VERIFY(service().ReceivedMessages(kTeacher).size() > before);
    const QJsonObject message =
        QJsonDocument::fromJson(QByteArray::fromStdString(service().ReceivedMessages(kTeacher).back())).object();
    QCOMPARE(message.value("message_conv_type").toInt(), convType);
    QCOMPARE(message.value("message_sender").toString(), QString::fromStdString(kStudent));
    // Only group messages are checked for the conversation id; one-to-one ones carry the peer.
    if (convType == 2)
        QCOMPARE(message.value("message_conv_id").toString(), QString::fromStdString(groupId_));
    const QJsonArray elements = message.value("message_elem_array").toArray();
    QCOMPARE(elements.size(), 1);
    const QJsonObject element = elements.first().toObject();
    QCOMPARE(element.value("elem_type").toInt(), elemType);
    QCOMPARE(element.value(elemType == 0 ? "text_elem_content" : "custom_elem_data").toString(), content);
    // Only the caller's own JSON carries an extension tag.
    QCOMPARE(element.contains("custom_elem_ext"), kind == QLatin1String("groupJson"));

    // A send the service refuses reports the service's code and text.
    service().FailNext("msg_send", 80001, "blocked by the teacher");
    ResultLog failed;
    manager()->SendGroupTextMessage("x", failed.Callback());
    QVERIFY(failed.Wait());
    QCOMPARE(failed.Last().code, 80001);
    QCOMPARE(failed.Last().desc, QStringLiteral("blocked by the teacher"));
}

void TestKroManagerClassroom::sendersRefusedWhenSignedOut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("desc");
    QTest::newRow("text") << "c2cText"
                          << "NUVIX send c2c text message failed";
    QTest::newRow("custom") << "c2cCustom"
                            << "NUVIX send c2c custom message failed";
    QTest::newRow("message") << "c2cJson"
                             << "NUVIX send c2c message failed";
    QTest::newRow("group text") << "groupText"
                                << "NUVIX send group text message failed";
    QTest::newRow("group custom") << "groupCustom"
                                  << "NUVIX send group custom message failed";
    QTest::newRow("group message") << "groupJson"
                                   << "NUVIX send group text message failed";
}

// After signing out every sender refuses without a round trip, so the result is there on return,
// with kNotLoggedIn and a sender-specific text.
void TestKroManagerClassroom::sendersRefusedWhenSignedOut()
{
    QFETCH(QString, kind);
    QFETCH(QString, desc);
    QCOMPARE(Join(Option()).code, 0);
    ResultLog logout;
    manager()->Logout(logout.Callback());
    QVERIFY(logout.Wait());
    ResultLog sent;
    if (kind == QLatin1String("groupText"))
        manager()->SendGroupTextMessage("x", sent.Callback());
    else if (kind == QLatin1String("groupCustom"))
        manager()->SendGroupCustomMessage("x", sent.Callback());
    else if (kind == QLatin1String("groupJson"))
        manager()->SendGroupMessage("{\"message_elem_array\":[]}", sent.Callback());
    else if (kind == QLatin1String("c2cText"))
        manager()->SendTextMessage(kTeacher, "x", sent.Callback());
    else if (kind == QLatin1String("c2cCustom"))
        manager()->SendCustomMessage(kTeacher, "x", sent.Callback());
    else
        manager()->SendMessage(kTeacher, "{\"message_elem_array\":[]}", sent.Callback());
    QCOMPARE(sent.Count(), 1);  // at once
    QCOMPARE(sent.Last().module, 0);
    QCOMPARE(sent.Last().code, kNotLoggedIn);
    QCOMPARE(sent.Last().desc, desc);
    // No result callable at all: nothing is reported, nothing breaks.
    manager()->SendGroupTextMessage("x", KROCallback());
    // Signed in again so cleanup quits and logs out as usual.
    Login();
}

// A listener that, inside its call, runs an event loop (as a modal dialog does) in
// which the next message arrives, adds another listener and removes itself.
void TestKroManagerClassroom::listenersMayChangeListsAndNestLoops()
{
    QCOMPARE(Join(Option()).code, 0);
    LateListener late;
    bool nested = false;
    // The guard keeps the nested delivery of "second" from re-entering the hook. The local loop
    // ends when the late listener has "second" or after 5 s, and only then does listener_ remove
    // itself.
    listener_.onGroupText = [&] {
        if (nested)
            return;
        nested = true;
        manager()->AddMessageListener(&late);
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        service().SendText(kTeacher, 2, groupId_, "second");
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (late.texts.contains(QStringLiteral("second")))
                loop.quit();
        });
        poll.start(10);
        loop.exec();
        manager()->RemoveMessageListener(&listener_);
    };
    QCOMPARE(service().SendText(kTeacher, 2, groupId_, "first"), 0);
    QTRY_VERIFY(late.texts.contains(QStringLiteral("second")));
    const QString teacher = QString::fromStdString(kTeacher);
    // listener_ also received "second", delivered inside its own still-running call.
    QVERIFY(listener_.calls.contains("groupText " + teacher + " second"));
    // Removed from inside its own call: the next message reaches only the late one.
    QCOMPARE(service().SendText(kTeacher, 2, groupId_, "third"), 0);
    QTRY_VERIFY(late.texts.contains(QStringLiteral("third")));
    manager()->RemoveMessageListener(&late);
    // listener_ is registered again for later tests; it was off the list while "third" was
    // delivered.
    manager()->AddMessageListener(&listener_);
    QVERIFY(!listener_.calls.contains("groupText " + teacher + " third"));
}

// Start-up with a library that refuses it still registers everything; shutdown
// reports whatever the code and drops every result still outstanding.
void TestKroManagerClassroom::initAndUninit()
{
    // A held logout gives Uninit a result still outstanding; HeldCount confirms the request
    // reached the service before shutdown.
    service().HoldNext("im_logout");
    ResultLog heldLogout;
    manager()->Logout(heldLogout.Callback());
    QTRY_COMPARE(service().HeldCount(), size_t(1));

    ResultLog uninit;
    manager()->Uninit(uninit.Callback());
    // Uninit reports synchronously.
    QCOMPARE(uninit.Count(), 1);
    QCOMPARE(uninit.Last().code, 0);
    QCOMPARE(uninit.Last().desc, QStringLiteral("NUVIX uninit failed"));
    service().ReleaseHeld();
    QTest::qWait(300);
    // The released logout reply comes after shutdown and must not reach its callback.
    QCOMPARE(heldLogout.Count(), 0);

    ResultLog refused;
    // App id 0 makes the library refuse start-up, with code 6017 reported synchronously.
    manager()->Init(0, refused.Callback());
    QCOMPARE(refused.Count(), 1);
    QCOMPARE(refused.Last().code, 6017);
    QCOMPARE(refused.Last().desc, QStringLiteral("NUVIX init failed"));

    ResultLog again;
    manager()->Init(kSdkAppId, again.Callback());
    QCOMPARE(again.Last().code, 0);
    // Signing in again is needed because Uninit ended the session.
    Login();
    // The receiver registered by the refused start-up works once the library runs.
    QCOMPARE(Join(Option()).code, 0);
    // A group text reaching listener_ shows the receiver registered during the refused start-up is
    // active.
    service().SendText(kTeacher, 2, groupId_, "after restart");
    QTRY_VERIFY(listener_.calls.contains("groupText " + QString::fromStdString(kTeacher) + " after restart"));
}

// ---------------------------------------------------------------- offline record information and record report

void TestKroManagerClassroom::offlineRecordAndReport_data()
{
    // Rows cover a good time answer, every time reply unusable, and the service refusing the
    // timing message; code and desc are the offline record result expected.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("desc");
    QTest::newRow("time answered, message sent") << "" << 0 << "";
    QTest::newRow("every time reply unusable") << "kissOfDeath" << -1 << "Receive data from NTP server failed.";
    QTest::newRow("message refused by the service") << "msgSend" << 80002 << "recording off";
}

void TestKroManagerClassroom::offlineRecordAndReport()
{
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, desc);
    // The responder's clock runs this far ahead of the local one, so the network time in the
    // message must lead the board time by about this much.
    constexpr qint64 kResponderAheadMs = 5000;
    school::NtpResponder& ntp = standin_.Ntp();
    ntp.Clear();
    ntp.SetClockOffset(kResponderAheadMs);
    if (fault == QLatin1String("kissOfDeath")) {
        NtpReplyScript bad;
        bad.kind = NtpReplyScript::Kind::KissOfDeath;
        // Eight unusable replies; the test expects the client to send exactly eight requests
        // before reporting the failure.
        ntp.QueueReplies(QVector<NtpReplyScript>(8, bad));
    } else if (fault == QLatin1String("msgSend")) {
        service().FailNext("msg_send", code, desc.toStdString());
    }
    const int reportsBefore = standin_.Record().Reports().size();
    const size_t sentBefore = service().SentMessages(kStudent).size();
    const std::vector<QJsonObject> teacherBefore = TimingMessagesOf(kTeacher);
    const size_t resultsBefore = listener_.OfflineRecordResults().size();
    const qint64 localBefore = QDateTime::currentMSecsSinceEpoch();
    // steady_clock milliseconds cut to 32 bits, as the tick in the message is compared in that
    // width.
    const uint32_t tickBefore = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());

    QCOMPARE(Join(Option()).code, 0);
    // The join's own timing message yields one more offline record result, reported on the time
    // query's thread.
    QTRY_VERIFY_WITH_TIMEOUT(listener_.OfflineRecordResults().size() > resultsBefore, testsupport::kWaitLimitMs);
    const qint64 localAfter = QDateTime::currentMSecsSinceEpoch();
    const uint32_t tickAfter = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    const std::vector<Result> results = listener_.OfflineRecordResults();
    QCOMPARE(results.size(), resultsBefore + 1);
    QCOMPARE(results.back().code, code);
    if (code != 0)
        QCOMPARE(results.back().desc, desc);

    // The timing message as the client sent it: compact, keys ascending, no sender.
    const std::vector<std::string> sent = service().SentMessages(kStudent);
    // Every queued bad reply was asked for, and no further request was made.
    if (fault == QLatin1String("kissOfDeath"))
        QCOMPARE(ntp.RequestCount(), 8);
    // With no time no message is sent, and a refused message is never delivered to the teacher.
    if (!fault.isEmpty()) {
        // No time, no message; a refused message reaches no one.
        QCOMPARE(sent.size(), sentBefore);
        QCOMPARE(TimingMessagesOf(kTeacher).size(), teacherBefore.size());
    } else {
        QCOMPARE(sent.size(), sentBefore + 1);
        // In the pattern this is \\" and matches a backslash followed by a quote, as the JSON text
        // of the data field escapes its inner quotes.
        const QString q = QStringLiteral("\\\\\"");  // an escaped quote inside the data text
        // Keys in ascending order with no spaces. Captures: 1 client time, 2 the data text, 3
        // avsdk_time, 4 board_time, 5 time_line, 6 server time; the type is fixed at 1008.
        const QRegularExpression shape(
            QStringLiteral("^\\{\"message_client_time\":(\\d+),\"message_conv_id\":\"%1\",\"message_conv_type\":2,"
                           "\"message_elem_array\":\\[\\{\"custom_elem_data\":\"(\\{%2avsdk_time%2:(\\d+),"
                           "%2board_time%2:(\\d+),%2time_line%2:(\\d+),%2type%2:1008\\})\","
                           "\"custom_elem_ext\":\"QVConferenceExt\",\"elem_type\":3\\}\\],"
                           "\"message_server_time\":(\\d+)\\}$")
                .arg(QString::fromStdString(groupId_), q));
        const QString text = QString::fromStdString(sent.back());
        const QRegularExpressionMatch match = shape.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        const qint64 clientTime = match.captured(1).toLongLong();
        // As sent, the server time equals the client time.
        QCOMPARE(match.captured(6).toLongLong(), clientTime);
        // Client time is in seconds; the + 1 allows the second to roll over between the read and
        // the check.
        QVERIFY(clientTime >= localBefore / 1000 && clientTime <= localAfter / 1000 + 1);
        const uint32_t tick = static_cast<uint32_t>(match.captured(3).toULongLong());
        // Unsigned subtraction survives a wrap: for example, before 4294967290, tick 4 and after
        // 10 give 10 <= 16.
        QVERIFY(uint32_t(tick - tickBefore) <= uint32_t(tickAfter - tickBefore));  // the counter may wrap
        const qint64 boardTime = match.captured(4).toLongLong();
        // board_time is local milliseconds between the two readings around the join.
        QVERIFY(boardTime >= localBefore && boardTime <= localAfter);
        // Same machine: the network time is the local clock plus the responder's lead.
        const qint64 timeLine = match.captured(5).toLongLong();
        // For example, a board time of 1000000 and a time_line of 1005300 give 300, inside the
        // 1000 ms margin.
        QVERIFY2(qAbs(timeLine - boardTime - kResponderAheadMs) < 1000, qPrintable(text));

        // And as the teacher receives it, with the sender the service stamps.
        const std::vector<QJsonObject> received = TimingMessagesOf(kTeacher);
        QCOMPARE(received.size(), teacherBefore.size() + 1);
        const QJsonObject& message = received.back();
        QCOMPARE(message.value("message_sender").toString(), QString::fromStdString(kStudent));
        QCOMPARE(message.value("message_conv_id").toString(), QString::fromStdString(groupId_));
        const QJsonObject element = message.value("message_elem_array").toArray().first().toObject();
        // The teacher's copy carries the data unescaped, so the captured text has its \" turned
        // into plain quotes before the comparison.
        QCOMPARE(element.value("custom_elem_data").toString(), match.captured(2).replace("\\\"", "\""));
    }
    // Back to 0 so later tests' timing messages are not shifted.
    ntp.SetClockOffset(0);

    // The record report goes out for every joined group, whatever became of the timing message.
    QTRY_COMPARE(standin_.Record().Reports().size(), reportsBefore + 1);
    const school::HttpRequest report = standin_.Record().Reports().last();
    QCOMPARE(report.method, QStringLiteral("POST"));
    QCOMPARE(report.path, QStringLiteral("/v4/ruvex_edu/record"));
    // The raw query must carry the percent-encoded signature, and QueryValue must decode it back
    // to the original.
    const QString encodedSig = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(userSig_)));
    QCOMPARE(report.rawQuery, QStringLiteral("sdkappid=%1&identifier=%2&usersig=%3&contenttype=json")
                                  .arg(kSdkAppId)
                                  .arg(QString::fromStdString(kStudent), encodedSig));
    QCOMPARE(report.QueryValue(QStringLiteral("usersig")), QString::fromStdString(userSig_));
    // The body is compared byte for byte, so key order and the absence of spaces matter.
    const QByteArray body = "{\"cmd\":\"open_record_svc\",\"group_id\":\"" + QByteArray::fromStdString(groupId_) +
                            "\",\"sub_cmd\":\"report_group\"}";
    QCOMPARE(report.body, body);
}

// A time query left waiting on lost replies is ended by Uninit: one request only, no result, and
// after a restart the next join's query and report work again.
void TestKroManagerClassroom::uninitEndsTimeQuery()
{
    QCOMPARE(Join(Option()).code, 0);
    school::NtpResponder& ntp = standin_.Ntp();
    ntp.Clear();
    NtpReplyScript lost;
    lost.kind = NtpReplyScript::Kind::Lost;
    ntp.QueueReplies(QVector<NtpReplyScript>(8, lost));
    // Counted after Join, so the join's own timing result is already included and excluded from
    // the checks.
    const size_t resultsBefore = listener_.OfflineRecordResults().size();
    manager()->SendOfflineRecordInfo();
    // The first request is out before shutdown, so Uninit meets a query waiting for its answer.
    QVERIFY(ntp.WaitForRequests(1, 10000));

    // Shutting the services down ends the query waiting for its answer: no second
    // try, no result, no message, and the services start again afterwards.
    ResultLog uninit;
    manager()->Uninit(uninit.Callback());
    QCOMPARE(uninit.Count(), 1);
    // Waits past the receive timeout, the point at which a second request would have gone out if
    // the query were still alive.
    QTest::qWait(kNtpReceiveTimeoutMs + 500);
    QCOMPARE(ntp.RequestCount(), 1);
    QCOMPARE(listener_.OfflineRecordResults().size(), resultsBefore);
    // Clears the queued lost replies so the restarted join gets normal answers.
    ntp.Clear();

    ResultLog again;
    manager()->Init(kSdkAppId, again.Callback());
    QCOMPARE(again.Last().code, 0);
    Login();
    const int reportsBefore = standin_.Record().Reports().size();
    QCOMPARE(Join(Option()).code, 0);
    // One more result, from the timing message of the join after the restart.
    QTRY_COMPARE(listener_.OfflineRecordResults().size(), resultsBefore + 1);
    QCOMPARE(listener_.OfflineRecordResults().back().code, 0);
    QTRY_COMPARE(standin_.Record().Reports().size(), reportsBefore + 1);
}

// Creates the application object and runs every private slot; the moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestKroManagerClassroom)
#include "tst_kro_manager_classroom.moc"
