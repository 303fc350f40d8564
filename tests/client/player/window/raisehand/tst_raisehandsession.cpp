// The raise-hand session's request roads without an audio/video object: the
// hand states, the messages given to the chat room, the 15 s time-out and the
// teacher's answers that do not open the room (those that do run against the
// stand-in in tst_videoplayer_room).
#include "RaiseHandSession.h"
#include "RoomViewStrip.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

namespace {

// The student's own id. SetRoom gives it as the room's userID, and every outgoing message must
// carry it in zantrel_student_id. Teacher answers addressed to it count as this student's.
const std::string kOwnId = "stu_7";

// Members are built in declaration order. The strip therefore gets pointers to four widgets that
// already exist. The session's send callback can append to actions, which already exists. The two
// spies connect to a session that already exists. Reordering these members would break that.
struct Scene {
    QWidget row;
    QWidget rowHolder;
    QWidget column;
    QWidget columnHolder;
    RoomViewStrip views{&row, &rowHolder, &column, &columnHolder};
    QStringList actions;
    // The session gets no audio/video object, the strip and a send callback. The callback parses
    // each outgoing text as JSON and records its action. As a result, actions holds the messages
    // sent to the chat room, in order, e.g. request then cancel.
    RaiseHandSession session{
        nullptr, &views, [this](const std::string& text) {
            const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
            // A message carrying any other student id fails the running test at the moment it is
            // sent.
            QCOMPARE(sent.value(QStringLiteral("zantrel_student_id")).toString(), QString::fromStdString(kOwnId));
            actions << sent.value(QStringLiteral("action")).toString();
        }};
    QSignalSpy hints{&session, &RaiseHandSession::Hint};
    QSignalSpy states{&session, &RaiseHandSession::StateChanged};

    // Each layout is handed its widget as parent, so the widget takes the layout as its own and
    // owns it. The bare new expressions are intended.
    Scene()
    {
        new QHBoxLayout(&row);
        new QVBoxLayout(&column);
        QvinInfo room;
        room.userID = kOwnId;
        room.teacheUserID = "tea_7";
        // The last argument is the same name that closingLessonEndsTheHand adds to the strip for
        // the student's own view.
        session.SetRoom(room, QStringLiteral("own"));
    }

    // The timer is found by its object name, so tests can read and shorten it without an accessor
    // on the session.
    QTimer* Timeout() { return session.findChild<QTimer*>(QStringLiteral("handTimeoutTimer")); }
    // Gives a null string when no Hint was emitted, so rows that expect no hint compare against
    // QString(). Argument 0 is the text.
    QString LastHint() const { return hints.isEmpty() ? QString() : hints.last().at(0).toString(); }
};

// Builds a teacher answer. The address field is zantrel_student_uid, not the zantrel_student_id
// the student sends. An empty uid is the "addressed to everyone" case. An empty message is still
// inserted as "".
std::string Teacher(const std::string& action, const std::string& studentUid, const std::string& message = {})
{
    QJsonObject object;
    object.insert(QStringLiteral("action"), QString::fromStdString(action));
    object.insert(QStringLiteral("zantrel_student_uid"), QString::fromStdString(studentUid));
    object.insert(QStringLiteral("message"), QString::fromStdString(message));
    return QJsonDocument(object).toJson().toStdString();
}

}  // namespace

class TestRaiseHandSession : public QObject {
    Q_OBJECT
private slots:
    void buttonRoads_data();
    void buttonRoads();
    void unansweredRequestTimesOut();
    void teacherAnswersWithoutRoom_data();
    void teacherAnswersWithoutRoom();
    void cancellingWhenIdleSendsNothing();
    void closingLessonEndsTheHand_data();
    void closingLessonEndsTheHand();
};

