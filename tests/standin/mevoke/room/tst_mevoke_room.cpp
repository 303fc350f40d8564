// Rooms, members, local capture, volumes, device changes and failures of the Mevoke
// stand-in against the classroom service started in-process; the teacher and other
// students are driven through the service's control interface.

#include "ClassroomService.h"
#include "IVYNCCloud.h"
#include "MevokeTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace mevoketest;

namespace {

// The student and room appear in the log line that cleanupTestCase looks for ("entering room 9001
// as student_1001"), so changing either means changing that text.
const char* const kStudent = "student_1001";
const char* const kTeacher = "teacher_1";
constexpr uint32_t kRoom = 9001;

}  // namespace

// Drives the shared cloud object against a fresh in-process classroom service for each test,
// recording every callback through Recorder and capturing stderr across the whole run.
class MevokeRoomTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void enterThenExitInOrderOnGuiThread();
    void refusedEntryGivesOnlyError_data();
    void refusedEntryGivesOnlyError();
    void membersEnterPublishAndExit();
    void localStreamsReachTheRoom();
    void captureStartFailures_data();
    void captureStartFailures();
    void volumeEvaluationTicksWithLevels();
    void raisedErrorsAndWarningsKeepTheirText();
    void deviceChangesAreReported();
    void removedCallbackIsNotCalled();
    void lostServiceLeavesRoom();
    void malformedServiceInputIsDropped_data();
    void malformedServiceInputIsDropped();
    void userTextsAreEscapedInTheLog();
    void destroyJoinsThreadsAndDropsUndelivered();

private:
    // Defaults to the student and room above. userTextsAreEscapedInTheLog passes a different user.
    void Enter(const std::string& user = kStudent, uint32_t room = kRoom);
    void EnterOk();

    QTemporaryDir dir_;
    // Created once before the first test and read by several tests and at the end, so it spans the
    // whole run.
    std::unique_ptr<StderrCapture> stderr_;
    std::unique_ptr<classroom::ClassroomService> service_;
    // Every signature issued during the run. Keeping them lets the final check search the log for
    // each one, and keeps the string that params.userSig points to alive while the entry call
    // runs.
    std::vector<std::string> signatures_;
    // Refetched in init and nulled in cleanup; destroyJoinsThreadsAndDropsUndelivered refetches it
    // itself so cleanup still has an instance.
    IVYNCCloud* cloud_ = nullptr;
    // Reassigned in init so counts start at zero in every test.
    Recorder recorder_;
};

void MevokeRoomTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    stderr_ = std::make_unique<StderrCapture>(dir_.filePath(QStringLiteral("stderr.txt")));
}

// Reads the whole log, then ends the capture. Each signature is checked by its tail after the last
// '.': for "a.b.c" that is "c". A signature without '.' makes rfind return npos, npos + 1 wraps to
// 0, and the whole signature is searched.
void MevokeRoomTest::cleanupTestCase()
{
    const QByteArray text = stderr_->Text();
    stderr_.reset();
    QVERIFY(text.contains("entering room 9001 as student_1001"));
    for (const std::string& sig : signatures_)
        QVERIFY2(!text.contains(QByteArray::fromStdString(sig.substr(sig.rfind('.') + 1))), "a signature was logged");
}

// A new service per test. Its address goes into the environment before the shared instance is
// fetched, and the recorder is registered before anything can call back.
void MevokeRoomTest::init()
{
    service_ = std::make_unique<classroom::ClassroomService>();
    QVERIFY(service_->Start(0));
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", QByteArray::fromStdString(service_->Address()));
    recorder_ = Recorder();
    cloud_ = getVYNCShareInstance();
    cloud_->addCallback(&recorder_);
}

void MevokeRoomTest::cleanup()
{
    cloud_->removeCallback(&recorder_);
    destroyVYNCShareInstance();
    cloud_ = nullptr;
    service_.reset();
}

// Both userId and userSig point into strings owned elsewhere (the caller's user and signatures_),
// and those must outlive the enterRoom call.
void MevokeRoomTest::Enter(const std::string& user, uint32_t room)
{
    signatures_.push_back(service_->MakeUserSig(user, 3600));
    VYNCParams params;
    params.sdkAppId = static_cast<int>(service_->SdkAppId());
    params.userId = user.c_str();
    params.userSig = signatures_.back().c_str();
    params.roomId = room;
    Call([&] { cloud_->enterRoom(params, VYNCAppSceneVideoCall); });
}

