// The lesson player window in a real window under Xvfb, playing the school
// stand-in's lesson media through libvlc.
#include "ApiVideoPlay.h"
#include "AudioControl.h"
#include "FullScreenWid.h"
#include "HangGuard.h"
#include "LibvlcUnderX.h"
#include "LoopbackHttpServer.h"
#include "PlayPauseBtn.h"
#include "ReplyListWid.h"
#include "ReplyWid.h"
#include "SchoolStandin.h"
#include "ScreenPixels.h"
#include "SettingsStore.h"
#include "TestPicturePixels.h"
#include "VideoControl.h"
#include "VideoPlayer.h"
#include "VideoProgressBar.h"
#include "VideoSubTop.h"
#include "VideoWidget.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

constexpr int kStartMs = 30000;  // a live stream takes seconds to reach a new player
constexpr int kSettleMs = testsupport::kWaitLimitMs;

// Seconds of an "h:m:s" time text; -1 when it is not one.
int seconds(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
}

// The share of the picture in the floating bars' colour: a bar on the screen
// covers its place with it, the video under a hidden bar does not.
double barColourShare(const QImage& image)
{
    int bar = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            bar += qAbs(c.red() - 42) < 16 && qAbs(c.green() - 42) < 16 && qAbs(c.blue() - 42) < 16;
        }
    return image.isNull() ? 0 : double(bar) / (image.width() * image.height());
}

ScheduleInfo lessonRecord(const school::DemoData::Lesson& lesson, int kind)
{
    ScheduleInfo info;
    info.schedule_id = lesson.scheduleId.toStdString();
    info.title = lesson.title.toStdString();
    info.issue = "春季班";
    info.course_name = "课程";
    info.course_type = kind;
    return info;
}

}  // namespace

class TestVideoPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void kindsSetUpTheirControls_data();
    void kindsSetUpTheirControls();
    void replaySegmentButtonFollowsTheListLength_data();
    void replaySegmentButtonFollowsTheListLength();
    void recordedLessonPlaysWithTimesAndSeeks();
    void replaySwitchesSegments();
    void nextLessonTimesStartFromZero();
    void liveLessonPlaysAndWindowIsReusedAcrossKinds();
    void videoSurfaceClicksFullScreenAndEscape();
    void failedStreamShowsPausedLookAndHint();
    void closeButtonHidesAndKeepsTheWindow();
    void speakerVolumeIsAppliedAndKept();

private:
    // A copy: the stand-in hands out a copy of its data, which the lesson lives in.
    school::DemoData::Lesson demoLesson(const char* id) const
    {
        return *standin_->Web().GetDemoData().FindLesson(QLatin1String(id));
    }
    VideoPlayInfo recordedInfo(const char* id) const;
    VideoPlayInfo replayInfo(const char* id, int segments) const;
    VideoPlayInfo liveInfo(const char* id) const;
    // Gives the window the lesson as the main window does for a new window.
    void open(const VideoPlayInfo& info, const char* id, int kind);
    // Starts a live stream until it plays (a publisher needs a moment to reach
    // the server; until then a play ends in an error). False after kStartMs.
    bool playLive();
    QImage videoShot() const
    {
        QWidget* surface = player_->findChild<QWidget*>(QStringLiteral("videoWidget"));
        return surface->screen()->grabWindow(surface->winId()).toImage();
    }
    void saveShot(const QImage& image, const char* name) const
    {
        const QString file = QDir::current().filePath(QLatin1String(name));
        image.save(file);
        qInfo("screenshot: %s", qPrintable(file));
    }
    template <class T = QWidget>
    T* part(const char* name) const
    {
        T* found = player_->findChild<T*>(QLatin1String(name));
        Q_ASSERT(found);
        return found;
    }
    QString text(const char* label) const { return part<QLabel>(label)->text(); }

    std::unique_ptr<school::SchoolStandin> standin_;
    QTemporaryDir home_;
    QPointer<VideoPlayer> player_;
};

void TestVideoPlayer::initTestCase()
{
    // The volumes file goes to a data folder of the test's own.
    QVERIFY(home_.isValid());
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(MakeAppDataFolder());
    standin_ = std::make_unique<school::SchoolStandin>();
    QVERIFY(standin_->Start());
    QVERIFY2(standin_->StartMedia(), "the lesson media need nginx-light, libnginx-mod-rtmp and ffmpeg");
}

void TestVideoPlayer::init()
{
    player_ = new VideoPlayer(ScheduleInfo(), "uid-1", "学生甲", CourseTypeRecorded);
}

