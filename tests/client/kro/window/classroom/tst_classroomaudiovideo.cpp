// The classroom's audio and video controls on a real form under Xvfb, with the
// audio/video stand-in in a room of the school stand-in's classroom service: the
// microphone handle and the teacher's permission, the camera road with the
// teacher's approval and its announcements, the camera permission, the speaking
// levels, the members' video in the strip and what a failure shows.

#include "ClassroomAudioVideo.h"
#include "ClassroomPermissions.h"
#include "ClassroomVideoStrip.h"
#include "ExternalWindow.h"
#include "KroWindowForm.h"
#include "PBarSliderPlus.h"
#include "RecordingKroManager.h"
#include "SchoolStandin.h"
#include "VideoRender.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The own student, the teacher and a second student; the test enters room kRoom as kStudent.
const char* const kStudent = "student_8001";
const char* const kTeacher = "teacher_8";
const char* const kOther = "student_8002";
constexpr uint32_t kRoom = 8101;

// Converting to ARGB32 makes QImage comparisons depend on the pixels alone, not on the format a
// pixmap happens to load in.
QImage Image(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage Picture(const QString& name)
{
    return Image(QPixmap(QStringLiteral(":/kro/Resources/kro/") + name));
}

// Icons are compared at a fixed 24x24 size so that both sides render at the same resolution.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage IconPicture(const QString& name)
{
    return IconImage(QIcon(QStringLiteral(":/kro/Resources/kro/") + name));
}

// Hands the audio/video object's ready callbacks to the controls on the GUI
// thread, as the window's relay does. A ready still queued when the controls go
// is dropped with them.
struct ReadyRelay : IVYNCCloudCallback {
    // The controls are captured as the context object of a queued call, so the ready handlers run
    // in the controls' thread, and Qt discards the call if the controls are destroyed before it is
    // delivered.
    explicit ReadyRelay(ClassroomAudioVideo* controls) : av(controls) {}
    void onMicDidReady() override
    {
        QMetaObject::invokeMethod(
            av, [av = av] { av->MicReady(); }, Qt::QueuedConnection);
    }
    void onCameraDidReady() override
    {
        QMetaObject::invokeMethod(
            av, [av = av] { av->CameraReady(); }, Qt::QueuedConnection);
    }
    ClassroomAudioVideo* av;
};

// The form with its strip and the controls over a recording manager that hands
// out the process's audio/video object.
struct Controls {
    // The manager's cloud is set before the controls are built over it, and the relay is
    // registered only once the controls exist. The own tile is added last so that Own() finds it.
    explicit Controls(IVYNCCloud* cloud)
    {
        form.Setup(&window);
        manager.cloud = cloud;
        strip = new ClassroomVideoStrip(form.RenderWid, form.teacherlay, form.videolay, kTeacher, kStudent);
        av = std::make_unique<ClassroomAudioVideo>(&manager, permissions, *strip, form, kStudent, kTeacher);
        relay = std::make_unique<ReadyRelay>(av.get());
        cloud->addCallback(relay.get());
        strip->AddTile(kStudent, QString(), QString(), false, true, false);
        window.move(30, 30);
        window.show();
    }
    // The relay is removed from the cloud before the members are destroyed, so the cloud cannot
    // call into a freed relay. Members go in reverse order of declaration: relay, then av, and
    // only after them the manager, permissions and form that av refers to.
    ~Controls() { manager.cloud->removeCallback(relay.get()); }

    // Returns nullptr while the own tile is popped out, which the camera test relies on.
    VideoRender* Own() const { return strip->StudentTileOf(kStudent); }
    // Pops a tile out with its restore request handed back to the strip, as the
    // classroom window does.
    void PopOut(const TransportVideoData& data)
    {
        // The restore lambda has the strip as its context, so it is dropped with the strip; it
        // first puts the tile back and then closes the window.
        ExternalWindow* popOut = strip->PopOut(data);
        QObject::connect(popOut, &ExternalWindow::EmitExternalRestoreSignal, strip,
                         [strip = strip, popOut](TransportVideoData restored) {
                             strip->RestoreTile(restored);
                             strip->ClosePopOut(popOut);
                         });
    }
    QImage MicPicture() const { return Image(form.micLogo->pixmap(Qt::ReturnByValue)); }
    // The announcements sent since `from`, as type, addressee and check.
    QStringList Sent(size_t from = 0) const
    {
        // Each recorded group message is parsed as JSON and written as "type addressee check".
        // QString::number on the bool gives 1 or 0, and a missing check gives "-", e.g.
        // "enabledCamera all 1".
        QStringList sent;
        for (size_t i = from; i < manager.groupCustom.size(); ++i) {
            const QJsonObject message =
                QJsonDocument::fromJson(QByteArray::fromStdString(manager.groupCustom[i])).object();
            sent << QStringLiteral("%1 %2 %3")
                        .arg(message.value("type").toString(), message.value("to_user_id").toString(),
                             message.contains("check") ? QString::number(message.value("check").toBool()) : "-");
        }
        return sent;
    }

    QWidget window;
    KroWindowForm form;
    ClassroomPermissions permissions;
    RecordingKroManager manager;
    ClassroomVideoStrip* strip = nullptr;  // the strip widget's child
    std::unique_ptr<ClassroomAudioVideo> av;
    std::unique_ptr<ReadyRelay> relay;
};

}  // namespace

