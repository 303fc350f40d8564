/*
 * Pins down how JsonAnswer reads service answers. Typed getters report a value as found only when
 * a top-level member has exactly the right JSON type. Each Parse method falls back to empty or
 * zero fields instead of failing on absent, mistyped, null or unparseable input. The course parser
 * follows member order inside each course: lessons copy only the course members met before
 * issueInfo. Records are flattened into pipe-separated strings, so each table row states the whole
 * expected result in one column.
 */
#include "JsonAnswer.h"

#include <QtTest>

#include <string>

// Records are compared through short descriptions, so a table row can state the
// whole expected result on one line.
namespace {

// Short form used throughout the expected strings.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Gives "uid|jg_name|jg_id" per institution, joined by ';'. An empty list gives an empty string,
// which compares equal to the QString() used in rows expecting none.
QString Describe(const std::vector<InstitutionInfo>& list)
{
    QStringList parts;
    for (const InstitutionInfo& info : list)
        parts << QStringLiteral("%1|%2|%3").arg(Q(info.uid), Q(info.jg_name), Q(info.jg_id));
    return parts.join(QLatin1Char(';'));
}

// Lesson fields in a fixed order, with is_delete as 0 or 1. type, img, name, issue and del show
// what the lesson took over from its course.
QString Describe(const ScheduleInfo& lesson)
{
    return QStringLiteral("%1|%2|%3|%4|type=%5|live=%6|img=%7|%8|%9|del=%10")
        .arg(Q(lesson.schedule_id), Q(lesson.title), Q(lesson.starTime), Q(lesson.endTime))
        .arg(lesson.course_type)
        .arg(lesson.live_status)
        .arg(Q(lesson.course_img), Q(lesson.course_name), Q(lesson.issue))
        .arg(int(lesson.is_delete));
}

// Course fields, then its lessons in braces, separated by ','. A course without lessons ends in
// "{}".
QString Describe(const std::vector<CourseInfo>& courses)
{
    QStringList parts;
    for (const CourseInfo& course : courses) {
        QStringList lessons;
        for (const ScheduleInfo& lesson : course.lessons)
            lessons << Describe(lesson);
        parts << QStringLiteral("%1|%2|%3|%4|%5|del=%6|priv=%7|sort=%8{%9}")
                     .arg(Q(course.course_id), Q(course.issue_id), Q(course.course_name), Q(course.issue),
                          Q(course.course_img))
                     .arg(int(course.is_delete))
                     .arg(int(course.isPrivateClass))
                     .arg(course.sort)
                     .arg(lessons.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(';'));
}

QString Describe(const std::vector<VideoItem>& items)
{
    QStringList parts;
    for (const VideoItem& item : items)
        parts << QStringLiteral("%1|%2|%3").arg(Q(item.url)).arg(item.value).arg(Q(item.text));
    return parts.join(QLatin1Char(';'));
}

QString Describe(const ClassEntryInfo& entry)
{
    const ImInfo& im = entry.imInfo;
    const QvinInfo& qvin = entry.qvinInfo;
    const VideoInfo& video = entry.videoInfo;
    // The first string ends in '|' and the second starts with uphoto, giving for example
    // "...|42|t9|p.png video=...".
    return QStringLiteral("im=%1|%2|%3|%4 qvin=%5|%6|%7|%8|%9|")
               .arg(Q(im.account), Q(im.token), Q(im.teacher_account), Q(im.chatroomId), Q(qvin.userSig),
                    Q(qvin.userID), Q(qvin.userName), Q(qvin.roomID), Q(qvin.teacheUserID)) +
           QStringLiteral("%1 video=%2|%3").arg(Q(qvin.uphoto), Q(video.rtmpPullUrl), Q(video.httpPullUrl));
}

// One answer with all three parts under data. It feeds both the live and the small-class rows, so
// only the parser chosen differs.
const char kEntry[] =
    R"({"flag":1,"data":{"imInfo":{"account":"s1","token":"tk","teacher_account":"t1","chatroomId":"99"},)"
    R"("qvinInfo":{"userSig":"sig","userID":"u1","userName":"小明","roomID":"42","teacheUserID":"t9","uphoto":"p.png"},)"
    R"("videoInfo":{"rtmpPullUrl":"rtmp://h/l","httpPullUrl":"http://h/l.flv"}}})";

}  // namespace

class TestJsonAnswer : public QObject {
    Q_OBJECT
private slots:
    void getInt_data();
    void getInt();
    void getString_data();
    void getString();
    void loginResult_data();
    void loginResult();
    void institutionList_data();
    void institutionList();
    void userInfo();
    void userInfoLeniency_data();
    void userInfoLeniency();
    void courseList_data();
    void courseList();
    void entries_data();
    void entries();
    void recordedVideo_data();
    void recordedVideo();
    void replayList_data();
    void replayList();
    void liveStatus_data();
    void liveStatus();
    void version_data();
    void version();
    void malformedBodiesGiveEmptyRecords_data();
    void malformedBodiesGiveEmptyRecords();
};

// Only top-level JSON integers that fit in 32 bits count. 2147483648 is refused while -2147483648
// passes; 7.0 is refused though it is whole; "7" and true are refused as the wrong type.
void TestJsonAnswer::getInt_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("found");
    QTest::newRow("integer") << QByteArray(R"({"k":7})") << 7 << true;
    QTest::newRow("negative") << QByteArray(R"({"k":-7})") << -7 << true;
    QTest::newRow("lowest 32-bit") << QByteArray(R"({"k":-2147483648})") << INT_MIN << true;
    QTest::newRow("above 32 bits") << QByteArray(R"({"k":2147483648})") << 0 << false;
    QTest::newRow("fraction") << QByteArray(R"({"k":7.0})") << 0 << false;
    QTest::newRow("text") << QByteArray(R"({"k":"7"})") << 0 << false;
    QTest::newRow("boolean") << QByteArray(R"({"k":true})") << 0 << false;
    QTest::newRow("null") << QByteArray(R"({"k":null})") << 0 << false;
    QTest::newRow("missing") << QByteArray(R"({"other":7})") << 0 << false;
    QTest::newRow("nested only") << QByteArray(R"({"data":{"k":7}})") << 0 << false;
}

