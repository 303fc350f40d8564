// The player window's chat room and live-status poll in a live lesson of the
// school stand-in, with the lesson's teacher driven from the test.
#include "ApiVideoPlay.h"
#include "BoundedChatList.h"
#include "ChatReturnBottomBtn.h"
#include "CustomWheelListWidget.h"
#include "FullImMessage.h"
#include "HangGuard.h"
#include "ImMessage.h"
#include "LibvlcUnderX.h"
#include "LivePlayerFixture.h"
#include "OutsideText.h"
#include "OnLine.h"
#include "OnlineList.h"
#include "TestPicturePixels.h"
#include "TransparentChatWid.h"
#include "VideoControl.h"
#include "VideoWidget.h"
#include "web/WebPaths.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <X11/Xlib.h>

#undef KeyPress

namespace {

constexpr int kWait = LivePlayerFixture::kWaitMs;
constexpr std::int64_t kRoom1002 = 81002;
constexpr std::int64_t kRoom1021 = 81021;
constexpr char kTeacher1002[] = "tea_501";

// What a window manager sends when the student closes a window (its close button,
// Alt+F4): the close request of the window's protocols.
bool CloseAsTheWindowManager(QWidget* window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window->winId());
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);
    return sent;
}

QStringList OverlayLines(VideoPlayer* player)
{
    QStringList lines;
    if (auto* overlay = player->findChild<TransparentChatWid*>()) {
        for (QLabel* label : overlay->findChildren<QLabel*>(QStringLiteral("msgContent")))
            lines << label->text();
    }
    return lines;
}

}  // namespace

class TestVideoPlayerChat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void historyMembersAndMessagesAreShown();
    void sendingShowsTheOwnLineOnlyWhenAccepted_data();
    void sendingShowsTheOwnLineOnlyWhenAccepted();
    void enterSendsOneMessageAtATime();
    void disconnectUnlocksAndReloginBringsTheHistoryBack();
    void chatScrollSurvivesALessonSwitch();
    void chatFloodKeepsTheNewestLinesAndFollowsThem();
    void historyThatNeverComesIsAwaitedUntilItsTimeOut();
    void fullScreenShowsTheChatOverlay();
    void liveStatusOffAndBackOn();
    void teacherAbsentNoticeGoesWhenTheStreamPlaysAgain();
    void lateLiveStatusAnswerOfAnEarlierLessonIsDropped();
    void closeButtonLeavesTheChatRoomAndCloses();
    void closingWithTheMainWindowLeavesFirst();
    void loginElsewhereStopsAndCloses();
    void aLessonOpenedWhileTheLastOneClosesStaysOpen_data();
    void aLessonOpenedWhileTheLastOneClosesStaysOpen();
    void anOverlayClosedFromOutsideIsMadeAgain();
    // Last: its line stays in the room's history.
    void hugeMemberNameIsCutWhereverItShows();

private:
    template <class T = QWidget>
    T* part(const char* name) const
    {
        T* found = player_->findChild<T*>(QLatin1String(name));
        Q_ASSERT(found);
        return found;
    }
    // Opens lesson 1002 (live) as a new window and waits for its chat history.
    void openLiveLesson();
    void speedUpLiveStatus(int ms) { part<QTimer>("liveStatusTimer")->setInterval(ms); }
    // The entry of a demo lesson of another kind, as the web service gives it.
    VideoPlayInfo otherKindInfo(int kind);

    LivePlayerFixture fixture_;
    QPointer<VideoPlayer> player_;
};

void TestVideoPlayerChat::initTestCase()
{
    QVERIFY2(fixture_.Start(), "the stand-in with its lesson media (nginx-light, libnginx-mod-rtmp, ffmpeg)");
}

void TestVideoPlayerChat::init()
{
    player_ = fixture_.NewWindow();
}

void TestVideoPlayerChat::cleanup()
{
    {
        const testsupport::HangGuard guard("closing the player window");
        delete player_;
    }
    QTest::qWait(50);
    const std::string student = LivePlayerFixture::ChatAccount();
    fixture_.Classroom().MuteChatMember(kRoom1002, student, false);
    fixture_.Classroom().MuteChatRoom(kRoom1002, false);
    // The window's clean-up ends the student's chat client.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture_.Classroom().ChatClientOnline(student), kWait);
}

void TestVideoPlayerChat::cleanupTestCase()
{
    fixture_.Stop();
}