class TestClassroomAudioVideo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void microphoneHandleAndPermission_data();
    void microphoneHandleAndPermission();
    void cameraWithTheTeachersApproval();
    void cameraPermission_data();
    void cameraPermission();
    void speakingLevels_data();
    void speakingLevels();
    void membersVideo();
    void failuresShowTheirText_data();
    void failuresShowTheirText();

private:
    // The classroom service of the running SchoolStandin, which reports whether each member
    // publishes audio or video.
    classroom::ClassroomService& service() { return standin_.Classroom(); }
    void StartCamera(Controls& c);

    school::SchoolStandin standin_;
    IVYNCCloud* cloud_ = nullptr;
    // Kept as a member so that the pointer handed to params.userSig stays valid after init
    // returns.
    std::string sig_;
};

// Starts the SchoolStandin once for all tests and puts its base URL and classroom address into the
// environment before any controls are built.
void TestClassroomAudioVideo::initTestCase()
{
    RegisterVideoTileTypes();
    QVERIFY(standin_.Start());
    qputenv("CLASSVUE_WEB_BASE_URL", standin_.BaseUrl().toUtf8());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_.ClassroomAddress().toUtf8());
}

// Each test gets a fresh audio/video instance that has entered the room. The local callback is
// removed before it goes out of scope, so the cloud keeps no pointer to it.
void TestClassroomAudioVideo::init()
{
    cloud_ = getVYNCShareInstance();
    struct Entered : IVYNCCloudCallback {
        bool entered = false;
        void onEnterRoom(int64_t) override { entered = true; }
    } entered;
    cloud_->addCallback(&entered);
    sig_ = service().MakeUserSig(kStudent, 3600);
    VYNCParams params;
    params.sdkAppId = static_cast<int>(service().SdkAppId());
    params.userId = kStudent;
    params.userSig = sig_.c_str();
    params.roomId = kRoom;
    cloud_->enterRoom(params, VYNCAppSceneVideoCall);
    QTRY_VERIFY(entered.entered);
    cloud_->removeCallback(&entered);
}

// Controls are local to each test and are already gone here, so pop-outs still open are marked not
// to restore before deletion. The instance is then stopped, taken out of the room and destroyed,
// so that the next init starts clean.
void TestClassroomAudioVideo::cleanup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<ExternalWindow*>(widget)) {
            window->SetNoRestore();
            delete window;
        }
    }
    cloud_->stopLocalPreview();
    cloud_->stopLocalAudio();
    cloud_->exitRoom();
    destroyVYNCShareInstance();
    cloud_ = nullptr;
}

