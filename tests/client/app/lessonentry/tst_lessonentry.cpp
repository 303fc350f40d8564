// Entering a lesson from the main window: the order of the entry's checks, the
// fetches and their failures, the one reused player window, the small class up to
// its window, and the refresh timer, with the real windows against the stand-in.
#include "AppLessonWindows.h"
#include "AskDlg.h"
#include "ClassroomWindow.h"
#include "Classvue.h"
#include "CourseWid.h"
#include "HangGuard.h"
#include "IssueCourseWid.h"
#include "JsonAnswer.h"
#include "KROManager.h"
#include "KroWindow.h"
#include "LessonEntry.h"
#include "ProcessTable.h"
#include "SchoolFixture.h"
#include "SettingsStore.h"
#include "TestPicturePixels.h"
#include "VideoPlayer.h"
#include "WebServiceRequests.h"
#include "web/WebPaths.h"

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace paths = school::paths;

namespace {

constexpr const char* kUid = "20001";  // the demo student's uid in the institution with every kind
constexpr int kPlayMs = 30000;         // a live stream takes seconds to reach a new player
constexpr int kJoinMs = 60000;         // the first join starts the board's engine
constexpr int32_t kSdkAppId = 1400000001;

// Share of the picture's pixels in the red of the teacher's pen.
double RedShare(const QImage& image)
{
    if (image.isNull())
        return 0;
    qint64 red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++red;
        }
    return double(red) / (double(image.width()) * image.height());
}

// The lesson windows of the program, with the classroom window replaced by a
// plain top-level widget when a test asks for one: the tests of the entry's own
// steps only need a window that is open, closes and deletes itself, not a class
// joined with its board.
class StandInClassroom : public QWidget, public ClassroomWindow {
public:
    QObject* WindowObject() override { return this; }
    void CloseWindow() override { close(); }
};

class TestLessonWindows : public AppLessonWindows {
public:
    using AppLessonWindows::AppLessonWindows;

    bool standInClassroom = false;
    QStringList classroomArgs;  // course name, schedule id, start, end of the last one opened

    ClassroomWindow* OpenClassroom(const std::string& uid, const std::string& courseName, const ClassEntryInfo& entry,
                                   const std::string& scheduleId, const QString& startTime,
                                   const QString& endTime) override
    {
        if (!standInClassroom)
            return AppLessonWindows::OpenClassroom(uid, courseName, entry, scheduleId, startTime, endTime);
        classroomArgs =
            QStringList{QString::fromStdString(courseName), QString::fromStdString(scheduleId), startTime, endTime};
        auto* window = new StandInClassroom;
        window->setObjectName(QStringLiteral("classroomStandIn"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(300, 200);
        window->show();
        return window;
    }
};

QString MessageText(const Classvue& window)
{
    AskDlg* dialog = window.MessageDialog();
    if (!dialog)
        return QString();
    auto* hint = dialog->findChild<QLabel*>(QStringLiteral("hintMsg"));
    return hint ? hint->text() : QStringLiteral("<no hint label>");
}

int EntryRequests(school::SchoolStandin& school)
{
    int count = 0;
    for (const char* path : {paths::kLiveEntry, paths::kSmallClassEntry, paths::kRecordedVideo, paths::kReplayList})
        count += school.Http().RequestCount(QLatin1String(path));
    return count;
}

QList<VideoPlayer*> PlayerWindows()
{
    QList<VideoPlayer*> players;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* player = qobject_cast<VideoPlayer*>(widget))
            players << player;
    return players;
}

// Child processes of this test named SlatrixRender (the board's render process).
int RenderProcesses()
{
    int count = 0;
    for (const testsupport::ProcessEntry& child : testsupport::ChildProcesses())
        if (child.name.startsWith(QLatin1String("SlatrixRender")))
            ++count;
    return count;
}

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Texts of the notices the player window shows.
QStringList PlayerNotices(VideoPlayer* player)
{
    QStringList texts;
    for (AskDlg* notice : player->findChildren<AskDlg*>()) {
        auto* hint = notice->findChild<QLabel*>(QStringLiteral("hintMsg"));
        if (notice->isVisible() && hint)
            texts << hint->text();
    }
    return texts;
}

QImage VideoShot(VideoPlayer* player)
{
    QWidget* surface = player->findChild<QWidget*>(QStringLiteral("videoWidget"));
    return surface->screen()->grabWindow(surface->winId()).toImage();
}

}  // namespace

class TestLessonEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void entryChecks_data();
    void entryChecks();
    void fetchFailures_data();
    void fetchFailures();
    void smallClassUpToItsWindow();
    void smallClassJoinsFromItsLessonWidget();
    void playerLeavingBeforeReadyAllowsTheNextLesson();
    void refreshTimerStopsAndRestarts();
    void eachKindFromItsLessonWidget_data();
    void eachKindFromItsLessonWidget();
    void switchingLessonsKeepsOnePlayerWindow();

private:
    ScheduleInfo lesson(const char* id, bool deleted = false) const;
    void enter(const char* id, int kind) { main_->EnterClass(lesson(id), kind); }
    VideoPlayer* player() const { return qobject_cast<VideoPlayer*>(main_->OpenPlayerWindow()); }
    void saveShot(const QImage& image, const QString& name) const
    {
        const QString file = QDir::current().filePath(name);
        image.save(file);
        qInfo("screenshot: %s", qPrintable(file));
    }

    testsupport::SchoolFixture fixture_;
    TestLessonWindows* windows_ = nullptr;
    std::unique_ptr<Classvue> main_;
};

void TestLessonEntry::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("CLASSVUE_VLC_ARGS"))
        qputenv("CLASSVUE_VLC_ARGS", "--vout=xcb_x11 --aout=alsa --alsa-audio-device=null");
    QVERIFY(fixture_.Start());
    QVERIFY(MakeAppDataFolder());
    QVERIFY2(fixture_.School().StartMedia(), "the lesson media need nginx-light, libnginx-mod-rtmp and ffmpeg");
    // Each main window gets the program's lesson entry with these windows.
    SetLessonEntryFactory([this](Classvue& mainWindow) {
        auto entry = std::make_unique<LessonEntry>(mainWindow);
        auto windows = std::make_unique<TestLessonWindows>(mainWindow, *entry);
        windows_ = windows.get();
        entry->SetWindows(std::move(windows));
        return std::unique_ptr<LessonEntryHook>(std::move(entry));
    });
    bool initialised = false;
    GetKROManager()->Init(kSdkAppId, [&](KROModule, int32_t code, const std::string&) { initialised = code == 0; });
    QVERIFY(initialised);
}

void TestLessonEntry::cleanupTestCase()
{
    GetKROManager()->Uninit(KROCallback());
}

void TestLessonEntry::init()
{
    fixture_.School().Http().ClearScripts();
    const HttpResult answer = GetUserScheduleList(QString::fromLatin1(kUid), nullptr);
    QVERIFY(answer.ok);
    UserInfo user = JsonAnswer(answer.body.toByteArray().toStdString()).ParseUserInfo();
    user.uid = kUid;
    user.jg_id = "301";
    main_ = std::make_unique<Classvue>(2, user);
    windows_->standInClassroom = false;
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    fixture_.School().Http().ClearRequests();
}

void TestLessonEntry::cleanup()
{
    fixture_.School().Http().ClearScripts();
    for (VideoPlayer* player : PlayerWindows()) {
        const testsupport::HangGuard guard("closing the player window");
        delete player;
    }
    // A classroom window leaves its class and signs out before it goes.
    if (QPointer<QWidget> classroom = main_ ? main_->OpenClassroomWindow() : nullptr) {
        classroom->close();
        if (!QTest::qWaitFor([&] { return classroom.isNull(); }, 20000))
            delete classroom;
    }
    main_.reset();
    QTest::qWait(50);  // statuses of a stopped video arrive and are dropped
}

ScheduleInfo TestLessonEntry::lesson(const char* id, bool deleted) const
{
    for (const CourseInfo& course : main_->User().courseInfo)
        for (const ScheduleInfo& lesson : course.lessons)
            if (lesson.schedule_id == id) {
                ScheduleInfo found = lesson;
                found.is_delete = found.is_delete || deleted;
                return found;
            }
    qFatal("no demo lesson %s", id);
}

