// The classroom window's join and close roads, driven through a recording
// manager whose results the test hands back by hand.

#include "ClassroomSession.h"
#include "RecordingKroManager.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

void Answer(const KROCallback& callback, int code)
{
    callback(KROModule(0), code, code == 0 ? "ok" : "failed");
}

using Road = ClassroomSession::Road;

ClassroomSession::Timing ShortTiming()
{
    ClassroomSession::Timing timing;
    timing.joinTimeoutMs = 300;
    timing.loginRetryMs = 20;
    timing.closeFallbackMs = 200;
    timing.destroyedLeaveMs = 30;
    return timing;
}

KROClassroomOption Option()
{
    KROClassroomOption option;
    option.classId = 4242;
    return option;
}

}  // namespace

Q_DECLARE_METATYPE(Road)

class TestClassroomSession : public QObject {
    Q_OBJECT

private slots:
    void signInIsRetriedUntilItSucceeds();
    void joinResults_data();
    void joinResults();
    void joinTimesOutWithoutAnswer();
    void signInFailingPastTheTimeOutIsNotRetried_data();
    void signInFailingPastTheTimeOutIsNotRetried();
    void closeOnEachRoad_data();
    void closeOnEachRoad();
    void signInAnsweredAfterClose_data();
    void signInAnsweredAfterClose();
    void quitRoadEndsOnceFromTheEventLoop_data();
    void quitRoadEndsOnceFromTheEventLoop();
    void destroyedClassLeavesAfterAPause();

private:
    // Brings a new session to road; null when the road cannot be reached.
    ClassroomSession* SessionOn(RecordingKroManager& manager, Road road, QObject* parent);
};

ClassroomSession* TestClassroomSession::SessionOn(RecordingKroManager& manager, Road road, QObject* parent)
{
    auto* session = new ClassroomSession(&manager, ShortTiming(), parent);
    if (road == Road::Created)
        return session;
    session->Start("student-1", "sig", Option());
    if (road == Road::SigningIn)
        return session;
    Answer(manager.logins.back(), 0);
    if (road == Road::Joining)
        return session;
    if (road == Road::JoinFailed) {
        Answer(manager.joins.back(), 3);
        return session;
    }
    Answer(manager.joins.back(), 0);
    if (road == Road::Joined)
        return session;
    if (road == Road::Quitting) {
        session->CloseRequested();
        return session;
    }
    session->CloseRequested();
    Answer(manager.quits.back(), 0);
    Answer(manager.logouts.back(), 0);
    if (!QTest::qWaitFor([session] { return session->CurrentRoad() == Road::Closing; }))
        return nullptr;
    return session;
}

void TestClassroomSession::signInIsRetriedUntilItSucceeds()
{
    RecordingKroManager manager;
    ClassroomSession session(&manager, ShortTiming());
    session.Start("student-1", "sig", Option());
    QCOMPARE(manager.userId, std::string("student-1"));
    QCOMPARE(manager.logins.size(), size_t(1));
    Answer(manager.logins.back(), 6017);
    // The retry waits for the event loop, never inside the manager's call.
    QCOMPARE(manager.logins.size(), size_t(1));
    QTRY_COMPARE(manager.logins.size(), size_t(2));
    QCOMPARE(session.CurrentRoad(), Road::SigningIn);
    QVERIFY(manager.joins.empty());
    Answer(manager.logins.back(), 0);
    QCOMPARE(session.CurrentRoad(), Road::Joining);
    QCOMPARE(manager.joins.size(), size_t(1));
    QCOMPARE(manager.joinOptions.back().classId, 4242);
    // A second answer to an earlier sign-in changes nothing.
    Answer(manager.logins.front(), 0);
    QCOMPARE(manager.joins.size(), size_t(1));
}

void TestClassroomSession::joinResults_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<Road>("road");
    QTest::addColumn<int>("joined");
    QTest::addColumn<int>("teacherNotIn");
    QTest::addColumn<int>("leave");
    QTest::addColumn<bool>("timeOutStopped");
    QTest::newRow("joined") << 0 << Road::Joined << 1 << 0 << 0 << true;
    QTest::newRow("teacher not in (10010)") << 10010 << Road::JoinFailed << 0 << 1 << 0 << true;
    QTest::newRow("teacher not in (10015)") << 10015 << Road::JoinFailed << 0 << 1 << 0 << true;
    QTest::newRow("other failure") << 6014 << Road::JoinFailed << 0 << 0 << 1 << false;
}