void TestVideoPlayerChat::openLiveLesson()
{
    QSignalSpy ready(player_.data(), &VideoPlayer::EmitReady);
    fixture_.OpenNew(player_, "1002", CourseTypeLive);
    QVERIFY(QTest::qWaitForWindowExposed(player_));
    QVERIFY(!part("inputEdit")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, kWait);
    QVERIFY(player_->IsInChatRoom());
    QVERIFY(part("inputEdit")->isEnabled());
}

void TestVideoPlayerChat::historyMembersAndMessagesAreShown()
{
    classroom::ClassroomService& service = fixture_.Classroom();
    QCOMPARE(service.PostChatMessage(kRoom1002, kTeacher1002, 0, "<b>上课了</b>"), 200);
    service.EnterChatRoomAs(kRoom1002, "stu_other", "同学乙");
    QCOMPARE(service.PostChatMessage(kRoom1002, "stu_other", 0, "老师好"), 200);

    openLiveLesson();
    QStringList lines = LivePlayerFixture::ChatLines(player_);
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"<b>上课了</b>", "老师好"}));  // markup shown as it is
    // The teacher, the other student and the student.
    QCOMPARE(part<QLabel>("onlineLab")->text(), QStringLiteral("3"));
    QVERIFY(part("tinyclassBtn")->isEnabled());
    QTest::mouseClick(part<QPushButton>("showOnlineBtn"), Qt::LeftButton);
    auto* online = player_->findChild<OnlineList*>();
    QVERIFY(online->isVisible());
    QCOMPARE(online->Rows().size(), 3);
    QTest::mouseClick(part<QPushButton>("showOnlineBtn"), Qt::LeftButton);
    QVERIFY(!online->isVisible());

    // New messages; a custom one from a student changes nothing.
    const int before = lines.size();
    QCOMPARE(service.PostChatMessage(kRoom1002, "stu_other", 100, R"({"action":"accept"})"), 200);
    QCOMPARE(service.PostChatMessage(kRoom1002, kTeacher1002, 0, "第二题 <i>x</i>"), 200);
    QTRY_COMPARE_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_).size(), before + 1, kWait);
    QCOMPARE(LivePlayerFixture::ChatLines(player_).last(), QStringLiteral("第二题 <i>x</i>"));

    // Members coming and going move the count; the student's own entry does not.
    service.EnterChatRoomAs(kRoom1002, "stu_third", "同学丙");
    QTRY_COMPARE_WITH_TIMEOUT(part<QLabel>("onlineLab")->text(), QStringLiteral("4"), kWait);
    service.LeaveChatRoomAs(kRoom1002, "stu_third");
    service.LeaveChatRoomAs(kRoom1002, "stu_other");
    QTRY_COMPARE_WITH_TIMEOUT(part<QLabel>("onlineLab")->text(), QStringLiteral("2"), kWait);
    QCOMPARE(online->Rows().size(), 2);

    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(shot = LivePlayerFixture::Shot(part("videoWidget"))) > 0.3, 30000);
    fixture_.Save(LivePlayerFixture::Shot(player_), QStringLiteral("videoplayer_live_chat.png"));
}

void TestVideoPlayerChat::sendingShowsTheOwnLineOnlyWhenAccepted_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("notice");
    QTest::newRow("accepted") << QString() << QString();
    QTest::newRow("student muted") << "member" << QStringLiteral("你已被禁言");
    QTest::newRow("room muted") << "room" << QStringLiteral("聊天室已被禁言");
    QTest::newRow("refused") << "refused" << QStringLiteral("聊天室发送消息失败, 错误码: 500");
}

