#include "SchoolStandin.h"
#include "common/RawHttp.h"
#include "web/JsonValue.h"
#include "web/LessonCredentials.h"
#include "web/WebPaths.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

using school::DemoData;
using school::JsonValue;
using school::SchoolStandin;
namespace paths = school::paths;

namespace {

// The query as the client's URL query object writes it.
QByteArray target(const char* path, const QList<QPair<QString, QString>>& items)
{
    // The items go through QUrlQuery in fully encoded form, so reserved characters in values reach
    // the server escaped; e.g. ("uid", "20001") gives "path?uid=20001", and a space in a value
    // becomes %20.
    QUrlQuery query;
    for (const auto& item : items) {
        query.addQueryItem(item.first, item.second);
    }
    QByteArray t = path;
    t += '?';
    t += query.toString(QUrl::FullyEncoded).toUtf8();
    return t;
}

// True when the keys appear in the text in this order (first occurrence of each,
// searched from where the previous one was found).
bool inOrder(const QByteArray& text, const QStringList& keys)
{
    // Each key is searched as the quoted name followed by a colon, starting one byte after the
    // previous hit; e.g. in {"flag":1,"jg_info":[]} "flag": is found at 1 and "jg_info": after it,
    // but the keys in the other order return false.
    int from = 0;
    for (const QString& key : keys) {
        const int at = text.indexOf('"' + key.toUtf8() + "\":", from);
        if (at < 0) {
            return false;
        }
        from = at + 1;
    }
    return true;
}

QStringList keysOf(const QJsonObject& o)
{
    // Sorting both the answer's keys and the expected list lets key sets be compared without
    // regard to order.
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

class FixedCredentials final : public school::LessonCredentials {
public:
    // Fixed prefixes let the test tell that these credentials were used: "sig-" plus the user id,
    // and "token-" plus the chat account.
    QString UserSignature(const QString& userId) override { return QStringLiteral("sig-") + userId; }
    QString ChatRoomToken(const QString& account) override { return QStringLiteral("token-") + account; }
};

}  // namespace

class TestSchoolWebService : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void jsonTextEscaping_data();
    void jsonTextEscaping();
    void accountSignIn_data();
    void accountSignIn();
    void institutionList();
    void scheduleListShape();
    void demoDataCoversEveryKind();
    void demoDataLookups_data();
    void demoDataLookups();
    void demoDataLessonChangedInACopyOnly();
    void lessonEntries_data();
    void lessonEntries();
    void entriesUseAttachedCredentials();
    void endpointsFollowScripts();
    void qrPictureAndPictures();
    void homeworkRoundTrip();
    void homeworkOverTheSizeLimitIsRefused();
    void versionAnswerFollowsData();

private:
    QJsonObject getJson(const QByteArray& t, QByteArray* raw = nullptr);

    SchoolStandin* standin_ = nullptr;
};

void TestSchoolWebService::init()
{
    standin_ = new SchoolStandin;
    QVERIFY(standin_->Start());
}

void TestSchoolWebService::cleanup()
{
    delete standin_;
    standin_ = nullptr;
}

QJsonObject TestSchoolWebService::getJson(const QByteArray& t, QByteArray* raw)
{
    const auto r = rawhttp::get(standin_->WebPort(), t);
    if (raw) {
        *raw = r.body;
    }
    // A prefix check, so a charset parameter after the media type is accepted.
    if (r.status != 200 || !r.header("Content-Type").startsWith("application/json")) {
        qWarning() << "unexpected answer" << r.status << r.head;
        return {};
    }
    return QJsonDocument::fromJson(r.body).object();
}

void TestSchoolWebService::jsonTextEscaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote and backslash") << QStringLiteral("say \"hi\" \\ back");
    QTest::newRow("line breaks and tab") << QStringLiteral("a\r\nb\tc");
    QTest::newRow("control characters") << QString::fromUtf8("\x01\x1f\x7f");
    QTest::newRow("Chinese and beyond the basic plane") << QString::fromUtf8("林小雨 \xF0\x9F\x98\x80");
    QTest::newRow("empty") << QString();
}

void TestSchoolWebService::jsonTextEscaping()
{
    // Names in the demo data may hold anything; the answers must stay valid JSON.
    QFETCH(QString, text);
    // Builds an object holding the text, a null and an array with the service's own JSON writer,
    // then parses it back with Qt's parser, which must accept it and return the same text.
    const QByteArray json =
        school::JsonValue::Object({{"t", text}, {"n", JsonValue()}, {"a", JsonValue::Array({1, true})}}).ToJson();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(o.value("t").toString(), text);
    QVERIFY(o.value("n").isNull());
    QCOMPARE(o.value("a").toArray(), (QJsonArray{1, true}));
}

