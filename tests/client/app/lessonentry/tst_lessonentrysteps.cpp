// Lesson entry on its own, without the main window or the lesson windows: the
// order of its checks and of what it asks of the windows, its fetches and their
// failures, the dropped click while an answer is awaited and the player-ready
// flag. The fetches go to the school stand-in.
#include "ClassroomWindow.h"
#include "LessonEntry.h"
#include "LessonWindows.h"
#include "LogRecorder.h"
#include "PlayerWindow.h"
#include "SchoolFixture.h"
#include "web/WebPaths.h"

#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace paths = school::paths;

namespace {

// The fake windows write this uid into their call lines, so the expected lines in steps_data, such
// as "CreatePlayer 1002 20001 1", depend on it.
constexpr const char* kUid = "20001";  // the demo student's uid in the institution with every kind

// What the entry asked of the windows, in order, one line each.
QStringList g_calls;

// A player window that only records what the entry asks of it in g_calls and keeps the lesson it
// was given, so Lesson() reflects the last SetLessonInfo or CloseLesson; it never reports ready by
// itself, so readiness changes only through the "ready" step.
class FakePlayer : public QObject, public PlayerWindow {
public:
    QObject* WindowObject() override { return this; }
    void SetLessonInfo(const VideoPlayInfo&, const ScheduleInfo& lesson, int kind, const std::string&) override
    {
        lesson_ = lesson;
        g_calls << QStringLiteral("SetLessonInfo %1 %2").arg(QString::fromStdString(lesson.schedule_id)).arg(kind);
    }
    void SetPlayKind(int kind) override { g_calls << QStringLiteral("SetPlayKind %1").arg(kind); }
    void EnterChatRoom() override { g_calls << QStringLiteral("EnterChatRoom"); }
    void StartPlay() override { g_calls << QStringLiteral("StartPlay"); }
    void StopPlay() override { g_calls << QStringLiteral("StopPlay"); }
    // Clearing the lesson leaves Lesson() with an empty schedule id, as after a small class takes
    // the player out of its lesson.
    void CloseLesson() override
    {
        lesson_ = ScheduleInfo();
        g_calls << QStringLiteral("CloseLesson");
    }
    const ScheduleInfo& Lesson() const override { return lesson_; }
    void ShowWindow() override { g_calls << QStringLiteral("ShowWindow"); }
    void BringToFront() override { g_calls << QStringLiteral("BringToFront"); }
    int PlayKind() const override { return 0; }
    bool IsInChatRoom() const override { return false; }
    void CloseWithMainWindow() override {}

private:
    ScheduleInfo lesson_;
};

// A classroom that logs its close and then deletes itself later; the host's QPointer to it goes
// null once that deletion runs, so Classroom() stops returning it.
class FakeClassroom : public QObject, public ClassroomWindow {
public:
    QObject* WindowObject() override { return this; }
    void CloseWindow() override
    {
        g_calls << QStringLiteral("CloseWindow");
        deleteLater();
    }
};

// Each call returns a new fake window and logs the arguments the rows check; the test deletes what
// remains in cleanup through the host's QPointers.
class FakeWindows : public LessonWindows {
public:
    PlayerWindow* CreatePlayer(const ScheduleInfo& lesson, const std::string& uid, const std::string&,
                               int kind) override
    {
        g_calls << QStringLiteral("CreatePlayer %1 %2 %3")
                       .arg(QString::fromStdString(lesson.schedule_id), QString::fromStdString(uid))
                       .arg(kind);
        return new FakePlayer;
    }
    ClassroomWindow* OpenClassroom(const std::string& uid, const std::string&, const ClassEntryInfo& entry,
                                   const std::string& scheduleId, const QString&, const QString&) override
    {
        // The third field is the user id from the small-class answer, which the rows expect as
        // 20001 and which an empty answer field turns into a failed entry.
        g_calls << QStringLiteral("OpenClassroom %1 %2 %3")
                       .arg(QString::fromStdString(scheduleId), QString::fromStdString(uid),
                            QString::fromStdString(entry.qvinInfo.userID));
        return new FakeClassroom;
    }
};

// The main window as the entry sees it.
class FakeHost : public LessonEntryHost {
public:
    // Last message shown; DeleteMessageDialog empties it, so a later successful entry leaves it
    // empty.
    UserInfo user;
    QString message;
    // Counts StopRefreshTimer calls; a failed fetch still counts one.
    int timerStops = 0;
    PlayerWindow* player = nullptr;
    // Tracks the window's QObject so a deleted window is noticed while the raw pointer above still
    // points at it.
    QPointer<QObject> playerObject;
    ClassroomWindow* classroom = nullptr;
    QPointer<QObject> classroomObject;