void TestVideoPlayerChat::sendingShowsTheOwnLineOnlyWhenAccepted()
{
    QFETCH(QString, fault);
    QFETCH(QString, notice);
    openLiveLesson();
    classroom::ClassroomService& service = fixture_.Classroom();
    if (fault == "member")
        service.MuteChatMember(kRoom1002, LivePlayerFixture::ChatAccount(), true);
    else if (fault == "room")
        service.MuteChatRoom(kRoom1002, true);
    else if (fault == "refused")
        service.FailNext("chatroom_send", 500);
    const int before = LivePlayerFixture::ChatLines(player_).size();
    const int received = fixture_.Received(kRoom1002, kTeacher1002, 0).size();

    auto* input = part<QPlainTextEdit>("inputEdit");
    input->setPlainText(QStringLiteral("我懂了 <b>!</b>"));
    QTest::mouseClick(part<QPushButton>("sendMsgBtn"), Qt::LeftButton);
    QVERIFY(!input->isEnabled());  // one message at a time
    QTRY_VERIFY_WITH_TIMEOUT(input->isEnabled(), kWait);

    if (notice.isEmpty()) {
        QCOMPARE(LivePlayerFixture::ChatLines(player_).size(), before + 1);
        QCOMPARE(LivePlayerFixture::ChatLines(player_).last(), QStringLiteral("我懂了 <b>!</b>"));
        QCOMPARE(input->toPlainText(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(fixture_.Received(kRoom1002, kTeacher1002, 0).size(), received + 1, kWait);
        QCOMPARE(fixture_.Received(kRoom1002, kTeacher1002, 0).last(), QStringLiteral("我懂了 <b>!</b>"));
        QVERIFY(LivePlayerFixture::Notices(player_).isEmpty());
    } else {
        QCOMPARE(LivePlayerFixture::ChatLines(player_).size(), before);
        QCOMPARE(input->toPlainText(), QStringLiteral("我懂了 <b>!</b>"));  // kept for another try
        QCOMPARE(LivePlayerFixture::Notices(player_), QStringList{notice});
    }
}

void TestVideoPlayerChat::enterSendsOneMessageAtATime()
{
    openLiveLesson();
    classroom::ClassroomService& service = fixture_.Classroom();
    auto* input = part<QPlainTextEdit>("inputEdit");
    const int before = LivePlayerFixture::ChatLines(player_).size();

    // Enter on an empty input sends nothing.
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Return);
    QTest::qWait(300);
    QVERIFY(input->isEnabled());
    QCOMPARE(input->toPlainText(), QString());

    // Enter sends (and is not typed into the text); while the answer is held back a
    // second send is dropped.
    service.HoldNext("chatroom_send");
    input->setPlainText(QStringLiteral("第一句"));
    QTest::keyClick(input, Qt::Key_Enter);
    QTRY_COMPARE_WITH_TIMEOUT(service.HeldCount(), std::size_t(1), kWait);
    QVERIFY(!input->isEnabled());
    QCOMPARE(input->toPlainText(), QStringLiteral("第一句"));
    QMetaObject::invokeMethod(player_, "RecvFullChatMsg", Q_ARG(QString, QStringLiteral("全屏的一句")));
    QTest::qWait(300);
    QCOMPARE(service.HeldCount(), std::size_t(1));
    service.ReleaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(input->isEnabled(), kWait);
    QCOMPARE(LivePlayerFixture::ChatLines(player_).mid(before), QStringList{"第一句"});
    QCOMPARE(input->toPlainText(), QString());

    // A line from the full-screen chat goes out as it was typed there.
    QMetaObject::invokeMethod(player_, "RecvFullChatMsg", Q_ARG(QString, QStringLiteral("全屏的一句")));
    QTRY_COMPARE_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_).mid(before), (QStringList{"第一句", "全屏的一句"}),
                              kWait);
}