void TestSchoolWebService::accountSignIn_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("institutions");

    QTest::newRow("two institutions") << "13800000000"
                                      << "demo1234" << 1 << 2;
    QTest::newRow("one institution") << "13800000001"
                                     << "demo1234" << 1 << 1;
    QTest::newRow("no institution") << "13800000002"
                                    << "demo1234" << 1 << 0;
    QTest::newRow("wrong password") << "13800000000"
                                    << "demo12345" << 0 << 0;
    // Passwords are compared case-sensitively; the upper-case form is refused.
    QTest::newRow("password in other case") << "13800000000"
                                            << "DEMO1234" << 0 << 0;
    QTest::newRow("empty password") << "13800000000"
                                    << "" << 0 << 0;
    QTest::newRow("unknown account") << "13900000000"
                                     << "demo1234" << 0 << 0;
    // This account exists only in the data copy the test sets up, with a password that needs
    // escaping for every reserved query character it holds.
    QTest::newRow("special characters") << "13800000009" << QString::fromUtf8("a+b &c=d#%中") << 1 << 1;
}

void TestSchoolWebService::accountSignIn()
{
    QFETCH(QString, phone);
    QFETCH(QString, password);
    QFETCH(int, flag);
    QFETCH(int, institutions);

    // An account whose password needs every kind of escaping in a query.
    DemoData data = standin_->Web().GetDemoData();
    data.accounts.append({QStringLiteral("13800000009"), QString::fromUtf8("a+b &c=d#%中"), 1});
    standin_->Web().SetDemoData(data);

    QByteArray raw;
    const QJsonObject answer = getJson(target(paths::kAccountLogin, {{"phone", phone}, {"password", password}}), &raw);
    QCOMPARE(answer.value("flag").toInt(-1), flag);
    QVERIFY(answer.value("jg_info").isArray());
    const QJsonArray list = answer.value("jg_info").toArray();
    QCOMPARE(list.size(), institutions);
    if (flag == 1) {
        // For an accepted sign-in, the expected institutions come from the student the account
        // points to, in the same order as the answer's list.
        const DemoData::Student& student = data.students.at(data.FindAccount(phone)->student);
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject o = list.at(i).toObject();
            QCOMPARE(keysOf(o), sorted({"uid", "jg_name", "jg_id"}));
            QCOMPARE(o.value("uid").toString(), student.institutions.at(i).uid);
            QCOMPARE(o.value("jg_name").toString(), student.institutions.at(i).jgName);
            QCOMPARE(o.value("jg_id").toString(), student.institutions.at(i).jgId);
        }
        // In the raw text the flag comes before the institution list.
        QVERIFY(inOrder(raw, {"flag", "jg_info"}));
    } else {
        // A refused sign-in is expected to carry a non-empty msg.
        QVERIFY(!answer.value("msg").toString().isEmpty());
    }
}

void TestSchoolWebService::institutionList()
{
    const QJsonObject known = getJson(target(paths::kInstitutionList, {{"uid", "20002"}, {"is_telephone", "1"}}));
    QCOMPARE(known.value("flag").toInt(), 1);
    QCOMPARE(known.value("jg_info").toArray().size(), 2);
    QCOMPARE(known.value("jg_info").toArray().at(1).toObject().value("jg_name").toString(), QStringLiteral("启明学堂"));

    const QJsonObject unknown = getJson(target(paths::kInstitutionList, {{"uid", "99"}, {"is_telephone", "2"}}));
    QCOMPARE(unknown.value("flag").toInt(-1), 0);
    QCOMPARE(unknown.value("jg_info").toArray().size(), 0);
}