void TestClassroomSession::joinResults()
{
    QFETCH(int, code);
    QFETCH(Road, road);
    QFETCH(int, joined);
    QFETCH(int, teacherNotIn);
    QFETCH(int, leave);
    QFETCH(bool, timeOutStopped);
    RecordingKroManager manager;
    QObject owner;
    ClassroomSession* session = SessionOn(manager, Road::Joining, &owner);
    QSignalSpy joinedSpy(session, &ClassroomSession::Joined);
    QSignalSpy absentSpy(session, &ClassroomSession::TeacherNotIn);
    QSignalSpy leaveSpy(session, &ClassroomSession::LeaveRequested);
    QSignalSpy timeOutSpy(session, &ClassroomSession::JoinTimedOut);
    Answer(manager.joins.back(), code);
    QCOMPARE(session->CurrentRoad(), road);
    QCOMPARE(joinedSpy.count(), joined);
    QCOMPARE(absentSpy.count(), teacherNotIn);
    QCOMPARE(leaveSpy.count(), leave);
    // A late second answer is not taken for a new join.
    session->JoinResult(0);
    QCOMPARE(joinedSpy.count(), joined);

    // Joining again is for a failed join only and runs without the time-out.
    session->Rejoin();
    QCOMPARE(manager.joins.size(), size_t(road == Road::JoinFailed ? 2 : 1));
    if (timeOutStopped) {
        QTest::qWait(ShortTiming().joinTimeoutMs * 2);
        QCOMPARE(timeOutSpy.count(), 0);
    }
}

void TestClassroomSession::joinTimesOutWithoutAnswer()
{
    RecordingKroManager manager;
    ClassroomSession session(&manager, ShortTiming());
    QSignalSpy timeOutSpy(&session, &ClassroomSession::JoinTimedOut);
    session.Start("student-1", "sig", Option());
    // The time-out counts from the start, across a failed sign-in and its retry.
    Answer(manager.logins.back(), 6017);
    QTRY_COMPARE(manager.logins.size(), size_t(2));
    Answer(manager.logins.back(), 0);
    QCOMPARE(timeOutSpy.count(), 0);
    QVERIFY(timeOutSpy.wait(10000));
    // Once: nothing more is due after it, so no second reminder can follow.
    for (const QTimer* timer : session.findChildren<QTimer*>())
        QVERIFY(!timer->isActive());
    QTest::qWait(ShortTiming().joinTimeoutMs * 2);
    QCOMPARE(timeOutSpy.count(), 1);
}

void TestClassroomSession::signInFailingPastTheTimeOutIsNotRetried_data()
{
    QTest::addColumn<int>("retryMs");
    QTest::newRow("failure answered after the time-out") << 20;
    QTest::newRow("retry due after the time-out") << 600;
}

// A sign-in that keeps failing ends with the join time-out instead of being tried
// for ever; the window shows the time-out and may close as on any sign-in.
void TestClassroomSession::signInFailingPastTheTimeOutIsNotRetried()
{
    QFETCH(int, retryMs);
    RecordingKroManager manager;
    ClassroomSession::Timing timing = ShortTiming();
    timing.loginRetryMs = retryMs;
    ClassroomSession session(&manager, timing);
    QSignalSpy timeOutSpy(&session, &ClassroomSession::JoinTimedOut);
    session.Start("student-1", "sig", Option());
    Answer(manager.logins.back(), 6023);
    const bool retriedInTime = retryMs < timing.joinTimeoutMs;
    if (retriedInTime)
        QTRY_COMPARE(manager.logins.size(), size_t(2));
    QTRY_VERIFY(timeOutSpy.count() >= 1);
    const size_t logins = manager.logins.size();
    QCOMPARE(logins, size_t(retriedInTime ? 2 : 1));
    if (retriedInTime)
        Answer(manager.logins.back(), 6023);
    QTest::qWait(retryMs * 2 + 200);
    QCOMPARE(manager.logins.size(), logins);
    QCOMPARE(session.CurrentRoad(), Road::SigningIn);
    QVERIFY(manager.joins.empty());
    QVERIFY(session.CloseRequested());
    QCOMPARE(manager.logouts.size(), size_t(1));
}

void TestClassroomSession::closeOnEachRoad_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<bool>("closesNow");
    QTest::addColumn<int>("newQuits");
    QTest::addColumn<int>("newLogouts");
    QTest::newRow("created") << Road::Created << true << 0 << 0;
    QTest::newRow("signing in") << Road::SigningIn << true << 0 << 1;
    QTest::newRow("joining") << Road::Joining << false << 1 << 0;
    QTest::newRow("join failed") << Road::JoinFailed << true << 0 << 1;
    QTest::newRow("joined") << Road::Joined << false << 1 << 0;
    QTest::newRow("quitting") << Road::Quitting << false << 0 << 0;
    QTest::newRow("closing") << Road::Closing << true << 0 << 0;
}