void TestVideoPlayerChat::disconnectUnlocksAndReloginBringsTheHistoryBack()
{
    openLiveLesson();
    classroom::ClassroomService& service = fixture_.Classroom();
    auto* input = part<QPlainTextEdit>("inputEdit");

    // A send whose answer never comes before the link drops does not lock the input.
    service.HoldNext("chatroom_send");
    input->setPlainText(QStringLiteral("断线前"));
    QTest::mouseClick(part<QPushButton>("sendMsgBtn"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(service.HeldCount(), std::size_t(1), kWait);
    QVERIFY(service.DropChatClient(LivePlayerFixture::ChatAccount()) >= 1);
    QTRY_COMPARE_WITH_TIMEOUT(LivePlayerFixture::Notices(player_), QStringList{"交流区断开,正在重连..."}, kWait);
    QVERIFY(input->isEnabled());
    service.ReleaseHeld();

    // The next live lesson logs in anew; its history, after the disconnection,
    // says so and the notice closes itself.
    QSignalSpy ready(player_.data(), &VideoPlayer::EmitReady);
    QCOMPARE(service.PostChatMessage(kRoom1021, "tea_502", 0, "Unit 1 开始"), 200);
    fixture_.OpenReused(player_, fixture_.LiveInfo("1021"), "1021", CourseTypeLiveInteract);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, kWait);
    QCOMPARE(LivePlayerFixture::ChatLines(player_).last(), QStringLiteral("Unit 1 开始"));
    QCOMPARE(LivePlayerFixture::Notices(player_), QStringList{"交流区重连成功,3s后自动关闭窗口"});
    QTRY_VERIFY_WITH_TIMEOUT(LivePlayerFixture::Notices(player_).isEmpty(), testsupport::kWaitLimitMs);
    const std::vector<std::string> online1021 = service.ChatRoomOnline(kRoom1021);
    QVERIFY(std::count(online1021.begin(), online1021.end(), LivePlayerFixture::ChatAccount()) == 1);
    const std::vector<std::string> online1002 = service.ChatRoomOnline(kRoom1002);
    QVERIFY(std::count(online1002.begin(), online1002.end(), LivePlayerFixture::ChatAccount()) == 0);
    QVERIFY(input->isEnabled());
}

void TestVideoPlayerChat::chatScrollSurvivesALessonSwitch()
{
    classroom::ClassroomService& service = fixture_.Classroom();
    for (int i = 0; i < 30; ++i)
        QCOMPARE(service.PostChatMessage(kRoom1002, kTeacher1002, 0, "第" + std::to_string(i) + "句"), 200);
    openLiveLesson();
    auto* list = part<CustomWheelListWidget>("chatListWid");
    QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
    QTRY_COMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    list->verticalScrollBar()->setValue(0);  // the student scrolls up

    QSignalSpy ready(player_.data(), &VideoPlayer::EmitReady);
    const VideoPlayInfo live1002 = fixture_.LiveInfo("1002");
    fixture_.OpenReused(player_, fixture_.LiveInfo("1021"), "1021", CourseTypeLiveInteract);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, kWait);
    fixture_.OpenReused(player_, live1002, "1002", CourseTypeLive);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, kWait);
    QTest::qWait(100);
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
}

void TestVideoPlayerChat::chatFloodKeepsTheNewestLinesAndFollowsThem()
{
    openLiveLesson();
    classroom::ClassroomService& service = fixture_.Classroom();
    // A classmate whose name would read reversed floods the room, ending with one
    // text of 100,000 characters without a blank.
    service.EnterChatRoomAs(kRoom1002, "stu_flood", "刷屏\u202E同学");
    // A chat service that lets a text larger than the stand-in's default (64 KiB) through.
    service.SetChatMessageLimit(1024 * 1024);
    const auto restoreLimit = qScopeGuard([&service] { service.SetChatMessageLimit(64 * 1024); });
    constexpr int kFlood = BoundedChatList::kMaxRows + 100;
    for (int i = 0; i < kFlood; ++i)
        QCOMPARE(service.PostChatMessage(kRoom1002, "stu_flood", 0, "刷屏 " + std::to_string(i)), 200);
    QCOMPARE(service.PostChatMessage(kRoom1002, "stu_flood", 0, "\u202E" + std::string(100000, 'x')), 200);

    const QString longShown = QString(kMaxChatTextChars, QLatin1Char('x')) + QStringLiteral("...");
    QTRY_COMPARE_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_).value(BoundedChatList::kMaxRows - 1), longShown,
                              kWait);
    const QStringList lines = LivePlayerFixture::ChatLines(player_);
    QCOMPARE(lines.size(), BoundedChatList::kMaxRows);
    // The newest lines, the oldest ones gone with their rows.
    QCOMPARE(lines.first(), QStringLiteral("刷屏 %1").arg(kFlood - BoundedChatList::kMaxRows + 1));
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("刷屏 %1").arg(kFlood - 1));
    auto* list = part<CustomWheelListWidget>("chatListWid");
    QCOMPARE(player_->findChildren<ImMessage*>().size(), BoundedChatList::kMaxRows);
    auto* newest = qobject_cast<ImMessage*>(list->itemWidget(list->item(list->count() - 1)));
    QCOMPARE(newest->findChild<QLabel*>(QStringLiteral("userName"))->text(), QStringLiteral("刷屏同学"));
    // The student never scrolled: the list follows the newest line.
    QScrollBar* bar = list->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    auto* returnButton = part("chatViewWid")->findChild<ChatReturnBottomBtn*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(returnButton && !returnButton->isVisible());
    QVERIFY(list->visualItemRect(list->item(list->count() - 1)).top() < list->viewport()->height());
    fixture_.Save(LivePlayerFixture::Shot(player_), QStringLiteral("videoplayer_chat_flood.png"));

    // The full-screen overlay holds the same newest lines.
    auto* overlayList = player_->findChild<TransparentChatWid*>()->findChild<QListWidget*>(QStringLiteral("msgList"));
    QCOMPARE(overlayList->count(), BoundedChatList::kMaxRows);
}

