// The main window built from the school stand-in's answers: header, live strip,
// course cards, refresh, institution switch, the empty page, closing, and the
// screen following what the student does.
#include "AskDlg.h"
#include "Classvue.h"
#include "CourseWid.h"
#include "HttpGet.h"
#include "IssueCourseWid.h"
#include "JsonAnswer.h"
#include "PlayerWindow.h"
#include "PredictionCourseWid.h"
#include "ScheduleCourseWid.h"
#include "SchoolFixture.h"
#include "ScreenPixels.h"
#include "SwitchInstitution.h"
#include "WebServiceRequests.h"
#include "WheelInput.h"
#include "web/WebPaths.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <ctime>

#include "ModalWaits.h"

using testsupport::WhenModal;

namespace {

// Time of the fixtures: 2026-03-10 12:00 in UTC+8 (a Tuesday).
constexpr qint64 kServerTime = 1773115200;

// Builds one lesson object for the schedule answer. Start and end are written as quoted strings
// and the type as a quoted number, while live_status stays a bare number; the title is "第<id>讲",
// so every lesson's title follows from its id.
QByteArray LessonJson(const QString& id, qint64 start, qint64 end, int type, int status)
{
    return QStringLiteral(
               R"({"schedule_id":"%1","title":"第%1讲","starTime":"%2","endTime":"%3","course_type":"%4","live_status":%5})")
        .arg(id)
        .arg(start)
        .arg(end)
        .arg(type)
        .arg(status)
        .toUtf8();
}

// Builds one course term whose issueInfo array is the given lessons joined by commas. Each call is
// one term: two calls with the same courseId and different issueId describe two terms of one
// course, and sort decides the order of the course cards.
QByteArray CourseJson(const QString& courseId, const QString& issueId, int sort, const QByteArrayList& lessons,
                      const QString& name = QStringLiteral("课程"))
{
    return QStringLiteral(
               R"({"course_name":"%1","course_img":"","course_id":"%2","issue_id":"%3","issue":"期%3","is_delete":false,"isPrivateClass":false,"sort":%4,"issueInfo":[)")
               .arg(name, courseId, issueId)
               .arg(sort)
               .toUtf8() +
           lessons.join(',') + "]}";
}

// Builds the whole schedule answer with flag 1 and the fixture's server time. The answer carries
// no uid or jg_id, so Parse fills those in.
QByteArray UserJson(const QByteArrayList& courses, const QString& name = QStringLiteral("林小雨"),
                    qint64 serverTime = kServerTime)
{
    return QStringLiteral(
               R"({"flag":1,"stamp_server_time":%1,"uphoto":"","uname":"%2","jg_name":"星辰教育","courseInfo":[)")
               .arg(serverTime)
               .arg(name)
               .toUtf8() +
           courses.join(',') + "]}";
}

UserInfo Parse(const QByteArray& json)
{
    // The answer is parsed the same way as a live schedule response, so these tests exercise the
    // client's real parser rather than a filled-in struct.
    UserInfo user = JsonAnswer(json.toStdString()).ParseUserInfo();
    // The JSON carries no ids, but the refresh request reads uid and the QR request reads jg_id,
    // so fixed values are set here for those checks to compare against.
    user.uid = "u1";
    user.jg_id = "j1";
    return user;
}

QString LabelText(QWidget& window, const char* name)
{
    auto* label = window.findChild<QLabel*>(QLatin1String(name));
    // When the label is missing, a "<missing name>" text comes back instead of a null dereference,
    // so a QCOMPARE fails and shows which object name was not found.
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// The demo student's schedule in one of its institutions, as the sign-in hands it over.
UserInfo DemoUser(const school::DemoData::Institution& institution)
{
    const HttpResult schedule = GetUserScheduleList(institution.uid, nullptr);
    UserInfo user = JsonAnswer(schedule.body.toByteArray().toStdString()).ParseUserInfo();
    user.uid = institution.uid.toStdString();
    user.jg_id = institution.jgId.toStdString();
    user.jg_name = institution.jgName.toStdString();
    return user;
}

// The scroll positions of the window's vertical scroll areas.
QList<int> ScrollPositions(const QWidget& window)
{
    QList<int> positions;
    // The list keeps findChildren order, so comparing two lists taken before and after an action
    // shows whether any scroll area moved.
    for (const QScrollArea* area : window.findChildren<QScrollArea*>())
        positions << area->verticalScrollBar()->value();
    return positions;
}

// The three student actions that screenFollowsStudent runs as separate data rows.
enum class StudentAction { WheelOverMyCourses, ExpandTerm, SwitchInstitution };

// The live lessons' "直播中" badges: their dots grow every second by themselves.
QList<const QWidget*> TickingBadges(const QWidget& window)
{
    QList<const QWidget*> badges;
    // Only widgets named livingStatusWid are collected; these change on screen without any input,
    // so they are passed to the screen wait alongside the area being watched.
    for (const QWidget* badge : window.findChildren<QWidget*>(QStringLiteral("livingStatusWid")))
        badges << badge;
    return badges;
}

QStringList LiveCardIds(const Classvue& window)
{
    QStringList ids;
    // The ids come out in strip order, so the tests compare both which lessons are in the live
    // strip and their order.
    for (PredictionCourseWid* card : window.LiveCards())
        ids << QString::fromStdString(card->Lesson().schedule_id);
    return ids;
}

// A player that does nothing and only reports the kind and chat-room state it was built with. It
// counts calls to CloseWithMainWindow, so the close tests can check that the main window asked it
// to close.
class FakePlayer : public QWidget, public PlayerWindow {
public:
    FakePlayer(int kind, bool inChatRoom) : kind_(kind), inChatRoom_(inChatRoom) {}
    QObject* WindowObject() override { return this; }
    void SetLessonInfo(const VideoPlayInfo&, const ScheduleInfo&, int, const std::string&) override {}
    void SetPlayKind(int) override {}
    void EnterChatRoom() override {}
    void StartPlay() override {}
    void StopPlay() override {}
    void CloseLesson() override {}
    const ScheduleInfo& Lesson() const override { return lesson_; }
    void ShowWindow() override {}
    void BringToFront() override {}
    int PlayKind() const override { return kind_; }
    bool IsInChatRoom() const override { return inChatRoom_; }
    // Counts the close requests from the main window; closeWithPlayer expects exactly one in the
    // live chat-room case.
    void CloseWithMainWindow() override { ++closeCalls; }
    int closeCalls = 0;

private:
    ScheduleInfo lesson_;
    int kind_;
    bool inChatRoom_;
};

}  // namespace

// Registers the enum with the meta-type system, which QTest::addColumn<StudentAction> and QFETCH
// need in order to carry it through the data table.
Q_DECLARE_METATYPE(StudentAction)

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void headerFollowsChinaTime_data();
    void headerFollowsChinaTime();
    void webServiceTextsShowWithoutDirectionControls();
    void liveStripTwoDayWindow();
    void liveStripFallsBackToEarliestLesson();
    void cardsOrderedBySortFirstCourseWins();
    void refreshKeepsExpandedTerms();
    void failedRefreshKeepsListsAndTells();
    void timerTickWaitsForPlayer();
    void emptyCoursesShowQrPage();
    void institutionSwitchReplacesUser();
    void institutionSwitchCancelledKeepsUser();
    void closeWithPlayer_data();
    void closeWithPlayer();
    void signInElsewhereSignsInAgain();
    void screenFollowsStudent_data();
    void screenFollowsStudent();

private:
    testsupport::SchoolFixture world_;
    // A reference into world_. It is valid only because world_ is declared first and so is built
    // before this member is bound.
    school::SchoolStandin& standin_ = world_.School();
    // The code last handed to the immediate-exit hook; -1 means no exit was requested, which the
    // close data table uses as its "no immediate exit" value.
    int exitCode_ = -1;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(world_.Start());
    // The window's immediate exit is replaced with recording the code, so a close that would end
    // the process only sets exitCode_ and the test run goes on.
    Classvue::SetImmediateExit([this](int code) { exitCode_ = code; });
}