// Waits until exactly one entry is reported; tests that need a room start with this.
void MevokeRoomTest::EnterOk()
{
    Enter();
    QTRY_COMPARE(recorder_.Count("onEnterRoom"), 1);
}

// Right after enterRoom the count is still 0, so entry is never reported inside the call. The
// event arrives later through the event loop on the main thread, and the service lists the member
// before exit is requested.
void MevokeRoomTest::enterThenExitInOrderOnGuiThread()
{
    Enter();
    QCOMPARE(recorder_.Count("onEnterRoom"), 0);
    QTRY_COMPARE(recorder_.Count("onEnterRoom"), 1);
    QCOMPARE(service_->RoomMembers(kRoom), std::vector<std::string>{kStudent});
    Call([&] { cloud_->exitRoom(); });
    QTRY_COMPARE(recorder_.Count("onExitRoom"), 1);
    // Code 0 for a requested exit; lostServiceLeavesRoom expects 1 when the service goes away.
    QCOMPARE(recorder_.Last("onExitRoom")->code, 0);
    QCOMPARE(recorder_.Names(), (std::vector<std::string>{"onEnterRoom", "onExitRoom"}));
    QVERIFY(recorder_.AllOnMainThread());
    QTRY_VERIFY(service_->RoomMembers(kRoom).empty());
    // Leaving without a room reports nothing.
    cloud_->exitRoom();
    // The wait lets any callback already queued arrive before the count is checked.
    QTest::qWait(150);
    QCOMPARE(recorder_.Count("onExitRoom"), 1);
}

// One fault per row with the error code it must produce. All codes lie in -3320 to -3301, which
// the test body checks.
void MevokeRoomTest::refusedEntryGivesOnlyError_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("expected");
    QTest::newRow("signature of another user") << "other user" << -3319;
    QTest::newRow("expired signature") << "expired" << -3318;
    QTest::newRow("room id 0") << "room 0" << -3316;
    QTest::newRow("application id not accepted") << "app id" << -3317;
    QTest::newRow("injected refusal") << "injected" << -3305;
    QTest::newRow("service unreachable") << "unreachable" << -3308;
}

// Starts from a valid signature and room, then applies exactly one fault before entering.
void MevokeRoomTest::refusedEntryGivesOnlyError()
{
    QFETCH(QString, fault);
    QFETCH(int, expected);
    std::string sig = service_->MakeUserSig(kStudent, 3600);
    uint32_t room = kRoom;
    if (fault == "other user")
        sig = service_->MakeUserSig("student_2002", 3600);
    else if (fault == "expired")
        sig = service_->MakeUserSig(kStudent, -1);
    else if (fault == "room 0")
        room = 0;
    else if (fault == "app id")
        service_->SetSdkAppId(service_->SdkAppId() + 7);
    else if (fault == "injected")
        service_->FailNext("av_enter", -3305, "room is full");
    else if (fault == "unreachable")
        service_->Stop();
    signatures_.push_back(sig);
    VYNCParams params;
    // For the "app id" row the service's id has been raised by 7 and the client sends the old one:
    // with 1400 the service expects 1407 but receives 1400, so entry is refused.
    params.sdkAppId =
        fault == "app id" ? static_cast<int>(service_->SdkAppId() - 7) : static_cast<int>(service_->SdkAppId());
    params.userId = kStudent;
    params.userSig = sig.c_str();
    params.roomId = room;
    cloud_->enterRoom(params, VYNCAppSceneVideoCall);
    QTRY_COMPARE(recorder_.Count("onError"), 1);
    QCOMPARE(recorder_.Last("onError")->code, expected);
    QVERIFY(expected >= -3320 && expected <= -3301);
    // After 200 ms the only event is the error: a refusal is followed by neither onEnterRoom nor
    // onExitRoom.
    QTest::qWait(200);
    QCOMPARE(recorder_.Names(), std::vector<std::string>{"onError"});
    // For the room-0 row this checks room 0, which also must stay empty.
    QVERIFY(service_->RoomMembers(room).empty());
}