void TestJsonAnswer::getInt()
{
    QFETCH(QByteArray, body);
    QFETCH(int, value);
    QFETCH(bool, found);
    const JsonAnswer answer(body.toStdString());
    // A value that is not found reads as 0 in every row.
    const JsonAnswer::IntValue result = answer.GetInt("k");
    QCOMPARE(result.value, value);
    QCOMPARE(result.found, found);
}

// An empty string still counts as found. The embedded zero survives because the value is a
// length-carrying std::string, giving the three bytes a, 0, b.
void TestJsonAnswer::getString_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("found");
    QTest::newRow("text") << QByteArray(R"({"k":"abc"})") << QByteArray("abc") << true;
    QTest::newRow("empty text is found") << QByteArray(R"({"k":""})") << QByteArray() << true;
    QTest::newRow("utf-8") << QStringLiteral(R"({"k":"课程"})").toUtf8() << QStringLiteral("课程").toUtf8() << true;
    QTest::newRow("escaped utf-8") << QByteArray(R"({"k":"\u8bfe"})") << QStringLiteral("课").toUtf8() << true;
    QTest::newRow("embedded zero") << QByteArray(R"({"k":"a\u0000b"})") << QByteArray("a\0b", 3) << true;
    QTest::newRow("number") << QByteArray(R"({"k":5})") << QByteArray() << false;
    QTest::newRow("object") << QByteArray(R"({"k":{}})") << QByteArray() << false;
    QTest::newRow("missing") << QByteArray("{}") << QByteArray() << false;
}

void TestJsonAnswer::getString()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, value);
    QFETCH(bool, found);
    const JsonAnswer answer(body.toStdString());
    const JsonAnswer::StringValue result = answer.GetString("k");
    QCOMPARE(QByteArray::fromStdString(result.value), value);
    QCOMPARE(result.found, found);
}

