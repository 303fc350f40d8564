// The course list widgets: which status controls a lesson row shows, which kind
// of lesson the main window enters for each element, folding of terms and the
// live badge.
#include "Classvue.h"
#include "CourseWid.h"
#include "IssueCourseWid.h"
#include "LessonEntryHook.h"
#include "LivingStatusWid.h"
#include "PredictionCourseWid.h"
#include "SchoolFixture.h"
#include "ScheduleCourseWid.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <cstdlib>
#include <ctime>

namespace {

// The lessons the main window was asked to enter, as (kind, schedule id): what the
// rows hand to the main window's lesson entry. Nothing refuses, so every click
// enters.
class EnteredLessons : public LessonEntryHook {
public:
    QList<QPair<int, std::string>> entered;

    // The hook records the call instead of entering the lesson, keeping only the kind and the
    // schedule id.
    void EnterClass(const ScheduleInfo& lesson, int kind) override { entered.append({kind, lesson.schedule_id}); }
    bool IsFetching() const override { return false; }
    bool IsPlayerReady() const override { return true; }
};

// Only the factory installed in initTestCase sets this pointer. Each test clears its list before
// acting.
EnteredLessons* g_entered = nullptr;

// Only the type, the live status and the id vary. Start and end are epoch seconds given as text,
// 5400 seconds, or an hour and a half, apart.
ScheduleInfo Lesson(int courseType, int liveStatus, const std::string& id = "s1")
{
    ScheduleInfo lesson;
    lesson.schedule_id = id;
    lesson.title = "第1讲 有理数";
    lesson.course_name = "初二数学";
    lesson.starTime = "1765800000";
    lesson.endTime = "1765805400";
    lesson.course_type = courseType;
    lesson.live_status = liveStatus;
    return lesson;
}

// A main window with one course, so the lesson widgets have their window to call.
std::unique_ptr<Classvue> MakeMainWindow()
{
    UserInfo user;
    user.uname = "林小雨";
    user.uid = "20001";
    CourseInfo course;
    course.course_id = "c1";
    course.issue_id = "1";
    course.lessons.push_back(Lesson(1, 1));
    user.courseInfo.push_back(course);
    return std::make_unique<Classvue>(2, user);
}

// Controls are listed in a fixed order and joined by commas. isHidden is used because the row is
// never shown, and isVisible would be false for every control.
QString VisibleControls(ScheduleCourseWid& row)
{
    QStringList shown;
    for (const char* name : {"InToClassBtn", "WatchRecordBtn", "WatchReplyBtn", "NoBeginLab", "EndLab"}) {
        auto* control = row.findChild<QWidget*>(QLatin1String(name));
        if (control && !control->isHidden())
            shown << QLatin1String(name);
    }
    return shown.join(',');
}

void Press(QWidget* widget)
{
    // This is a press with no release, at (2,2) inside the widget.
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(2, 2));
}

}  // namespace

class TestCourseLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statusControls_data();
    void statusControls();
    void controlsAskForTheirKind_data();
    void controlsAskForTheirKind();
    void titlePress_data();
    void titlePress();
    void rowTexts();
    void termFoldsFromTheThirdLesson();
    void courseCardRestoresExpandedTermsOnlyWhenAsked();
    void liveCard_data();
    void liveCard();
    void smallClassCardTimesInChinaTime();
    void livingBadgeCountsDots();

private:
    testsupport::SchoolFixture school_;
    std::unique_ptr<Classvue> main_;
};

void TestCourseLists::initTestCase()
{
    QVERIFY(school_.Start());
    // The factory is installed before MakeMainWindow, and the tests read g_entered, which only the
    // factory sets.
    SetLessonEntryFactory([](Classvue&) {
        auto entered = std::make_unique<EnteredLessons>();
        g_entered = entered.get();
        return std::unique_ptr<LessonEntryHook>(std::move(entered));
    });
    main_ = MakeMainWindow();
}