void TestMainWindow::init()
{
    // Each test starts with no scripted failures and an empty request log, so the request counts
    // and FailWithStatus calls of one test cannot leak into the next.
    standin_.Http().ClearScripts();
    standin_.Http().ClearRequests();
    exitCode_ = -1;
}

void TestMainWindow::cleanupTestCase()
{
    standin_.Stop();
}

void TestMainWindow::headerFollowsChinaTime_data()
{
    // The process time zone for each row: the header must show the same date and count in China,
    // in a zone west of UTC, and in UTC itself.
    QTest::addColumn<QByteArray>("tz");
    QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai");
    QTest::newRow("New York") << QByteArray("America/New_York");
    QTest::newRow("UTC") << QByteArray("UTC");
}

void TestMainWindow::headerFollowsChinaTime()
{
    QFETCH(QByteArray, tz);
    // Setting TZ and calling tzset changes the C library's local time for the rest of the process,
    // which is why the test undoes it at the end.
    qputenv("TZ", tz);
    tzset();
    // Two lessons on the server's day (one just after midnight China time), one the next day.
    const qint64 midnight = kServerTime - 12 * 3600;
    // midnight is 1773115200 - 43200 = 1773072000, which is 00:00 on 10 March in UTC+8. Lesson a
    // starts at 00:01 China time, which is still 9 March in New York. Lesson b starts at 12:00.
    // Lesson c is 86400 seconds later, on the 11th. Only a and b count, which gives "今天2节课" in
    // every zone.
    const UserInfo user =
        Parse(UserJson({CourseJson("c1", "1", 1,
                                   {LessonJson("a", midnight + 60, midnight + 3600, 1, 5),
                                    LessonJson("b", kServerTime, kServerTime + 3600, 1, 3),
                                    LessonJson("c", midnight + 86400 + 60, midnight + 86400 + 3600, 1, 3)})},
                       QStringLiteral("一二三四五六七八九十")));
    Classvue window(2, user);
    QCOMPARE(LabelText(window, "dayNumLab"), QStringLiteral("10"));
    QCOMPARE(LabelText(window, "dateLab"), QStringLiteral("2026年03月"));
    QCOMPARE(LabelText(window, "weekInfoLab"), QStringLiteral("星期二, 今天2节课"));
    // The ten-character name is cut to its first nine characters plus "...".
    QCOMPARE(LabelText(window, "unameLab"), QStringLiteral("一二三四五六七八九..."));
    QCOMPARE(LabelText(window, "institutionName"), QStringLiteral("星辰教育"));
    qunsetenv("TZ");
    tzset();
}