void TestLessonEntry::entryChecks_data()
{
    QTest::addColumn<QStringList>("steps");     // "schedule id:kind", entered one after the other at once
    QTest::addColumn<QString>("message");       // the main window's message afterwards
    QTest::addColumn<int>("requests");          // entry requests the stand-in received
    QTest::addColumn<QString>("playerLesson");  // what the player window holds; "-": no player window
    QTest::addColumn<bool>("ready");

    QTest::newRow("same live lesson comes to the front before ready")
        << QStringList{"1002:1", "1002:1"} << "" << 1 << "1002" << true;
    QTest::newRow("another lesson while the live player is not ready")
        << QStringList{"1002:1", "1021:3"} << "正在登录，请稍后" << 1 << "1002" << false;
    QTest::newRow("replay without segments") << QStringList{"1011:4"} << "当前课程没有回放数据" << 1 << "-" << true;
    QTest::newRow("recorded lesson is ready at once") << QStringList{"1031:2", "1001:4"} << "" << 2 << "1001" << true;
    QTest::newRow("reused window changes kind") << QStringList{"1001:4", "1002:1"} << "" << 2 << "1002" << false;
    for (int kind = 1; kind <= 5; ++kind)
        QTest::addRow("deleted course, kind %d", kind)
            << QStringList{QStringLiteral("1051:%1:deleted").arg(kind)} << "老师删除了课程" << 0 << "-" << true;
}

void TestLessonEntry::entryChecks()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, message);
    QFETCH(int, requests);
    QFETCH(QString, playerLesson);
    QFETCH(bool, ready);

    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(':'));
        main_->EnterClass(lesson(qPrintable(parts[0]), parts.size() > 2), parts[1].toInt());
    }
    QCOMPARE(MessageText(*main_), message);
    QCOMPARE(EntryRequests(fixture_.School()), requests);
    if (playerLesson == QLatin1String("-")) {
        QVERIFY(!main_->OpenPlayerWindow());
    } else {
        QVERIFY(player());
        QCOMPARE(QString::fromStdString(player()->Lesson().schedule_id), playerLesson);
        QVERIFY(player()->isVisible());
    }
    QCOMPARE(main_->IsPlayerReady(), ready);
    QVERIFY(!main_->IsEntering());
    QCOMPARE(PlayerWindows().size(), playerLesson == QLatin1String("-") ? 0 : 1);
}

void TestLessonEntry::fetchFailures_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("answer");     // empty: the request fails with status 500
    QTest::addColumn<QString>("message");       // empty: the lesson opens
    QTest::addColumn<QString>("playerNotice");  // the opened player's notice; empty: not checked

    QTest::newRow("live entry") << "1002" << 1 << paths::kLiveEntry << QByteArray()
                                << "网络情况不好，获取直播视频信息失败"
                                << "";
    // The player opens with its chat room and says that the stream cannot play.
    QTest::newRow("live entry without stream address opens")
        << "1021" << 3 << paths::kLiveEntry
        << QByteArray(
               R"({"data":{"imInfo":{"account":"stu","token":"t","teacher_account":"tea_502","chatroomId":"81021"},)"
               R"("videoInfo":{"httpPullUrl":"","rtmpPullUrl":""}}})")
        << ""
        << "播放失败";
    QTest::newRow("small-class entry") << "1041" << 5 << paths::kSmallClassEntry << QByteArray()
                                       << "网络情况不好，获取小班课视频信息失败"
                                       << "";
    QTest::newRow("small-class entry without user signature")
        << "1041" << 5 << paths::kSmallClassEntry
        << QByteArray(R"({"data":{"imInfo":{},"qvinInfo":{"userSig":"","userID":"stu_20001","roomID":"1041"}}})")
        << "网络情况不好，获取小班课视频信息失败"
        << "";
    QTest::newRow("recorded video") << "1031" << 2 << paths::kRecordedVideo << QByteArray()
                                    << "网络情况不好，获取录播视频信息失败"
                                    << "";
    QTest::newRow("replay list") << "1001" << 4 << paths::kReplayList << QByteArray()
                                 << "网络情况不好，获取回放视频信息失败"
                                 << "";
    // Without a chat account the live lesson still plays, without its chat room.
    QTest::newRow("live entry without chat account opens")
        << "1002" << 1 << paths::kLiveEntry
        << (R"({"data":{"imInfo":{"account":"","token":""},"videoInfo":{"rtmpPullUrl":")" +
            (fixture_.School().Media().LiveBaseUrl() + QStringLiteral("/live/1002")).toUtf8() + R"("}}})")
        << ""
        << "";
}

