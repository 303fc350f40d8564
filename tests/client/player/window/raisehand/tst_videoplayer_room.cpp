// Raise-hand and the audio/video room of a live lesson with raise-hand (kind 3)
// against the school stand-in: the teacher answers through the chat room and sits
// in the audio/video room, both driven from the test.
#include "ApiVideoPlay.h"
#include "AudioControl.h"
#include "HangGuard.h"
#include "IVYNCCloud.h"
#include "LibvlcUnderX.h"
#include "LivePlayerFixture.h"
#include "ModalWaits.h"
#include "ProcessAvCloud.h"
#include "RaiseHandProtocol.h"
#include "RoomViewStrip.h"
#include "Setting.h"
#include "SettingsStore.h"
#include "TestPicturePixels.h"
#include "TinyclassHintDlg.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QProgressBar>
#include <QSlider>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {

constexpr int kWait = LivePlayerFixture::kWaitMs;
// The chat room carries the hand messages; kAvRoom is the audio/video room the student enters on
// accept.
constexpr std::int64_t kChatRoom = 81021;
constexpr std::uint32_t kAvRoom = 1021;
// The teacher has two names: an account that sends chat messages, and a user that sits in the
// audio/video room and has a view in the strip.
constexpr char kTeacherAccount[] = "tea_502";
constexpr char kTeacherUser[] = "teacher_502";
// A second participant whose entry adds a third room view. cleanup removes it from the room in
// case a test leaves it there.
constexpr char kOtherStudent[] = "20099";

// Concatenates the JSON with no escaping, so the arguments must not contain quotes or backslashes.
// The shown calls pass only ids and plain text.
std::string Answer(const char* action, const char* uid, const char* message = "")
{
    return std::string(R"({"action":")") + action + R"(","zantrel_student_uid":")" + uid + R"(","message":")" +
           message + R"("})";
}

}  // namespace

class TestVideoPlayerRoom : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void requestCancelAndTimeOut();
    void teacherAnswersActOnlyWhenTheyFit_data();
    void teacherAnswersActOnlyWhenTheyFit();
    void acceptedStudentJoinsTheRoomAndLeaves_data();
    void acceptedStudentJoinsTheRoomAndLeaves();
    void roomViewsFollowFullScreen();
    void microphonePopupSetsTheCaptureVolume();
    void closingInTheRoomSaysSoLeavesAndCloses();
    void closingInTheRoomClosesOnlyOnceBothRoomsAreLeft_data();
    void closingInTheRoomClosesOnlyOnceBothRoomsAreLeft();
    void aStormOfRoomErrorsShowsOneBoxAtATime();
    void roomErrorsShowTheirBox_data();
    void roomErrorsShowTheirBox();
    void closingDuringEachPhaseLeavesNothingBehind_data();
    void closingDuringEachPhaseLeavesNothingBehind();
    void anotherWindowsRoomIsLeftAlone();
    // Last: the devices the audio/video object knows stay as this test leaves them.
    void withoutACameraNoRequestGoesOut();

private:
    // Looks up a widget of the player by object name and asserts, in builds with assertions, that
    // it exists.
    template <class T = QWidget>
    T* part(const char* name) const
    {
        T* found = player_->findChild<T*>(QLatin1String(name));
        Q_ASSERT(found);
        return found;
    }
    void openRaiseHandLesson();
    // Kind 100 is the message kind teacherSays posts with, while the text marker uses kind 0. The
    // result lists the messages of that kind received in the chat room.
    QStringList handMessages() const { return fixture_.Received(kChatRoom, kTeacherAccount, 100); }
    void teacherSays(const std::string& attachment, const char* from = kTeacherAccount)
    {
        // The service must answer 200, or the test fails at the post.
        QCOMPARE(fixture_.Classroom().PostChatMessage(kChatRoom, from, 100, attachment), 200);
    }
    // Raises the hand and has the teacher accept; waits until the room is entered.
    void joinRoom();
    // True when the service lists kUid among the audio/video room's members.
    bool studentInRoom() const
    {
        const std::vector<std::string> members = fixture_.Classroom().RoomMembers(kAvRoom);
        return std::count(members.begin(), members.end(), std::string(LivePlayerFixture::kUid)) > 0;
    }
    // Returns the first non-empty label text of the visible small-class notice, or an empty string
    // when no notice is showing.
    QString tinyclassHint() const
    {
        auto* hint = player_->findChild<TinyclassHintDlg*>();
        if (!hint || !hint->isVisible())
            return QString();
        for (QLabel* label : hint->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                return label->text();
        }
        return QString();
    }

    LivePlayerFixture fixture_;
    // QPointer reads null once the window deletes itself, e.g. after a refused entry or a close,
    // which several tests wait for.
    QPointer<VideoPlayer> player_;
};