// Any integer flag other than 0 accepts the answer and marks a student, -1 included. A flag that
// is 0, missing or text refuses it, and the institution list is then dropped even when present.
void TestJsonAnswer::loginResult_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("institutions");
    const QByteArray list =
        R"("jg_info":[{"uid":"7","jg_name":"一中","jg_id":"3"},{"uid":"8","jg_name":"二中","jg_id":"4"}])";
    QTest::newRow("accepted") << "{\"flag\":1," + list + "}" << true << true << QStringLiteral("7|一中|3;8|二中|4");
    QTest::newRow("any non-zero flag") << "{\"flag\":-1," + list + "}" << true << true
                                       << QStringLiteral("7|一中|3;8|二中|4");
    QTest::newRow("accepted without list") << QByteArray(R"({"flag":1})") << true << true << QString();
    QTest::newRow("refused keeps no list") << "{\"flag\":0," + list + "}" << false << false << QString();
    QTest::newRow("flag missing") << "{" + list + "}" << false << false << QString();
    QTest::newRow("flag as text") << "{\"flag\":\"1\"," + list + "}" << false << false << QString();
}

void TestJsonAnswer::loginResult()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(bool, student);
    QFETCH(QString, institutions);
    const LoginResult result = JsonAnswer(body.toStdString()).ParseLoginResult();
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.isStudent, student);
    QCOMPARE(Describe(result.institutions), institutions);
}

// An element with any null member is dropped, even if that member is not one of the three read.
// Mistyped members read empty but keep the element, so uid 7 as a number gives "|A|". A non-object
// element gives "||". A jg_info that is not an array still leaves ok true.
void TestJsonAnswer::institutionList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("institutions");
    QTest::newRow("list in order")
        << QByteArray(
               R"({"flag":1,"jg_info":[{"jg_id":"3","uid":"7","jg_name":"A"},{"uid":"8","jg_name":"B","jg_id":"4"}]})")
        << true << QStringLiteral("7|A|3;8|B|4");
    QTest::newRow("element with a null member dropped")
        << QByteArray(
               R"({"flag":1,"jg_info":[{"uid":"7","jg_name":null,"jg_id":"9"},{"uid":"8","jg_name":"B","jg_id":"4"}]})")
        << true << QStringLiteral("8|B|4");
    QTest::newRow("null in an ignored member drops too")
        << QByteArray(R"({"flag":1,"jg_info":[{"uid":"7","jg_name":"A","jg_id":"9","logo":null}]})") << true
        << QString();
    QTest::newRow("other members ignored, mistyped read empty")
        << QByteArray(R"({"flag":1,"jg_info":[{"uid":7,"jg_name":"A","logo":"x.png"}]})") << true
        << QStringLiteral("|A|");
    QTest::newRow("student flag false skips the list")
        << QByteArray(R"({"flag":0,"jg_info":[{"uid":"7","jg_name":"A","jg_id":"3"}]})") << false << QString();
    QTest::newRow("jg_info not an array") << QByteArray(R"({"flag":1,"jg_info":{"uid":"7"}})") << true << QString();
    QTest::newRow("empty list") << QByteArray(R"({"flag":1,"jg_info":[]})") << true << QString();
    QTest::newRow("element not an object reads empty")
        << QByteArray(R"({"flag":1,"jg_info":["x",{"uid":"8","jg_name":"B","jg_id":"4"}]})") << true
        << QStringLiteral("||;8|B|4");
}

void TestJsonAnswer::institutionList()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, institutions);
    const InstitutionListResult result = JsonAnswer(body.toStdString()).ParseInstitutionList();
    QCOMPARE(result.ok, ok);
    QCOMPARE(Describe(result.institutions), institutions);
}