    const UserInfo& User() const override { return user; }
    void ShowMessage(const QString& text) override { message = text; }
    void DeleteMessageDialog() override { message.clear(); }
    void StopRefreshTimer() override { ++timerStops; }
    // The raw pointer is returned only while its QObject lives; after the "gone" step this yields
    // nullptr and the entry treats the player as absent.
    PlayerWindow* Player() const override { return playerObject ? player : nullptr; }
    void SetPlayerWindow(PlayerWindow* window) override
    {
        player = window;
        playerObject = window ? window->WindowObject() : nullptr;
    }
    ClassroomWindow* Classroom() const override { return classroomObject ? classroom : nullptr; }
    void SetClassroomWindow(ClassroomWindow* window) override
    {
        classroom = window;
        classroomObject = window ? window->WindowObject() : nullptr;
    }
};

// Counts only the four lesson-entry fetches, not the schedule list, summed over all four paths.
int EntryRequests(school::SchoolStandin& school)
{
    int count = 0;
    for (const char* path : {paths::kLiveEntry, paths::kSmallClassEntry, paths::kRecordedVideo, paths::kReplayList})
        count += school.Http().RequestCount(QLatin1String(path));
    return count;
}

// Course name and times are fixed, since the fake windows ignore them; the times are epoch seconds
// held as strings.
ScheduleInfo Lesson(const QString& id, bool deleted = false)
{
    ScheduleInfo lesson;
    lesson.schedule_id = id.toStdString();
    lesson.course_name = "课程";
    lesson.starTime = "1765798200";
    lesson.endTime = "1765803600";
    lesson.is_delete = deleted;
    return lesson;
}

}  // namespace

class TestLessonEntrySteps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void steps_data();
    void steps();
    void fetchFailures_data();
    void fetchFailures();
    void clickWhileAnAnswerIsAwaitedIsDropped();
    void logLineEscapesTheLessonId();

private:
    void enter(const QString& id, int kind) { entry_->EnterClass(Lesson(id), kind); }

    testsupport::SchoolFixture fixture_;
    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<LessonEntry> entry_;
};

void TestLessonEntrySteps::initTestCase()
{
    QVERIFY(fixture_.Start());
}

void TestLessonEntrySteps::init()
{
    // Calls, scripted answers and request counts are reset so each row counts from zero.
    g_calls.clear();
    fixture_.School().Http().ClearScripts();
    fixture_.School().Http().ClearRequests();
    host_ = std::make_unique<FakeHost>();
    host_->user.uid = kUid;
    host_->user.uname = "林小雨";
    // The entry refers to the host, and it gets the fake windows before any click.
    entry_ = std::make_unique<LessonEntry>(*host_);
    entry_->SetWindows(std::make_unique<FakeWindows>());
}

void TestLessonEntrySteps::cleanup()
{
    // The entry goes before the host it refers to; the QPointers are null for windows already
    // deleted, and deleting null does nothing.
    entry_.reset();
    delete host_->playerObject.data();
    delete host_->classroomObject.data();
    host_.reset();
}