void TestVideoPlayerRoom::initTestCase()
{
    QVERIFY2(fixture_.Start(), "the stand-in with its lesson media (nginx-light, libnginx-mod-rtmp, ffmpeg)");
}

void TestVideoPlayerRoom::init()
{
    // The teacher is in the room and publishing before each window opens. A student who enters
    // therefore sees two views, its own and the teacher's.
    fixture_.Classroom().EnterRoom(kTeacherUser, kAvRoom);
    fixture_.Classroom().PublishCamera(kTeacherUser, true);
    player_ = fixture_.NewWindow();
}

void TestVideoPlayerRoom::cleanup()
{
    {
        // HangGuard wraps the deletion, since closing the window waits on service answers.
        const testsupport::HangGuard guard("closing the player window");
        delete player_;
    }
    fixture_.Classroom().ExitRoom(kOtherStudent);
    // The next test starts only after the service no longer sees this student in the room or in
    // the chat.
    QTRY_VERIFY_WITH_TIMEOUT(!studentInRoom(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture_.Classroom().ChatClientOnline(LivePlayerFixture::ChatAccount()), kWait);
}

void TestVideoPlayerRoom::cleanupTestCase()
{
    fixture_.Stop();
}

void TestVideoPlayerRoom::openRaiseHandLesson()
{
    // The spy exists before OpenNew, so an early EmitReady is not missed.
    QSignalSpy ready(player_.data(), &VideoPlayer::EmitReady);
    fixture_.OpenNew(player_, "1021", CourseTypeLiveInteract);
    QVERIFY(QTest::qWaitForWindowExposed(player_));
    QVERIFY(part("tinyclassBtn")->isVisible());
    QVERIFY(!part("tinyclassBtn")->isEnabled());  // until the chat history is there
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, kWait);
    QVERIFY(part("tinyclassBtn")->isEnabled());
    QCOMPARE(player_->HandState(), int(raisehand::Idle));
}

void TestVideoPlayerRoom::joinRoom()
{
    openRaiseHandLesson();
    // Counts messages before the click, so the wait expects exactly one more: the request.
    const int sent = handMessages().size();
    QTest::mouseClick(part<QPushButton>("tinyclassBtn"), Qt::LeftButton);
    QCOMPARE(player_->HandState(), int(raisehand::Requesting));
    QTRY_COMPARE_WITH_TIMEOUT(handMessages().size(), sent + 1, kWait);
    teacherSays(Answer("accept", LivePlayerFixture::kUid));
    // Entry is asynchronous. Success shows in the notice, the InRoom state and the service's
    // member list.
    QTRY_VERIFY_WITH_TIMEOUT(player_->IsInAvRoom(), kWait);
    QCOMPARE(tinyclassHint(), QStringLiteral("进入房间成功"));
    QCOMPARE(player_->HandState(), int(raisehand::InRoom));
    QVERIFY(studentInRoom());
}