// Each row lists clicks as camera/microphone pairs. For example, {true, true, true, true} is two
// clicks: a request, then its withdrawal.
void TestRaiseHandSession::buttonRoads_data()
{
    QTest::addColumn<QVector<bool>>("cameraMicPairs");  // camera, microphone per click
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("timerRuns");

    QTest::newRow("no camera") << QVector<bool>{false, true} << int(raisehand::Idle) << QStringList()
                               << QStringLiteral("没有摄像头，无法开启多人视频") << false;
    QTest::newRow("no microphone") << QVector<bool>{true, false} << int(raisehand::Idle) << QStringList()
                                   << QStringLiteral("没有麦克风，无法开启多人视频") << false;
    QTest::newRow("request") << QVector<bool>{true, true} << int(raisehand::Requesting)
                             << QStringList{QStringLiteral("request")} << QString() << true;
    QTest::newRow("request, then withdraw")
        << QVector<bool>{true, true, true, true} << int(raisehand::Idle)
        << QStringList{QStringLiteral("request"), QStringLiteral("cancel")} << QString() << false;
    // While requesting the devices are not asked about again.
    QTest::newRow("withdrawn without devices")
        << QVector<bool>{true, true, false, false} << int(raisehand::Idle)
        << QStringList{QStringLiteral("request"), QStringLiteral("cancel")} << QString() << false;
}

void TestRaiseHandSession::buttonRoads()
{
    QFETCH(QVector<bool>, cameraMicPairs);
    QFETCH(int, state);
    QFETCH(QStringList, actions);
    QFETCH(QString, missing);
    QFETCH(bool, timerRuns);

    Scene scene;
    QSignalSpy missingSpy(&scene.session, &RaiseHandSession::DeviceMissing);
    // Steps two at a time, and i + 1 < size stops before a lone trailing flag. A size of 4 runs i
    // = 0 and i = 2.
    for (int i = 0; i + 1 < cameraMicPairs.size(); i += 2)
        scene.session.Click(cameraMicPairs.at(i), cameraMicPairs.at(i + 1));
    QCOMPARE(int(scene.session.State()), state);
    QCOMPARE(scene.actions, actions);
    // Compares the text of the last DeviceMissing emission, or a null string when the device check
    // never failed.
    QCOMPARE(missingSpy.isEmpty() ? QString() : missingSpy.last().at(0).toString(), missing);
    QCOMPARE(scene.Timeout()->isActive(), timerRuns);
    // Only rows that sent a message are sure to have a StateChanged emission, and last() needs a
    // non-empty spy.
    if (!actions.isEmpty())
        QCOMPARE(scene.states.last().at(0).toInt(), state);
    // No row reaches the room: that needs a teacher's accept, which these rows never send.
    QVERIFY(!scene.session.Started());
}

void TestRaiseHandSession::unansweredRequestTimesOut()
{
    Scene scene;
    scene.session.Click(true, true);
    // The real wait is 15 s. Shortening it to 20 ms and restarting lets the timeout fire within
    // QTRY's polling limit.
    QCOMPARE(scene.Timeout()->interval(), 15000);
    scene.Timeout()->setInterval(20);
    scene.Timeout()->start();
    QTRY_COMPARE(int(scene.session.State()), int(raisehand::Idle));
    // The timeout sends a cancel of its own after the request.
    QCOMPARE(scene.actions, (QStringList{QStringLiteral("request"), QStringLiteral("cancel")}));
    QCOMPARE(scene.LastHint(), QStringLiteral("连麦超时, 请稍后重试"));
    // The second Hint argument is the right margin. tst_raisehandview checks that a margin of 10
    // shifts the notice 10 px in from the video's right edge.
    QCOMPARE(scene.hints.last().at(1).toInt(), 10);
    QVERIFY(!scene.Timeout()->isActive());
}