void TestLessonEntrySteps::steps_data()
{
    // Steps: "schedule id:kind[:deleted]", "ready" (the player reports ready) or
    // "gone" (the player window is deleted), one after the other.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls");  // what the windows were asked, in order
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("ready");

    // The five calls a new live player gets, in order: made, given the lesson, shown, joined to
    // its chat room, started.
    const QStringList newLive{"CreatePlayer 1002 20001 1", "SetLessonInfo 1002 1", "ShowWindow", "EnterChatRoom",
                              "StartPlay"};
    QTest::newRow("first lesson makes the player")
        << QStringList{"1031:2"}
        << QStringList{"CreatePlayer 1031 20001 2", "SetLessonInfo 1031 2", "ShowWindow", "EnterChatRoom", "StartPlay"}
        << "" << 1 << false;
    // Once ready, the same player is reused: stopped, given the replay, switched to kind 4 and
    // started with no chat room; two requests, one per lesson, and the fake never reports ready
    // again.
    QTest::newRow("next lesson reuses the player once it is ready")
        << QStringList{"1002:1", "ready", "1001:4"}
        << newLive + QStringList{"StopPlay", "SetLessonInfo 1001 4", "SetPlayKind 4", "ShowWindow", "StartPlay"} << ""
        << 2 << false;
    QTest::newRow("same lesson comes to the front without a request, ready or not")
        << QStringList{"1002:1", "1002:1"} << newLive + QStringList{"BringToFront"} << "" << 1 << true;
    // The refusal happens after the first fetch, so the count stays at one and no call is made for
    // 1021.
    QTest::newRow("another lesson before ready is refused")
        << QStringList{"1002:1", "1021:3"} << newLive << "正在登录，请稍后" << 1 << false;
    // Deleting the unready player lifts the block, and a second player is created for 1021.
    QTest::newRow("a player gone before ready no longer blocks")
        << QStringList{"1002:1", "gone", "1021:3"}
        << newLive + QStringList{"CreatePlayer 1021 20001 3", "SetLessonInfo 1021 3", "ShowWindow", "EnterChatRoom",
                                 "StartPlay"}
        << "" << 2 << false;
    // The replay list is fetched (one request) but with no segments nothing opens and the entry is
    // left ready.
    QTest::newRow("replay without segments opens nothing")
        << QStringList{"1011:4"} << QStringList{} << "当前课程没有回放数据" << 1 << true;
    // A deleted course is refused before any fetch, so zero requests.
    QTest::newRow("deleted course, live")
        << QStringList{"1002:1:deleted"} << QStringList{} << "老师删除了课程" << 0 << true;
    QTest::newRow("deleted course, small class")
        << QStringList{"1041:5:deleted"} << QStringList{} << "老师删除了课程" << 0 << true;
    // The player only leaves its lesson before the classroom opens.
    QTest::newRow("small class takes the player out of its lesson")
        << QStringList{"1002:1", "1041:5"} << newLive + QStringList{"CloseLesson", "OpenClassroom 1041 20001 20001"}
        << "" << 2 << true;
    // The second small class gets no fetch and no window call while the first is open.
    QTest::newRow("second small class while one is open: nothing")
        << QStringList{"1041:5", "1042:5"} << QStringList{"OpenClassroom 1041 20001 20001"} << "" << 1 << true;
    // CloseWindow comes before every call of the new live player.
    QTest::newRow("live lesson closes the small class first")
        << QStringList{"1041:5", "1002:1"} << QStringList{"OpenClassroom 1041 20001 20001", "CloseWindow"} + newLive
        << "" << 2 << false;
}

void TestLessonEntrySteps::steps()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);
    QFETCH(QString, message);
    QFETCH(int, requests);
    QFETCH(bool, ready);

    for (const QString& step : steps) {
        // Stands in for the player's own ready report.
        if (step == QLatin1String("ready")) {
            entry_->OnPlayerReady();
        } else if (step == QLatin1String("gone")) {
            // Deletes the player as if its window had gone, leaving the host's raw pointer
            // dangling but its QPointer null.
            delete host_->playerObject.data();
        } else {
            const QStringList parts = step.split(QLatin1Char(':'));
            // A third part, whatever it says, marks the lesson deleted.
            entry_->EnterClass(Lesson(parts[0], parts.size() > 2), parts[1].toInt());
        }
    }
    // Compares the whole ordered list, so an extra, missing or reordered call fails the row.
    QCOMPARE(g_calls, calls);
    QCOMPARE(host_->message, message);
    QCOMPARE(EntryRequests(fixture_.School()), requests);
    QCOMPARE(entry_->IsPlayerReady(), ready);
    QVERIFY(!entry_->IsFetching());
}