void TestMainWindow::webServiceTextsShowWithoutDirectionControls()
{
    // A schedule list whose texts carry direction controls: with them "提升小班课作文"
    // would read "作文课班小升提". Every place that shows one shows it as written.
    const QByteArray lesson = QStringLiteral(R"({"schedule_id":"rtl","title":"\u202e第1讲 作文\u061c","starTime":"%1",)"
                                             R"("endTime":"%2","course_type":"1","live_status":1})")
                                  .arg(kServerTime)
                                  .arg(kServerTime + 3600)
                                  .toUtf8();
    // The raw strings keep the backslash-u escapes as text, so the JSON parser turns them into the
    // direction-control characters, just as it would for a real server answer.
    const QByteArray course =
        R"({"course_name":"\u202e提升小班课作文","course_img":"","course_id":"c1","issue_id":"1",)"
        R"("issue":"\u2067春季班\u2069","is_delete":false,"isPrivateClass":false,"sort":1,"issueInfo":[)" +
        lesson + "]}";
    const QByteArray answer =
        QStringLiteral(R"({"flag":1,"stamp_server_time":%1,"uphoto":"",)"
                       R"("uname":"\u202e林小雨","jg_name":"\u061c星辰教育\u202e","courseInfo":[)")
            .arg(kServerTime)
            .toUtf8() +
        course + "]}";
    // The same texts are then checked in the header, on the course card, on the term row, on the
    // lesson row and on the live card.
    Classvue window(2, Parse(answer));

    QCOMPARE(LabelText(window, "unameLab"), QStringLiteral("林小雨"));
    QCOMPARE(LabelText(window, "institutionName"), QStringLiteral("星辰教育"));
    QCOMPARE(window.CourseCards().size(), 1);
    CourseWid* card = window.CourseCards().front();
    QCOMPARE(LabelText(*card, "courseTitleLab"), QStringLiteral("提升小班课作文"));
    QCOMPARE(card->Issues().size(), 1);
    QCOMPARE(LabelText(*card->Issues().front(), "issuenameLab"), QStringLiteral("春季班"));
    QCOMPARE(card->Issues().front()->Rows().size(), 1);
    QCOMPARE(LabelText(*card->Issues().front()->Rows().front(), "courseScheduleNameLab"), QStringLiteral("第1讲 作文"));
    QCOMPARE(window.LiveCards().size(), 1);
    QCOMPARE(LabelText(*window.LiveCards().front(), "course_titleLab"), QStringLiteral("提升小班课作文"));
    QCOMPARE(LabelText(*window.LiveCards().front(), "schedule_nameLab"), QStringLiteral("第1讲 作文"));
}

