// The teacher-control messages: which received payloads act and how they read
// (addressee, sender, "check" and the member list), and the exact members of what
// the student sends.
#include <QtTest>

#include <json/json.h>

#include <memory>
#include <string>

#include "LogRecorder.h"
#include "TeacherControlReader.h"
#include "TeacherControlWriter.h"

// Kind is used as a data-table column, which needs the metatype.
Q_DECLARE_METATYPE(TeacherControlMessage::Kind)

namespace {

// The reader's own id. Personal kinds act only when to_user_id equals it; ids of other students
// are ignored.
const std::string kSelf = "student_1";
// The teacher's id. Every control kind except enabledCamera acts only when it comes from this
// sender.
const std::string kTeacher = "teacher_9";
// Another student. Only an enabledCamera from this sender is read; every other kind from it is
// ignored.
const std::string kOther = "student_2";

using Kind = TeacherControlMessage::Kind;

// A new reader is built for each call, so no state passes between rows or between messages.
TeacherControlMessage ReadAs(const QString& from, const QString& data)
{
    return TeacherControlReader(kSelf, kTeacher).Read(from.toStdString(), data.toStdString());
}

// On a syntax error this returns a null value. Because writesExactMembers first requires the
// expected text to parse as an object, a broken written text fails the comparison instead of
// matching another null.
Json::Value Parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    // The whole string is parsed, so trailing text after the object counts as an error.
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return Json::Value(Json::nullValue);
    return value;
}

}  // namespace

class TestTeacherControl : public QObject {
    Q_OBJECT
private slots:
    void readsEveryKind_data();
    void readsEveryKind();
    void ignoresWhatDoesNotAct_data();
    void ignoresWhatDoesNotAct();
    void readsTheUserList();
    void wrongTypedUserListHoldsNobody_data();
    void wrongTypedUserListHoldsNobody();
    void writesExactMembers_data();
    void writesExactMembers();
    void writesStyledText();
};

void TestTeacherControl::readsEveryKind_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("data");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("check");

    const QString t = QString::fromStdString(kTeacher);
    // The user list is broadcast from the teacher to "all". With an empty list it still reads as
    // UserList.
    QTest::newRow("username") << t << R"({"type":"username","to_user_id":"all","user_list":[]})" << Kind::UserList
                              << false;
    QTest::newRow("switch whiteboard") << t << R"({"type":"switch whiteboard","to_user_id":"all"})"
                                       << Kind::SwitchWhiteboard << false;
    // Member order in the payload does not matter.
    QTest::newRow("switch screenshare") << t << R"({"to_user_id":"all","type":"switch screenshare"})"
                                        << Kind::SwitchScreenShare << false;
    // enabledCamera is read from any sender, because it reports the sender's own camera state.
    QTest::newRow("enabledCamera teacher")
        << t << R"({"type":"enabledCamera","check":true,"to_user_id":"all"})" << Kind::EnabledCamera << true;
    QTest::newRow("enabledCamera student")
        << QString::fromStdString(kOther) << R"({"type":"enabledCamera","check":true,"to_user_id":"all"})"
        << Kind::EnabledCamera << true;
    QTest::newRow("enabledCamera off") << QString::fromStdString(kOther)
                                       << R"({"type":"enabledCamera","check":false,"to_user_id":"all"})"
                                       << Kind::EnabledCamera << false;
    QTest::newRow("whiteboard control true")
        << t << R"({"type":"whiteboard control","check":true,"to_user_id":"student_1"})" << Kind::WhiteboardControl
        << true;
    // A missing "check" reads as false.
    QTest::newRow("whiteboard control no check")
        << t << R"({"type":"whiteboard control","to_user_id":"student_1"})" << Kind::WhiteboardControl << false;
    // A null "check" also reads as false.
    QTest::newRow("check null") << t << R"({"type":"whiteboard control","check":null,"to_user_id":"student_1"})"
                                << Kind::WhiteboardControl << false;
    // A numeric "check" is true when it is not zero: 1 gives true, 0 gives false, and 0.5 gives
    // true.
    QTest::newRow("check number 1") << t << R"({"type":"camera control","check":1,"to_user_id":"student_1"})"
                                    << Kind::CameraControl << true;
    QTest::newRow("check number 0") << t << R"({"type":"camera control","check":0,"to_user_id":"student_1"})"
                                    << Kind::CameraControl << false;
    QTest::newRow("check fraction") << t << R"({"type":"camera control","check":0.5,"to_user_id":"student_1"})"
                                    << Kind::CameraControl << true;
    // Only booleans and numbers count as "check". The string "true", an object and an array all
    // read as false, but the message still acts.
    QTest::newRow("check text") << t << R"({"type":"mic control","check":"true","to_user_id":"student_1"})"
                                << Kind::MicControl << false;
    QTest::newRow("check object") << t << R"({"type":"mic control","check":{"a":1},"to_user_id":"student_1"})"
                                  << Kind::MicControl << false;
    QTest::newRow("check array") << t << R"({"type":"mic control","check":[true],"to_user_id":"student_1"})"
                                 << Kind::MicControl << false;
    // This is indented, multi-line text of the kind the writer emits. Whitespace between members
    // does not change how it reads.
    QTest::newRow("mic control")
        << t << "{\n\t\"check\" : true,\n\t\"to_user_id\" : \"student_1\",\n\t\"type\" : \"mic control\"\n}"
        << Kind::MicControl << true;
    QTest::newRow("get out") << t << R"({"type":"get out","to_user_id":"student_1"})" << Kind::GetOut << false;
    // The teacher's answer to the student's camera request. Its "check" carries yes or no.
    QTest::newRow("camera answer yes") << t << R"({"type":"Is Can Open Camera","check":true,"to_user_id":"student_1"})"
                                       << Kind::CameraAnswer << true;
    QTest::newRow("camera answer no") << t << R"({"type":"Is Can Open Camera","check":false,"to_user_id":"student_1"})"
                                      << Kind::CameraAnswer << false;
    // Unknown extra members are ignored and do not stop the message from acting.
    QTest::newRow("extra members") << t << R"({"type":"get out","to_user_id":"student_1","x":[1,{}]})" << Kind::GetOut
                                   << false;
}

