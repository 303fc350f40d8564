// The raise-hand messages on their own: the student's text as the teacher side
// reads it, and what each teacher message does in each button state.
#include "RaiseHandProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using raisehand::TeacherStep;
// Registering TeacherStep lets it serve as a data column type and be compared with QCOMPARE.
Q_DECLARE_METATYPE(raisehand::TeacherStep)

class TestRaiseHandProtocol : public QObject {
    Q_OBJECT
private slots:
    void studentMessageHasTheStyledLayout();
    void studentMessageEscapesItsTexts();
    void teacherMessagesAreReadLeniently_data();
    void teacherMessagesAreReadLeniently();
    void teacherStepFollowsAddressAndState_data();
    void teacherStepFollowsAddressAndState();
    void onlyCustomMessagesOfTheKnownTeacherAct_data();
    void onlyCustomMessagesOfTheKnownTeacherAct();
};

void TestRaiseHandProtocol::studentMessageHasTheStyledLayout()
{
    // The whole text is compared: keys in alphabetical order, one per line with a three-space
    // indent, and a closing newline, so any change of layout fails here.
    QCOMPARE(QString::fromStdString(raisehand::WriteStudentMessage("request", "20001")),
             QStringLiteral("{\n"
                            "   \"action\" : \"request\",\n"
                            "   \"type\" : \"interact class\",\n"
                            "   \"zantrel_student_id\" : \"20001\"\n"
                            "}\n"));
    // An empty id is still written as an empty string member rather than left out.
    QCOMPARE(QString::fromStdString(raisehand::WriteStudentMessage("exit room", "")),
             QStringLiteral("{\n"
                            "   \"action\" : \"exit room\",\n"
                            "   \"type\" : \"interact class\",\n"
                            "   \"zantrel_student_id\" : \"\"\n"
                            "}\n"));
}

void TestRaiseHandProtocol::studentMessageEscapesItsTexts()
{
    // An id from the entry record cannot break the object, whatever it holds.
    const std::string id = "a\"b\\c\n\x01学";
    const std::string text = raisehand::WriteStudentMessage("cancel", id);
    QVERIFY(text.find("\\u5b66") != std::string::npos);
    QVERIFY(text.find("\\u0001") != std::string::npos);
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    QVERIFY(document.isObject());
    QCOMPARE(document.object().value("zantrel_student_id").toString(), QString::fromStdString(id));
    QCOMPARE(document.object().value("action").toString(), QStringLiteral("cancel"));
    // Exactly three members: no id can add a member of its own or split the object.
    QCOMPARE(document.object().size(), 3);
}

void TestRaiseHandProtocol::teacherMessagesAreReadLeniently_data()
{
    QTest::addColumn<QByteArray>("attachment");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    // An unknown member such as "x" is skipped, and a missing message reads as empty.
    QTest::newRow("accept") << QByteArray(R"({"zantrel_student_uid":"20001","action":"accept","x":1})") << true
                            << "20001"
                            << "accept"
                            << "";
    // With no uid member the message stays valid and the uid reads as empty, which addresses every
    // student.
    QTest::newRow("reject with reason") << QByteArray(R"({"action":"reject","message":"请稍等"})") << true << ""
                                        << "reject"
                                        << "请稍等";
    // A numeric uid is turned into its decimal text.
    QTest::newRow("uid as number") << QByteArray(R"({"zantrel_student_uid":20001,"action":"kickout"})") << true
                                   << "20001"
                                   << "kickout"
                                   << "";
    // 12345678901234567 is above 2^53 (9007199254740992), where a double would round it; the exact
    // digits are required, so the number must be read as a whole 64-bit integer.
    QTest::newRow("uid past 2^53") << QByteArray(R"({"zantrel_student_uid":12345678901234567,"action":"accept"})")
                                   << true << "12345678901234567"
                                   << "accept"
                                   << "";
    // 2.0001e4 is 20001.0, a whole value, so it is accepted and written without a fraction.
    QTest::newRow("uid as a whole real") << QByteArray(R"({"zantrel_student_uid":2.0001e4,"action":"accept"})") << true
                                         << "20001"
                                         << "accept"
                                         << "";
    // 9223372036854775808 is 2^63, one past the largest signed 64-bit value; the message is
    // rejected rather than clamped.
    QTest::newRow("uid past 2^63") << QByteArray(R"({"zantrel_student_uid":9223372036854775808,"action":"accept"})")
                                   << false << ""
                                   << "accept"
                                   << "";
    QTest::newRow("uid a boolean") << QByteArray(R"({"zantrel_student_uid":true,"action":"accept"})") << false << ""
                                   << "accept"
                                   << "";
    // A null uid counts as absent, unlike a boolean, array or fraction, each of which rejects the
    // whole message.
    QTest::newRow("uid null") << QByteArray(R"({"zantrel_student_uid":null,"action":"accept"})") << true << ""
                              << "accept"
                              << "";
    QTest::newRow("uid of another kind") << QByteArray(R"({"zantrel_student_uid":["20001"],"action":"accept"})")
                                         << false << ""
                                         << "accept"
                                         << "";
    QTest::newRow("uid a fraction") << QByteArray(R"({"zantrel_student_uid":1.5,"action":"accept"})") << false << ""
                                    << "accept"
                                    << "";
    // Wrong types for action or message are lenient: the members read as empty and the message
    // stays valid, unlike a uid of the wrong type.
    QTest::newRow("members of wrong types") << QByteArray(R"({"action":1,"message":{}})") << true << ""
                                            << ""
                                            << "";
    // Text that is not JSON, a top-level array, a cut-short object and empty input are each
    // invalid.
    QTest::newRow("not json") << QByteArray("accept") << false << ""
                              << ""
                              << "";
    QTest::newRow("an array") << QByteArray(R"(["accept"])") << false << ""
                              << ""
                              << "";
    QTest::newRow("cut short") << QByteArray(R"({"action":"accept")") << false << ""
                               << ""
                               << "";
    QTest::newRow("empty") << QByteArray() << false << ""
                           << ""
                           << "";
    // 1001 nested arrays go past the reader's depth limit, at the top level and inside a member
    // alike, and make the message invalid.
    QTest::newRow("deep nesting") << QByteArray(1001, '[') + QByteArray(1001, ']') << false << ""
                                  << ""
                                  << "";
    QTest::newRow("deep inside the message")
        << QByteArray(R"({"action":"accept","x":)") + QByteArray(1001, '[') + QByteArray(1001, ']') + "}" << false << ""
        << ""
        << "";
}