// The top-level uid and jg_id are never copied, so both stay empty. course_type text "1" and "4"
// become integers, and a missing live_status reads 0. Each lesson takes the image, name, issue and
// delete flag of its course. In the private course, lesson s3 becomes type 5 although its text
// says "1".
void TestJsonAnswer::userInfo()
{
    const QByteArray body =
        QStringLiteral(
            R"({"flag":1,"stamp_server_time":1700000000,"uphoto":"http://h/u.png","uname":"小明","jg_name":"一中","uid":"ignored",)"
            R"("courseInfo":[{"course_name":"数学","course_img":"m.png","course_id":"c1","issue_id":"i1","is_delete":false,)"
            R"("issue":"第一期","sort":2,"isPrivateClass":false,"issueInfo":[)"
            R"({"schedule_id":"s1","title":"第一课","starTime":"1700000000","endTime":"1700003600","course_type":"1","live_status":1},)"
            R"({"schedule_id":"s2","title":"第二课","starTime":"1700086400","endTime":"1700090000","course_type":"4"}]},)"
            R"({"course_name":"英语","course_img":"e.png","course_id":"c2","issue_id":"i2","is_delete":true,"issue":"春季",)"
            R"("sort":1,"isPrivateClass":true,"issueInfo":[{"schedule_id":"s3","title":"口语","starTime":"1","endTime":"2","course_type":"1","live_status":0}]}]})")
            .toUtf8();
    const UserInfo info = JsonAnswer(body.toStdString()).ParseUserInfo();
    QCOMPARE(info.stamp_server_time, 1700000000);
    QCOMPARE(Q(info.uphoto), QStringLiteral("http://h/u.png"));
    QCOMPARE(Q(info.uname), QStringLiteral("小明"));
    QCOMPARE(Q(info.jg_name), QStringLiteral("一中"));
    QVERIFY(info.uid.empty());
    QVERIFY(info.jg_id.empty());
    QCOMPARE(Describe(info.courseInfo),
             QStringLiteral("c1|i1|数学|第一期|m.png|del=0|priv=0|sort=2{"
                            "s1|第一课|1700000000|1700003600|type=1|live=1|img=m.png|数学|第一期|del=0,"
                            "s2|第二课|1700086400|1700090000|type=4|live=0|img=m.png|数学|第一期|del=0};"
                            "c2|i2|英语|春季|e.png|del=1|priv=1|sort=1{"
                            "s3|口语|1|2|type=5|live=0|img=e.png|英语|春季|del=1}"));
}

// One bad member costs only itself: a text server time reads 0 while uname "a" is still read, and
// a courseInfo that is null or an object gives no courses.
void TestJsonAnswer::userInfoLeniency_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("serverTime");
    QTest::addColumn<QString>("uname");
    QTest::addColumn<int>("courses");
    QTest::newRow("empty object") << QByteArray("{}") << 0 << QString() << 0;
    QTest::newRow("server time as text") << QByteArray(R"({"stamp_server_time":"1700000000","uname":"a"})") << 0
                                         << QStringLiteral("a") << 0;
    QTest::newRow("mistyped texts") << QByteArray(R"({"uname":5,"uphoto":[],"jg_name":{}})") << 0 << QString() << 0;
    QTest::newRow("courseInfo not an array")
        << QByteArray(R"({"courseInfo":{"course_id":"c1"}})") << 0 << QString() << 0;
    QTest::newRow("courseInfo null") << QByteArray(R"({"courseInfo":null})") << 0 << QString() << 0;
}

void TestJsonAnswer::userInfoLeniency()
{
    QFETCH(QByteArray, body);
    QFETCH(int, serverTime);
    QFETCH(QString, uname);
    QFETCH(int, courses);
    const UserInfo info = JsonAnswer(body.toStdString()).ParseUserInfo();
    QCOMPARE(info.stamp_server_time, serverTime);
    QCOMPARE(Q(info.uname), uname);
    QVERIFY(info.uphoto.empty());
    QVERIFY(info.jg_name.empty());
    QCOMPARE(int(info.courseInfo.size()), courses);
}