void TestVideoPlayerRoom::requestCancelAndTimeOut()
{
    openRaiseHandLesson();
    const int sent = handMessages().size();
    auto* button = part<QPushButton>("tinyclassBtn");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(player_->HandState(), int(raisehand::Requesting));
    QTRY_COMPARE_WITH_TIMEOUT(handMessages().size(), sent + 1, kWait);
    // The request is compared as text with what WriteStudentMessage produces.
    QCOMPARE(handMessages().last(), QString::fromStdString(raisehand::WriteStudentMessage("request", "20001")));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(player_->HandState(), int(raisehand::Idle));
    QTRY_COMPARE_WITH_TIMEOUT(handMessages().size(), sent + 2, kWait);
    QCOMPARE(handMessages().last(), QString::fromStdString(raisehand::WriteStudentMessage("cancel", "20001")));

    // No answer in time: the request is cancelled and the student told so.
    QTest::mouseClick(button, Qt::LeftButton);
    auto* timeout = part<QTimer>("handTimeoutTimer");
    QVERIFY(timeout->isActive());
    QCOMPARE(timeout->interval(), 15000);
    // Restarting at 200 ms lets the timeout fire within kWait instead of after 15 s.
    timeout->start(200);
    QTRY_COMPARE_WITH_TIMEOUT(player_->HandState(), int(raisehand::Idle), kWait);
    QVERIFY(!timeout->isActive());
    QCOMPARE(tinyclassHint(), QStringLiteral("连麦超时, 请稍后重试"));
    // sent + 4 counts request, cancel, request and the timeout's own cancel.
    QTRY_COMPARE_WITH_TIMEOUT(handMessages().size(), sent + 4, kWait);
    QCOMPARE(handMessages().last(), QString::fromStdString(raisehand::WriteStudentMessage("cancel", "20001")));
}

void TestVideoPlayerRoom::teacherAnswersActOnlyWhenTheyFit_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("attachment");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("timerRuns");
    QTest::addColumn<QString>("hint");
    // Only an answer from the teacher's account, addressed to this student or to everyone, and
    // readable as JSON, acts on the request. The accept rows are ignored and leave the timer
    // running. A kick-out while requesting stops the timer but keeps Requesting.
    QTest::newRow("reject") << QByteArray(kTeacherAccount)
                            << QByteArray::fromStdString(Answer("reject", "20001", "请稍后再试"))
                            << int(raisehand::Idle) << false << QStringLiteral("请稍后再试");
    QTest::newRow("reject for every student")
        << QByteArray(kTeacherAccount) << QByteArray::fromStdString(Answer("reject", "", "人满了"))
        << int(raisehand::Idle) << false << QStringLiteral("人满了");
    QTest::newRow("accept from a student")
        << QByteArray("stu_20002") << QByteArray::fromStdString(Answer("accept", "20001")) << int(raisehand::Requesting)
        << true << QString();
    QTest::newRow("accept for another student")
        << QByteArray(kTeacherAccount) << QByteArray::fromStdString(Answer("accept", "20002"))
        << int(raisehand::Requesting) << true << QString();
    QTest::newRow("kickout while requesting")
        << QByteArray(kTeacherAccount) << QByteArray::fromStdString(Answer("kickout", "20001"))
        << int(raisehand::Requesting) << false << QString();
    QTest::newRow("not json") << QByteArray(kTeacherAccount) << QByteArray("accept 20001") << int(raisehand::Requesting)
                              << true << QString();
    // About 2 KB that the parser would recurse into until it throws.
    QTest::newRow("deep nesting") << QByteArray(kTeacherAccount) << QByteArray(1001, '[') + QByteArray(1001, ']')
                                  << int(raisehand::Requesting) << true << QString();
}

void TestVideoPlayerRoom::teacherAnswersActOnlyWhenTheyFit()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, attachment);
    QFETCH(int, state);
    QFETCH(bool, timerRuns);
    QFETCH(QString, hint);
    openRaiseHandLesson();
    if (QTest::currentTestFailed())
        return;
    if (from != kTeacherAccount)
        fixture_.Classroom().EnterChatRoomAs(kChatRoom, from.toStdString());
    QTest::mouseClick(part<QPushButton>("tinyclassBtn"), Qt::LeftButton);
    teacherSays(attachment.toStdString(), from.constData());
    // A text line afterwards marks when the answer has been handled.
    const QString marker = QStringLiteral("标记 ") + QLatin1String(QTest::currentDataTag());
    QCOMPARE(fixture_.Classroom().PostChatMessage(kChatRoom, kTeacherAccount, 0, marker.toStdString()), 200);
    QTRY_VERIFY_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_).contains(marker), kWait);
    QCOMPARE(player_->HandState(), state);
    QCOMPARE(part<QTimer>("handTimeoutTimer")->isActive(), timerRuns);
    QCOMPARE(tinyclassHint(), hint);
    // No row enters the room, so the strip stays empty.
    QVERIFY(!player_->IsInAvRoom());
    QVERIFY(player_->RoomViews().IsEmpty());
    if (from != kTeacherAccount)
        fixture_.Classroom().LeaveChatRoomAs(kChatRoom, from.toStdString());
}