void TestTeacherControl::readsEveryKind()
{
    QFETCH(QString, from);
    QFETCH(QString, data);
    QFETCH(Kind, kind);
    QFETCH(bool, check);
    const TeacherControlMessage message = ReadAs(from, data);
    QCOMPARE(message.kind, kind);
    QCOMPARE(message.check, check);
    // fromUserId keeps the sender exactly as passed, including another student's id.
    QCOMPARE(QString::fromStdString(message.fromUserId), from);
}

void TestTeacherControl::ignoresWhatDoesNotAct_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("data");

    const QString t = QString::fromStdString(kTeacher);
    const QString s = QString::fromStdString(kOther);
    // Text that is not a complete JSON document is ignored: plain words, a cut-off object, and the
    // empty string.
    QTest::newRow("not JSON") << t << "get out";
    QTest::newRow("truncated") << t << R"({"type":"get out","to_user_id":"student_1")";
    QTest::newRow("empty") << t << "";
    // A top-level array or string is ignored even when it wraps a valid message.
    QTest::newRow("array") << t << R"([{"type":"get out","to_user_id":"student_1"}])";
    QTest::newRow("text") << t << R"("get out")";
    // Both "type" and "to_user_id" must be present as strings. A number, object or array in either
    // place is ignored.
    QTest::newRow("no type") << t << R"({"to_user_id":"student_1","check":true})";
    QTest::newRow("no addressee") << t << R"({"type":"get out"})";
    QTest::newRow("type number") << t << R"({"type":7,"to_user_id":"student_1"})";
    QTest::newRow("type object") << t << R"({"type":{"get out":1},"to_user_id":"student_1"})";
    QTest::newRow("addressee array") << t << R"({"type":"get out","to_user_id":["student_1"]})";
    // A personal kind addressed to another student is ignored.
    QTest::newRow("other student") << t << R"({"type":"get out","to_user_id":"student_2"})";
    QTest::newRow("unknown kind") << t << R"({"type":"dance","to_user_id":"all"})";
    // The type is matched case-sensitively.
    QTest::newRow("case differs") << t << R"({"type":"Get Out","to_user_id":"student_1"})";
    // Each kind has a fixed addressee. Personal kinds act only when sent to kSelf, and broadcast
    // kinds only when sent to "all"; the other form is ignored.
    QTest::newRow("own kind to all") << t << R"({"type":"get out","to_user_id":"all"})";
    QTest::newRow("all kind to own") << t << R"({"type":"switch whiteboard","to_user_id":"student_1"})";
    // "report name" is what the student writes to the teacher, so reading it back does nothing.
    QTest::newRow("report name") << t << R"({"type":"report name","to_user_id":"all"})";
    // Every kind except enabledCamera is ignored when another student sends it, even when
    // correctly addressed.
    QTest::newRow("student: username") << s << R"({"type":"username","to_user_id":"all","user_list":[]})";
    QTest::newRow("student: switch whiteboard") << s << R"({"type":"switch whiteboard","to_user_id":"all"})";
    QTest::newRow("student: switch screenshare") << s << R"({"type":"switch screenshare","to_user_id":"all"})";
    QTest::newRow("student: whiteboard control")
        << s << R"({"type":"whiteboard control","check":true,"to_user_id":"student_1"})";
    QTest::newRow("student: camera control")
        << s << R"({"type":"camera control","check":false,"to_user_id":"student_1"})";
    QTest::newRow("student: mic control") << s << R"({"type":"mic control","check":false,"to_user_id":"student_1"})";
    QTest::newRow("student: get out") << s << R"({"type":"get out","to_user_id":"student_1"})";
    QTest::newRow("student: camera answer")
        << s << R"({"type":"Is Can Open Camera","check":true,"to_user_id":"student_1"})";
    // A message from the reader's own id is ignored, and so is one with no sender.
    QTest::newRow("self: get out") << QString::fromStdString(kSelf) << R"({"type":"get out","to_user_id":"student_1"})";
    QTest::newRow("no sender: get out") << QString() << R"({"type":"get out","to_user_id":"student_1"})";
}