void TestRaiseHandSession::teacherAnswersWithoutRoom_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("timerRuns");
    QTest::addColumn<QString>("hint");

    // A rejection, whether addressed to this student or with an empty uid, ends the request. Its
    // message becomes the hint, with the U+202E and U+2066 direction characters stripped. Another
    // student's answer or unreadable text leaves the request and its timer running. A kick-out
    // while only requesting stops the timer but keeps the state at Requesting.
    QTest::newRow("rejected, with the reason") << QByteArray::fromStdString(Teacher("reject", kOwnId, "人满了"))
                                               << int(raisehand::Idle) << false << QStringLiteral("人满了");
    QTest::newRow("rejected, addressed to everyone") << QByteArray::fromStdString(Teacher("reject", "", "稍后"))
                                                     << int(raisehand::Idle) << false << QStringLiteral("稍后");
    QTest::newRow("rejected, the reason with direction controls")
        << QByteArray::fromStdString(Teacher("reject", kOwnId, "\u202E人满了\u2066")) << int(raisehand::Idle) << false
        << QStringLiteral("人满了");
    QTest::newRow("another student's answer") << QByteArray::fromStdString(Teacher("reject", "stu_8", "不是你"))
                                              << int(raisehand::Requesting) << true << QString();
    QTest::newRow("unreadable") << QByteArray("{not json") << int(raisehand::Requesting) << true << QString();
    QTest::newRow("kick-out while only requesting")
        << QByteArray::fromStdString(Teacher("kickout", kOwnId)) << int(raisehand::Requesting) << false << QString();
}

void TestRaiseHandSession::teacherAnswersWithoutRoom()
{
    QFETCH(QByteArray, message);
    QFETCH(int, state);
    QFETCH(bool, timerRuns);
    QFETCH(QString, hint);

    Scene scene;
    scene.session.Click(true, true);
    scene.session.OnTeacherMessage(message.toStdString());
    QCOMPARE(int(scene.session.State()), state);
    QCOMPARE(scene.Timeout()->isActive(), timerRuns);
    QCOMPARE(scene.LastHint(), hint);
    // No teacher answer makes the session send anything; only the first click's request is ever
    // sent.
    QCOMPARE(scene.actions, QStringList{QStringLiteral("request")});
}

void TestRaiseHandSession::cancellingWhenIdleSendsNothing()
{
    Scene scene;
    // Cancelling with nothing requested neither sends a message nor emits StateChanged.
    scene.session.CancelRequest();
    QVERIFY(scene.actions.isEmpty());
    QVERIFY(scene.states.isEmpty());
    // Leaving a room never entered only goes back to idle.
    scene.session.Leave();
    QCOMPARE(int(scene.session.State()), int(raisehand::Idle));
    QVERIFY(scene.actions.isEmpty());
}

void TestRaiseHandSession::closingLessonEndsTheHand_data()
{
    QTest::addColumn<bool>("requesting");
    QTest::addColumn<bool>("ownView");  // the teacher's accept made it; the entry is under way
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("roomLeft");

    // idle sends nothing. A pending request is withdrawn with a cancel. An own view in the strip
    // stands for a room entry under way: ending the lesson empties it and emits RoomLeft once,
    // without a chat message.
    QTest::newRow("idle") << false << false << QStringList() << false;
    QTest::newRow("requesting: withdrawn")
        << true << false << QStringList{QStringLiteral("request"), QStringLiteral("cancel")} << false;
    QTest::newRow("entering the room: left, views gone") << false << true << QStringList() << true;
}

void TestRaiseHandSession::closingLessonEndsTheHand()
{
    QFETCH(bool, requesting);
    QFETCH(bool, ownView);
    QFETCH(QStringList, actions);
    QFETCH(bool, roomLeft);

    Scene scene;
    if (requesting)
        scene.session.Click(true, true);
    if (ownView)
        QVERIFY(scene.views.Add(QStringLiteral("own"), false, false));
    // The spy is created after the setup clicks, so it counts only what EndLesson and
    // LeaveBeforeClose emit.
    QSignalSpy left(&scene.session, &RaiseHandSession::RoomLeft);

    // Not in the room (the service never said so): the window need not wait.
    QVERIFY(!scene.session.LeaveBeforeClose());
    QVERIFY(left.isEmpty());

    // Every row must end in Idle with the timer stopped, an empty strip and Started false. Only
    // the sent actions and the RoomLeft count differ.
    scene.session.EndLesson();
    QCOMPARE(scene.actions, actions);
    QCOMPARE(int(scene.session.State()), int(raisehand::Idle));
    QVERIFY(!scene.Timeout()->isActive());
    QCOMPARE(left.size(), roomLeft ? 1 : 0);
    QVERIFY(scene.views.IsEmpty());
    QVERIFY(!scene.session.Started());
}

QTEST_MAIN(TestRaiseHandSession)
#include "tst_raisehandsession.moc"