void TestVideoPlayerRoom::acceptedStudentJoinsTheRoomAndLeaves_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("hang-up") << "hang-up";
    QTest::newRow("kickout") << "kickout";
    QTest::newRow("teacher leaves") << "teacher leaves";
    QTest::newRow("lesson switch") << "lesson switch";
}

void TestVideoPlayerRoom::acceptedStudentJoinsTheRoomAndLeaves()
{
    QFETCH(QString, how);
    joinRoom();
    if (QTest::currentTestFailed())
        return;
    const QString own = QString::fromLatin1(LivePlayerFixture::kUid);
    // Own view first, then the teacher's, at 136 by 102 in the strip outside full screen.
    QTRY_COMPARE_WITH_TIMEOUT(player_->RoomViews().Ids(), (QStringList{own, kTeacherUser}), kWait);
    QCOMPARE(player_->RoomViews().View(own)->size(), QSize(136, 102));
    QVERIFY(part("tinyclassWid")->isVisible());
    QVERIFY(!part("tinyclassFullScreenWid")->isVisible());
    QVERIFY(player_->RoomMediaActive());
    // While in the room the broadcast's volume is 0 and its button is disabled, and the microphone
    // button appears.
    QTRY_COMPARE_WITH_TIMEOUT(ApiVideoPlay::Instance()->GetVolume(), 0, kWait);  // the broadcast is muted
    QVERIFY(!part("volumeBtn")->isEnabled());
    QVERIFY(part("audioBtn2")->isVisible());

    // A second accept changes nothing; another participant comes and goes.
    teacherSays(Answer("accept", LivePlayerFixture::kUid));
    fixture_.Classroom().EnterRoom(kOtherStudent, kAvRoom);
    // The other student's entry adds a third view; its exit at 758 brings the list back to two.
    QTRY_COMPARE_WITH_TIMEOUT(player_->RoomViews().Ids().size(), 3, kWait);
    if (how == "hang-up") {
        // The wait lets frames reach the views before the screenshots.
        QTest::qWait(1000);  // frames reach the views
        fixture_.Save(LivePlayerFixture::Shot(player_), QStringLiteral("videoplayer_raisehand_room.png"));
        fixture_.Save(LivePlayerFixture::Shot(player_->RoomViews().View(kTeacherUser)),
                      QStringLiteral("videoplayer_raisehand_teacher_view.png"));
        fixture_.Save(LivePlayerFixture::Shot(player_->RoomViews().View(own)),
                      QStringLiteral("videoplayer_raisehand_own_view.png"));
    }
    fixture_.Classroom().ExitRoom(kOtherStudent);
    QTRY_COMPARE_WITH_TIMEOUT(player_->RoomViews().Ids(), (QStringList{own, kTeacherUser}), kWait);
    QVERIFY(!part("volumeBtn")->isEnabled());  // still in the room
    QCOMPARE(player_->HandState(), int(raisehand::InRoom));

    if (how == "hang-up") {
        QTest::mouseClick(part<QPushButton>("tinyclassBtn"), Qt::LeftButton);
    } else if (how == "kickout") {
        teacherSays(Answer("kickout", LivePlayerFixture::kUid));
    } else if (how == "teacher leaves") {
        fixture_.Classroom().ExitRoom(kTeacherUser);
    } else {
        // Reusing the window for a recorded lesson counts as leaving the room.
        VideoPlayInfo recorded;
        recorded.recorded.url =
            (fixture_.Standin().BaseUrl() + QStringLiteral("/media/recorded/1031.mp4")).toStdString();
        fixture_.OpenReused(player_, recorded, "1031", CourseTypeRecorded);
        QVERIFY(!part("chatWid")->isVisible());
    }
    QTRY_COMPARE_WITH_TIMEOUT(player_->HandState(), int(raisehand::Idle), kWait);
    QVERIFY(player_->RoomViews().IsEmpty());
    QVERIFY(!player_->RoomMediaActive());
    QVERIFY(!part("tinyclassWid")->isVisible());
    QVERIFY(part("volumeBtn")->isEnabled());
    QVERIFY(!part("audioBtn2")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!player_->IsInAvRoom(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!studentInRoom(), kWait);
    // Leaving restores the broadcast to the player's speaker volume.
    QTRY_COMPARE_WITH_TIMEOUT(ApiVideoPlay::Instance()->GetVolume(), player_->SpeakerVolume(), kWait);
    // A hang-up sends no message of its own.
    QVERIFY(!handMessages().contains(QString::fromStdString(raisehand::WriteStudentMessage("exit room", "20001"))));
}

void TestVideoPlayerRoom::roomViewsFollowFullScreen()
{
    joinRoom();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(player_->RoomViews().Ids().size(), 2, kWait);
    QWidget* own = player_->RoomViews().View(QString::fromLatin1(LivePlayerFixture::kUid));
    // Full screen moves the views into tinyclassFullScreenWid_2; leaving full screen moves them
    // back into tinyclassWid2.
    player_->FullFunc(true, mv::info::FullType::FullScreen);
    QTRY_VERIFY(player_->isFullScreen());
    QVERIFY(part("tinyclassFullScreenWid")->isVisible());
    QVERIFY(!part("tinyclassWid")->isVisible());
    QCOMPARE(own->parentWidget(), part("tinyclassFullScreenWid_2"));
    QTest::qWait(1000);
    fixture_.Save(LivePlayerFixture::Shot(player_), QStringLiteral("videoplayer_raisehand_fullscreen.png"));
    player_->FullFunc(false, mv::info::FullType::FullScreen);
    QTRY_VERIFY(!player_->isFullScreen());
    QVERIFY(part("tinyclassWid")->isVisible());
    QCOMPARE(own->parentWidget(), part("tinyclassWid2"));
}

void TestVideoPlayerRoom::microphonePopupSetsTheCaptureVolume()
{
    joinRoom();
    if (QTest::currentTestFailed())
        return;
    // With another participant the microphone button takes the volume button's place.
    QTRY_VERIFY_WITH_TIMEOUT(part("audioBtn2")->isVisible(), kWait);
    QTest::mouseClick(part<QPushButton>("audioBtn2"), Qt::LeftButton);
    auto* popup = player_->findChild<AudioControl*>();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->findChild<QSlider*>()->value(), player_->MicVolume());
    // 30 must differ from the current value, or setting it would prove nothing.
    QVERIFY(player_->MicVolume() != 30);
    popup->SetValue(30);
    QCOMPARE(player_->MicVolume(), 30);
    // The level bar in videoWid follows the new capture volume.
    QCOMPARE(part("videoWid")->findChild<QProgressBar*>(QStringLiteral("audioProgressBar"))->value(), 30);
    // One popup at a time.
    QTest::mouseClick(part<QPushButton>("audioBtn2"), Qt::LeftButton);
    // A second click leaves exactly one popup.
    QTRY_COMPARE(player_->findChildren<AudioControl*>().size(), 1);
    // Kept for the next window.
    {
        const testsupport::HangGuard guard("closing the player window");
        // Deleting the window stores the microphone volume, and LoadAudioVolume reads it back.
        delete player_;
    }
    QCOMPARE(LoadAudioVolume().mic_volume, 30);
}