void TestClassroomSession::closeOnEachRoad()
{
    QFETCH(Road, road);
    QFETCH(bool, closesNow);
    QFETCH(int, newQuits);
    QFETCH(int, newLogouts);
    RecordingKroManager manager;
    QObject owner;
    ClassroomSession* session = SessionOn(manager, road, &owner);
    QVERIFY(session);
    QCOMPARE(session->CurrentRoad(), road);
    const size_t quits = manager.quits.size();
    const size_t logouts = manager.logouts.size();
    QCOMPARE(session->CloseRequested(), closesNow);
    QCOMPARE(int(manager.quits.size() - quits), newQuits);
    QCOMPARE(int(manager.logouts.size() - logouts), newLogouts);
    QCOMPARE(session->CurrentRoad(), closesNow ? Road::Closing : Road::Quitting);
}

void TestClassroomSession::signInAnsweredAfterClose_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sessionGone");
    QTest::addColumn<int>("lateLogouts");
    QTest::newRow("succeeds, window still there") << 0 << false << 1;
    QTest::newRow("succeeds, window gone") << 0 << true << 1;
    QTest::newRow("fails, window gone") << 6017 << true << 0;
}

// A sign-in that succeeds after its window closed is undone, and never joins.
void TestClassroomSession::signInAnsweredAfterClose()
{
    QFETCH(int, code);
    QFETCH(bool, sessionGone);
    QFETCH(int, lateLogouts);
    RecordingKroManager manager;
    auto* session = new ClassroomSession(&manager, ShortTiming());
    session->Start("student-1", "sig", Option());
    QVERIFY(session->CloseRequested());
    QCOMPARE(manager.logouts.size(), size_t(1));
    if (sessionGone)
        delete session;
    Answer(manager.logins.back(), code);
    QCOMPARE(int(manager.logouts.size()) - 1, lateLogouts);
    QVERIFY(manager.joins.empty());
    QTest::qWait(ShortTiming().loginRetryMs * 3);
    QCOMPARE(manager.logins.size(), size_t(1));
    if (!sessionGone)
        delete session;
}

void TestClassroomSession::quitRoadEndsOnceFromTheEventLoop_data()
{
    QTest::addColumn<bool>("quitAnswered");
    QTest::addColumn<bool>("logoutAnswered");
    QTest::newRow("both answered") << true << true;
    QTest::newRow("sign-out silent: fallback") << true << false;
    QTest::newRow("quit silent: fallback") << false << false;
}

void TestClassroomSession::quitRoadEndsOnceFromTheEventLoop()
{
    QFETCH(bool, quitAnswered);
    QFETCH(bool, logoutAnswered);
    RecordingKroManager manager;
    QObject owner;
    ClassroomSession* session = SessionOn(manager, Road::Joined, &owner);
    QSignalSpy closeSpy(session, &ClassroomSession::CloseNow);
    QVERIFY(!session->CloseRequested());
    QCOMPARE(manager.quits.size(), size_t(1));
    // A second close while quitting starts nothing more.
    QVERIFY(!session->CloseRequested());
    QCOMPARE(manager.quits.size(), size_t(1));
    // A join answer that arrives while quitting is not taken for a join.
    QSignalSpy joinedSpy(session, &ClassroomSession::Joined);
    session->JoinResult(0);
    QCOMPARE(joinedSpy.count(), 0);
    if (quitAnswered) {
        Answer(manager.quits.back(), 0);
        QCOMPARE(manager.logouts.size(), size_t(1));
        if (logoutAnswered) {
            Answer(manager.logouts.back(), 0);
            QCOMPARE(closeSpy.count(), 0);
        }
    }
    QTRY_COMPARE(closeSpy.count(), 1);
    QCOMPARE(session->CurrentRoad(), Road::Closing);
    // Neither the fallback nor a late answer ends the road a second time.
    if (quitAnswered && !logoutAnswered)
        Answer(manager.logouts.back(), 0);
    QTest::qWait(ShortTiming().closeFallbackMs * 2);
    QCOMPARE(closeSpy.count(), 1);
    QVERIFY(session->CloseRequested());
}

void TestClassroomSession::destroyedClassLeavesAfterAPause()
{
    RecordingKroManager manager;
    QObject owner;
    ClassroomSession* session = SessionOn(manager, Road::Joined, &owner);
    QSignalSpy leaveSpy(session, &ClassroomSession::LeaveRequested);
    session->ClassroomDestroyed();
    QCOMPARE(leaveSpy.count(), 0);
    QTRY_COMPARE(leaveSpy.count(), 1);
}

QTEST_GUILESS_MAIN(TestClassroomSession)
#include "tst_classroomsession.moc"