void TestSchoolWebService::scheduleListShape()
{
    DemoData data = standin_->Web().GetDemoData();
    // A fixed server time lets the stamp be compared exactly; the stamp must be a JSON number.
    data.serverTime = 1700000000;
    standin_->Web().SetDemoData(data);

    QByteArray raw;
    const QJsonObject answer = getJson(target(paths::kScheduleList, {{"uid", "20001"}}), &raw);
    QVERIFY(inOrder(raw, {"stamp_server_time", "uphoto", "uname", "jg_name", "courseInfo"}));
    QVERIFY(answer.value("stamp_server_time").isDouble());
    QCOMPARE(answer.value("stamp_server_time").toInt(), 1700000000);
    QCOMPARE(answer.value("uname").toString(), data.students.at(0).name);
    QCOMPARE(answer.value("uphoto").toString(), standin_->BaseUrl() + data.students.at(0).photoPath);
    QCOMPARE(answer.value("jg_name").toString(), QStringLiteral("星辰教育"));

    const auto& terms = data.InstitutionOfUid("20001")->terms;
    const QJsonArray courses = answer.value("courseInfo").toArray();
    QCOMPARE(courses.size(), terms.size());
    const QStringList courseKeys{"course_name", "course_img", "course_id",      "issue_id", "is_delete",
                                 "issue",       "sort",       "isPrivateClass", "issueInfo"};
    const QStringList lessonKeys{"schedule_id", "title", "starTime", "endTime", "course_type", "live_status"};
    // inOrder looks only at the first occurrence of each key, so this checks the key order of the
    // first course and of its first lesson.
    QVERIFY(inOrder(raw, courseKeys));
    QVERIFY(inOrder(raw, lessonKeys));
    for (int c = 0; c < courses.size(); ++c) {
        const QJsonObject course = courses.at(c).toObject();
        const DemoData::Term& term = terms.at(c);
        QCOMPARE(keysOf(course), sorted(courseKeys));
        QCOMPARE(course.value("issue_id").toString(), term.issueId);
        QCOMPARE(course.value("course_img").toString(), standin_->BaseUrl() + term.coverPath);
        QVERIFY(course.value("is_delete").isBool());
        QCOMPARE(course.value("is_delete").toBool(), term.isDelete);
        QVERIFY(course.value("isPrivateClass").isBool());
        QVERIFY(course.value("sort").isDouble());
        const QJsonArray lessons = course.value("issueInfo").toArray();
        QCOMPARE(lessons.size(), term.lessons.size());
        for (int l = 0; l < lessons.size(); ++l) {
            const QJsonObject lesson = lessons.at(l).toObject();
            QCOMPARE(keysOf(lesson), sorted(lessonKeys));
            QCOMPARE(lesson.value("schedule_id").toString(), term.lessons.at(l).scheduleId);
            // Lesson times and the course type are sent as strings of their numbers, while
            // live_status, sort and the stamp are JSON numbers.
            QCOMPARE(lesson.value("starTime").toString(), QString::number(term.lessons.at(l).startTime));
            QCOMPARE(lesson.value("endTime").toString(), QString::number(term.lessons.at(l).endTime));
            QVERIFY(lesson.value("course_type").isString());
            QCOMPARE(lesson.value("course_type").toString(), QString::number(term.lessons.at(l).courseType));
            QVERIFY(lesson.value("live_status").isDouble());
        }
    }
    // "issueInfo" closes every course object.
    QVERIFY(raw.count("\"issueInfo\":[") == courses.size());
    QVERIFY(!raw.contains("],\"course_"));

    const QJsonObject unknown = getJson(target(paths::kScheduleList, {{"uid", "42"}}));
    QCOMPARE(unknown.value("flag").toInt(-1), 0);
    // An unknown uid gets flag 0 and no course list.
    QVERIFY(!unknown.contains("courseInfo"));
}

void TestSchoolWebService::demoDataCoversEveryKind()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The data is built from the current time, so lessons marked as live now must span that
    // moment.
    const DemoData data = DemoData::Build(now);
    QSet<int> kinds;
    QSet<int> statuses;
    int liveNow = 0;
    QSet<QString> ids;
    for (const auto& s : data.students) {
        for (const auto& i : s.institutions) {
            for (const auto& t : i.terms) {
                for (const auto& l : t.lessons) {
                    // Schedule ids must be unique across all students, institutions and terms.
                    QVERIFY2(!ids.contains(l.scheduleId), qPrintable(l.scheduleId));
                    ids.insert(l.scheduleId);
                    kinds.insert(l.courseType);
                    statuses.insert(l.liveStatus);
                    QVERIFY(l.startTime < l.endTime);
                    if (l.liveStatus == DemoData::LiveNow) {
                        QVERIFY(l.startTime <= now && now < l.endTime);
                        ++liveNow;
                    }
                    if (l.liveStatus == DemoData::ReplayAvailable) {
                        QVERIFY(!l.replay.isEmpty());
                    }
                }
            }
        }
    }
    QCOMPARE(kinds, (QSet<int>{DemoData::Live, DemoData::Recorded, DemoData::LiveRaiseHand, DemoData::SmallClass}));
    // Every live status value from 1 to 5 appears somewhere.
    QCOMPARE(statuses, (QSet<int>{1, 2, 3, 4, 5}));
    QVERIFY(liveNow >= 3);
    QCOMPARE(data.students.at(0).institutions.size(), 2);
    // Terms of one course share its id.
    const auto& terms = data.students.at(0).institutions.at(0).terms;
    // The first two terms of the first institution belong to the same course.
    QCOMPARE(terms.at(0).courseId, terms.at(1).courseId);
}