void TestVideoPlayerRoom::closingInTheRoomSaysSoLeavesAndCloses()
{
    joinRoom();
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(part("chatTopWid")->findChild<QPushButton*>(QStringLiteral("closeBtn")), Qt::LeftButton);
    // The window hides at once, but it is deleted only after the student has left the room. The
    // exit room message reaches the chat room.
    QVERIFY(!player_->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!studentInRoom(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(player_.isNull(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(
        handMessages().contains(QString::fromStdString(raisehand::WriteStudentMessage("exit room", "20001"))), kWait);
}

void TestVideoPlayerRoom::closingInTheRoomClosesOnlyOnceBothRoomsAreLeft_data()
{
    QTest::addColumn<QByteArray>("held");
    QTest::newRow("chat room exit late") << QByteArray("chatroom_exit");
    QTest::newRow("chat logout late") << QByteArray("nim_logout");
    QTest::newRow("audio/video exit late") << QByteArray("av_exit");
}

void TestVideoPlayerRoom::closingInTheRoomClosesOnlyOnceBothRoomsAreLeft()
{
    QFETCH(QByteArray, held);
    joinRoom();
    if (QTest::currentTestFailed())
        return;
    classroom::ClassroomService& service = fixture_.Classroom();
    const std::string student = LivePlayerFixture::ChatAccount();
    // HoldNext keeps back the named service call. The scope guard releases it on any early return,
    // so later tests do not inherit a held call.
    service.HoldNext(held.toStdString());
    const auto release = qScopeGuard([&] { service.ReleaseHeld(); });
    // What the service had seen of the student when the window went.
    bool gone = false;
    bool chatOnlineAtEnd = true;
    bool inRoomAtEnd = true;
    // Records what the service sees of the student at the moment the window is destroyed.
    connect(player_.data(), &QObject::destroyed, this, [&] {
        gone = true;
        chatOnlineAtEnd = service.ChatClientOnline(student);
        inRoomAtEnd = studentInRoom();
    });
    QTest::mouseClick(part("chatTopWid")->findChild<QPushButton*>(QStringLiteral("closeBtn")), Qt::LeftButton);
    QVERIFY(!player_->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(service.HeldCount(), std::size_t(1), kWait);
    // Every other answer comes; the window waits for the one held back.
    if (held == "av_exit")
        QTRY_VERIFY_WITH_TIMEOUT(!service.ChatClientOnline(student), kWait);
    else
        QTRY_VERIFY_WITH_TIMEOUT(!studentInRoom(), kWait);
    QTest::qWait(1000);
    // A full second after the other answer, the window still exists: it waits for the held answer.
    QVERIFY(!gone);
    service.ReleaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(gone, kWait);
    // By the time the window is gone, the service has the student neither online in the chat nor
    // in the room.
    QVERIFY(!chatOnlineAtEnd);
    QVERIFY(!inRoomAtEnd);
}

void TestVideoPlayerRoom::aStormOfRoomErrorsShowsOneBoxAtATime()
{
    joinRoom();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(player_->RoomViews().Ids().size(), 2, kWait);
    // A faulty service: 300 errors, then a classmate comes, which marks the storm's end.
    for (int i = 0; i < 300; ++i)
        QVERIFY(fixture_.Classroom().RaiseAvError(LivePlayerFixture::kUid, -1316, "busy " + std::to_string(i)));
    fixture_.Classroom().EnterRoom(kOtherStudent, kAvRoom);

    // The boxes are watched from inside whichever box's loop runs.
    const auto boxesShown = [] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                ++shown;
        }
        return shown;
    };
    int most = 0;
    bool stormOver = false;
    QTimer watcher;
    watcher.setInterval(20);
    // The timer fires from inside any modal box's nested loop, so it samples while a box blocks.
    // Closing the active box once two have shown, or once the storm is over, lets each nested loop
    // return.
    const QMetaObject::Connection storm = connect(&watcher, &QTimer::timeout, this, [&] {
        most = std::max(most, boxesShown());
        stormOver = stormOver || (player_ && player_->RoomViews().Ids().size() == 3);
        // Stacked boxes (or the storm's end) are closed, so every loop ends.
        if (most > 1 || stormOver) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->close();
        }
    });
    watcher.start();
    QTRY_VERIFY_WITH_TIMEOUT(stormOver, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(boxesShown(), 0, kWait);
    watcher.stop();
    // Only one box was ever visible at a time.
    QCOMPARE(most, 1);
    QVERIFY(player_->isVisible());
    QCOMPARE(player_->HandState(), int(raisehand::InRoom));

    // A refused entry while another error's box is up: that box tells it, and the
    // window closes once the student has closed the box.
    const QString refused = QStringLiteral("进入房间失败，请联系管理员");
    bool openWhileShown = false;
    // The storm handler is replaced. The new one closes only the refused-entry box and records
    // whether the window still existed while it showed.
    disconnect(storm);
    connect(&watcher, &QTimer::timeout, this, [&] {
        most = std::max(most, boxesShown());
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box->text() == refused) {
            openWhileShown = !player_.isNull();
            box->close();
        }
    });
    most = 0;
    watcher.start();
    // A busy error comes before the refused entry, so the refused message arrives while another
    // box may be up.
    QVERIFY(fixture_.Classroom().RaiseAvError(LivePlayerFixture::kUid, -1316, "busy"));
    QVERIFY(fixture_.Classroom().RaiseAvError(LivePlayerFixture::kUid, -3301, "refused"));
    QTRY_VERIFY_WITH_TIMEOUT(player_.isNull(), kWait);
    watcher.stop();
    QVERIFY(openWhileShown);
    QCOMPARE(most, 1);
}

void TestVideoPlayerRoom::roomErrorsShowTheirBox_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");
    QTest::newRow("camera in use") << -1316 << QStringLiteral("摄像头被占用，打开失败") << false;
    QTest::newRow("microphone") << -1302 << QStringLiteral("麦克风打开失败，请检查麦克风设置") << false;
    QTest::newRow("camera") << -1301 << QStringLiteral("摄像头打开失败，请检查摄像头驱动") << false;
    // For an unknown code, the box joins the fixed text, the code and the raw message. The markup
    // stays literal because the box is PlainText.
    QTest::newRow("other") << -1 << QStringLiteral("进入房间失败，请联系管理员 -1 网络<b>异常</b>") << false;
    QTest::newRow("entry failed") << -3301 << QStringLiteral("进入房间失败，请联系管理员") << true;
}

void TestVideoPlayerRoom::roomErrorsShowTheirBox()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    joinRoom();
    if (QTest::currentTestFailed())
        return;
    QString shown;
    // The first lambda raises the error and waits for the second to record the box's text. The
    // second checks the title and the plain text format.
    const bool seen = testsupport::HandleNextModal<QMessageBox>(
        [&] {
            QVERIFY(fixture_.Classroom().RaiseAvError(LivePlayerFixture::kUid, code, "网络<b>异常</b>"));
            QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), kWait);
        },
        [&](QMessageBox* box) {
            shown = box->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("提醒"));
            QCOMPARE(box->textFormat(), Qt::PlainText);
        });
    QVERIFY(seen);
    QCOMPARE(shown, text);
    // Only -3301 closes the window; every other code leaves it open.
    if (closes)
        QTRY_VERIFY_WITH_TIMEOUT(player_.isNull(), kWait);
    else
        QVERIFY(player_->isVisible());
}