void TestVideoPlayer::cleanup()
{
    {
        const testsupport::HangGuard guard("closing the player window");
        delete player_;
    }
    QTest::qWait(50);  // statuses of the stop arrive and are dropped
}

void TestVideoPlayer::cleanupTestCase()
{
    standin_.reset();
}

VideoPlayInfo TestVideoPlayer::recordedInfo(const char* id) const
{
    VideoPlayInfo info;
    info.recorded.url = (standin_->BaseUrl() + demoLesson(id).recordedVideoPath).toStdString();
    info.recorded.value = 1;
    return info;
}

VideoPlayInfo TestVideoPlayer::replayInfo(const char* id, int segments) const
{
    VideoPlayInfo info;
    info.replyList.flag = 1;
    const auto replay = demoLesson(id).replay;
    for (int i = 0; i < segments && i < replay.size(); ++i)
        info.replyList.segments.push_back({(standin_->BaseUrl() + replay[i].videoPath).toStdString(),
                                           replay[i].durationSeconds, replay[i].lengthText.toStdString()});
    return info;
}

VideoPlayInfo TestVideoPlayer::liveInfo(const char* id) const
{
    VideoPlayInfo info;
    info.entry.videoInfo.rtmpPullUrl =
        (standin_->Media().LiveBaseUrl() + QStringLiteral("/live/") + QLatin1String(id)).toStdString();
    info.entry.imInfo.chatroomId = "room";
    return info;
}

void TestVideoPlayer::open(const VideoPlayInfo& info, const char* id, int kind)
{
    player_->SetLessonInfo(info, lessonRecord(demoLesson(id), kind), kind, "学生甲");
    player_->SetPlayKind(kind);
    player_->show();
    QVERIFY(QTest::qWaitForWindowExposed(player_));
}

bool TestVideoPlayer::playLive()
{
    QElapsedTimer clock;
    clock.start();
    auto* playBtn = part<QToolButton>("controlVideoPlayBtn");
    while (clock.elapsed() < kStartMs) {
        player_->StartPlay();
        // Playing or a failure (the paused look) ends the wait.
        QTest::qWait(300);
        while (clock.elapsed() < kStartMs && playBtn->text().isEmpty() && !colourfulShare(videoShot()))
            QTest::qWait(100);
        if (playBtn->text().isEmpty())
            return true;
        QTest::qWait(500);
    }
    return false;
}

void TestVideoPlayer::kindsSetUpTheirControls_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("timesAndBar");
    QTest::addColumn<bool>("chat");
    QTest::addColumn<bool>("minClose");
    QTest::addColumn<bool>("raiseHand");
    QTest::addColumn<bool>("readyAtOnce");
    QTest::newRow("live") << int(CourseTypeLive) << false << true << false << false << false;
    QTest::newRow("recorded") << int(CourseTypeRecorded) << true << false << true << false << true;
    QTest::newRow("live with raise-hand") << int(CourseTypeLiveInteract) << false << true << false << true << false;
    QTest::newRow("replay") << int(CourseTypeReplay) << true << false << true << false << true;
}

void TestVideoPlayer::kindsSetUpTheirControls()
{
    QFETCH(int, kind);
    QFETCH(bool, timesAndBar);
    QFETCH(bool, chat);
    QFETCH(bool, minClose);
    QFETCH(bool, raiseHand);
    QFETCH(bool, readyAtOnce);

    QSignalSpy ready(player_.data(), &VideoPlayer::EmitReady);
    VideoPlayInfo info = kind == CourseTypeReplay ? replayInfo("1001", 2) : recordedInfo("1031");
    open(info, "1001", kind);
    QCOMPARE(ready.count(), readyAtOnce ? 1 : 0);

    QCOMPARE(player_->objectName(), QStringLiteral("VideoPlayerClass"));
    QCOMPARE(player_->windowTitle(), QStringLiteral("学生观看助手"));
    QCOMPARE(player_->PlayKind(), kind);
    QCOMPARE(part("timeWid")->isVisible(), timesAndBar);
    QCOMPARE(part("videoProgressBar")->isVisible(), timesAndBar);
    QCOMPARE(part("chatWid")->isVisible(), chat);
    QCOMPARE(part("liveWid")->isVisible(), chat);
    QCOMPARE(part("videoMinCloseWid")->isVisible(), minClose);
    QCOMPARE(part("tinyclassBtn")->isVisible(), raiseHand);
    QCOMPARE(part("spacerItemWid_2")->isVisible(), raiseHand);
    QVERIFY(!part("cameraBtn")->isVisible());
    QVERIFY(!part("emojiBtn")->isVisible());
    QVERIFY(!part("checkDeviceBtn")->isVisible());
    QCOMPARE(text("courseTitleLab"), demoLesson("1001").title + QStringLiteral(" 春季班 课程"));
    QCOMPARE(player_->findChild<VideoSubTop*>()->Title(), text("courseTitleLab"));
    QCOMPARE(part<QToolButton>("controlVideoPlayBtn")->text(), QString());
    QCOMPARE(part<QPushButton>("returnCourseBtn")->text(), QStringLiteral("返回我的课程"));
    saveShot(player_->grab().toImage(), QStringLiteral("videoplayer_kind%1.png").arg(kind).toLatin1().constData());
}