namespace {

// Two students; uid "u1" and jgId "j1" stand twice, and lesson "L1" in two
// institutions, so that the lookups' first-in-order rules show.
DemoData LookupFixture()
{
    const auto lesson = [](const char* id, const char* title) {
        DemoData::Lesson l;
        l.scheduleId = QLatin1String(id);
        l.title = QLatin1String(title);
        return l;
    };
    // Each institution gets a single term holding the given lessons.
    const auto institution = [](const char* uid, const char* jgId, const char* name,
                                QVector<DemoData::Lesson> lessons) {
        DemoData::Term term;
        term.lessons = std::move(lessons);
        return DemoData::Institution{QLatin1String(uid), QLatin1String(name), QLatin1String(jgId), {term}};
    };
    DemoData data;
    data.students.append({QStringLiteral("A"),
                          QString(),
                          {institution("u1", "j1", "I1", {lesson("L0", "first of I1"), lesson("L1", "L1 of I1")}),
                           institution("u2", "j1", "I2", {lesson("L1", "L1 of I2"), lesson("L2", "L2 of I2")})}});
    data.students.append({QStringLiteral("B"), QString(), {institution("u1", "j3", "I3", {lesson("L3", "L3 of I3")})}});
    return data;
}

}  // namespace

void TestSchoolWebService::demoDataLookups_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("scheduleId");
    QTest::addColumn<QString>("found");  // the student's or institution's name, the lesson's title; empty: none

    // Adds one row; an empty found value means the lookup must return nothing.
    const auto row = [](const char* name, const char* lookup, const char* key, const char* scheduleId,
                        const char* found) {
        QTest::newRow(name) << QString::fromUtf8(lookup) << QString::fromUtf8(key) << QString::fromUtf8(scheduleId)
                            << QString::fromUtf8(found);
    };
    row("student of a uid", "studentOfUid", "u2", "", "A");
    row("student of a uid twice: the first", "studentOfUid", "u1", "", "A");
    row("student of an unknown uid", "studentOfUid", "u9", "", "");
    row("institution of a uid twice: the first", "institutionOfUid", "u1", "", "I1");
    row("institution of an unknown uid", "institutionOfUid", "", "", "");
    row("institution of a jgId twice: the first", "institutionOfJgId", "j1", "", "I1");
    row("institution of a later student's jgId", "institutionOfJgId", "j3", "", "I3");
    row("institution of an unknown jgId", "institutionOfJgId", "j9", "", "");
    row("lesson of the uid's institution", "findLesson(uid)", "u2", "L2", "L2 of I2");
    // L0 belongs to I1, not to u2's institution I2, so the uid-scoped lookup does not find it.
    row("lesson of another institution", "findLesson(uid)", "u2", "L0", "");
    // The first institution of the uid is the one looked in, even where a later one
    // of the same uid has the lesson.
    row("lesson of the uid's later institution", "findLesson(uid)", "u1", "L3", "");
    row("lesson of an unknown uid", "findLesson(uid)", "u9", "L1", "");
    row("lesson anywhere, twice: the first", "findLesson", "", "L1", "L1 of I1");
    row("lesson anywhere, of a later student", "findLesson", "", "L3", "L3 of I3");
    row("lesson anywhere, unknown", "findLesson", "", "L9", "");
    // The only row that goes through the non-const FindLesson.
    row("lesson anywhere, through the changeable data", "findLesson mutable", "", "L2", "L2 of I2");
}