void TestVideoPlayerRoom::closingDuringEachPhaseLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("phase");
    QTest::newRow("entering the chat room") << "entering";
    QTest::newRow("in the audio/video room") << "room";
    QTest::newRow("while playing") << "playing";
}

void TestVideoPlayerRoom::closingDuringEachPhaseLeavesNothingBehind()
{
    QFETCH(QString, phase);
    classroom::ClassroomService& service = fixture_.Classroom();
    if (phase == "entering") {
        // The chat room entry is held, so the window is deleted mid-entry. The held answer is
        // released only after deletion, at 1023.
        service.HoldNext("chatroom_enter");
        fixture_.OpenNew(player_, "1021", CourseTypeLiveInteract);
        QTRY_COMPARE_WITH_TIMEOUT(service.HeldCount(), std::size_t(1), kWait);
    } else if (phase == "room") {
        joinRoom();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(player_->RoomViews().Ids().size(), 2, kWait);
    } else {
        openRaiseHandLesson();
        // Waits up to 30 s until more than 30% of the video widget is colourful, i.e. the lesson
        // is playing.
        QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(LivePlayerFixture::Shot(part("videoWidget"))) > 0.3, 30000);
    }
    {
        const testsupport::HangGuard guard("closing the player window");
        delete player_;
    }
    service.ReleaseHeld();
    // Nothing of the window is left to answer: the chat client and the room are gone.
    QTRY_VERIFY_WITH_TIMEOUT(!service.ChatClientOnline(LivePlayerFixture::ChatAccount()), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!studentInRoom(), kWait);
    QTest::qWait(500);  // late callbacks would land here
}