void TestMainWindow::liveStripTwoDayWindow()
{
    // The window bounds are counted from the China day start, so the zone is pinned here, though
    // the header test shows the date does not depend on it.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    // dayStart is 00:00 on the server's day in UTC+8. The offsets in seconds below are read from
    // there: 36000 is 10:00, 90000 is 01:00 the next day, and 172800 is the end of the second day.
    const qint64 dayStart = kServerTime - 12 * 3600;
    const UserInfo user = Parse(
        UserJson({CourseJson("c1", "1", 1,
                             {LessonJson("late", dayStart + 90000, dayStart + 93600, 1, 3),      // tomorrow
                              LessonJson("now", dayStart + 36000, dayStart + 39600, 3, 1),       // live now
                              LessonJson("recorded", dayStart + 30000, dayStart + 33000, 2, 1),  // recorded: never
                              LessonJson("ended", dayStart + 20000, dayStart + 21000, 1, 5),     // not live
                              LessonJson("beyond", dayStart + 170000, dayStart + 172800, 1, 3),  // ends past the window
                              LessonJson("yesterday", dayStart - 7200, dayStart - 3600, 5, 3)})}));
    Classvue window(2, user);
    // Only "now" and "late" are shown, in start order. The recorded type, the lesson with status
    // 5, the lesson before today, and "beyond" (which ends exactly 48 hours after dayStart) are
    // all left out.
    QCOMPARE(LiveCardIds(window), (QStringList{"now", "late"}));
    QVERIFY(!window.findChild<QWidget*>("livepredictionArea")->isHidden());
    qunsetenv("TZ");
    tzset();
}

void TestMainWindow::liveStripFallsBackToEarliestLesson()
{
    // Ten days ahead, far outside the two-day window, so any card in the strip can only come from
    // the fallback.
    const qint64 far = kServerTime + 10 * 86400;
    const UserInfo user = Parse(UserJson(
        {CourseJson("c1", "1", 1,
                    {LessonJson("later", far + 7200, far + 9000, 1, 3), LessonJson("first", far, far + 3600, 1, 3)})}));
    Classvue window(2, user);
    // Both future lessons are outside the window, and the one with the earliest start is chosen
    // even though it comes second in the answer.
    QCOMPARE(LiveCardIds(window), QStringList{"first"});

    // A lesson with status 5 is not taken by the fallback either, so the strip stays empty and its
    // area is hidden.
    const UserInfo none = Parse(UserJson({CourseJson("c1", "1", 1, {LessonJson("x", far, far + 60, 1, 5)})}));
    Classvue quiet(2, none);
    QVERIFY(quiet.LiveCards().isEmpty());
    QVERIFY(quiet.findChild<QWidget*>("livepredictionArea")->isHidden());
}

void TestMainWindow::cardsOrderedBySortFirstCourseWins()
{
    const QByteArray lesson = LessonJson("l", kServerTime, kServerTime + 60, 1, 5);
    // art has sort 1, so it comes first. math and music share sort 3, and only math, the first of
    // the two in the answer, gets a card. The second math entry (issue 4) becomes math's second
    // term, so the term counts are 1 and 2.
    const UserInfo user =
        Parse(UserJson({CourseJson("math", "1", 3, {lesson}, "数学"), CourseJson("art", "2", 1, {lesson}, "美术"),
                        CourseJson("music", "3", 3, {lesson}, "音乐"),    // same sort as math
                        CourseJson("math", "4", 3, {lesson}, "数学")}));  // math's second term
    Classvue window(2, user);
    QStringList titles;
    QList<int> terms;
    for (CourseWid* card : window.CourseCards()) {
        titles << card->findChild<QLabel*>("courseTitleLab")->text();
        terms << card->Issues().size();
    }
    QCOMPARE(titles, (QStringList{"美术", "数学"}));
    QCOMPARE(terms, (QList<int>{1, 2}));
    // Page 0 of the stacked widget is the course list; emptyCoursesShowQrPage expects page 1 when
    // there are no courses.
    QCOMPARE(window.findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 0);
}