void TestCourseLists::statusControls_data()
{
    QTest::addColumn<int>("courseType");
    QTest::addColumn<int>("liveStatus");
    QTest::addColumn<QString>("shown");
    // Live types 1 and 3 show the same controls for each status. For statuses the row does not
    // single out, such as 4 and 0, three controls stay visible together.
    const QString all3 = "InToClassBtn,WatchReplyBtn,NoBeginLab";
    for (int type : {1, 3}) {
        const QByteArray t = QByteArray::number(type);
        QTest::newRow("live " + t + " now") << type << 1 << "InToClassBtn";
        QTest::newRow("live " + t + " replay") << type << 2 << "WatchReplyBtn";
        QTest::newRow("live " + t + " not started") << type << 3 << "NoBeginLab";
        QTest::newRow("live " + t + " ended") << type << 5 << "EndLab";
        QTest::newRow("live " + t + " recording") << type << 4 << all3;
        QTest::newRow("live " + t + " zero") << type << 0 << all3;
    }
    QTest::newRow("small class now") << 5 << 1 << "InToClassBtn";
    // A small class with the replay status hides every control, which gives an empty string.
    QTest::newRow("small class replay shows nothing") << 5 << 2 << "";
    QTest::newRow("small class not started") << 5 << 3 << "NoBeginLab";
    QTest::newRow("small class ended") << 5 << 5 << "EndLab";
    QTest::newRow("small class other") << 5 << 7 << all3;
    QTest::newRow("recorded now") << 2 << 1 << "";
    QTest::newRow("recorded replay") << 2 << 2 << "";
    QTest::newRow("recorded not started") << 2 << 3 << "NoBeginLab";
    QTest::newRow("recorded recording") << 2 << 4 << "WatchRecordBtn";
    QTest::newRow("recorded ended") << 2 << 5 << "EndLab";
    // Type 4 keeps the form as built: four controls are shown and EndLab is hidden.
    QTest::newRow("other kind keeps the form") << 4 << 1 << "InToClassBtn,WatchRecordBtn,WatchReplyBtn,NoBeginLab";
}

void TestCourseLists::statusControls()
{
    QFETCH(int, courseType);
    QFETCH(int, liveStatus);
    QFETCH(QString, shown);
    ScheduleCourseWid row(Lesson(courseType, liveStatus));
    QCOMPARE(VisibleControls(row), shown);
}

void TestCourseLists::controlsAskForTheirKind_data()
{
    QTest::addColumn<int>("courseType");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("kind");
    QTest::newRow("live button: lesson kind") << 3 << "InToClassBtn" << 3;
    QTest::newRow("recording button: 2") << 1 << "WatchRecordBtn" << 2;
    QTest::newRow("replay button: 4") << 1 << "WatchReplyBtn" << 4;
    QTest::newRow("small class ended label: 5") << 5 << "EndLab" << 5;
    QTest::newRow("small class not started label: 5") << 5 << "NoBeginLab" << 5;
}

void TestCourseLists::controlsAskForTheirKind()
{
    QFETCH(int, courseType);
    QFETCH(QString, control);
    QFETCH(int, kind);
    // Status 0 is used because the test checks only which kind each control asks for.
    ScheduleCourseWid row(Lesson(courseType, 0));
    g_entered->entered.clear();
    QWidget* target = row.findChild<QWidget*>(control);
    QVERIFY(target);
    // Buttons are clicked, and labels get a press.
    if (auto* button = qobject_cast<QPushButton*>(target))
        button->click();
    else
        Press(target);
    QCOMPARE(g_entered->entered.size(), 1);
    QCOMPARE(g_entered->entered.at(0).first, kind);
    // The id handed on is the lesson's own, "s1" by default.
    QCOMPARE(g_entered->entered.at(0).second, std::string("s1"));
}

void TestCourseLists::titlePress_data()
{
    QTest::addColumn<int>("courseType");
    QTest::addColumn<int>("liveStatus");
    QTest::addColumn<int>("kind");  // 0: nothing
    QTest::newRow("live now") << 1 << 1 << 1;
    QTest::newRow("raise-hand live now") << 3 << 1 << 3;
    QTest::newRow("live with replay") << 1 << 2 << 4;
    QTest::newRow("live not started") << 1 << 3 << 0;
    QTest::newRow("recorded not started still opens") << 2 << 3 << 2;
    QTest::newRow("recorded any status") << 2 << 5 << 2;
    QTest::newRow("small class title does nothing") << 5 << 1 << 0;
}

void TestCourseLists::titlePress()
{
    QFETCH(int, courseType);
    QFETCH(int, liveStatus);
    QFETCH(int, kind);
    ScheduleCourseWid row(Lesson(courseType, liveStatus));
    g_entered->entered.clear();
    Press(row.findChild<QLabel*>("courseScheduleNameLab"));
    // Pressing the title enters with the kind the status allows. A live lesson in progress enters
    // with its own type, a replay with 4, and a recorded lesson with 2 whatever its status; the
    // other rows enter nothing.
    QCOMPARE(g_entered->entered.size(), kind ? 1 : 0);
    if (kind)
        QCOMPARE(g_entered->entered.at(0).first, kind);
}