void TestVideoPlayerRoom::anotherWindowsRoomIsLeftAlone()
{
    // The audio/video object is the process's one: a room another window enters
    // with it (the classroom's) reaches this player's callbacks too. A player in no
    // room of its own neither leaves that room nor reports on it.
    openRaiseHandLesson();
    IVYNCCloud* cloud = ProcessAvCloud();
    // userSig lives until the end of the function, so the c_str pointer in params stays valid
    // through enterRoom.
    const std::string userSig = fixture_.Classroom().MakeUserSig(LivePlayerFixture::kUid);
    VYNCParams params;
    params.sdkAppId = platform::CloudAppId().toInt();
    params.userId = LivePlayerFixture::kUid;
    params.userSig = userSig.c_str();
    params.roomId = kAvRoom;
    cloud->enterRoom(params, VYNCAppSceneVideoCall);
    QTRY_VERIFY_WITH_TIMEOUT(studentInRoom(), kWait);
    QTest::qWait(500);  // the room's callbacks have arrived
    QVERIFY(studentInRoom());
    // The service sees kUid in the room, yet this window does not count the room as its own.
    QVERIFY(!player_->IsInAvRoom());
    QCOMPARE(tinyclassHint(), QString());

    QVERIFY(fixture_.Classroom().RaiseAvError(LivePlayerFixture::kUid, -1316, "busy"));
    QTest::qWait(500);
    // The error raised in that room shows no visible message box in this window.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY2(!box || !box->isVisible(), qPrintable(box ? box->text() : QString()));
    }

    cloud->exitRoom();
    QTRY_VERIFY_WITH_TIMEOUT(!studentInRoom(), kWait);
    QTest::qWait(300);
    QVERIFY(player_ && player_->isVisible());
    QCOMPARE(tinyclassHint(), QString());
    // After the other room is left, the window stays open with no notice and its hand still idle.
    QCOMPARE(player_->HandState(), int(raisehand::Idle));
}

void TestVideoPlayerRoom::withoutACameraNoRequestGoesOut()
{
    joinRoom();
    if (QTest::currentTestFailed())
        return;
    // The device list reaches a client in a room.
    fixture_.Classroom().SetDevices({}, {{"mic-0", "Classroom Microphone"}}, {{"speaker-0", "Classroom Speaker"}});
    QTest::qWait(500);
    // This click hangs up, since the student is in the room; the device check comes on the next
    // click.
    QTest::mouseClick(part<QPushButton>("tinyclassBtn"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(player_->HandState(), int(raisehand::Idle), kWait);
    const int sent = handMessages().size();
    QTest::mouseClick(part<QPushButton>("tinyclassBtn"), Qt::LeftButton);
    QCOMPARE(player_->HandState(), int(raisehand::Idle));
    // The request is refused locally with the no-camera notice.
    QCOMPARE(LivePlayerFixture::Notices(player_), QStringList{"没有摄像头，无法开启多人视频"});
    // The wait gives a wrongly sent request time to show in handMessages.
    QTest::qWait(300);
    QCOMPARE(handMessages().size(), sent);
}

CLASSVUE_LIBVLC_TEST_MAIN(TestVideoPlayerRoom)

#include "tst_videoplayer_room.moc"