// Members already present, and their streams, are announced after entry. Later changes and
// arrivals in the same room are reported, but arrivals in another room are not.
void MevokeRoomTest::membersEnterPublishAndExit()
{
    service_->EnterRoom(kTeacher, kRoom);
    QVERIFY(service_->PublishCamera(kTeacher, true));
    EnterOk();
    // Members already there are announced with their streams.
    QTRY_COMPARE(recorder_.Count("video"), 1);
    QCOMPARE(recorder_.Last("onUserEnter")->text, std::string(kTeacher));
    // The Recorder's "video" entries carry availability in flag: true here, false after the camera
    // is unpublished.
    QVERIFY(recorder_.Last("video")->flag);

    QVERIFY(service_->PublishMic(kTeacher, true));
    QTRY_COMPARE(recorder_.Count("audio"), 1);
    QVERIFY(service_->PublishScreen(kTeacher, true));
    QTRY_COMPARE(recorder_.Count("screen"), 1);
    QVERIFY(service_->PublishCamera(kTeacher, false));
    QTRY_COMPARE(recorder_.Count("video"), 2);
    QVERIFY(!recorder_.Last("video")->flag);

    service_->EnterRoom("student_2002", kRoom);
    QTRY_COMPARE(recorder_.Count("onUserEnter"), 2);
    QCOMPARE(recorder_.Last("onUserEnter")->text, std::string("student_2002"));
    service_->ExitRoom("student_2002");
    QTRY_COMPARE(recorder_.Count("onUserExit"), 1);
    QCOMPARE(recorder_.Last("onUserExit")->text, std::string("student_2002"));
    // Members of other rooms are not heard of.
    service_->EnterRoom("student_3003", kRoom + 1);
    QTest::qWait(150);
    // Still 2, the teacher and student_2002, after the student in another room has entered.
    QCOMPARE(recorder_.Count("onUserEnter"), 2);
    QVERIFY(recorder_.AllOnMainThread());
}

// Each local start, mute, unmute and stop is traced to the service's view of the student's
// streams; muting clears the flag just as stopping does.
void MevokeRoomTest::localStreamsReachTheRoom()
{
    EnterOk();
    auto member = [&] { return service_->AvMember(kStudent); };
    cloud_->startLocalPreview(0);
    QTRY_COMPARE(recorder_.Count("onCameraDidReady"), 1);
    QTRY_VERIFY(member().video);
    cloud_->muteLocalVideo(true);
    QTRY_VERIFY(!member().video);
    cloud_->muteLocalVideo(false);
    QTRY_VERIFY(member().video);
    cloud_->stopLocalPreview();
    QTRY_VERIFY(!member().video);

    cloud_->startLocalAudio();
    QTRY_COMPARE(recorder_.Count("onMicDidReady"), 1);
    QTRY_VERIFY(member().audio);
    cloud_->muteLocalAudio(true);
    QTRY_VERIFY(!member().audio);
    cloud_->muteLocalAudio(false);
    QTRY_VERIFY(member().audio);
    cloud_->stopLocalAudio();
    QTRY_VERIFY(!member().audio);
    cloud_->muteLocalAudio(false);

    // A camera started before the entry is published with it.
    cloud_->exitRoom();
    QTRY_COMPARE(recorder_.Count("onExitRoom"), 1);
    // A preview started outside any room still reports ready, a second time in this test.
    cloud_->startLocalPreview(0);
    QTRY_COMPARE(recorder_.Count("onCameraDidReady"), 2);
    service_->EnterRoom(kTeacher, kRoom);
    Enter();
    QTRY_COMPARE(recorder_.Count("onEnterRoom"), 2);
    // The camera started before entry is published as part of entering, with no further preview
    // call.
    QTRY_VERIFY(member().video);
}

// The situation is either one of two named setups or the name of a service operation to fail with
// the expected code. camera tells the body whether to start the camera or the microphone.
void MevokeRoomTest::captureStartFailures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<int>("expected");
    QTest::newRow("no camera") << "no devices" << true << -1301;
    QTest::newRow("camera in use") << "camera_start" << true << -1316;
    QTest::newRow("camera failed") << "camera failed" << true << -1301;
    QTest::newRow("no microphone") << "no devices" << false << -1302;
    QTest::newRow("microphone failed") << "mic_start" << false << -1302;
}