void TestVideoPlayerChat::hugeMemberNameIsCutWhereverItShows()
{
    openLiveLesson();
    classroom::ClassroomService& service = fixture_.Classroom();
    // A classmate enters with a nick of two megabytes that would read reversed,
    // and writes a line.
    const std::string nick = "\u202E" + std::string(2 * 1024 * 1024, 'n');
    service.EnterChatRoomAs(kRoom1002, "stu_huge_name", nick);
    QCOMPARE(service.PostChatMessage(kRoom1002, "stu_huge_name", 0, "我的名字很长"), 200);
    QTRY_VERIFY_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_).contains(QStringLiteral("我的名字很长")), kWait);
    const QString shown = QString(kMaxNameChars, QLatin1Char('n')) + QStringLiteral("...");

    // The chat line beside the video.
    auto* list = part<CustomWheelListWidget>("chatListWid");
    auto* line = qobject_cast<ImMessage*>(list->itemWidget(list->item(list->count() - 1)));
    QVERIFY(line);
    QCOMPARE(line->findChild<QLabel*>(QStringLiteral("userName"))->text(), shown);
    // The full-screen overlay's bubble.
    auto* overlayList = player_->findChild<TransparentChatWid*>()->findChild<QListWidget*>(QStringLiteral("msgList"));
    auto* bubble = qobject_cast<FullImMessage*>(overlayList->itemWidget(overlayList->item(overlayList->count() - 1)));
    QVERIFY(bubble);
    QCOMPARE(bubble->findChild<QLabel*>(QStringLiteral("msgContent"))->text(),
             shown + QStringLiteral(": 我的名字很长"));
    // The online list the student opens.
    QTest::mouseClick(part<QPushButton>("showOnlineBtn"), Qt::LeftButton);
    auto* online = player_->findChild<OnlineList*>();
    QTRY_VERIFY(online->isVisible());
    OnLine* row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (OnLine* candidate : online->Rows()) {
                if (candidate->Account() == "stu_huge_name")
                    row = candidate;
            }
            return row != nullptr;
        }(),
        kWait);
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("userName"))->text(), shown);
    QTest::mouseClick(part<QPushButton>("showOnlineBtn"), Qt::LeftButton);
    service.LeaveChatRoomAs(kRoom1002, "stu_huge_name");
}

void TestVideoPlayerChat::historyThatNeverComesIsAwaitedUntilItsTimeOut()
{
    classroom::ClassroomService& service = fixture_.Classroom();
    // The service drops the history answer (as one over its frame limit).
    service.HoldNext("chatroom_history");
    QSignalSpy ready(player_.data(), &VideoPlayer::EmitReady);
    fixture_.OpenNew(player_, "1002", CourseTypeLive);
    QTRY_COMPARE_WITH_TIMEOUT(service.HeldCount(), std::size_t(1), kWait);

    // After the time-out the chat goes on as after an empty history.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, kWait);
    QVERIFY(part("inputEdit")->isEnabled());
    QVERIFY(part("tinyclassBtn")->isEnabled());
    QVERIFY(LivePlayerFixture::ChatLines(player_).isEmpty());
    QCOMPARE(service.PostChatMessage(kRoom1002, kTeacher1002, 0, "超时之后"), 200);
    QTRY_COMPARE_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_), QStringList{"超时之后"}, kWait);

    // The answer comes late: it neither clears nor repeats the lines, nor tells
    // the main window again. The line posted after it shows once it is handled.
    service.ReleaseHeld();
    QCOMPARE(service.PostChatMessage(kRoom1002, kTeacher1002, 0, "迟到之后"), 200);
    QTRY_COMPARE_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_), (QStringList{"超时之后", "迟到之后"}), kWait);
    QCOMPARE(ready.count(), 1);
    QVERIFY(part("inputEdit")->isEnabled());
}