void TestRaiseHandProtocol::teacherMessagesAreReadLeniently()
{
    QFETCH(QByteArray, attachment);
    QFETCH(bool, valid);
    QFETCH(QString, uid);
    QFETCH(QString, action);
    QFETCH(QString, message);
    const raisehand::TeacherMessage read = raisehand::ReadTeacherMessage(attachment.toStdString());
    QCOMPARE(read.valid, valid);
    // The fields of an invalid message are not checked.
    if (!valid)
        return;
    QCOMPARE(QString::fromStdString(read.studentUid), uid);
    QCOMPARE(QString::fromStdString(read.action), action);
    QCOMPARE(QString::fromStdString(read.message), message);
}

void TestRaiseHandProtocol::teacherStepFollowsAddressAndState_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("state");
    QTest::addColumn<TeacherStep>("step");
    // The states are passed as plain ints because the column and DecideTeacherStep take an int.
    const int idle = raisehand::Idle, requesting = raisehand::Requesting, inRoom = raisehand::InRoom;
    // An empty uid addresses everyone, so its accept acts like one addressed to this student.
    QTest::newRow("accept while requesting") << "20001"
                                             << "accept" << requesting << TeacherStep::Accept;
    QTest::newRow("accept for everyone") << ""
                                         << "accept" << requesting << TeacherStep::Accept;
    // An accept or reject outside the requesting state, a kickout outside the room, and an unknown
    // action all give StopTimer instead of acting.
    QTest::newRow("accept while idle") << "20001"
                                       << "accept" << idle << TeacherStep::StopTimer;
    QTest::newRow("accept in the room") << "20001"
                                        << "accept" << inRoom << TeacherStep::StopTimer;
    QTest::newRow("reject while requesting") << "20001"
                                             << "reject" << requesting << TeacherStep::Reject;
    QTest::newRow("reject in the room") << ""
                                        << "reject" << inRoom << TeacherStep::StopTimer;
    QTest::newRow("kickout in the room") << "20001"
                                         << "kickout" << inRoom << TeacherStep::Kickout;
    QTest::newRow("kickout while requesting") << "20001"
                                              << "kickout" << requesting << TeacherStep::StopTimer;
    QTest::newRow("unknown action") << "20001"
                                    << "wave" << requesting << TeacherStep::StopTimer;
    // A message for another student's uid is ignored in every state, whatever its action.
    QTest::newRow("another student") << "20002"
                                     << "accept" << requesting << TeacherStep::Ignore;
    QTest::newRow("another student's kickout") << "20002"
                                               << "kickout" << inRoom << TeacherStep::Ignore;
}

void TestRaiseHandProtocol::teacherStepFollowsAddressAndState()
{
    QFETCH(QString, uid);
    QFETCH(QString, action);
    QFETCH(int, state);
    QFETCH(TeacherStep, step);
    raisehand::TeacherMessage message;
    message.valid = true;
    message.studentUid = uid.toStdString();
    message.action = action.toStdString();
    QCOMPARE(raisehand::DecideTeacherStep(message, state, "20001"), step);
    // The same message marked invalid must be ignored whatever its action or state.
    message.valid = false;
    QCOMPARE(raisehand::DecideTeacherStep(message, state, "20001"), TeacherStep::Ignore);
}

void TestRaiseHandProtocol::onlyCustomMessagesOfTheKnownTeacherAct_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<bool>("acts");
    // Type 100 is the custom message kind here; only such a message from the sender equal to the
    // known teacher account acts.
    QTest::newRow("custom from the teacher") << 100 << "tea_502"
                                             << "tea_502" << true;
    QTest::newRow("text from the teacher") << 0 << "tea_502"
                                           << "tea_502" << false;
    QTest::newRow("custom from a student") << 100 << "stu_20002"
                                           << "tea_502" << false;
    // An unknown teacher account, left empty, does not match an empty sender, so nothing acts.
    QTest::newRow("teacher account unknown") << 100 << ""
                                             << "" << false;
}

void TestRaiseHandProtocol::onlyCustomMessagesOfTheKnownTeacherAct()
{
    QFETCH(int, type);
    QFETCH(QString, sender);
    QFETCH(QString, teacher);
    QFETCH(bool, acts);
    QCOMPARE(raisehand::IsTeacherMessage(type, sender.toStdString(), teacher.toStdString()), acts);
}

// The protocol functions need no application object, so the test runs without one.
QTEST_APPLESS_MAIN(TestRaiseHandProtocol)
#include "tst_raisehandprotocol.moc"