void MevokeRoomTest::captureStartFailures()
{
    QFETCH(QString, situation);
    QFETCH(bool, camera);
    QFETCH(int, expected);
    EnterOk();
    if (situation == "no devices") {
        // Empty camera and microphone lists with one speaker remain, so starting either capture
        // finds no device.
        service_->SetDevices({}, {}, {{"speaker-0", "Speaker"}});
        QTRY_COMPARE(recorder_.Count("onDeviceChange"), 2);  // camera and microphone removed
    } else if (situation == "camera failed") {
        service_->FailNext("camera_start", -1301, "open camera failed");
    } else {
        // Here the situation is itself the operation name, such as "camera_start" or "mic_start".
        service_->FailNext(situation.toStdString(), expected, "device busy");
    }
    if (camera)
        cloud_->startLocalPreview(0);
    else
        cloud_->startLocalAudio();
    QTRY_COMPARE(recorder_.Count("onError"), 1);
    QCOMPARE(recorder_.Last("onError")->code, expected);
    // After 150 ms no ready callback has come and the service shows neither stream, so a failed
    // start publishes nothing.
    QTest::qWait(150);
    QCOMPARE(recorder_.Count("onCameraDidReady") + recorder_.Count("onMicDidReady"), 0);
    QVERIFY(!service_->AvMember(kStudent).video && !service_->AvMember(kStudent).audio);
}

// With the teacher's microphone at 70 and the student's at 40, ticks must carry both levels, keep
// to the interval, show a muted microphone as 0 and stop once the interval is 0.
void MevokeRoomTest::volumeEvaluationTicksWithLevels()
{
    service_->EnterRoom(kTeacher, kRoom);
    QVERIFY(service_->PublishMic(kTeacher, true));
    EnterOk();
    cloud_->startLocalAudio();
    QTRY_COMPARE(recorder_.Count("onMicDidReady"), 1);
    QTRY_VERIFY(service_->AvMember(kStudent).audio);
    QVERIFY(service_->SetVolume(kTeacher, 70));
    QVERIFY(service_->SetVolume(kStudent, 40));

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> arrivals;
    // Records arrival times and then delegates, so Count and Last still work on this second
    // registered callback.
    struct Stamp : Recorder {
        std::vector<qint64>* arrivals = nullptr;
        QElapsedTimer* clock = nullptr;
        void onUserVoiceVolume(VYNCVolumeInfo* infos, uint32_t count, uint32_t total) override
        {
            arrivals->push_back(clock->elapsed());
            Recorder::onUserVoiceVolume(infos, count, total);
        }
    } stamp;
    stamp.arrivals = &arrivals;
    stamp.clock = &clock;
    cloud_->addCallback(&stamp);
    cloud_->enableAudioVolumeEvaluation(100);
    QTRY_VERIFY(stamp.Count("onUserVoiceVolume") >= 5);
    const Event* last = stamp.Last("onUserVoiceVolume");
    using Level = std::pair<std::string, uint32_t>;
    // The local user comes first with an empty id; total equals the larger of the two levels here,
    // 70.
    QCOMPARE(last->volumes, (std::vector<Level>{{"", 40u}, {kTeacher, 70u}}));
    QCOMPARE(last->total, 70u);
    QVERIFY(stamp.AllOnMainThread());
    // Ticks follow the interval (never bunched far below it).
    for (std::size_t i = 2; i < arrivals.size(); ++i)
        QVERIFY2(arrivals[i] - arrivals[i - 2] >= 100, "two ticks came within one interval");

    // A muted microphone reads as silence.
    cloud_->muteLocalAudio(true);
    QTRY_COMPARE(stamp.Last("onUserVoiceVolume")->volumes.front(), Level("", 0u));

    // An interval of 0 turns evaluation off. The first wait lets ticks already queued drain, and
    // the count must then hold through three more intervals of 100.
    cloud_->enableAudioVolumeEvaluation(0);
    QTest::qWait(150);
    const int ticks = stamp.Count("onUserVoiceVolume");
    QTest::qWait(300);
    QCOMPARE(stamp.Count("onUserVoiceVolume"), ticks);
    // The stamp is removed before it leaves scope.
    cloud_->removeCallback(&stamp);
}

// An error and a warning raised by the service arrive with code and UTF-8 text unchanged. An error
// alone does not leave the room.
void MevokeRoomTest::raisedErrorsAndWarningsKeepTheirText()
{
    EnterOk();
    QVERIFY(service_->RaiseAvError(kStudent, -1316, "摄像头被占用"));
    QVERIFY(service_->RaiseAvWarning(kStudent, 1102, "network busy"));
    // Only the warning, raised second, is waited for before the error is read, so this relies on
    // the error arriving no later than the warning.
    QTRY_COMPARE(recorder_.Count("onWarning"), 1);
    QCOMPARE(recorder_.Last("onError")->code, -1316);
    QCOMPARE(recorder_.Last("onError")->text, std::string("摄像头被占用"));
    QCOMPARE(recorder_.Last("onWarning")->code, 1102);
    QCOMPARE(recorder_.Last("onWarning")->text, std::string("network busy"));
    QCOMPARE(recorder_.Count("onExitRoom"), 0);
}