void TestMainWindow::refreshKeepsExpandedTerms()
{
    const QByteArray json = UserJson({CourseJson("c1", "41", 1,
                                                 {LessonJson("a", kServerTime, kServerTime + 60, 1, 5),
                                                  LessonJson("b", kServerTime, kServerTime + 60, 1, 5),
                                                  LessonJson("c", kServerTime, kServerTime + 60, 1, 5)})});
    standin_.Http().ReplaceAnswer(school::paths::kScheduleList, school::HttpReply::Json(json));
    Classvue window(2, Parse(json));
    window.show();
    window.CourseCards().first()->Issues().first()->findChild<QPushButton*>("moreBtn")->click();
    // Expanded terms are remembered by numeric issue id: the string "41" from the answer is looked
    // up as 41.
    QVERIFY(window.ExpandedIssues().count(41));

    // The timer's refresh rebuilds the cards and expands the term again.
    window.RefreshTimer()->setInterval(10);
    QTRY_COMPARE(standin_.Http().RequestCount(school::paths::kScheduleList), 1);
    // The cards are rebuilt by the refresh, so the old pointers must not be kept. The check reads
    // the current first card each time it polls.
    QTRY_VERIFY(!window.CourseCards().isEmpty() && window.CourseCards().first()->Issues().first()->IsExpanded());
    const auto request = standin_.Http().Requests(school::paths::kScheduleList).first();
    QCOMPARE(request.QueryValue("uid"), QStringLiteral("u1"));
    QCOMPARE(window.User().uid, std::string("u1"));
    QCOMPARE(window.User().jg_id, std::string("j1"));
    QCOMPARE(window.RefreshTimer()->interval(), 120000);
    QVERIFY(window.RefreshTimer()->isActive());

    // A rebuild by the refresh button is not a restore: the term starts folded.
    window.findChild<QPushButton*>("refresh_courseBtn")->click();
    // The button's refresh answers at once here, which is why no QTRY wait is used; the rebuilt
    // term is folded even though 41 had been remembered as expanded.
    QVERIFY(!window.CourseCards().first()->Issues().first()->IsExpanded());
}

void TestMainWindow::failedRefreshKeepsListsAndTells()
{
    const QByteArray json =
        UserJson({CourseJson("c1", "1", 1, {LessonJson("a", kServerTime, kServerTime + 60, 1, 5)})});
    Classvue window(2, Parse(json));
    window.show();
    // Every schedule-list request now gets HTTP 500, so the next refresh fails.
    standin_.Http().FailWithStatus(school::paths::kScheduleList, 500);
    window.RefreshCourseList();
    // A failed refresh leaves the card that was already built in place.
    QCOMPARE(window.CourseCards().size(), 1);
    QVERIFY(window.MessageDialog());
    // The hint label is looked up before reading it, so a dialog without one fails the comparison
    // instead of crashing.
    QCOMPARE(window.MessageDialog()->findChild<QLabel*>("hintMsg")
                 ? window.MessageDialog()->findChild<QLabel*>("hintMsg")->text()
                 : QString(),
             QStringLiteral("网络情况不好，刷新课程列表失败，请检查网络"));
    QVERIFY(window.RefreshTimer()->isActive());

    // Only one message at a time.
    QPointer<AskDlg> first = window.MessageDialog();
    // A new message replaces the open one: the QPointer to the first dialog turning null shows
    // that the old dialog was deleted, not just hidden.
    window.ShowMessage(QStringLiteral("再来一次"));
    QVERIFY(!first);
    QVERIFY(window.MessageDialog());
}

void TestMainWindow::timerTickWaitsForPlayer()
{
    const QByteArray json =
        UserJson({CourseJson("c1", "1", 1, {LessonJson("a", kServerTime, kServerTime + 60, 2, 4)})});
    Classvue window(2, Parse(json));
    // Player kind 2 not in a chat room: while any player is set, the timer's ticks must not
    // refresh the schedule.
    FakePlayer player(2, false);
    window.SetPlayerWindow(&player);
    window.RefreshTimer()->setInterval(10);
    QTest::qWait(200);
    QCOMPARE(standin_.Http().RequestCount(school::paths::kScheduleList), 0);
    // The player lives on the stack and is destroyed before the window, so the window's pointer to
    // it is cleared first.
    window.SetPlayerWindow(nullptr);
}