void TestVideoPlayer::replaySegmentButtonFollowsTheListLength_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("button");
    QTest::newRow("one segment") << 1 << false;
    QTest::newRow("two segments") << 2 << true;
}

void TestVideoPlayer::replaySegmentButtonFollowsTheListLength()
{
    QFETCH(int, segments);
    QFETCH(bool, button);
    open(replayInfo("1001", segments), "1001", CourseTypeReplay);
    QCOMPARE(part("replyListWid")->isVisible(), button);
    QCOMPARE(player_->findChild<ReplyListWid*>()->Rows().size(), segments);
}

void TestVideoPlayer::recordedLessonPlaysWithTimesAndSeeks()
{
    open(recordedInfo("1031"), "1031", CourseTypeRecorded);
    auto* bar = part<VideoProgressBar>("videoProgressBar");
    // A press on a bar whose length is not known yet seeks nowhere.
    QTest::mouseClick(bar->Slider(), Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->Slider()->height() / 2));
    player_->StartPlay();

    QTRY_COMPARE_WITH_TIMEOUT(text("totalTimeLab"), QStringLiteral("0:0:20"), kSettleMs);
    QCOMPARE(bar->Slider()->maximum(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(seconds(text("currentTimeLab")) >= 2, kSettleMs);
    QVERIFY(player_->IsPlaying());
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(shot = videoShot()) > 0.3, kSettleMs);
    saveShot(shot, "videoplayer_recorded_video.png");
    saveShot(player_->grab().toImage(), "videoplayer_recorded_window.png");

    // Pause with the bottom bar's button, then seek: the seek resumes playback.
    QTest::mouseClick(part<QToolButton>("controlVideoPlayBtn"), Qt::LeftButton);
    QVERIFY(!player_->IsPlaying());
    QCOMPARE(part<QToolButton>("controlVideoPlayBtn")->text(), QStringLiteral("已暂停"));
    QVERIFY(player_->findChild<PlayPauseBtn*>()->isVisible());
    QTest::qWait(300);
    const int pausedAt = seconds(text("currentTimeLab"));

    QTest::mouseMove(bar->Slider());
    QTest::mousePress(bar->Slider(), Qt::LeftButton, {}, QPoint(bar->Slider()->width() * 3 / 4, 1));
    QTest::mouseRelease(bar->Slider(), Qt::LeftButton, {}, QPoint(bar->Slider()->width() * 3 / 4, 1));
    // A stream that has not resumed yet is restarted for the seek: its stop shows
    // the paused look until it plays again.
    QTRY_VERIFY_WITH_TIMEOUT(player_->IsPlaying(), kSettleMs);
    QCOMPARE(part<QToolButton>("controlVideoPlayBtn")->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(seconds(text("currentTimeLab")) >= 15, kSettleMs);
    QVERIFY(seconds(text("currentTimeLab")) > pausedAt);

    // The end of the video leaves the paused look, ready to start again.
    QTRY_COMPARE_WITH_TIMEOUT(part<QToolButton>("controlVideoPlayBtn")->text(), QStringLiteral("已暂停"), kSettleMs);
    QVERIFY(!player_->IsPlaying());
}

void TestVideoPlayer::replaySwitchesSegments()
{
    open(replayInfo("1001", 2), "1001", CourseTypeReplay);
    player_->StartPlay();
    QCOMPARE(player_->CurrentSegment(), QStringLiteral("01"));
    QTRY_COMPARE_WITH_TIMEOUT(text("totalTimeLab"), QStringLiteral("0:0:20"), kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(videoShot()) > 0.3, kSettleMs);

    // The mouse over the segment button opens the list; the second row switches.
    auto* list = player_->findChild<ReplyListWid*>();
    QTest::mouseMove(part("replyListBtn"));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(part("replyListBtn"), &enter);
    QVERIFY(list->isVisible());
    saveShot(player_->grab().toImage(), "videoplayer_replay_window.png");
    // The pointer goes over the list (off the button, which would open it again).
    QTest::mouseMove(list->Rows().at(1));
    QTest::mouseClick(list->Rows().at(1), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(player_->CurrentSegment(), QStringLiteral("02"), kSettleMs);
    QVERIFY(!list->isVisible());
    QVERIFY(list->Rows().at(1)->IsSelected());
    QVERIFY(!list->Rows().at(0)->IsSelected());
    QTRY_COMPARE_WITH_TIMEOUT(text("totalTimeLab"), QStringLiteral("0:0:15"), kSettleMs);
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(shot = videoShot()) > 0.3, kSettleMs);
    saveShot(shot, "videoplayer_replay_segment2.png");

    // Picking the segment on show again only closes the list.
    list->show();
    QTest::mouseClick(list->Rows().at(1), Qt::LeftButton);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(player_->CurrentSegment(), QStringLiteral("02"));
    QVERIFY(player_->IsPlaying());
}

void TestVideoPlayer::nextLessonTimesStartFromZero()
{
    open(recordedInfo("1031"), "1031", CourseTypeRecorded);
    player_->StartPlay();
    QTRY_COMPARE_WITH_TIMEOUT(text("totalTimeLab"), QStringLiteral("0:0:20"), kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(seconds(text("currentTimeLab")) >= 3, kSettleMs);
    auto* bar = part<VideoProgressBar>("videoProgressBar");
    QVERIFY(bar->Slider()->value() > 0);

    // The next lesson's server sends its answer a byte a second: nothing of it can
    // be shown for long, and nothing of the lesson before may be shown meanwhile.
    std::atomic<int> sent{0};
    std::atomic<bool> released{false};
    LoopbackHttpServer trickle([&sent, &released](const std::string&, const LoopbackHttpServer::Send& send) {
        if (!send("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 100000\r\n\r\n"))
            return;
        while (!released && send(std::string(1, char(sent)))) {
            ++sent;
            for (int slice = 0; slice < 50 && !released; ++slice)
                QThread::msleep(20);
        }
    });
    const auto release = qScopeGuard([&released] { released = true; });
    QVERIFY(trickle.Listening());
    VideoPlayInfo next = recordedInfo("1031");
    next.recorded.url = trickle.BaseUrl() + "/lesson.mp4";
    open(next, "1031", CourseTypeRecorded);
    player_->StartPlay();
    QTRY_VERIFY_WITH_TIMEOUT(sent >= 2, kSettleMs);
    // On the window's bar and on the full-screen bar alike (the current time runs a
    // second ahead of the stream's).
    for (QLabel* label : player_->findChildren<QLabel*>(QStringLiteral("currentTimeLab")))
        QVERIFY2(seconds(label->text()) >= 0 && seconds(label->text()) <= 1, qPrintable(label->text()));
    for (QLabel* label : player_->findChildren<QLabel*>(QStringLiteral("totalTimeLab")))
        QCOMPARE(label->text(), QStringLiteral("00:00:00"));
    QCOMPARE(bar->Slider()->value(), 0);
    QCOMPARE(bar->Slider()->maximum(), 0);
    for (VideoProgressBar* any : player_->findChildren<VideoProgressBar*>())
        QVERIFY2(any->Slider()->value() <= 1, qPrintable(QString::number(any->Slider()->value())));
}

void TestVideoPlayer::liveLessonPlaysAndWindowIsReusedAcrossKinds()
{
    QSignalSpy ready(player_.data(), &VideoPlayer::EmitReady);
    open(liveInfo("1101"), "1101", CourseTypeLive);
    QVERIFY(playLive());
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(shot = videoShot()) > 0.3, kSettleMs);
    saveShot(shot, "videoplayer_live_video.png");
    saveShot(player_->grab().toImage(), "videoplayer_live_window.png");
    QCOMPARE(ready.count(), 0);  // a live lesson is ready once its chat history is shown

    // Reused for a replay: the chat area goes, the times and the bar come.
    {
        const testsupport::HangGuard guard("stopping the live lesson");
        player_->StopPlay();
    }
    open(replayInfo("1001", 2), "1001", CourseTypeReplay);
    QCOMPARE(ready.count(), 1);
    QVERIFY(!part("chatWid")->isVisible());
    QVERIFY(part("videoProgressBar")->isVisible());
    player_->StartPlay();
    QTRY_COMPARE_WITH_TIMEOUT(text("totalTimeLab"), QStringLiteral("0:0:20"), kSettleMs);

    // And back to a live lesson with raise-hand.
    {
        const testsupport::HangGuard guard("stopping the replay");
        player_->StopPlay();
    }
    open(liveInfo("1002"), "1002", CourseTypeLiveInteract);
    QVERIFY(part("chatWid")->isVisible());
    QVERIFY(!part("videoProgressBar")->isVisible());
    QVERIFY(playLive());
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(videoShot()) > 0.3, kSettleMs);
}