void TestJsonAnswer::courseList_data()
{
    // Each value is the courseInfo array alone, handed straight to the static course parser.
    QTest::addColumn<QByteArray>("courses");  // the "courseInfo" value
    QTest::addColumn<QString>("expected");
    // The first arg fills the type, the three-argument call fills img, name and issue, and the
    // last fills del.
    const QString lesson = QStringLiteral("s1|t|1|2|type=%1|live=0|img=%2|%3|%4|del=%5");
    const QByteArray l1 = R"([{"schedule_id":"s1","title":"t","starTime":"1","endTime":"2","course_type":"2"}])";

    // Both flags must be JSON booleans, so 1 reads as false.
    QTest::newRow("is_delete 1 is not true")
        << QByteArray(R"([{"course_id":"c","is_delete":1,"isPrivateClass":1,"issueInfo":[]}])")
        << QStringLiteral("c|||||del=0|priv=0|sort=0{}");
    // A null anywhere in a course drops it whole, lessons included, while the next course is kept.
    QTest::newRow("null member drops the course and its lessons")
        << QByteArray(R"([{"course_id":"c1","course_img":null,"issueInfo":[{"schedule_id":"s1"}]},{"course_id":"c2"}])")
        << QStringLiteral("c2|||||del=0|priv=0|sort=0{}");
    QTest::newRow("null after issueInfo still drops")
        << "[{\"course_id\":\"c1\",\"issueInfo\":" + l1 + ",\"sort\":null}]" << QString();
    // isPrivateClass seen before issueInfo turns the lesson type 2 into 5. Seen after, as in the
    // next row, the course is private but its lessons keep type 2.
    QTest::newRow("private class before issueInfo gives small class")
        << "[{\"isPrivateClass\":true,\"issueInfo\":" + l1 + "}]"
        << QStringLiteral("|||||del=0|priv=1|sort=0{%1}")
               .arg(lesson.arg(5).arg(QString(), QString(), QString()).arg(0));
    QTest::newRow("private class after issueInfo leaves lessons")
        << "[{\"issueInfo\":" + l1 + ",\"isPrivateClass\":true}]"
        << QStringLiteral("|||||del=0|priv=1|sort=0{%1}")
               .arg(lesson.arg(2).arg(QString(), QString(), QString()).arg(0));
    // Worked case: course_img is "a.png" before issueInfo and "b.png" after. The course ends with
    // b.png, but the lesson copied a.png, and name, issue and del stayed empty or 0 because they
    // came later.
    QTest::newRow("members after issueInfo do not reach lessons")
        << "[{\"course_img\":\"a.png\",\"issueInfo\":" + l1 +
               R"(,"course_name":"N","issue":"I","is_delete":true,"course_img":"b.png"}])"
        << QStringLiteral("||N|I|b.png|del=1|priv=0|sort=0{%1}")
               .arg(lesson.arg(2).arg("a.png", QString(), QString()).arg(0));
    QTest::newRow("members before issueInfo reach lessons")
        << R"([{"course_name":"N","issue":"I","is_delete":true,"course_img":"a.png","issueInfo":)" + l1 + "}]"
        << QStringLiteral("||N|I|a.png|del=1|priv=0|sort=0{%1}").arg(lesson.arg(2).arg("a.png", "N", "I").arg(1));
    // A second issueInfo appends to the first. Its lesson already sees course_name "N", which came
    // between the two.
    QTest::newRow("two issueInfo members append")
        << "[{\"issueInfo\":" + l1 + ",\"course_name\":\"N\",\"issueInfo\":" + l1 + "}]"
        << QStringLiteral("||N|||del=0|priv=0|sort=0{%1,%2}")
               .arg(lesson.arg(2).arg(QString(), QString(), QString()).arg(0),
                    lesson.arg(2).arg(QString(), "N", QString()).arg(0));
    // Mistyped members read empty or 0: "3" as sort gives 0, and an issueInfo object gives no
    // lessons.
    QTest::newRow("mistyped members read empty")
        << QByteArray(
               R"([{"course_id":5,"issue_id":true,"course_name":[],"sort":"3","issueInfo":{"schedule_id":"s1"}}])")
        << QStringLiteral("|||||del=0|priv=0|sort=0{}");
    // Courses keep their array order; sort is read but not used to reorder.
    QTest::newRow("sort and order kept") << QByteArray(R"([{"course_id":"b","sort":2},{"course_id":"a","sort":-1}])")
                                         << QStringLiteral("b|||||del=0|priv=0|sort=2{};a|||||del=0|priv=0|sort=-1{}");
    QTest::newRow("element not an object reads empty")
        << QByteArray(R"([7])") << QStringLiteral("|||||del=0|priv=0|sort=0{}");
    QTest::newRow("not an array") << QByteArray(R"({"course_id":"c"})") << QString();
}