void TestMainWindow::emptyCoursesShowQrPage()
{
    UserInfo user = Parse(UserJson({}));
    const QString jgId = standin_.Web().GetDemoData().students.first().institutions.first().jgId;
    user.jg_id = jgId.toStdString();
    Classvue window(2, user);
    QCOMPARE(window.findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    QCOMPARE(LabelText(window, "weekInfoLab"), QStringLiteral("星期二, 今天0节课"));
    QCOMPARE(LabelText(window, "courseEmptyLab"), QStringLiteral("您当前还没有任何课程，赶快去选课吧！"));
    // Building the window alone sends exactly one QR request, carrying the user's jg_id.
    const auto qr = standin_.Http().Requests(school::paths::kQrCode);
    QCOMPARE(qr.size(), 1);
    QCOMPARE(qr.first().QueryValue("jg_id"), jgId);
    const QPixmap picture = window.findChild<QLabel*>("choose_course_img")->pixmap(Qt::ReturnByValue);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), QSize(200, 200));

    // A failed QR request leaves the picture empty and says nothing.
    standin_.Http().FailWithStatus(school::paths::kQrCode, 404);
    Classvue failed(2, user);
    QVERIFY(failed.findChild<QLabel*>("choose_course_img")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!failed.MessageDialog());
}

void TestMainWindow::institutionSwitchReplacesUser()
{
    const school::DemoData demo = standin_.Web().GetDemoData();
    const school::DemoData::Student& student = demo.students.first();
    // The switch needs a second institution to pick, so the demo data must give this student at
    // least two.
    QVERIFY(student.institutions.size() >= 2);
    const school::DemoData::Institution& current = student.institutions.at(0);
    const school::DemoData::Institution& other = student.institutions.at(1);

    const HttpResult schedule = GetUserScheduleList(current.uid, nullptr);
    QVERIFY(schedule.ok);
    UserInfo user = JsonAnswer(schedule.body.toByteArray().toStdString()).ParseUserInfo();
    user.uid = current.uid.toStdString();
    user.jg_id = current.jgId.toStdString();
    user.jg_name = current.jgName.toStdString();
    // Login mode 1 here, unlike the other tests, which use 2.
    Classvue window(1, user);
    window.show();
    // Covers arrive from the stand-in and replace the default picture.
    QVERIFY(!window.CourseCards().isEmpty());
    // The cover downloads are asynchronous. QTRY waits until the first card's picture is no longer
    // the built-in default image.
    const QImage defaultCover = QPixmap(":/Classvue/Resources/slices/default_course_img.png").toImage();
    QTRY_VERIFY(window.CourseCards().first()->findChild<QLabel*>("courseImgLab")->pixmap(Qt::ReturnByValue).toImage() !=
                defaultCover);
    // The log is cleared after the cover requests, so the institution-list count below covers only
    // the switch.
    standin_.Http().ClearRequests();

    // Tick the other institution's row and confirm.
    WhenModal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<SwitchInstitution*>(modal);
            QVERIFY(dialog);
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text() == other.jgName && label->isVisible()) {
                    // A press on the visible label with the other institution's name selects that
                    // row before confirming.
                    QTest::mousePress(label, Qt::LeftButton);
                    break;
                }
            dialog->findChild<QPushButton*>("confirmBtn")->click();
        },
        "SwitchInstitution");
    window.findChild<QPushButton*>("switchInstitutionBtn")->click();

    const auto list = standin_.Http().Requests(school::paths::kInstitutionList);
    QCOMPARE(list.size(), 1);
    // The institution list is asked for with the current uid, and after confirming, both ids, the
    // header name and the running timer belong to the new institution.
    QCOMPARE(list.first().QueryValue("uid"), current.uid);
    QCOMPARE(window.User().jg_id, other.jgId.toStdString());
    QCOMPARE(window.User().uid, other.uid.toStdString());
    QCOMPARE(LabelText(window, "institutionName"), other.jgName);
    QVERIFY(window.RefreshTimer()->isActive());
}