void TestSchoolWebService::demoDataLookups()
{
    QFETCH(QString, lookup);
    QFETCH(QString, key);
    QFETCH(QString, scheduleId);
    QFETCH(QString, found);

    DemoData data = LookupFixture();
    // Calling through the const reference picks the const overloads; only the "findLesson mutable"
    // row calls through data itself.
    const DemoData& fixed = data;
    QString answer;
    if (lookup == QLatin1String("studentOfUid")) {
        const DemoData::Student* student = fixed.StudentOfUid(key);
        answer = student ? student->name : QString();
    } else if (lookup.startsWith(QLatin1String("institutionOf"))) {
        const DemoData::Institution* institution =
            lookup.endsWith(QLatin1String("Uid")) ? fixed.InstitutionOfUid(key) : fixed.InstitutionOfJgId(key);
        answer = institution ? institution->jgName : QString();
    } else {
        // With a uid, the search covers only that uid's first institution; without one, it covers
        // every lesson in order and returns the first match.
        const DemoData::Lesson* lesson = lookup == QLatin1String("findLesson(uid)") ? fixed.FindLesson(key, scheduleId)
                                         : lookup == QLatin1String("findLesson")    ? fixed.FindLesson(scheduleId)
                                                                                    : data.FindLesson(scheduleId);
        answer = lesson ? lesson->title : QString();
    }
    QCOMPARE(answer, found);
}

void TestSchoolWebService::demoDataLessonChangedInACopyOnly()
{
    // Tests change a copy of the demo data and hand it to the service: the lesson
    // found in the copy is the copy's alone.
    const DemoData original = LookupFixture();
    // The copy is taken by value; a title changed through the copy's non-const FindLesson is seen
    // by the copy's const lookup, while the original keeps its title and the copy's other lessons
    // are untouched.
    DemoData copy = original;
    DemoData::Lesson* lesson = copy.FindLesson(QStringLiteral("L3"));
    QVERIFY(lesson);
    lesson->title = QStringLiteral("changed");
    QCOMPARE(copy.FindLesson(QStringLiteral("u1"), QStringLiteral("L0"))->title, QStringLiteral("first of I1"));
    QCOMPARE(static_cast<const DemoData&>(copy).FindLesson(QStringLiteral("L3"))->title, QStringLiteral("changed"));
    QCOMPARE(original.FindLesson(QStringLiteral("L3"))->title, QStringLiteral("L3 of I3"));
}

void TestSchoolWebService::lessonEntries_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QStringList>("dataKeys");  // members of "data"; empty: no "data"

    // Live and raise-hand entries carry video info; the small-class entry has only chat and
    // classroom info.
    const QStringList live{"imInfo", "qvinInfo", "videoInfo"};
    const QStringList small{"imInfo", "qvinInfo"};
    QTest::newRow("live entry") << target(paths::kLiveEntry, {{"schedule_id", "1002"}, {"uid", "20001"}}) << 1 << live;
    QTest::newRow("raise-hand entry") << target(paths::kLiveEntry, {{"schedule_id", "1021"}, {"uid", "20001"}}) << 1
                                      << live;
    QTest::newRow("small class entry") << target(paths::kSmallClassEntry, {{"uid", "20001"}, {"schedule_id", "1041"}})
                                       << 1 << small;
    // Lesson 1101 is not in uid 20001's institution, so the entry is refused with flag 0 and no
    // data.
    QTest::newRow("live entry, lesson of another institution")
        << target(paths::kLiveEntry, {{"schedule_id", "1101"}, {"uid", "20001"}}) << 0 << QStringList();
    QTest::newRow("small class entry, unknown lesson")
        << target(paths::kSmallClassEntry, {{"uid", "20001"}, {"schedule_id", "9"}}) << 0 << QStringList();
    QTest::newRow("recorded video") << target(paths::kRecordedVideo, {{"schedule_id", "1031"}, {"uid", "20001"}}) << 1
                                    << QStringList();
    // A recorded video that is not ready answers flag 2; so does a lesson without a replay.
    QTest::newRow("recorded video not ready")
        << target(paths::kRecordedVideo, {{"schedule_id", "1032"}, {"uid", "20001"}}) << 2 << QStringList();
    QTest::newRow("replay") << target(paths::kReplayList, {{"uid", "20001"}, {"schedule_id", "1001"}}) << 1
                            << QStringList{"videoInfo"};
    QTest::newRow("no replay") << target(paths::kReplayList, {{"uid", "20001"}, {"schedule_id", "1011"}}) << 2
                               << QStringList();
    // Any known lesson gets flag 1 whether or not it is live; the status member tells which.
    QTest::newRow("live status, live") << target(paths::kLiveStatus, {{"schedule_id", "1002"}}) << 1 << QStringList();
    QTest::newRow("live status, not live")
        << target(paths::kLiveStatus, {{"schedule_id", "1003"}}) << 1 << QStringList();
    QTest::newRow("live status, unknown") << target(paths::kLiveStatus, {{"schedule_id", "9"}}) << 0 << QStringList();
}