void TestClassroomAudioVideo::cleanupTestCase()
{
    standin_.Stop();
}

void TestClassroomAudioVideo::microphoneHandleAndPermission_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("publishing");
    // A volume above 0 shows the active microphone and publishes, 0 mutes, and without permission
    // only the device volume changes.
    QTest::newRow("above 0 unmutes") << true << 60 << "active_mic.png" << true;
    QTest::newRow("0 mutes") << true << 0 << "mic.png" << false;
    QTest::newRow("not allowed: the volume only") << false << 60 << "mute_mic.png" << false;
}

void TestClassroomAudioVideo::microphoneHandleAndPermission()
{
    QFETCH(bool, allowed);
    QFETCH(int, value);
    QFETCH(QString, picture);
    QFETCH(bool, publishing);
    Controls c(cloud_);
    // Before the join the microphone shows muted and the volume slider is disabled; Joined enables
    // the slider.
    c.av->Entering();
    QCOMPARE(c.MicPicture(), Picture("mute_mic.png"));
    QVERIFY(!c.form.pBarSliderPlus->isEnabled());
    c.av->Joined();
    QVERIFY(c.form.pBarSliderPlus->isEnabled());

    // The join starts the microphone; its ready callback turns it on.
    cloud_->startLocalAudio();
    // The ready callback comes through the queued relay, hence QTRY rather than a direct check.
    QTRY_VERIFY(c.permissions.MicOn());
    QTRY_VERIFY(service().AvMember(kStudent).audio);
    if (!allowed) {
        c.av->SetMicAllowed(false);
        QCOMPARE(c.MicPicture(), Picture("mute_mic.png"));
        QTRY_VERIFY(!service().AvMember(kStudent).audio);
    }

    c.av->MicVolumeChanged(value);
    // The device volume follows the slider value in every row, including the row without
    // permission.
    QCOMPARE(cloud_->getCurrentMicDeviceVolume(), value);
    QCOMPARE(c.MicPicture(), Picture(picture));
    QTRY_COMPARE(service().AvMember(kStudent).audio, publishing);

    // Allowed again: the microphone runs and, once it reports ready (the service may
    // see it publish first), shows the volume it has.
    c.av->SetMicAllowed(true);
    QTRY_VERIFY(service().AvMember(kStudent).audio);
    QTRY_VERIFY(c.permissions.MicOn());
    QCOMPARE(c.MicPicture(), Picture(value != 0 ? "active_mic.png" : "mic.png"));
}

void TestClassroomAudioVideo::StartCamera(Controls& c)
{
    // Pressing the camera only sends a request to the teacher and does not start video;
    // StartOwnCamera is the approved start. The announcement to everyone is checked only after
    // CameraOn, since it arrives with the camera being ready.
    const size_t before = c.manager.groupCustom.size();
    c.av->CameraPressed();
    QCOMPARE(c.Sent(before), QStringList{"Is Can Open Camera teacher_8 -"});
    QVERIFY(!c.Own()->VideoActive());
    c.av->StartOwnCamera();
    QVERIFY(c.Own()->VideoActive());
    QTRY_VERIFY(c.permissions.CameraOn());
    QCOMPARE(c.Sent(before), (QStringList{"Is Can Open Camera teacher_8 -", "enabledCamera all 1"}));
    QCOMPARE(IconImage(c.form.cameraBtn->icon()), IconPicture("active_camera.png"));
    QTRY_VERIFY(service().AvMember(kStudent).video);
}