void TestJsonAnswer::courseList()
{
    QFETCH(QByteArray, courses);
    QFETCH(QString, expected);
    // The table's JSON is parsed here and a parse error fails the row, so each row tests the
    // course parser rather than the JSON parser.
    rapidjson::Document value;
    value.Parse(courses.constData(), courses.size());
    QVERIFY(!value.HasParseError());
    QCOMPARE(Describe(JsonAnswer::ParseCourseList(value)), expected);
}

void TestJsonAnswer::entries_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("smallClass");
    QTest::addColumn<QString>("expected");
    const QString full = QStringLiteral("im=s1|tk|t1|99 qvin=sig|u1|小明|42|t9|p.png video=rtmp://h/l|http://h/l.flv");
    QTest::newRow("live entry") << QByteArray(kEntry) << false << full;
    // Even with a full video part present, the small-class parser leaves it empty.
    QTest::newRow("small-class entry leaves video empty")
        << QByteArray(kEntry) << true << QStringLiteral("im=s1|tk|t1|99 qvin=sig|u1|小明|42|t9|p.png video=|");
    QTest::newRow("no data") << QByteArray(R"({"flag":1})") << false << QStringLiteral("im=||| qvin=||||| video=|");
    QTest::newRow("data not an object") << QByteArray(R"({"data":[1]})") << false
                                        << QStringLiteral("im=||| qvin=||||| video=|");
    // Keys must match exactly: teacherUserID and userId are not read, a numeric userSig reads
    // empty, and a string imInfo gives an empty part. Meanwhile a lone rtmpPullUrl is still taken.
    QTest::newRow("parts mistyped or misnamed")
        << QByteArray(
               R"({"data":{"imInfo":"x","qvinInfo":{"teacherUserID":"t9","userId":"u1","userSig":5},"videoInfo":{"rtmpPullUrl":"r"}}})")
        << false << QStringLiteral("im=||| qvin=||||| video=r|");
    // The parts are looked up only under data.
    QTest::newRow("parts at top level are not read") << QByteArray(R"({"imInfo":{"account":"s1"},"data":{}})") << false
                                                     << QStringLiteral("im=||| qvin=||||| video=|");
}

void TestJsonAnswer::entries()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, smallClass);
    QFETCH(QString, expected);
    const JsonAnswer answer(body.toStdString());
    const ClassEntryInfo entry = smallClass ? answer.ParseSmallClassEntry() : answer.ParseLiveEntry();
    QCOMPARE(Describe(entry), expected);
    // The part parsers read the same members as the entry parsers.
    ClassEntryInfo parts;
    parts.imInfo = answer.ParseImInfo();
    parts.qvinInfo = answer.ParseQvinInfo();
    if (!smallClass)
        parts.videoInfo = answer.ParseVideoInfo();
    QCOMPARE(Describe(parts), expected);
}

void TestJsonAnswer::recordedVideo_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // value is 1 for any integer flag. url comes only with flag 1 and a chapterInfo object, and
    // text comes only with flag 2; any other integer flag, 0 included, leaves both empty. A
    // missing or text flag gives value 0.
    QTest::newRow("found") << QByteArray(R"({"flag":1,"chapterInfo":{"video_url":"http://h/v.mp4"},"msg":"ok"})")
                           << QStringLiteral("http://h/v.mp4|1|");
    QTest::newRow("service message")
        << QStringLiteral(R"({"flag":2,"msg":"视频转码中","chapterInfo":{"video_url":"u"}})").toUtf8()
        << QStringLiteral("|1|视频转码中");
    QTest::newRow("other flag") << QByteArray(R"({"flag":3,"chapterInfo":{"video_url":"u"},"msg":"m"})")
                                << QStringLiteral("|1|");
    QTest::newRow("flag 0 is still found") << QByteArray(R"({"flag":0,"msg":"m"})") << QStringLiteral("|1|");
    QTest::newRow("no flag") << QByteArray(R"({"chapterInfo":{"video_url":"u"},"msg":"m"})") << QStringLiteral("|0|");
    QTest::newRow("flag as text") << QByteArray(R"({"flag":"1","chapterInfo":{"video_url":"u"}})")
                                  << QStringLiteral("|0|");
    QTest::newRow("found without chapterInfo") << QByteArray(R"({"flag":1})") << QStringLiteral("|1|");
    QTest::newRow("chapterInfo not an object")
        << QByteArray(R"({"flag":1,"chapterInfo":"u"})") << QStringLiteral("|1|");
}