void TestCourseLists::rowTexts()
{
    ScheduleInfo lesson = Lesson(1, 1);
    // The 20-character title is kept whole with "..." added, while the 19-character title below
    // passes unchanged.
    lesson.title = std::string("一二三四五六七八九十一二三四五六七八九十");  // 20 characters
    // A start time of "0" hides the start-time label.
    lesson.starTime = "0";
    ScheduleCourseWid cut(lesson);
    QCOMPARE(cut.findChild<QLabel*>("courseScheduleNameLab")->text(),
             QStringLiteral("一二三四五六七八九十一二三四五六七八九十..."));
    QVERIFY(cut.findChild<QLabel*>("courseBeginTimeLab")->isHidden());

    lesson.title = std::string("一二三四五六七八九十一二三四五六七八九");  // 19 characters
    lesson.starTime = "1765800000";                                        // 2025-12-15 20:00 in UTC+8
    ScheduleCourseWid kept(lesson);
    QCOMPARE(kept.findChild<QLabel*>("courseScheduleNameLab")->text(),
             QStringLiteral("一二三四五六七八九十一二三四五六七八九"));
    QCOMPARE(kept.findChild<QLabel*>("courseBeginTimeLab")->text(), QStringLiteral("2025-12-15 20:00"));
}

void TestCourseLists::termFoldsFromTheThirdLesson()
{
    // With the last argument false the label reads 章节数; with true, as in the term below, it reads
    // 已约. Two lessons give no more button.
    IssueCourseWid two({Lesson(1, 1, "a"), Lesson(1, 1, "b")}, 7, "春季班", false, false);
    QVERIFY(two.findChild<QWidget*>("moreBtnWid")->isHidden());
    QCOMPARE(two.findChild<QLabel*>("issueLab")->text(), QStringLiteral("章节数"));

    // An empty term name hides the name label. Three lessons show the count 3, and the term folds
    // from the third row on.
    IssueCourseWid three({Lesson(1, 1, "a"), Lesson(1, 1, "b"), Lesson(1, 1, "c")}, 8, "", false, true);
    QVERIFY(three.findChild<QLabel*>("issuenameLab")->isHidden());
    QCOMPARE(three.findChild<QLabel*>("schedulenumLab")->text(), QStringLiteral("3"));
    QCOMPARE(three.findChild<QLabel*>("issueLab")->text(), QStringLiteral("已约"));
    QVERIFY(!three.findChild<QWidget*>("moreBtnWid")->isHidden());
    QVERIFY(!three.Rows().at(1)->isHidden());
    QVERIFY(three.Rows().at(2)->isHidden());

    auto* more = three.findChild<QPushButton*>("moreBtn");
    // Expanding shows the third row and records term 8 in the main window's set of expanded terms.
    more->click();
    QVERIFY(!three.Rows().at(2)->isHidden());
    QCOMPARE(more->text(), QStringLiteral("收起更多"));
    QVERIFY(main_->ExpandedIssues().count(8));

    // The image button folds the term again and removes 8 from the set.
    three.findChild<QPushButton*>("moreImgBtn")->click();
    QVERIFY(three.Rows().at(2)->isHidden());
    QCOMPARE(more->text(), QStringLiteral("查看更多"));
    QVERIFY(!main_->ExpandedIssues().count(8));
}

void TestCourseLists::courseCardRestoresExpandedTermsOnlyWhenAsked()
{
    std::vector<CourseInfo> terms(2);
    terms[0].issue_id = "11";
    terms[0].course_name = "初二数学思维训练";
    terms[0].lessons = {Lesson(1, 1, "a"), Lesson(1, 1, "b"), Lesson(1, 1, "c")};
    terms[1].issue_id = "12";
    terms[1].lessons = {Lesson(1, 1, "d"), Lesson(1, 1, "e"), Lesson(1, 1, "f")};
    const std::set<int> expanded{12};

    // With true, the expanded set is applied: term 12 opens and term 11 stays folded. With false
    // below, nothing opens.
    CourseWid restored(true, expanded, terms);
    QCOMPARE(restored.findChild<QLabel*>("courseTitleLab")->text(), QStringLiteral("初二数学思维训练"));
    QVERIFY(restored.IsMultiIssue());
    QCOMPARE(restored.Issues().size(), 2);
    QVERIFY(!restored.Issues().at(0)->IsExpanded());
    QVERIFY(restored.Issues().at(1)->IsExpanded());

    CourseWid fresh(false, expanded, terms);
    QVERIFY(!fresh.Issues().at(1)->IsExpanded());

    // A single term makes the card not multi-term.
    CourseWid single(false, {}, {terms[0]});
    QVERIFY(!single.IsMultiIssue());
}