// Adding a device reports its id and a code of the device type times ten plus the state. Lists
// reflect the service's devices; removing devices reports each removal; a remaining camera can
// still be chosen and started.
void MevokeRoomTest::deviceChangesAreReported()
{
    EnterOk();
    service_->SetDevices({{"camera-0", "Classroom Camera"}, {"camera-usb", "USB Camera"}},
                         {{"mic-0", "Classroom Microphone"}}, {{"speaker-0", "Classroom Speaker"}});
    QTRY_COMPARE(recorder_.Count("onDeviceChange"), 1);
    QCOMPARE(recorder_.Last("onDeviceChange")->text, std::string("camera-usb"));
    QCOMPARE(recorder_.Last("onDeviceChange")->code, VYNCDeviceTypeCamera * 10 + VYNCDeviceStateAdd);
    IVYNCDeviceCollection* cameras = cloud_->getCameraDevicesList();
    QCOMPARE(cameras->getCount(), 2u);
    QCOMPARE(QByteArray(cameras->getDevicePID(1)), QByteArray("camera-usb"));
    QCOMPARE(QByteArray(cameras->getDeviceName(1)), QByteArray("USB Camera"));
    // Index 7 is past the two cameras and must give an empty name.
    QCOMPARE(QByteArray(cameras->getDeviceName(7)), QByteArray());
    cameras->release();

    service_->SetDevices({{"camera-usb", "USB Camera"}}, {}, {{"speaker-0", "Classroom Speaker"}});
    // camera-0 and mic-0 are both removed, two more changes, 3 in all; the speaker is unchanged
    // and adds none.
    QTRY_COMPARE(recorder_.Count("onDeviceChange"), 3);
    IVYNCDeviceCollection* mics = cloud_->getMicDevicesList();
    QCOMPARE(mics->getCount(), 0u);
    mics->release();
    // The remaining camera still starts.
    cloud_->setCurrentCameraDevice("camera-usb");
    cloud_->startLocalPreview(0);
    QTRY_COMPARE(recorder_.Count("onCameraDidReady"), 1);
}

// A second callback registered twice gets each event once. Once removed, it gets nothing, not even
// events already queued for the main thread when it was removed.
void MevokeRoomTest::removedCallbackIsNotCalled()
{
    Recorder second;
    cloud_->addCallback(&second);
    cloud_->addCallback(&second);  // a duplicate is ignored
    EnterOk();
    QTRY_COMPARE(second.Count("onEnterRoom"), 1);
    service_->EnterRoom(kTeacher, kRoom);
    service_->PublishCamera(kTeacher, true);
    QTest::qSleep(100);  // both events are queued for the GUI thread by now
    cloud_->removeCallback(&second);
    QTRY_COMPARE(recorder_.Count("video"), 1);
    QCOMPARE(second.Count("onUserEnter"), 0);
    QCOMPARE(second.Count("video"), 0);
}

// The service stopping ends the room on its own with code 1, unlike a requested exit (0). Local
// capture still works afterwards.
void MevokeRoomTest::lostServiceLeavesRoom()
{
    EnterOk();
    service_->Stop();
    QTRY_COMPARE(recorder_.Count("onExitRoom"), 1);
    QCOMPARE(recorder_.Last("onExitRoom")->code, 1);
    // Capture goes on without a service.
    cloud_->startLocalAudio();
    QTRY_COMPARE(recorder_.Count("onMicDidReady"), 1);
}