void TestMainWindow::institutionSwitchCancelledKeepsUser()
{
    const school::DemoData::Institution& current = standin_.Web().GetDemoData().students.first().institutions.at(0);
    UserInfo user = Parse(UserJson({CourseJson("c1", "1", 1, {LessonJson("a", kServerTime, kServerTime + 60, 1, 5)})}));
    user.uid = current.uid.toStdString();
    user.jg_id = current.jgId.toStdString();
    Classvue window(1, user);
    // Escape closes the dialog without a choice, so the user stays the same and no schedule list
    // is fetched.
    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }, "SwitchInstitution");
    window.findChild<QPushButton*>("switchInstitutionBtn")->click();
    QCOMPARE(window.User().jg_id, current.jgId.toStdString());
    QCOMPARE(standin_.Http().RequestCount(school::paths::kScheduleList), 0);

    // A failed list tells so and changes nothing.
    standin_.Http().FailWithStatus(school::paths::kInstitutionList, 503);
    window.findChild<QPushButton*>("switchInstitutionBtn")->click();
    QVERIFY(window.MessageDialog());
    QCOMPARE(window.User().jg_id, current.jgId.toStdString());
}

void TestMainWindow::closeWithPlayer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("inChatRoom");
    QTest::addColumn<int>("exitCode");  // -1: no immediate exit
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("playerDeleted");
    // Kinds 1 and 3 not in a chat room end the process at once with code 0; the window is not
    // closed and the player is not deleted.
    QTest::newRow("live, not in chat room: exit at once") << 1 << false << 0 << false << false;
    QTest::newRow("raise-hand live, not in chat room") << 3 << false << 0 << false << false;
    // A live player in a chat room is asked to close first, and the window stays open until the
    // player reports back.
    QTest::newRow("live in chat room: player first") << 1 << true << -1 << false << false;
    QTest::newRow("recorded: player deleted, window closes") << 2 << false << -1 << true << true;
    QTest::newRow("replay: player deleted, window closes") << 4 << true << -1 << true << true;
}

void TestMainWindow::closeWithPlayer()
{
    QFETCH(int, kind);
    QFETCH(bool, inChatRoom);
    QFETCH(int, exitCode);
    QFETCH(bool, closes);
    QFETCH(bool, playerDeleted);
    const QByteArray json =
        UserJson({CourseJson("c1", "1", 1, {LessonJson("a", kServerTime, kServerTime + 60, 1, 5)})});
    Classvue window(2, Parse(json));
    window.show();
    // Created on the heap and watched by a QPointer, since the window may delete it during close.
    QPointer<FakePlayer> player = new FakePlayer(kind, inChatRoom);
    window.SetPlayerWindow(player);
    // close() returns false when the window stays open, which is the closes column.
    const bool closed = window.close();
    QCOMPARE(exitCode_, exitCode);
    QCOMPARE(closed, closes);
    QCOMPARE(player.isNull(), playerDeleted);
    // The only row where the window waits for the player: the player was asked to close exactly
    // once, and CloseByVideoWidget completes the close.
    if (kind == 1 && inChatRoom) {
        QCOMPARE(player->closeCalls, 1);
        // The player reports it is done: the main window deletes it and closes.
        window.CloseByVideoWidget();
        QVERIFY(player.isNull());
        QVERIFY(!window.isVisible());
    }
    // Deletes the player in the rows where nobody else did; in the other rows the QPointer is null
    // and deleting null does nothing.
    delete player.data();
}

void TestMainWindow::signInElsewhereSignsInAgain()
{
    // The student with one institution signs in again through the sign-in page.
    standin_.GetSignInPage().SetAnswer(standin_.Web().SignInAnswerOfStudent(1));
    const school::DemoData::Institution& only = standin_.Web().GetDemoData().students.at(1).institutions.first();
    const QByteArray json =
        UserJson({CourseJson("c1", "1", 1, {LessonJson("a", kServerTime, kServerTime + 60, 1, 5)})});
    Classvue window(2, Parse(json));
    window.show();
    // No dialog name is given, so the handler takes the next modal, the notice; confirming it
    // starts the new sign-in.
    WhenModal([](QWidget* modal) {
        auto* notice = qobject_cast<AskDlg*>(modal);
        QVERIFY(notice);
        QCOMPARE(notice->findChild<QLabel*>("hintMsg")->text(), QStringLiteral("你的账号在其他设备登录了"));
        notice->findChild<QPushButton*>("confirmBtn")->click();
    });
    window.MultiSpotLoginShowMsg();
    QCOMPARE(window.User().uid, only.uid.toStdString());
    QCOMPARE(window.User().jg_name, only.jgName.toStdString());
    // The new user replaces the old one, but the mode given at construction stays 2.
    QCOMPARE(window.LoginMode(), 2);  // the first sign-in's mode stays
    QVERIFY(window.isVisible());
    QCOMPARE(LabelText(window, "institutionName"), only.jgName);
    // Clears the scripted answer so later tests see the sign-in page's default.
    standin_.GetSignInPage().ClearAnswer();
}