void TestCourseLists::liveCard_data()
{
    QTest::addColumn<int>("liveStatus");
    QTest::addColumn<int>("page");
    // Page 0 holds the badge and page 1 the start time; only status 3 chooses page 1.
    QTest::newRow("live: badge") << 1 << 0;
    QTest::newRow("not started: start time") << 3 << 1;
    QTest::newRow("other: badge page") << 2 << 0;
}

void TestCourseLists::liveCard()
{
    QFETCH(int, liveStatus);
    QFETCH(int, page);
    PredictionCourseWid card(Lesson(1, liveStatus), QString());
    auto* pages = card.findChild<QStackedWidget*>("stackedWidget");
    QCOMPARE(pages->currentIndex(), page);
    if (page == 1)
        QCOMPARE(card.findChild<QLabel*>("predictDate")->text(), QStringLiteral("2025-12-15 20:00 开播"));

    g_entered->entered.clear();
    // Pressing the image enters with kind 1, the lesson's own type.
    Press(card.findChild<QLabel*>("course_imgLab"));
    QCOMPARE(g_entered->entered.size(), 1);
    QCOMPARE(g_entered->entered.at(0).first, 1);
    // The start time enters only for a small class.
    Press(card.findChild<QLabel*>("predictDate"));
    QCOMPARE(g_entered->entered.size(), 1);
}

void TestCourseLists::smallClassCardTimesInChinaTime()
{
    const QByteArray oldTz = qgetenv("TZ");
    // The card's times must come out in UTC+8 whatever the process time zone. TZ is set to another
    // zone, and tzset makes the C library read it again.
    qputenv("TZ", "America/New_York");
    tzset();
    ScheduleInfo lesson = Lesson(5, 3);
    lesson.starTime = "1765798200";  // 19:30 in UTC+8
    lesson.endTime = "1765803600";   // 21:00 in UTC+8
    lesson.course_name = "作文提升小班课作文提升小班课作文提升";
    PredictionCourseWid card(lesson, QString());
    // The two spaces before the end time belong to the expected text.
    QCOMPARE(card.findChild<QLabel*>("schedule_nameLab")->text(), QStringLiteral("已约 19:30 -  21:00"));
    // The 18-character name is cut to its first 15 characters and "..." is added.
    QCOMPARE(card.findChild<QLabel*>("course_titleLab")->text(), QStringLiteral("作文提升小班课作文提升小班课作..."));

    g_entered->entered.clear();
    // For a small class, pressing the start time enters, with kind 5.
    Press(card.findChild<QLabel*>("predictDate"));
    QCOMPARE(g_entered->entered.size(), 1);
    QCOMPARE(g_entered->entered.at(0).first, 5);
    // This restores the previous zone and makes the C library read it again.
    qputenv("TZ", oldTz);
    tzset();
}

void TestCourseLists::livingBadgeCountsDots()
{
    LivingStatusWid badge;
    badge.show();
    QCOMPARE(badge.DotCount(), 0);
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        const int before = badge.DotCount();
        // The test waits for each change of the count instead of a fixed time, so the step
        // interval is not assumed. Four changes give 1, 2, 3 and then 0 again.
        QTRY_VERIFY_WITH_TIMEOUT(badge.DotCount() != before, testsupport::kWaitLimitMs);
        seen << badge.DotCount();
    }
    QCOMPARE(seen, (QList<int>{1, 2, 3, 0}));

    // White dots on the teal pill, right of the text.
    const QImage face = badge.grab().toImage();
    // Pixel (5,12), on the pill's left side, must be the teal fill.
    QCOMPARE(face.pixelColor(5, 12), QColor(29, 169, 162));
}

QTEST_MAIN(TestCourseLists)
#include "tst_courselists.moc"