void TestJsonAnswer::recordedVideo()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    // The single record is wrapped in a one-element vector to reuse the list description.
    QCOMPARE(Describe({JsonAnswer(body.toStdString()).ParseRecordedVideo()}), expected);
}

void TestJsonAnswer::replayList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("segments");
    // The second segment lists its members in another order and pads its duration as " +30s",
    // which still reads 30.
    const QByteArray data =
        R"("data":{"videoInfo":[{"orig_video_play_url":"http://h/1.mp4","duration":"125","video_long_time":"02:05"},)"
        R"({"video_long_time":"00:30","duration":" +30s","orig_video_play_url":"http://h/2.mp4"}]})";
    const QString both = QStringLiteral("http://h/1.mp4|125|02:05;http://h/2.mp4|30|00:30");
    QTest::newRow("segments") << "{\"flag\":1," + data + "}" << 1 << both;
    // Only flag 2 skips the segments. The flag defaults to 0 when missing, and segments are read
    // for every other value.
    QTest::newRow("flag 2 means no replay") << "{\"flag\":2," + data + "}" << 2 << QString();
    QTest::newRow("other flags still read segments") << "{\"flag\":0," + data + "}" << 0 << both;
    QTest::newRow("no flag") << "{" + data + "}" << 0 << both;
    // Durations are read from text only: "12.5" gives 12, the number 30 gives 0, "abc" gives 0,
    // "-7" keeps its sign, and "99999999999" is capped at 2147483647.
    QTest::newRow("duration by the atoi rule")
        << QByteArray(
               R"({"flag":1,"data":{"videoInfo":[{"duration":"12.5"},{"duration":30},{"duration":"abc"},{"duration":"-7"},{"duration":"99999999999"}]}})")
        << 1 << QStringLiteral("|12|;|0|;|0|;|-7|;|2147483647|");
    QTest::newRow("videoInfo not an array")
        << QByteArray(R"({"flag":1,"data":{"videoInfo":{"duration":"1"}}})") << 1 << QString();
    QTest::newRow("videoInfo at top level is not read")
        << QByteArray(R"({"flag":1,"videoInfo":[{"duration":"1"}]})") << 1 << QString();
}

void TestJsonAnswer::replayList()
{
    QFETCH(QByteArray, body);
    QFETCH(int, flag);
    QFETCH(QString, segments);
    const ReplyListInfo list = JsonAnswer(body.toStdString()).ParseReplayList();
    QCOMPARE(list.flag, flag);
    QCOMPARE(Describe(list.segments), segments);
}

// Live requires a non-zero flag, 1 in these rows, and an integer status other than 0. A text,
// boolean or fractional status is not live.
void TestJsonAnswer::liveStatus_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("live");
    QTest::newRow("live") << QByteArray(R"({"flag":1,"status":1})") << true;
    QTest::newRow("any non-zero status") << QByteArray(R"({"flag":1,"status":-3})") << true;
    QTest::newRow("off") << QByteArray(R"({"flag":1,"status":0})") << false;
    QTest::newRow("flag 0") << QByteArray(R"({"flag":0,"status":1})") << false;
    QTest::newRow("no flag") << QByteArray(R"({"status":1})") << false;
    QTest::newRow("status as text") << QByteArray(R"({"flag":1,"status":"1"})") << false;
    QTest::newRow("status true") << QByteArray(R"({"flag":1,"status":true})") << false;
    QTest::newRow("status fraction") << QByteArray(R"({"flag":1,"status":1.0})") << false;
    QTest::newRow("status missing") << QByteArray(R"({"flag":1})") << false;
}

void TestJsonAnswer::liveStatus()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, live);
    QCOMPARE(JsonAnswer(body.toStdString()).ParseLiveStatus(), live);
}