void TestVideoPlayerChat::fullScreenShowsTheChatOverlay()
{
    openLiveLesson();
    auto* overlay = player_->findChild<TransparentChatWid*>();
    QVERIFY(!overlay->isVisible());
    player_->FullFunc(true, mv::info::FullType::FullScreen);
    QTRY_VERIFY(player_->isFullScreen());
    QTRY_VERIFY(overlay->isVisible());
    // The bar and the overlay take their full-screen places once the resize has been laid out.
    QTRY_VERIFY(overlay->geometry().bottom() < player_->findChild<VideoControl*>()->mapToGlobal(QPoint(0, 0)).y());
    // 30 px above the bar, whether the overlay came before or after the layout.
    QTRY_COMPARE(player_->findChild<VideoControl*>()->mapToGlobal(QPoint(0, 0)).y() - overlay->geometry().bottom() - 1,
                 30);
    QCOMPARE(fixture_.Classroom().PostChatMessage(kRoom1002, kTeacher1002, 0, "全屏也能看到"), 200);
    QTRY_VERIFY_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_).contains(QStringLiteral("全屏也能看到")), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(LivePlayerFixture::Shot(part("videoWidget"))) > 0.3, 30000);
    fixture_.Save(LivePlayerFixture::Shot(player_), QStringLiteral("videoplayer_live_fullscreen_chat.png"));
    QTest::keyClick(player_, Qt::Key_Escape);
    QTRY_VERIFY(!player_->isFullScreen());
    QTRY_VERIFY(!overlay->isVisible());
}

void TestVideoPlayerChat::liveStatusOffAndBackOn()
{
    openLiveLesson();
    // The stream's first start is behind it: a stream that starts playing says the
    // teacher is there and takes the notice away.
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(LivePlayerFixture::Shot(part("videoWidget"))) > 0.3, 30000);
    school::DemoData data = fixture_.Standin().Web().GetDemoData();
    auto setLiveStatus = [&](int status) {
        for (auto& student : data.students)
            for (auto& institution : student.institutions)
                for (auto& term : institution.terms)
                    for (auto& lesson : term.lessons)
                        if (lesson.scheduleId == QLatin1String("1002"))
                            lesson.liveStatus = status;
        fixture_.Standin().Web().SetDemoData(data);
    };
    const int requests = fixture_.Standin().Http().Requests(QLatin1String(school::paths::kLiveStatus)).size();
    speedUpLiveStatus(200);
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture_.Standin().Http().Requests(QLatin1String(school::paths::kLiveStatus)).size() > requests, kWait);
    QVERIFY(LivePlayerFixture::Notices(player_).isEmpty());  // on air: nothing to say

    setLiveStatus(school::DemoData::Ended);
    QTRY_COMPARE_WITH_TIMEOUT(LivePlayerFixture::Notices(player_), QStringList{"老师不在教室"}, kWait);
    // Replaced at every answer, never piled up.
    QTest::qWait(600);
    QCOMPARE(LivePlayerFixture::Notices(player_), QStringList{"老师不在教室"});

    setLiveStatus(school::DemoData::LiveNow);
    QTRY_VERIFY_WITH_TIMEOUT(LivePlayerFixture::Notices(player_).isEmpty(), kWait);
    // The stream was started again and plays.
    QTRY_VERIFY_WITH_TIMEOUT(player_->IsPlaying(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(LivePlayerFixture::Shot(part("videoWidget"))) > 0.3, 30000);
}