void TestSchoolWebService::lessonEntries()
{
    QFETCH(QByteArray, request);
    QFETCH(int, flag);
    QFETCH(QStringList, dataKeys);

    QByteArray raw;
    const QJsonObject answer = getJson(request, &raw);
    QVERIFY(answer.value("flag").isDouble());
    QCOMPARE(answer.value("flag").toInt(), flag);
    const QJsonObject data = answer.value("data").toObject();
    // A data member must be present only when the flag is 1 and the row names keys; the recorded
    // video answer has its URL in chapterInfo instead.
    if (dataKeys.isEmpty() || flag != 1) {
        QVERIFY(!answer.contains("data"));
    } else {
        QCOMPARE(keysOf(data), sorted(dataKeys));
    }
    const DemoData demo = standin_->Web().GetDemoData();
    const QString base = standin_->BaseUrl();

    if (data.contains("imInfo")) {
        const QJsonObject im = data.value("imInfo").toObject();
        // The schedule id is read back from the request target to find the same lesson in the demo
        // data.
        const QString sid = QUrlQuery(QUrl::fromEncoded(request).query()).queryItemValue("schedule_id");
        const DemoData::Lesson* lesson = demo.FindLesson(sid);
        QVERIFY(lesson);
        QVERIFY(inOrder(raw, {"account", "token", "teacher_account", "chatroomId"}));
        // The chat account is derived from the uid by DemoData::ChatAccountOf.
        QCOMPARE(im.value("account").toString(), DemoData::ChatAccountOf("20001"));
        QVERIFY(!im.value("token").toString().isEmpty());
        QCOMPARE(im.value("teacher_account").toString(), lesson->teacherAccount);
        QCOMPARE(im.value("chatroomId").toString(), lesson->chatRoomId);

        const QJsonObject av = data.value("qvinInfo").toObject();
        QCOMPARE(keysOf(av), sorted({"userSig", "userID", "roomID", "uphoto", "teacheUserID", "userName"}));
        QVERIFY(!av.value("userSig").toString().isEmpty());
        QCOMPARE(av.value("userID").toString(), QStringLiteral("20001"));
        QCOMPARE(av.value("roomID").toString(), lesson->roomId);
        QCOMPARE(av.value("teacheUserID").toString(), lesson->teacherUserId);
        QCOMPARE(av.value("userName").toString(), demo.students.at(0).name);
        QCOMPARE(av.value("uphoto").toString(), base + demo.students.at(0).photoPath);
        if (data.contains("videoInfo")) {
            const QJsonObject video = data.value("videoInfo").toObject();
            QCOMPARE(video.value("httpPullUrl").toString(), base + lesson->httpPullPath);
            // Live streams are paths on the live media server, which refuses
            // connections while the lesson media are not started.
            QCOMPARE(video.value("rtmpPullUrl").toString(), standin_->Media().LiveBaseUrl() + lesson->rtmpPullUrl);
            QVERIFY(video.value("rtmpPullUrl").toString().startsWith(QLatin1String("rtmp://127.0.0.1:")));
        }
    }
    if (request.startsWith(paths::kRecordedVideo)) {
        if (flag == 1) {
            // A ready recorded video answers the base URL plus the lesson's video path; a video
            // that is not ready answers the lesson's own message.
            QCOMPARE(answer.value("chapterInfo").toObject().value("video_url").toString(),
                     base + demo.FindLesson("1031")->recordedVideoPath);
        } else {
            QCOMPARE(answer.value("msg").toString(), demo.FindLesson("1032")->recordedVideoMessage);
        }
    }
    if (request.startsWith(paths::kReplayList) && flag == 1) {
        const QJsonArray segments = data.value("videoInfo").toArray();
        // Each segment matches the replay entry at the same index: the base URL plus its video
        // path, with the duration sent as a string of the seconds.
        const auto& replay = demo.FindLesson("1001")->replay;
        QCOMPARE(segments.size(), replay.size());
        for (int i = 0; i < segments.size(); ++i) {
            const QJsonObject s = segments.at(i).toObject();
            QCOMPARE(keysOf(s), sorted({"orig_video_play_url", "duration", "video_long_time"}));
            QCOMPARE(s.value("orig_video_play_url").toString(), base + replay.at(i).videoPath);
            QVERIFY(s.value("duration").isString());
            QCOMPARE(s.value("duration").toString(), QString::number(replay.at(i).durationSeconds));
        }
    }
    if (request.startsWith(paths::kLiveStatus) && flag == 1) {
        QVERIFY(answer.value("status").isDouble());
        // Lesson 1002 is live and answers status 1; lesson 1003 answers 0.
        QCOMPARE(answer.value("status").toInt(), request.contains("1002") ? 1 : 0);
    }
}