void TestClassroomAudioVideo::cameraWithTheTeachersApproval()
{
    Controls c(cloud_);
    // A failed check inside the helper returns only from the helper, so the caller stops on
    // currentTestFailed.
    StartCamera(c);
    if (QTest::currentTestFailed())
        return;

    // Pressed while on: off, told to the class, the own tile back to its photo.
    const size_t before = c.manager.groupCustom.size();
    c.av->CameraPressed();
    QCOMPARE(c.Sent(before), QStringList{"enabledCamera all 0"});
    QVERIFY(!c.permissions.CameraOn());
    QVERIFY(!c.Own()->VideoActive());
    QCOMPARE(IconImage(c.form.cameraBtn->icon()), IconPicture("camera.png"));
    QTRY_VERIFY(!service().AvMember(kStudent).video);

    // The own tile popped out: turning the camera off brings it back.
    StartCamera(c);
    // Taking the own tile out leaves no tile in the strip; turning the camera off must put it back
    // without video.
    c.PopOut(c.Own()->VideoData());
    QVERIFY(c.Own() == nullptr);
    c.av->CameraPressed();
    QVERIFY(c.Own() != nullptr);
    QVERIFY(!c.Own()->VideoActive());
}

void TestClassroomAudioVideo::cameraPermission_data()
{
    QTest::addColumn<bool>("cameraOn");
    QTest::addColumn<QStringList>("announced");
    QTest::newRow("camera off: the button only") << false << QStringList();
    QTest::newRow("camera on: stopped and told") << true << QStringList{"enabledCamera all 0"};
}

void TestClassroomAudioVideo::cameraPermission()
{
    QFETCH(bool, cameraOn);
    QFETCH(QStringList, announced);
    Controls c(cloud_);
    if (cameraOn) {
        StartCamera(c);
        if (QTest::currentTestFailed())
            return;
    }
    const size_t before = c.manager.groupCustom.size();
    // Withdrawing the permission disables and mutes the button and turns off the own video, and it
    // announces the stop only if the camera was on.
    c.av->SetCameraAllowed(false);
    QCOMPARE(c.Sent(before), announced);
    QVERIFY(!c.form.cameraBtn->isEnabled());
    QCOMPARE(IconImage(c.form.cameraBtn->icon()), IconPicture("mute_camera.png"));
    QVERIFY(!c.permissions.CameraOn());
    QVERIFY(!c.Own()->VideoActive());
    QTRY_VERIFY(!service().AvMember(kStudent).video);
    // A press while not allowed asks nothing.
    c.av->CameraPressed();
    QCOMPARE(c.Sent(before), announced);

    c.av->SetCameraAllowed(true);
    QVERIFY(c.form.cameraBtn->isEnabled());
    QCOMPARE(IconImage(c.form.cameraBtn->icon()), IconPicture("camera.png"));
}

void TestClassroomAudioVideo::speakingLevels_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QList<int>>("volumes");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("teacherSpeaks");
    QTest::addColumn<bool>("ownSpeaks");
    QTest::addColumn<bool>("otherSpeaks");
    // An empty user id stands for the own student. Only the own entry moves the level bar, e.g. 40
    // in the first row, and a member's hint shows when their volume is above 0.
    QTest::newRow("own and teacher") << QStringList{kTeacher, ""} << QList<int>{30, 40} << 40 << true << true << false;
    QTest::newRow("own silent") << QStringList{"", kOther} << QList<int>{0, 20} << 0 << false << false << true;
    // Without an own entry the level bar and the own hint keep the earlier report.
    QTest::newRow("no own entry") << QStringList{kTeacher} << QList<int>{20} << 5 << true << true << false;
    QTest::newRow("unknown user") << QStringList{"nobody"} << QList<int>{50} << 5 << false << true << false;
}