void TestVideoPlayerChat::teacherAbsentNoticeGoesWhenTheStreamPlaysAgain()
{
    openLiveLesson();
    // The stream's first start is behind it.
    QTRY_VERIFY_WITH_TIMEOUT(colourfulShare(LivePlayerFixture::Shot(part("videoWidget"))) > 0.3, 30000);
    school::RouteScript off;
    off.replacement = school::HttpReply::Json(R"({"flag":1,"status":0})");
    fixture_.Standin().Http().SetScript(QLatin1String(school::paths::kLiveStatus), off);
    speedUpLiveStatus(200);
    QTRY_COMPARE_WITH_TIMEOUT(LivePlayerFixture::Notices(player_), QStringList{"老师不在教室"}, kWait);
    // No further poll answer: only the stream's own return may take the notice away.
    part<QTimer>("liveStatusTimer")->stop();
    fixture_.Standin().Http().ClearScript(QLatin1String(school::paths::kLiveStatus));
    QTest::qWait(300);  // an answer already on its way has arrived
    QCOMPARE(LivePlayerFixture::Notices(player_), QStringList{"老师不在教室"});

    QTest::mouseClick(part("refreshVideoBtn"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(LivePlayerFixture::Notices(player_).isEmpty(), kWait);
    QVERIFY(player_->IsPlaying());
}

void TestVideoPlayerChat::lateLiveStatusAnswerOfAnEarlierLessonIsDropped()
{
    openLiveLesson();
    school::RouteScript slowOff;
    slowOff.delayMs = 1500;
    slowOff.replacement = school::HttpReply::Json(R"({"flag":1,"status":0})");
    fixture_.Standin().Http().SetScript(QLatin1String(school::paths::kLiveStatus), slowOff);
    const int requests = fixture_.Standin().Http().Requests(QLatin1String(school::paths::kLiveStatus)).size();
    speedUpLiveStatus(100);
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture_.Standin().Http().Requests(QLatin1String(school::paths::kLiveStatus)).size() > requests, kWait);
    part<QTimer>("liveStatusTimer")->stop();

    // Meanwhile the window moves on to a recorded lesson.
    VideoPlayInfo recorded;
    recorded.recorded.url = (fixture_.Standin().BaseUrl() + QStringLiteral("/media/recorded/1031.mp4")).toStdString();
    fixture_.OpenReused(player_, recorded, "1031", CourseTypeRecorded);
    QTest::qWait(2500);
    fixture_.Standin().Http().ClearScript(QLatin1String(school::paths::kLiveStatus));
    QVERIFY(LivePlayerFixture::Notices(player_).isEmpty());
    QVERIFY(!part("chatWid")->isVisible());
}

void TestVideoPlayerChat::closeButtonLeavesTheChatRoomAndCloses()
{
    openLiveLesson();
    QTest::mouseClick(part("chatTopWid")->findChild<QPushButton*>(QStringLiteral("closeBtn")), Qt::LeftButton);
    QVERIFY(!player_->isVisible());
    // Closed for good once the chat room has been left.
    QTRY_VERIFY_WITH_TIMEOUT(player_.isNull(), kWait);
    const std::vector<std::string> online = fixture_.Classroom().ChatRoomOnline(kRoom1002);
    QVERIFY(std::count(online.begin(), online.end(), LivePlayerFixture::ChatAccount()) == 0);
}

void TestVideoPlayerChat::closingWithTheMainWindowLeavesFirst()
{
    openLiveLesson();
    QSignalSpy closeMain(player_.data(), &VideoPlayer::CloseMainWindow);
    player_->CloseWithMainWindow();
    QVERIFY(!player_->isVisible());
    QCOMPARE(closeMain.count(), 0);  // not before the chat room is left
    QTRY_COMPARE_WITH_TIMEOUT(closeMain.count(), 1, kWait);
    QVERIFY(!player_->IsInChatRoom());
    QVERIFY(!player_.isNull());  // the main window deletes it
}

void TestVideoPlayerChat::loginElsewhereStopsAndCloses()
{
    openLiveLesson();
    QSignalSpy multiSpot(player_.data(), &VideoPlayer::MultiSpotLogin);
    fixture_.Classroom().LoginChatElsewhere(LivePlayerFixture::ChatAccount(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(multiSpot.count(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(player_.isNull(), kWait);
}

void TestVideoPlayerChat::anOverlayClosedFromOutsideIsMadeAgain()
{
    openLiveLesson();
    auto* surface = part<VideoWidget>("videoWidget");
    QWindow* surfaceHandle = surface->windowHandle();
    QVERIFY(surfaceHandle);
    const QPoint middle = surface->rect().center();
    const auto doubleClickVideo = [&] {
        QTest::mouseMove(surfaceHandle, middle);
        QTest::mouseDClick(surfaceHandle, Qt::LeftButton, {}, middle);
    };
    doubleClickVideo();
    QTRY_VERIFY(player_->isFullScreen());
    QPointer<TransparentChatWid> overlay = player_->findChild<TransparentChatWid*>();
    QTRY_VERIFY(overlay && overlay->isVisible());

    // The student closes the overlay through the window manager: it goes.
    QVERIFY(CloseAsTheWindowManager(overlay));
    QTRY_VERIFY_WITH_TIMEOUT(overlay.isNull(), kWait);

    // Messages and size changes go on without it.
    classroom::ClassroomService& service = fixture_.Classroom();
    QCOMPARE(service.PostChatMessage(kRoom1002, kTeacher1002, 0, "关掉以后"), 200);
    QTRY_VERIFY_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_).contains(QStringLiteral("关掉以后")), kWait);
    QTest::keyClick(player_, Qt::Key_Escape);
    QTRY_VERIFY(!player_->isFullScreen());
    QCOMPARE(service.PostChatMessage(kRoom1002, kTeacher1002, 0, "又回来了"), 200);
    QTRY_VERIFY_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_).contains(QStringLiteral("又回来了")), kWait);

    // Full screen again shows an overlay with the lines since.
    doubleClickVideo();
    QTRY_VERIFY(player_->isFullScreen());
    auto* again = player_->findChild<TransparentChatWid*>();
    QVERIFY(again);
    QTRY_VERIFY(again->isVisible());
    QCOMPARE(OverlayLines(player_).filter(QStringLiteral(": 又回来了")).size(), 1);
    // Closed again, this time by the program's own close.
    again->close();
    QCOMPARE(service.PostChatMessage(kRoom1002, kTeacher1002, 0, "第三次"), 200);
    QTRY_VERIFY_WITH_TIMEOUT(LivePlayerFixture::ChatLines(player_).contains(QStringLiteral("第三次")), kWait);
    QTest::keyClick(player_, Qt::Key_Escape);
    QTRY_VERIFY(!player_->isFullScreen());
}

VideoPlayInfo TestVideoPlayerChat::otherKindInfo(int kind)
{
    VideoPlayInfo info;
    const QString base = fixture_.Standin().BaseUrl();
    if (kind == CourseTypeRecorded) {
        info.recorded.url = (base + QStringLiteral("/media/recorded/1031.mp4")).toStdString();
        info.recorded.value = 1;
    } else if (kind == CourseTypeReplay) {
        info.replyList.flag = 1;
        const auto demo = fixture_.Standin().Web().GetDemoData();
        for (const auto& segment : demo.FindLesson(QStringLiteral("1001"))->replay)
            info.replyList.segments.push_back(
                {(base + segment.videoPath).toStdString(), segment.durationSeconds, segment.lengthText.toStdString()});
    } else {
        info = fixture_.LiveInfo("1021");
    }
    return info;
}

void TestVideoPlayerChat::aLessonOpenedWhileTheLastOneClosesStaysOpen_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("lesson");
    QTest::newRow("recorded") << int(CourseTypeRecorded) << QByteArray("1031");
    QTest::newRow("replay") << int(CourseTypeReplay) << QByteArray("1001");
    QTest::newRow("live") << int(CourseTypeLiveInteract) << QByteArray("1021");
}