void TestTeacherControl::ignoresWhatDoesNotAct()
{
    QFETCH(QString, from);
    QFETCH(QString, data);
    // Silently: anyone in the group can send these, as often as they like.
    testsupport::LogRecorder log;
    const TeacherControlMessage message = ReadAs(from, data);
    QCOMPARE(message.kind, Kind::Ignored);
    QCOMPARE(log.Text(), QString());
}

void TestTeacherControl::readsTheUserList()
{
    // Eight entries: teacher_9, student_2, a bare string, an entry without user_id, one with a
    // numeric user_id, then student_4, student_5 and student_6.
    const QString data = R"json({"to_user_id":"all","type":"username","user_list":[
        {"user_id":"teacher_9","user_name":"王老师","is_video_active":true,"photo":"https://img.example/t.png"},
        {"user_id":"student_2","user_name":"<b>小明</b>","is_video_active":false,"photo":"HTTP://img/2.png"},
        "student_3",
        {"user_name":"无名"},
        {"user_id":7,"user_name":"数字"},
        {"user_id":"student_4","user_name":["x"],"is_video_active":"yes","photo":"file:///etc/passwd"},
        {"user_id":"student_5","photo":"javascript:alert(1)","is_video_active":1},
        {"user_id":"student_6","photo":"http:///img/6.png"}
    ]})json";
    const TeacherControlMessage message = ReadAs(QString::fromStdString(kTeacher), data);
    QCOMPARE(message.kind, Kind::UserList);
    // The bare string and the entries without a string user_id are dropped. The other five stay in
    // their order: teacher_9, student_2, student_4, student_5, student_6.
    QCOMPARE(int(message.members.size()), 5);

    const TeacherControlMember& teacher = message.members[0];
    QCOMPARE(teacher.userId, std::string("teacher_9"));
    // Names are kept as given, with no change to their characters.
    QCOMPARE(QString::fromStdString(teacher.userName), QStringLiteral("王老师"));
    QVERIFY(teacher.videoActive);
    QCOMPARE(teacher.photo, std::string("https://img.example/t.png"));

    const TeacherControlMember& markup = message.members[1];
    // Markup in a name is kept verbatim, not stripped.
    QCOMPARE(QString::fromStdString(markup.userName), QStringLiteral("<b>小明</b>"));
    QVERIFY(!markup.videoActive);
    // An upper-case HTTP scheme is accepted for the photo.
    QCOMPARE(markup.photo, std::string("HTTP://img/2.png"));

    // A wrong-typed field becomes empty or false, but the entry is kept as long as user_id is a
    // string.
    const TeacherControlMember& wrongTypes = message.members[2];
    QCOMPARE(wrongTypes.userId, std::string("student_4"));
    QVERIFY(wrongTypes.userName.empty());
    QVERIFY(!wrongTypes.videoActive);
    // This photo is a string, yet it is still emptied; the row only proves that this file: address
    // is refused.
    QVERIFY(wrongTypes.photo.empty());

    // "is_video_active" reads as "check" does: a number other than zero is true.
    const TeacherControlMember& script = message.members[3];
    QCOMPARE(script.userId, std::string("student_5"));
    // A javascript: photo is emptied, while the numeric is_video_active still counts.
    QVERIFY(script.photo.empty());
    QVERIFY(script.videoActive);

    // A photo address must name a host.
    QVERIFY(message.members[4].photo.empty());
}

