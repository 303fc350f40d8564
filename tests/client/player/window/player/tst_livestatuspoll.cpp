// The live-status poll against the school stand-in's web service: what each
// answer tells the player, and answers of a lesson no longer on show dropped.
#include "LiveStatusPoll.h"
#include "SchoolFixture.h"
#include "SchoolStandin.h"
#include "web/WebPaths.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int kWait = testsupport::kWaitLimitMs;
// The lesson asked about; the drop test switches to a different lesson, 1031.
const QString kLesson = QStringLiteral("1002");

// The events of the poll in order: "answered", "absent", "back".
class EventLog : public QObject {
public:
    // Each connection has the log as its context, so it ends when the log is destroyed. The log is
    // declared after the poll in each test, so it goes first.
    explicit EventLog(LiveStatusPoll& poll)
    {
        connect(&poll, &LiveStatusPoll::Answered, this, [this] { events << QStringLiteral("answered"); });
        connect(&poll, &LiveStatusPoll::TeacherAbsent, this, [this] { events << QStringLiteral("absent"); });
        connect(&poll, &LiveStatusPoll::TeacherBack, this, [this] { events << QStringLiteral("back"); });
    }
    QStringList events;
};

}  // namespace

class TestLiveStatusPoll : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answersTellThePlayer_data();
    void answersTellThePlayer();
    void answersOfALessonNoLongerOnShowAreDropped_data();
    void answersOfALessonNoLongerOnShowAreDropped();
    void onlyLiveLessonsAreAsked();

private:
    void Script(const school::RouteScript& script)
    {
        fixture_.School().Http().SetScript(QLatin1String(school::paths::kLiveStatus), script);
    }
    int Requests() { return fixture_.School().Http().Requests(QLatin1String(school::paths::kLiveStatus)).size(); }

    testsupport::SchoolFixture fixture_;
};

void TestLiveStatusPoll::initTestCase()
{
    QVERIFY(fixture_.Start());
}

void TestLiveStatusPoll::answersTellThePlayer_data()
{
    // Each answer in turn: "on", "off" (the teacher does not broadcast) or an HTTP status.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("events");
    const QString a = QStringLiteral("answered");
    const QString absent = QStringLiteral("absent");
    const QString back = QStringLiteral("back");
    // Each answer logs "answered" before anything else. Every "off" then logs "absent", and an
    // "on" after an absence logs "back": off, off, on gives a, absent, a, absent, a, back.
    QTest::newRow("teacher there") << QStringList{"on", "on"} << QStringList{a, a};
    QTest::newRow("teacher absent, then back")
        << QStringList{"off", "off", "on"} << QStringList{a, absent, a, absent, a, back};
    // A failed request logs only "answered", yet the next "on" still logs "back": 500, on, on
    // gives a, a, back, a.
    QTest::newRow("failed request, then there") << QStringList{"500", "on", "on"} << QStringList{a, a, back, a};
    QTest::newRow("no flag reads as absent") << QStringList{"noflag"} << QStringList{a, absent};
}

void TestLiveStatusPoll::answersTellThePlayer()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, events);

    LiveStatusPoll poll;
    poll.SetLive(true);
    poll.SetLesson(kLesson);
    EventLog log(poll);
    int answered = 0;
    for (const QString& answer : answers) {
        school::RouteScript script;
        if (answer == QLatin1String("on"))
            script.replacement = school::HttpReply::Json(R"({"flag":1,"status":1})");
        else if (answer == QLatin1String("off"))
            script.replacement = school::HttpReply::Json(R"({"flag":1,"status":0})");
        else if (answer == QLatin1String("noflag"))
            script.replacement = school::HttpReply::Json(R"({"flag":0,"status":1})");
        else
            script.status = answer.toInt();
        Script(script);
        poll.Poll();
        ++answered;
        // The next answer is scripted only once this one has been counted, so answers never
        // overlap.
        QTRY_COMPARE_WITH_TIMEOUT(log.events.count(QStringLiteral("answered")), answered, kWait);
    }
    QCOMPARE(log.events, events);
}

void TestLiveStatusPoll::answersOfALessonNoLongerOnShowAreDropped_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another lesson") << QStringLiteral("lesson");
    QTest::newRow("no lesson") << QStringLiteral("forget");
    QTest::newRow("no longer live") << QStringLiteral("kind");
}

void TestLiveStatusPoll::answersOfALessonNoLongerOnShowAreDropped()
{
    QFETCH(QString, change);
    LiveStatusPoll poll;
    poll.SetLive(true);
    poll.SetLesson(kLesson);
    EventLog log(poll);
    school::RouteScript slowOff;
    slowOff.delayMs = 800;
    slowOff.replacement = school::HttpReply::Json(R"({"flag":1,"status":0})");
    Script(slowOff);
    const int before = Requests();
    poll.Poll();
    QTRY_VERIFY_WITH_TIMEOUT(Requests() > before, kWait);
    if (change == QLatin1String("lesson"))
        poll.SetLesson(QStringLiteral("1031"));
    else if (change == QLatin1String("forget"))
        poll.ForgetLesson();
    else
        poll.SetLive(false);
    // The wait of 1500 ms outlasts the 800 ms delay, so the answer has arrived and, being for a
    // lesson no longer on show, logged nothing.
    QTest::qWait(1500);  // the answer has come
    QVERIFY2(log.events.isEmpty(), qPrintable(log.events.join(QLatin1Char(' '))));
}

void TestLiveStatusPoll::onlyLiveLessonsAreAsked()
{
    Script(school::RouteScript());
    LiveStatusPoll poll;
    poll.SetLesson(kLesson);
    // The timer is found by its object name. Its 20000 ms interval is checked first, then cut to
    // 50 ms so that the 300 ms wait spans several ticks.
    auto* timer = poll.findChild<QTimer*>(QStringLiteral("liveStatusTimer"));
    QVERIFY(timer);
    poll.Start();
    QCOMPARE(timer->interval(), 20000);
    timer->setInterval(50);
    const int before = Requests();
    QTest::qWait(300);
    QCOMPARE(Requests(), before);  // not live
    poll.SetLive(true);
    QTRY_VERIFY_WITH_TIMEOUT(Requests() > before, kWait);
    poll.Stop();
    QVERIFY(!timer->isActive());
}

QTEST_MAIN(TestLiveStatusPoll)
#include "tst_livestatuspoll.moc"