// Each frame pairs with a fragment of the log line its rejection must produce. The numeric rows
// carry values that cannot be held (2^64-1, 2^63, 1e19) and must be treated like a missing key
// rather than wrapped or clamped.
void MevokeRoomTest::malformedServiceInputIsDropped_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("logLine");
    QTest::newRow("not JSON") << QByteArray("<<nonsense") << QByteArray("not a JSON object");
    QTest::newRow("no op") << QByteArray(R"({"event":"av_user_enter"})") << QByteArray("no known \"op\"");
    QTest::newRow("user missing") << QByteArray(R"({"op":"event","event":"av_user_enter"})")
                                  << QByteArray("keys missing");
    QTest::newRow("availability missing")
        << QByteArray(R"({"op":"event","event":"av_video","user_id":"x"})") << QByteArray("keys missing");
    QTest::newRow("error without code") << QByteArray(R"({"op":"event","event":"av_error"})")
                                        << QByteArray("no \"code\"");
    QTest::newRow("volumes not an object")
        << QByteArray(R"({"op":"event","event":"av_volumes","volumes":3})") << QByteArray("no \"volumes\" object");
    QTest::newRow("reply nobody waits for")
        << QByteArray(R"({"op":"reply","seq":999,"code":0})") << QByteArray("no call waits for it");
    QTest::newRow("nested past the parser's limit") << QByteArray(1000, '[') << QByteArray("not a JSON object");
    QTest::newRow("reply seq 2^64-1") << QByteArray(R"({"op":"reply","seq":18446744073709551615,"code":0})")
                                      << QByteArray("\"seq\" or \"code\" missing");
    QTest::newRow("reply code 2^63") << QByteArray(R"({"op":"reply","seq":999,"code":9223372036854775808})")
                                     << QByteArray("\"seq\" or \"code\" missing");
    QTest::newRow("error code 1e19") << QByteArray(R"({"op":"event","event":"av_error","code":1e19})")
                                     << QByteArray("no \"code\"");
    QTest::newRow("warning code 2^64-1") << QByteArray(
                                                R"({"op":"event","event":"av_warning","code":18446744073709551615})")
                                         << QByteArray("no \"code\"");
}

// Exactly one new log line per frame. A later member entry must still arrive, and the event names
// show the frame itself produced no callback.
void MevokeRoomTest::malformedServiceInputIsDropped()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, logLine);
    EnterOk();
    const int before = stderr_->Text().count(logLine);
    QVERIFY(service_->SendRawAvFrame(kStudent, frame.toStdString()));
    QTRY_COMPARE(stderr_->Text().count(logLine), before + 1);
    service_->EnterRoom(kTeacher, kRoom);
    QTRY_COMPARE(recorder_.Count("onUserEnter"), 1);
    QCOMPARE(recorder_.Names(), (std::vector<std::string>{"onEnterRoom", "onUserEnter"}));
}

// A user id with a newline and an escape byte must appear in the log as the literal text \n and
// \x1b. A raw newline that starts a forged line, and any raw escape byte, must not appear anywhere
// in the log.
void MevokeRoomTest::userTextsAreEscapedInTheLog()
{
    const std::string user = "student_1001\n[mevoke] forged line\x1b[2J";
    Enter(user);
    QTRY_COMPARE(recorder_.Count("onEnterRoom"), 1);
    const QByteArray text = stderr_->Text();
    QVERIFY2(text.contains(R"(as student_1001\n[mevoke] forged line\x1b[2J)"), text.constData());
    QVERIFY(!text.contains("\n[mevoke] forged"));
    QVERIFY(!text.contains('\x1b'));
}

// Destroy must end both named threads and drop events still waiting for the main thread. Here
// those are a queued error and any ticks, and the service must see the student leave.
void MevokeRoomTest::destroyJoinsThreadsAndDropsUndelivered()
{
    EnterOk();
    cloud_->enableAudioVolumeEvaluation(50);
    QTRY_VERIFY(recorder_.Count("onUserVoiceVolume") > 0);
    QVERIFY(OwnThreadNames().contains(QStringLiteral("mevoke-room")));
    QVERIFY(OwnThreadNames().contains(QStringLiteral("mevoke-volume")));
    QVERIFY(service_->RaiseAvError(kStudent, -1301, "late"));
    // qSleep does not run the event loop, so the error stays queued on this thread.
    QTest::qSleep(100);  // queued for the GUI thread, not yet delivered
    // Removing and adding the recorder again leaves it registered when destroy runs, so the error
    // going undelivered is owed to destroy, not to the removal.
    cloud_->removeCallback(&recorder_);
    cloud_->addCallback(&recorder_);
    const int ticks = recorder_.Count("onUserVoiceVolume");
    destroyVYNCShareInstance();
    QVERIFY(!AnyMevokeThread());
    QTest::qWait(200);
    QCOMPARE(recorder_.Count("onError"), 0);
    QCOMPARE(recorder_.Count("onUserVoiceVolume"), ticks);
    QTRY_VERIFY(service_->RoomMembers(kRoom).empty());
    // cleanup() removes the callback and destroys again, so it needs a live instance.
    cloud_ = getVYNCShareInstance();  // for cleanup()
    cloud_->addCallback(&recorder_);
}

QTEST_GUILESS_MAIN(MevokeRoomTest)
#include "tst_mevoke_room.moc"