void TestMainWindow::screenFollowsStudent_data()
{
    QTest::addColumn<StudentAction>("action");
    QTest::newRow("five wheel clicks over 我的课程") << StudentAction::WheelOverMyCourses;
    QTest::newRow("查看更多") << StudentAction::ExpandTerm;
    QTest::newRow("切换机构, the other one, 确定") << StudentAction::SwitchInstitution;
}

void TestMainWindow::screenFollowsStudent()
{
    // What the X server shows of the window, not what its widgets hold: it changes
    // with what the student does and shows what the window drew.
    QFETCH(StudentAction, action);
    const school::DemoData demo = standin_.Web().GetDemoData();
    const school::DemoData::Student& student = demo.students.first();
    QVERIFY(student.institutions.size() >= 2);
    const school::DemoData::Institution& other = student.institutions.at(1);
    Classvue window(1, DemoUser(student.institutions.at(0)));
    // Placed at the origin so the window sits fully on screen for ScreenImage.
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.CourseCards().isEmpty());
    auto* back = window.findChild<QWidget*>("studentBackWid");
    QVERIFY(back);
    // Cover pictures that arrive after the window shows repaint their cards.
    QVERIFY(!TickingBadges(window).isEmpty());
    // Waits until what is on screen for the back widget has settled, while handing over the badges
    // that keep changing by themselves; 0 means the wait succeeded.
    QCOMPARE(testsupport::WaitForScreenToShow(*back, TickingBadges(window)), 0);
    const QImage before = testsupport::ScreenImage(*back);

    switch (action) {
    case StudentAction::WheelOverMyCourses: {
        auto* heading = window.findChild<QLabel*>("my_courseLab");
        const QList<int> positions = ScrollPositions(window);
        // Five wheel steps down over the 我的课程 heading. The helper returns the widget that received
        // them, which must be the heading, and at least one scroll area must then have moved.
        QCOMPARE(testsupport::WheelClicks(*heading, heading->rect().center(), -5), heading);
        QVERIFY(ScrollPositions(window) != positions);
        break;
    }
    case StudentAction::ExpandTerm: {
        IssueCourseWid* term = window.CourseCards().first()->Issues().first();
        QTest::mouseClick(term->findChild<QPushButton*>("moreBtn"), Qt::LeftButton);
        QVERIFY(term->IsExpanded());
        break;
    }
    case StudentAction::SwitchInstitution:
        // Registered before the click for the same modal reason as in
        // institutionSwitchReplacesUser; here real mouse clicks are used instead of click().
        WhenModal(
            [&](QWidget* modal) {
                for (QLabel* label : modal->findChildren<QLabel*>())
                    if (label->text() == other.jgName && label->isVisible()) {
                        QTest::mouseClick(label, Qt::LeftButton);
                        break;
                    }
                QTest::mouseClick(modal->findChild<QPushButton*>("confirmBtn"), Qt::LeftButton);
            },
            "SwitchInstitution");
        QTest::mouseClick(window.findChild<QPushButton*>("switchInstitutionBtn"), Qt::LeftButton);
        QCOMPARE(LabelText(window, "institutionName"), other.jgName);
        break;
    }

    // The closed dialog's place is drawn again once the X server has told the window.
    QCOMPARE(testsupport::WaitForScreenToShow(*back, TickingBadges(window)), 0);
    const int changed = testsupport::DifferingPixels(before, testsupport::ScreenImage(*back));
    // More than 1000 differing pixels are required between the two screen images, and the message
    // reports the count on failure.
    QVERIFY2(changed > 1000, qPrintable(QStringLiteral("%1 pixels changed on screen").arg(changed)));
}

int main(int argc, char** argv)
{
    // The sign-in page's web view needs shared contexts before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