void TestTeacherControl::wrongTypedUserListHoldsNobody_data()
{
    QTest::addColumn<QString>("list");
    // "missing" inserts nothing, so the message has no user_list at all.
    QTest::newRow("missing") << QString();
    QTest::newRow("object") << R"(,"user_list":{"user_id":"student_2"})";
    QTest::newRow("text") << R"(,"user_list":"student_2")";
    QTest::newRow("null") << R"(,"user_list":null)";
    // The inner array holds no object directly, so nobody is read from it.
    QTest::newRow("nested arrays") << R"(,"user_list":[[{"user_id":"student_2"}]])";
}

void TestTeacherControl::wrongTypedUserListHoldsNobody()
{
    QFETCH(QString, list);
    // %1 places the row's fragment right after to_user_id. For example, "null" yields
    // {"type":"username","to_user_id":"all","user_list":null}.
    const QString data = QStringLiteral(R"({"type":"username","to_user_id":"all"%1})").arg(list);
    const TeacherControlMessage message = ReadAs(QString::fromStdString(kTeacher), data);
    // A bad or missing list leaves the kind as UserList with no members, rather than ignoring the
    // message.
    QCOMPARE(message.kind, Kind::UserList);
    QVERIFY(message.members.empty());
}

void TestTeacherControl::writesExactMembers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    using namespace teacher_control_writer;
    // The name holds a quote and markup. Because the texts are compared after parsing, the quote
    // must be escaped correctly and the markup passed through.
    QTest::newRow("report name")
        << QString::fromStdString(ReportName("李雷\"<i>", "https://img/s.png", kTeacher))
        << R"({"photo":"https://img/s.png","to_user_id":"teacher_9","type":"report name","user_name":"李雷\"<i>"})";
    // The camera request carries no "check" member.
    QTest::newRow("camera request") << QString::fromStdString(CameraRequest(kTeacher))
                                    << R"({"to_user_id":"teacher_9","type":"Is Can Open Camera"})";
    // CameraState is always addressed to "all", whatever the state.
    QTest::newRow("camera on") << QString::fromStdString(CameraState(true))
                               << R"({"check":true,"to_user_id":"all","type":"enabledCamera"})";
    QTest::newRow("camera off") << QString::fromStdString(CameraState(false))
                                << R"({"check":false,"to_user_id":"all","type":"enabledCamera"})";
    // Homework is addressed to the id passed in, with "check" saying uploaded or deleted.
    QTest::newRow("homework uploaded") << QString::fromStdString(Homework(true, kTeacher))
                                       << R"({"check":true,"to_user_id":"teacher_9","type":"homework"})";
    QTest::newRow("homework deleted") << QString::fromStdString(Homework(false, kTeacher))
                                      << R"({"check":false,"to_user_id":"teacher_9","type":"homework"})";
}

void TestTeacherControl::writesExactMembers()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Comparing parsed trees ignores member order and whitespace, but any extra, missing or
    // differently typed member fails.
    const Json::Value written = Parse(text.toStdString());
    const Json::Value wanted = Parse(expected.toStdString());
    QVERIFY(wanted.isObject());
    // On failure the written text is printed.
    QVERIFY2(written == wanted, qPrintable(text));
}

void TestTeacherControl::writesStyledText()
{
    // Indented over several lines, members in key order, and readable by the
    // reader on the other side when addressed back.
    const QString text = QString::fromStdString(teacher_control_writer::CameraState(true));
    // Three members, each on its own line, plus the braces give at least four line breaks.
    QVERIFY(text.count(QLatin1Char('\n')) >= 4);
    const int check = text.indexOf(QLatin1String("\"check\""));
    const int to = text.indexOf(QLatin1String("\"to_user_id\""));
    const int type = text.indexOf(QLatin1String("\"type\""));
    // The keys must appear in key order: check, then to_user_id, then type.
    QVERIFY(check >= 0 && check < to && to < type);
    // Another student's id is used as the sender because enabledCamera acts from any sender and is
    // written to "all".
    const TeacherControlMessage back = ReadAs(QString::fromStdString(kOther), text);
    QCOMPARE(back.kind, Kind::EnabledCamera);
    QVERIFY(back.check);
}

QTEST_GUILESS_MAIN(TestTeacherControl)
#include "tst_teachercontrol.moc"