void TestSchoolWebService::entriesUseAttachedCredentials()
{
    const QByteArray entry = target(paths::kSmallClassEntry, {{"uid", "20001"}, {"schedule_id", "1041"}});
    // Fetches the userSig from a fresh small-class entry answer on each call.
    const auto userSig = [&] {
        return getJson(entry).value("data").toObject().value("qvinInfo").toObject().value("userSig").toString();
    };
    // The stand-in attaches its classroom service, whose signatures these are.
    QVERIFY(userSig().startsWith(QStringLiteral("v1.")));

    // Attached credentials take over: the answer carries "sig-20001", and "token-stu_20001" for
    // the chat account the service passes for uid 20001.
    standin_->Web().SetLessonCredentials(std::make_shared<FixedCredentials>());
    const QJsonObject data = getJson(entry).value("data").toObject();
    QCOMPARE(data.value("qvinInfo").toObject().value("userSig").toString(), QStringLiteral("sig-20001"));
    QCOMPARE(data.value("imInfo").toObject().value("token").toString(), QStringLiteral("token-stu_20001"));

    // None attached: each id keeps one random signature.
    standin_->Web().SetLessonCredentials(nullptr);
    QVERIFY(standin_->Web().GetLessonCredentials());
    const QString first = userSig();
    QVERIFY(first.size() >= 32);
    QVERIFY(!first.startsWith(QStringLiteral("v1.")));
    QCOMPARE(userSig(), first);
}

void TestSchoolWebService::endpointsFollowScripts()
{
    const QByteArray schedule = target(paths::kScheduleList, {{"uid", "20001"}});
    // Each script answers for its path until ClearScript removes it.
    standin_->Http().FailWithStatus(paths::kScheduleList, 500);
    QCOMPARE(rawhttp::get(standin_->WebPort(), schedule).status, 500);

    // The malformed answer keeps status 200 but has a body that does not parse as JSON.
    standin_->Http().AnswerMalformed(paths::kScheduleList);
    const auto cut = rawhttp::get(standin_->WebPort(), schedule);
    QCOMPARE(cut.status, 200);
    QJsonParseError error;
    QJsonDocument::fromJson(cut.body, &error);
    QVERIFY(error.error != QJsonParseError::NoError);

    standin_->Http().ReplaceAnswer(paths::kScheduleList, school::HttpReply::Json("{}"));
    QCOMPARE(rawhttp::get(standin_->WebPort(), schedule).body, QByteArray("{}"));

    standin_->Http().ClearScript(paths::kScheduleList);
    QCOMPARE(getJson(schedule).value("uname").toString(), standin_->Web().GetDemoData().students.at(0).name);
    // Four requests went to this path, scripted or not, and every one of them is counted.
    QCOMPARE(standin_->Http().RequestCount(paths::kScheduleList), 4);
}

void TestSchoolWebService::qrPictureAndPictures()
{
    // A known jg_id gets a decodable picture at least 100 pixels wide; an unknown one answers 404.
    const auto qr = rawhttp::get(standin_->WebPort(), target(paths::kQrCode, {{"jg_id", "301"}}));
    QCOMPARE(qr.status, 200);
    const QImage picture = QImage::fromData(qr.body);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() >= 100);
    QCOMPARE(rawhttp::get(standin_->WebPort(), target(paths::kQrCode, {{"jg_id", "999"}})).status, 404);

    const DemoData data = standin_->Web().GetDemoData();
    // The student photo and course cover paths from the demo data are served as decodable images
    // on the web port.
    for (const QString& path :
         {data.students.at(0).photoPath, data.students.at(0).institutions.at(0).terms.at(0).coverPath}) {
        const auto r = rawhttp::get(standin_->WebPort(), path.toUtf8());
        QCOMPARE(r.status, 200);
        QVERIFY2(!QImage::fromData(r.body).isNull(), qPrintable(path));
    }
}