void TestLessonEntry::fetchFailures()
{
    QFETCH(QString, id);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    QFETCH(QString, playerNotice);

    windows_->standInClassroom = true;
    if (answer.isEmpty())
        fixture_.School().Http().FailWithStatus(path, 500);
    else
        fixture_.School().Http().ReplaceAnswer(path, school::HttpReply::Json(answer));
    enter(qPrintable(id), kind);

    QCOMPARE(fixture_.School().Http().RequestCount(path), 1);
    QCOMPARE(MessageText(*main_), message);
    if (message.isEmpty()) {
        QVERIFY(player());
        QVERIFY(player()->isVisible());
        if (!playerNotice.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(PlayerNotices(player()).contains(playerNotice), kPlayMs);
        return;
    }
    QVERIFY(!main_->OpenPlayerWindow());
    QVERIFY(!main_->OpenClassroomWindow());
    QVERIFY(!main_->IsEntering());
    QVERIFY(main_->IsPlayerReady());
    // The timer stays stopped until a refresh or a lesson window's report.
    QVERIFY(!main_->RefreshTimer()->isActive());

    // The next click is not refused.
    fixture_.School().Http().ClearScripts();
    enter(qPrintable(id), kind);
    QCOMPARE(fixture_.School().Http().RequestCount(path), 2);
    QVERIFY(main_->OpenPlayerWindow() || main_->OpenClassroomWindow());
}

void TestLessonEntry::smallClassUpToItsWindow()
{
    windows_->standInClassroom = true;
    school::HttpServer& http = fixture_.School().Http();

    enter("1031", 2);
    QVERIFY(player() && player()->isVisible());

    // While the small class's answer is on its way, the entry is marked and every
    // further click is refused without a request.
    http.DelayAnswer(QLatin1String(paths::kSmallClassEntry), 1500);
    bool enteringDuringFetch = false;
    QTimer::singleShot(300, this, [&] {
        enteringDuringFetch = main_->IsEntering();
        enter("1042", 5);
        enter("1032", 2);
    });
    enter("1041", 5);
    QVERIFY(enteringDuringFetch);
    QCOMPARE(http.RequestCount(QLatin1String(paths::kSmallClassEntry)), 1);
    QCOMPARE(http.RequestCount(QLatin1String(paths::kRecordedVideo)), 1);

    // The player left its lesson and hid; the classroom opened with the lesson's
    // times in local time.
    QVERIFY(player());
    QVERIFY(!player()->isVisible());
    QVERIFY(player()->Lesson().schedule_id.empty());
    QVERIFY(main_->IsPlayerReady());
    QPointer<QWidget> classroom = main_->OpenClassroomWindow();
    QVERIFY(classroom);
    const ScheduleInfo smallClass = lesson("1041");
    const auto hhmm = [](const std::string& seconds) {
        return QDateTime::fromSecsSinceEpoch(std::stoll(seconds)).toString(QStringLiteral("hh:mm"));
    };
    QCOMPARE(windows_->classroomArgs,
             (QStringList{QString::fromStdString(smallClass.course_name), QStringLiteral("1041"),
                          hhmm(smallClass.starTime), hhmm(smallClass.endTime)}));
    QVERIFY(!main_->IsEntering());
    QVERIFY(!main_->RefreshTimer()->isActive());

    // A second small class while one is open: nothing at all.
    http.ClearScripts();
    enter("1043", 5);
    QCOMPARE(http.RequestCount(QLatin1String(paths::kSmallClassEntry)), 1);
    QCOMPARE(MessageText(*main_), QString());
    QCOMPARE(main_->OpenClassroomWindow(), classroom.data());
    QVERIFY(!main_->IsEntering());

    // A live lesson closes the small class first, then plays in the same player.
    VideoPlayer* const reused = player();
    enter("1002", 1);
    QTRY_VERIFY(!classroom);
    QVERIFY(!main_->OpenClassroomWindow());
    QCOMPARE(player(), reused);
    QCOMPARE(player()->Lesson().schedule_id, std::string("1002"));
    QVERIFY(player()->isVisible());
}

void TestLessonEntry::smallClassJoinsFromItsLessonWidget()
{
    // The program's own glue opens the classroom window: it joins the class, the
    // board shows inside it and the teacher's stroke appears there.
    school::HttpServer& http = fixture_.School().Http();
    QWidget* smallClass = main_->LessonRow("1041");
    QVERIFY(smallClass);
    smallClass->findChild<QPushButton*>(QStringLiteral("InToClassBtn"))->click();
    QCOMPARE(http.RequestCount(QLatin1String(paths::kSmallClassEntry)), 1);
    QPointer<KroWindow> classroom = qobject_cast<KroWindow*>(main_->OpenClassroomWindow());
    QVERIFY(classroom);
    QVERIFY(!main_->IsEntering());
    QVERIFY(!main_->RefreshTimer()->isActive());
    QVERIFY(QTest::qWaitForWindowExposed(classroom));
    QTRY_VERIFY_WITH_TIMEOUT(GetKROManager()->GetBoardController() != nullptr, kJoinMs);
    auto* boardArea = classroom->findChild<QWidget*>(QStringLiteral("whiteBoardWid"));
    QVERIFY(boardArea);

    // The board page is the one drawing in the area: the teacher's red stroke,
    // read back from the X server.
    classroom::ClassroomService& service = fixture_.School().Classroom();
    QImage shot;
    QElapsedTimer clock;
    clock.start();
    // Until the page has loaded a stroke finds no board: the teacher draws again.
    for (int tries = 0; clock.elapsed() < kJoinMs; ++tries) {
        if (tries % 4 == 0)
            QCOMPARE(service.DrawStroke("teacher_504", "1041", {0.2, 0.3, 0.5, 0.6, 0.8, 0.3}), 0);
        QTest::qWait(500);
        shot = boardArea->screen()->grabWindow(boardArea->winId()).toImage();
        if (RedShare(shot) > 0.002)
            break;
    }
    saveShot(classroom->screen()->grabWindow(0).toImage(), QStringLiteral("lessonentry_kind5.png"));
    QVERIFY2(RedShare(shot) > 0.002, "the teacher's stroke is not on the classroom's board");

    // Leaving the class reports to the main window: the lists refresh and the
    // timer runs again; the window goes once it has left and signed out.
    QTest::mouseClick(classroom->findChild<QPushButton*>(QStringLiteral("leaveBtn")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!classroom, testsupport::kWaitLimitMs);
    QTRY_COMPARE(http.RequestCount(QLatin1String(paths::kScheduleList)), 1);
    QVERIFY(main_->RefreshTimer()->isActive());
    QVERIFY(!main_->OpenClassroomWindow());
}

void TestLessonEntry::playerLeavingBeforeReadyAllowsTheNextLesson()
{
    // A live player that has not reported ready: hidden by its own button, or
    // destroyed, it no longer blocks the next lesson.
    enter("1002", 1);
    QVERIFY(!main_->IsPlayerReady());
    QTest::mouseClick(player()->findChild<QPushButton*>(QStringLiteral("returnCourseBtn")), Qt::LeftButton);
    QVERIFY(player() && !player()->isVisible());
    QVERIFY(main_->IsPlayerReady());
    enter("1021", 3);
    QCOMPARE(MessageText(*main_), QString());
    QCOMPARE(player()->Lesson().schedule_id, std::string("1021"));
    QVERIFY(!main_->IsPlayerReady());

    {
        const testsupport::HangGuard guard("closing the player window");
        delete player();
    }
    QVERIFY(main_->IsPlayerReady());
    enter("1002", 1);
    QVERIFY(player());
    QCOMPARE(player()->Lesson().schedule_id, std::string("1002"));
}

void TestLessonEntry::refreshTimerStopsAndRestarts()
{
    school::HttpServer& http = fixture_.School().Http();
    QVERIFY(main_->RefreshTimer()->isActive());
    enter("1031", 2);
    QVERIFY(!main_->RefreshTimer()->isActive());
    QVERIFY(player() && player()->isVisible());

    // The player's report of its end refreshes the lists and restarts the timer.
    QTest::mouseClick(player()->findChild<QPushButton*>(QStringLiteral("returnCourseBtn")), Qt::LeftButton);
    QCOMPARE(http.RequestCount(QLatin1String(paths::kScheduleList)), 1);
    QVERIFY(main_->RefreshTimer()->isActive());
    QCOMPARE(main_->RefreshTimer()->interval(), 120000);

    // Same lesson to the front stops nothing, a failed fetch stops the timer.
    http.FailWithStatus(QLatin1String(paths::kReplayList), 500);
    enter("1001", 4);
    QVERIFY(!main_->RefreshTimer()->isActive());
    main_->RefreshCourseList();
    QVERIFY(main_->RefreshTimer()->isActive());
}

void TestLessonEntry::eachKindFromItsLessonWidget_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("kind");
    QTest::newRow("live") << "1002"
                          << "InToClassBtn" << 1;
    QTest::newRow("recorded") << "1031"
                              << "WatchRecordBtn" << 2;
    QTest::newRow("live with raise-hand") << "1021"
                                          << "InToClassBtn" << 3;
    QTest::newRow("replay") << "1001"
                            << "WatchReplyBtn" << 4;
}

void TestLessonEntry::eachKindFromItsLessonWidget()
{
    QFETCH(QString, id);
    QFETCH(QString, control);
    QFETCH(int, kind);

    QWidget* lessonRow = main_->LessonRow(id.toStdString());
    QVERIFY(lessonRow);
    auto* button = lessonRow->findChild<QPushButton*>(control);
    QVERIFY(button && !button->isHidden());
    button->click();

    VideoPlayer* window = player();
    QVERIFY(window);
    QCOMPARE(window->PlayKind(), kind);
    QCOMPARE(QString::fromStdString(window->Lesson().schedule_id), id);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // A live publisher may need a moment to reach the server: the player's
    // refresh button plays again, as a student would press it.
    QElapsedTimer clock;
    clock.start();
    QImage shot;
    while ((colourfulShare(shot = VideoShot(window)) <= 0.3) && clock.elapsed() < kPlayMs) {
        QTest::qWait(500);
        auto* playBtn = window->findChild<QToolButton*>(QStringLiteral("controlVideoPlayBtn"));
        if (playBtn && !playBtn->text().isEmpty())
            QMetaObject::invokeMethod(window, "on_refreshVideoBtn_clicked");
    }
    saveShot(shot, QStringLiteral("lessonentry_kind%1.png").arg(kind));
    QVERIFY2(colourfulShare(shot) > 0.3, "the lesson's test picture is not on the video surface");
}

void TestLessonEntry::switchingLessonsKeepsOnePlayerWindow()
{
    classroom::ClassroomService& service = fixture_.School().Classroom();
    // The board's engine, once started by a small class, serves the process to its end.
    const int renderProcesses = RenderProcesses();
    const QStringList lessons{"1002:1", "1031:2", "1021:3", "1001:4"};
    for (int round = 0; round < 10; ++round) {
        const QStringList parts = lessons.at(round % lessons.size()).split(QLatin1Char(':'));
        enter(qPrintable(parts[0]), parts[1].toInt());
        QCOMPARE(MessageText(*main_), QString());
        QVERIFY(player());
        QCOMPARE(QString::fromStdString(player()->Lesson().schedule_id), parts[0]);
        QTest::qWait(200);
        // A live lesson is left through its own button before the next one.
        if (parts[1].toInt() == 1 || parts[1].toInt() == 3)
            QTest::mouseClick(player()->findChild<QPushButton*>(QStringLiteral("returnCourseBtn")), Qt::LeftButton);
    }
    QCOMPARE(PlayerWindows().size(), 1);
    QCOMPARE(RenderProcesses(), renderProcesses);

    // After the last (replay) lesson nothing of the live lessons is held.
    const QString chatAccount = school::DemoData::ChatAccountOf(QString::fromLatin1(kUid));
    for (const char* id : {"1002", "1021"}) {
        const std::int64_t chatRoom = (QStringLiteral("8") + QLatin1String(id)).toLongLong();
        QTRY_VERIFY(!Contains(service.ChatRoomOnline(chatRoom), chatAccount.toStdString()));
        QVERIFY(service.RoomMembers(QString::fromLatin1(id).toUInt()).empty());
    }
    QVERIFY(!service.ChatClientOnline(chatAccount.toStdString()));
}

QTEST_MAIN(TestLessonEntry)
#include "tst_lessonentry.moc"