void TestClassroomAudioVideo::speakingLevels()
{
    QFETCH(QStringList, users);
    QFETCH(QList<int>, volumes);
    QFETCH(int, level);
    QFETCH(bool, teacherSpeaks);
    QFETCH(bool, ownSpeaks);
    QFETCH(bool, otherSpeaks);
    Controls c(cloud_);
    c.strip->AddTile(kOther, QStringLiteral("小红"), QString(), false, false, false);
    // The earlier report: the student speaks at 5.
    const VYNCVolumeInfo start[] = {{"", 5}};
    c.av->ShowVolumes(start, 1);
    // A null report with a non-zero count must change nothing, as the level still reading 5 shows.
    c.av->ShowVolumes(nullptr, 3);  // no report at all changes nothing
    QCOMPARE(c.form.pBarSliderPlus->Level(), 5);

    // All ids are built before any c_str is taken, because growing the vector could move short
    // strings and leave the report's pointers dangling.
    std::vector<std::string> ids;
    for (const QString& user : users)
        ids.push_back(user.toStdString());
    std::vector<VYNCVolumeInfo> report;
    for (int i = 0; i < users.size(); ++i)
        report.push_back({ids[i].c_str(), static_cast<uint32_t>(volumes.at(i))});
    c.av->ShowVolumes(report.data(), static_cast<uint32_t>(report.size()));
    QCOMPARE(c.form.pBarSliderPlus->Level(), level);
    auto speaking = [](VideoRender* tile) {
        // isVisibleTo(tile) checks the hint relative to its tile, so the answer does not depend on
        // whether the window is on screen.
        return tile->findChild<QLabel*>(QStringLiteral("volHint"))->isVisibleTo(tile);
    };
    QCOMPARE(speaking(c.strip->TeacherTile()), teacherSpeaks);
    QCOMPARE(speaking(c.Own()), ownSpeaks);
    QCOMPARE(speaking(c.strip->StudentTileOf(kOther)), otherSpeaks);
}

void TestClassroomAudioVideo::membersVideo()
{
    Controls c(cloud_);
    c.strip->AddTile(kOther, QStringLiteral("小红"), QString(), false, false, false);
    VideoRender* teacher = c.strip->TeacherTile();

    // The teacher's video follows ShowTeacher and SetRemoteVideo; a student's video is switched by
    // their id.
    c.av->ShowTeacher(true, QString());
    QVERIFY(teacher->VideoActive());
    c.av->SetRemoteVideo(kTeacher, false);
    QVERIFY(!teacher->VideoActive());
    c.av->SetRemoteVideo(kOther, true);
    QVERIFY(c.strip->StudentTileOf(kOther)->VideoActive());
    // A member without a tile: nothing to show.
    c.av->SetRemoteVideo("student_8999", true);
    c.av->SetRemoteVideo("student_8999", false);

    // Off while popped out: the window closes and the tile is back, without video.
    c.PopOut(c.strip->StudentTileOf(kOther)->VideoData());
    QVERIFY(c.strip->StudentTileOf(kOther) == nullptr);
    // Switching off a member whose tile is popped out puts the tile back in the strip without
    // video.
    c.av->SetRemoteVideo(kOther, false);
    QVERIFY(c.strip->StudentTileOf(kOther) != nullptr);
    QVERIFY(!c.strip->StudentTileOf(kOther)->VideoActive());
    auto popOutShown = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.cbegin(), windows.cend(),
                           [](QWidget* w) { return qobject_cast<ExternalWindow*>(w) && w->isVisible(); });
    };
    // The pop-out window may hide later than the call, so this is polled with QTRY.
    QTRY_VERIFY(!popOutShown());
}

void TestClassroomAudioVideo::failuresShowTheirText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ownVideoAfter");
    QTest::newRow("camera start failed")
        << -1301 << "摄像头打开失败，请检查摄像头是否安装成功，如再次点击没反应，可关闭窗口重试！" << false;
    QTest::newRow("camera in use") << -1316 << "摄像头被占用中" << false;
    QTest::newRow("another code") << -1302 << "错误码 -1302" << true;
}

void TestClassroomAudioVideo::failuresShowTheirText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, ownVideoAfter);
    Controls c(cloud_);
    // The own video is switched on first so that each row can see whether the failure turned it
    // off.
    c.Own()->SetVideoActive(true);
    QCOMPARE(c.av->ErrorShown(static_cast<QVMevokeError>(code)), text);
    QCOMPARE(c.Own()->VideoActive(), ownVideoAfter);
}

// QTEST_MAIN creates a QApplication, which the form and the tiles need.
QTEST_MAIN(TestClassroomAudioVideo)
#include "tst_classroomaudiovideo.moc"