void TestVideoPlayer::videoSurfaceClicksFullScreenAndEscape()
{
    open(recordedInfo("1031"), "1031", CourseTypeRecorded);
    player_->StartPlay();
    QTRY_COMPARE_WITH_TIMEOUT(text("totalTimeLab"), QStringLiteral("0:0:20"), kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(videoShot()) > 0.3, kSettleMs);
    auto* surface = player_->findChild<VideoWidget*>();
    const WId surfaceWindow = surface->winId();

    // One click toggles play, but only after the double-click wait.
    QTest::mouseClick(surface, Qt::LeftButton);
    QVERIFY(player_->IsPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!player_->IsPlaying(), testsupport::kWaitLimitMs);
    QTest::mouseClick(surface, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(player_->IsPlaying(), testsupport::kWaitLimitMs);

    // A double click enters full screen and does not toggle play. It goes through
    // the window system as the X server delivers it (press, release, double click,
    // release), not as a lone double-click event. The pointer rests over the video,
    // away from where the full-screen bars appear.
    QWindow* surfaceHandle = surface->windowHandle();
    QVERIFY(surfaceHandle);
    const QPoint middle = surface->rect().center();
    QTest::mouseMove(surfaceHandle, middle);
    QTest::mouseDClick(surfaceHandle, Qt::LeftButton, {}, middle);
    QTRY_VERIFY(player_->isFullScreen());
    QVERIFY(player_->IsFullScreen());
    QTest::qWait(700);
    QVERIFY(player_->IsPlaying());
    // A single click after it still pauses, and another resumes.
    QTest::mouseClick(surfaceHandle, Qt::LeftButton, {}, surface->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(!player_->IsPlaying(), testsupport::kWaitLimitMs);
    QTest::mouseClick(surfaceHandle, Qt::LeftButton, {}, surface->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(player_->IsPlaying(), testsupport::kWaitLimitMs);
    QVERIFY(player_->isFullScreen());
    QVERIFY(!part("videoBottomWid")->isVisible());
    QVERIFY(!part("videoTopWid")->isVisible());
    auto* control = player_->findChild<VideoControl*>();
    QTRY_VERIFY(control->isVisible());
    QTRY_COMPARE(control->width(), player_->width());
    QCOMPARE(surface->winId(), surfaceWindow);  // the same native window
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(shot = videoShot()) > 0.3, kSettleMs);
    saveShot(shot, "videoplayer_fullscreen_video.png");
    // The bar floats over the video on the screen as the window drew it.
    QCOMPARE(testsupport::WaitForScreenToShow(*control), 0);
    QVERIFY(barColourShare(testsupport::ScreenImage(*control)) > 0.5);
    saveShot(testsupport::ScreenImage(*player_), "videoplayer_fullscreen_window.png");

    // The bars hide themselves, off the screen too, and come back on a mouse move.
    auto* top = player_->findChild<VideoSubTop*>();
    QTRY_VERIFY_WITH_TIMEOUT(!control->isVisible(), testsupport::kWaitLimitMs);
    QTRY_VERIFY(barColourShare(testsupport::ScreenImage(*control)) < 0.2);
    QTRY_VERIFY(!top->isVisible());
    QTRY_VERIFY(barColourShare(testsupport::ScreenImage(*top)) < 0.2);
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(player_, &move);
    QVERIFY(control->isVisible());
    QVERIFY(top->isVisible());
    QCOMPARE(testsupport::WaitForScreenToShow(*control), 0);
    QCOMPARE(testsupport::WaitForScreenToShow(*top), 0);
    QVERIFY(barColourShare(testsupport::ScreenImage(*top)) > 0.5);

    // Escape leaves; the recorded lesson shows its minimise and close buttons again.
    QTest::keyClick(player_, Qt::Key_Escape);
    QTRY_VERIFY(!player_->isFullScreen());
    QVERIFY(!player_->IsFullScreen());
    QVERIFY(part("videoBottomWid")->isVisible());
    QVERIFY(part("videoMinCloseWid")->isVisible());
    QVERIFY(!player_->findChild<FullScreenWid*>()->IsFullScreen());

    // The bottom bar's button enters full screen too, and the full-window button
    // maximises with the window's own bars.
    player_->FullFunc(true, mv::info::FullType::FullWindow);
    QTRY_VERIFY(player_->isMaximized());
    QVERIFY(part("videoBottomWid")->isVisible());
    QVERIFY(!control->isVisible());
    player_->FullFuncByVideoControl(false, mv::info::FullType::FullWindow);
    QTRY_VERIFY(!player_->isMaximized());
    QVERIFY(player_->IsPlaying());
    QCOMPARE(surface->winId(), surfaceWindow);
}

void TestVideoPlayer::failedStreamShowsPausedLookAndHint()
{
    VideoPlayInfo info = recordedInfo("1031");
    info.recorded.url = (standin_->BaseUrl() + QStringLiteral("/media/recorded/none.mp4")).toStdString();
    open(info, "1031", CourseTypeRecorded);
    player_->StartPlay();
    QTRY_COMPARE_WITH_TIMEOUT(part<QToolButton>("controlVideoPlayBtn")->text(), QStringLiteral("已暂停"), kSettleMs);
    QVERIFY(!player_->IsPlaying());
    QTRY_VERIFY(player_->findChild<PlayPauseBtn*>()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(player_->findChild<QDialog*>() != nullptr, kSettleMs);
}

void TestVideoPlayer::closeButtonHidesAndKeepsTheWindow()
{
    open(recordedInfo("1031"), "1031", CourseTypeRecorded);
    player_->StartPlay();
    QTRY_COMPARE_WITH_TIMEOUT(text("totalTimeLab"), QStringLiteral("0:0:20"), kSettleMs);
    QTest::mouseClick(part<QPushButton>("closeBtn_2"), Qt::LeftButton);
    QVERIFY(!player_->isVisible());
    QTest::qWait(200);
    QVERIFY(player_);  // kept for the next lesson
    QCOMPARE(player_->Lesson().schedule_id, std::string());
    QVERIFY(!player_->IsInChatRoom());
    // A stopped player no longer draws: the next lesson reuses the window.
    open(recordedInfo("1031"), "1031", CourseTypeRecorded);
    player_->StartPlay();
    QTRY_COMPARE_WITH_TIMEOUT(text("totalTimeLab"), QStringLiteral("0:0:20"), kSettleMs);
}

void TestVideoPlayer::speakerVolumeIsAppliedAndKept()
{
    open(recordedInfo("1031"), "1031", CourseTypeRecorded);
    player_->StartPlay();
    QTRY_COMPARE_WITH_TIMEOUT(text("totalTimeLab"), QStringLiteral("0:0:20"), kSettleMs);

    // The volume button opens the popup; its slider drives the stream's volume.
    QTest::mouseClick(part<QPushButton>("volumeBtn"), Qt::LeftButton);
    auto* popup = player_->findChild<AudioControl*>();
    QVERIFY(popup && popup->isVisible());
    QVERIFY(!player_->findChild<VideoControl*>()->IsAutoHide());
    popup->SetValue(30);
    QCOMPARE(player_->SpeakerVolume(), 30);
    QTRY_COMPARE_WITH_TIMEOUT(ApiVideoPlay::Instance()->GetVolume(), 30, kSettleMs);
    // A second opening replaces the popup.
    QTest::mouseClick(part<QPushButton>("volumeBtn"), Qt::LeftButton);
    QTRY_COMPARE(player_->findChildren<AudioControl*>().size(), 1);

    // The next window starts with the volume the last one left.
    {
        const testsupport::HangGuard guard("closing the player window");
        delete player_;
    }
    QCOMPARE(LoadAudioVolume().audio_volume, 30);
    player_ = new VideoPlayer(ScheduleInfo(), "uid-1", "学生甲", CourseTypeRecorded);
    QCOMPARE(player_->SpeakerVolume(), 30);
    open(recordedInfo("1031"), "1031", CourseTypeRecorded);
    player_->StartPlay();
    QTRY_COMPARE_WITH_TIMEOUT(ApiVideoPlay::Instance()->GetVolume(), 30, kSettleMs);
    player_->AudioValueChange(50);
}

CLASSVUE_LIBVLC_TEST_MAIN(TestVideoPlayer)

#include "tst_videoplayer.moc"