void TestVideoPlayerChat::aLessonOpenedWhileTheLastOneClosesStaysOpen()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, lesson);
    openLiveLesson();
    classroom::ClassroomService& service = fixture_.Classroom();

    // The student closes the live lesson; the chat room's logout keeps it waiting.
    service.HoldNext("nim_logout");
    const auto release = qScopeGuard([&] { service.ReleaseHeld(); });
    QTest::mouseClick(part("chatTopWid")->findChild<QPushButton*>(QStringLiteral("closeBtn")), Qt::LeftButton);
    QVERIFY(!player_->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(service.HeldCount(), std::size_t(1), kWait);

    // Another lesson takes the window before that logout answers.
    QSignalSpy ready(player_.data(), &VideoPlayer::EmitReady);
    QSignalSpy multiSpot(player_.data(), &VideoPlayer::MultiSpotLogin);
    fixture_.OpenReused(player_, otherKindInfo(kind), lesson.constData(), kind);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, kWait);
    service.ReleaseHeld();
    QTest::qWait(1000);  // the old close's answers have come
    QVERIFY(player_);
    QVERIFY(player_->isVisible());
    QCOMPARE(player_->Lesson().schedule_id, lesson.toStdString());

    if (kind != CourseTypeLiveInteract) {
        // Back to a live lesson, where a sign-in elsewhere has a chat room to end.
        fixture_.OpenReused(player_, fixture_.LiveInfo("1021"), "1021", CourseTypeLiveInteract);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, kWait);
        QVERIFY(player_->IsInChatRoom());
    }
    // The sign-in elsewhere is told, not taken for the old close.
    fixture_.Classroom().LoginChatElsewhere(LivePlayerFixture::ChatAccount(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(multiSpot.count(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(player_.isNull(), kWait);
}

CLASSVUE_LIBVLC_TEST_MAIN(TestVideoPlayerChat)

#include "tst_videoplayer_chat.moc"