void TestSchoolWebService::homeworkRoundTrip()
{
    const QByteArray list = target(paths::kMyHomework, {{"schedule_id", "1041"}, {"uid", "20001"}});
    // Lesson 1041 starts with one homework item for uid 20001.
    QCOMPARE(getJson(list).value("data").toArray().size(), 1);

    // The bytes only need to start like a JPEG; the later fetch shows they are stored and served
    // back exactly as sent.
    const QByteArray picture("\xff\xd8\xff\xe0 not really a jpeg", 22);
    // A multipart body with the boundary b0und and a single file part.
    const QByteArray body = "--b0und\r\nContent-Type: image/jpeg\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"image.jpg\"\r\n\r\n" +
                            picture + "\r\n--b0und--\r\n";
    // A raw POST whose Content-Length is taken from the body built above.
    const QByteArray upload = "POST " + target(paths::kUploadHomework, {{"schedule_id", "1041"}, {"uid", "20001"}}) +
                              " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                              "Content-Type: multipart/form-data; boundary=b0und\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const auto uploaded = rawhttp::exchange(QHostAddress(QHostAddress::LocalHost), standin_->WebPort(), upload);
    QCOMPARE(QJsonDocument::fromJson(uploaded.body).object().value("flag").toInt(), 1);

    const QJsonArray items = getJson(list).value("data").toArray();
    QCOMPARE(items.size(), 2);
    const QJsonObject added = items.at(1).toObject();
    QCOMPARE(keysOf(added), sorted({"file_id", "file_url", "uid"}));
    QCOMPARE(added.value("uid").toString(), QStringLiteral("20001"));
    QVERIFY(added.value("file_url").toString().startsWith(standin_->BaseUrl()));
    const auto fetched =
        rawhttp::get(standin_->WebPort(), added.value("file_url").toString().mid(standin_->BaseUrl().size()).toUtf8());
    QCOMPARE(fetched.body, picture);

    const QString fileId = added.value("file_id").toString();
    // A delete by another uid is refused with flag 0; only the owner's delete succeeds, after
    // which the list is back to one item.
    QCOMPARE(getJson(target(paths::kDeleteHomework, {{"file_id", fileId}, {"uid", "20011"}})).value("flag").toInt(-1),
             0);
    QCOMPARE(getJson(target(paths::kDeleteHomework, {{"file_id", fileId}, {"uid", "20001"}})).value("flag").toInt(), 1);
    QCOMPARE(getJson(list).value("data").toArray().size(), 1);

    // Upload needs a POST with a file part.
    QCOMPARE(
        rawhttp::get(standin_->WebPort(), target(paths::kUploadHomework, {{"schedule_id", "1041"}, {"uid", "20001"}}))
            .status,
        405);
}

void TestSchoolWebService::homeworkOverTheSizeLimitIsRefused()
{
    const QByteArray list = target(paths::kMyHomework, {{"schedule_id", "1041"}, {"uid", "20001"}});
    const int before = getJson(list).value("data").toArray().size();
    // One byte over kMaxPictureBytes; the upload must answer 413 and leave the list as it was.
    const QByteArray picture(school::HomeworkStore::kMaxPictureBytes + 1, 'x');
    const QByteArray body = "--b0und\r\nContent-Type: image/jpeg\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"image.jpg\"\r\n\r\n" +
                            picture + "\r\n--b0und--\r\n";
    const QByteArray upload = "POST " + target(paths::kUploadHomework, {{"schedule_id", "1041"}, {"uid", "20001"}}) +
                              " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                              "Content-Type: multipart/form-data; boundary=b0und\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const auto uploaded = rawhttp::exchange(QHostAddress(QHostAddress::LocalHost), standin_->WebPort(), upload);
    QCOMPARE(uploaded.status, 413);
    QCOMPARE(getJson(list).value("data").toArray().size(), before);
}

void TestSchoolWebService::versionAnswerFollowsData()
{
    QByteArray raw;
    QJsonObject answer = getJson(paths::kClientVersion, &raw);
    QCOMPARE(answer.value("clientVersion").toString(), QStringLiteral("v1.0.4"));
    QCOMPARE(answer.value("isCompulsion").toInt(-1), 0);
    QCOMPARE(answer.value("isChangeVersion").toInt(-1), 0);
    QVERIFY(inOrder(raw, {"clientVersion", "isCompulsion", "isChangeVersion"}));

    DemoData data = standin_->Web().GetDemoData();
    // The changed version data is served on the very next request.
    data.version = {QStringLiteral("v1.0.5"), 1, 0};
    standin_->Web().SetDemoData(data);
    answer = getJson(paths::kClientVersion);
    QCOMPARE(answer.value("clientVersion").toString(), QStringLiteral("v1.0.5"));
    QCOMPARE(answer.value("isCompulsion").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSchoolWebService)
#include "tst_schoolwebservice.moc"