void TestLessonEntrySteps::fetchFailures_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("answer");  // empty: the request fails with status 500
    QTest::addColumn<QString>("message");

    QTest::newRow("live entry") << "1002" << 1 << paths::kLiveEntry << QByteArray()
                                << "网络情况不好，获取直播视频信息失败";
    QTest::newRow("raise-hand live entry")
        << "1021" << 3 << paths::kLiveEntry << QByteArray() << "网络情况不好，获取直播视频信息失败";
    QTest::newRow("recorded video") << "1031" << 2 << paths::kRecordedVideo << QByteArray()
                                    << "网络情况不好，获取录播视频信息失败";
    QTest::newRow("replay list") << "1001" << 4 << paths::kReplayList << QByteArray()
                                 << "网络情况不好，获取回放视频信息失败";
    QTest::newRow("small-class entry") << "1041" << 5 << paths::kSmallClassEntry << QByteArray()
                                       << "网络情况不好，获取小班课视频信息失败";
    QTest::newRow("small-class entry without user id")
        << "1041" << 5 << paths::kSmallClassEntry
        << QByteArray(R"({"data":{"imInfo":{},"qvinInfo":{"userSig":"s","userID":"","roomID":"1041"}}})")
        << "网络情况不好，获取小班课视频信息失败";
}

void TestLessonEntrySteps::fetchFailures()
{
    QFETCH(QString, id);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);

    if (answer.isEmpty())
        fixture_.School().Http().FailWithStatus(path, 500);
    else
        fixture_.School().Http().ReplaceAnswer(path, school::HttpReply::Json(answer));
    enter(id, kind);
    QCOMPARE(host_->message, message);
    // A failed fetch asks nothing of the windows.
    QCOMPARE(g_calls, QStringList());
    // The timer is stopped once even though the entry fails.
    QCOMPARE(host_->timerStops, 1);
    // The failure leaves the entry ready, so it does not block the next click.
    QVERIFY(entry_->IsPlayerReady());

    // The next click is not refused.
    fixture_.School().Http().ClearScripts();
    enter(id, kind);
    QCOMPARE(fixture_.School().Http().RequestCount(path), 2);
    QCOMPARE(host_->message, QString());
    QVERIFY(host_->Player() || host_->Classroom());
}

// The answer for 1031 is held back 1000 ms; the timer fires at 200 ms while the first EnterClass
// still waits and processes events, and both clicks made then are dropped.
void TestLessonEntrySteps::clickWhileAnAnswerIsAwaitedIsDropped()
{
    school::HttpServer& http = fixture_.School().Http();
    http.DelayAnswer(QLatin1String(paths::kRecordedVideo), 1000);
    bool fetchingDuringWait = false;
    QTimer::singleShot(200, this, [&] {
        fetchingDuringWait = entry_->IsFetching();
        enter("1041", 5);
        enter("1002", 1);
    });
    enter("1031", 2);
    QVERIFY(fetchingDuringWait);
    QCOMPARE(EntryRequests(fixture_.School()), 1);
    QCOMPARE(g_calls.value(0), QStringLiteral("CreatePlayer 1031 20001 2"));
    QVERIFY(!g_calls.join(' ').contains(QLatin1String("1041")));
    QVERIFY(!entry_->IsFetching());
}

// The lesson id comes from the web service: whatever it holds, the log line of the
// entry stays one line.
void TestLessonEntrySteps::logLineEscapesTheLessonId()
{
    // A newline followed by text shaped like the start of a log line.
    ScheduleInfo lesson;
    lesson.schedule_id = "7\nE1215 00:00:00.000000 forged";
    testsupport::LogRecorder log;
    // Kind 5 is the small class; the expected line below shows it as "kind 5".
    entry_->EnterClass(lesson, CourseTypeSmallClass);
    const QStringList lines = log.Text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // The newline appears as the two characters backslash and n, keeping the id on the first line.
    QCOMPARE(lines.first(), QStringLiteral("EnterClass schedule 7\\nE1215 00:00:00.000000 forged kind 5"));
    // Later lines of the entry (its failure) escape the id too.
    for (const QString& line : lines)
        QVERIFY2(!line.startsWith(QLatin1String("E1215")), qPrintable(line));
}

QTEST_MAIN(TestLessonEntrySteps)
#include "tst_lessonentrysteps.moc"