void TestJsonAnswer::version_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("clientVersion");
    QTest::addColumn<int>("isCompulsion");
    QTest::addColumn<int>("isChangeVersion");
    QTest::newRow("given") << QByteArray(R"({"clientVersion":"1.3.2","isCompulsion":1,"isChangeVersion":1})")
                           << QStringLiteral("1.3.2") << 1 << 1;
    // Every mistyped member falls back to an empty text or 0.
    QTest::newRow("mistyped") << QByteArray(R"({"clientVersion":1.3,"isCompulsion":"1","isChangeVersion":true})")
                              << QString() << 0 << 0;
}

void TestJsonAnswer::version()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, clientVersion);
    QFETCH(int, isCompulsion);
    QFETCH(int, isChangeVersion);
    const VersionInfo version = JsonAnswer(body.toStdString()).ParseVersion();
    QCOMPARE(Q(version.clientVersion), clientVersion);
    QCOMPARE(version.isCompulsion, isCompulsion);
    QCOMPARE(version.isChangeVersion, isChangeVersion);
}

void TestJsonAnswer::malformedBodiesGiveEmptyRecords_data()
{
    QTest::addColumn<QByteArray>("body");
    // Every row is either unparseable or not a JSON object. This covers a lone surrogate escape,
    // text after the closing brace, and 200000 levels of nesting both at top level and under data.
    QTest::newRow("empty body of a failed request") << QByteArray();
    QTest::newRow("html error page") << QByteArray("<html><body>502 Bad Gateway</body></html>");
    QTest::newRow("cut short") << QByteArray(R"({"flag":1,"status":1,"uname":"a")");
    QTest::newRow("trailing garbage") << QByteArray(R"({"flag":1,"status":1,"uname":"a"} x)");
    QTest::newRow("array") << QByteArray(R"([{"flag":1,"status":1}])");
    QTest::newRow("text") << QByteArray(R"("flag")");
    QTest::newRow("number") << QByteArray("1");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("invalid utf-8 escapes") << QByteArray(R"({"flag":1,"uname":"\ud800"})");
    QTest::newRow("deeply nested") << QByteArray(200000, '[') + QByteArray(200000, ']');
    QTest::newRow("deeply nested inside an object") << "{\"flag\":1,\"data\":" + QByteArray(200000, '[') + "}";
}

void TestJsonAnswer::malformedBodiesGiveEmptyRecords()
{
    QFETCH(QByteArray, body);
    const JsonAnswer answer(body.toStdString());
    // Every getter and parser is run on the same body, and each must give its default: not found,
    // empty, 0, or value 0 for the recorded video.
    QVERIFY(!answer.GetInt("flag").found);
    QVERIFY(!answer.GetString("uname").found);
    const LoginResult login = answer.ParseLoginResult();
    QVERIFY(!login.ok && !login.isStudent && login.institutions.empty());
    const InstitutionListResult institutions = answer.ParseInstitutionList();
    QVERIFY(!institutions.ok && institutions.institutions.empty());
    const UserInfo user = answer.ParseUserInfo();
    QVERIFY(user.uname.empty() && user.uphoto.empty() && user.jg_name.empty());
    QCOMPARE(user.stamp_server_time, 0);
    QVERIFY(user.courseInfo.empty());
    QCOMPARE(Describe(answer.ParseLiveEntry()), QStringLiteral("im=||| qvin=||||| video=|"));
    QCOMPARE(Describe(answer.ParseSmallClassEntry()), QStringLiteral("im=||| qvin=||||| video=|"));
    QCOMPARE(Describe({answer.ParseRecordedVideo()}), QStringLiteral("|0|"));
    const ReplyListInfo replay = answer.ParseReplayList();
    QCOMPARE(replay.flag, 0);
    QVERIFY(replay.segments.empty());
    QVERIFY(!answer.ParseLiveStatus());
    const VersionInfo version = answer.ParseVersion();
    QVERIFY(version.clientVersion.empty());
    QCOMPARE(version.isCompulsion, 0);
    QCOMPARE(version.isChangeVersion, 0);
}

// No widgets are involved, so a core application suffices.
QTEST_GUILESS_MAIN(TestJsonAnswer)
#include "tst_jsonanswer.moc"
