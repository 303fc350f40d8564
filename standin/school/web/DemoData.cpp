/*
 * Builds a fixed demo school around a given time and answers lookups over it. Build rounds the
 * time down to the minute and places every lesson relative to it. It creates three students: one
 * with two institutions covering every lesson type and status, one with a single institution, and
 * one with none. It also adds three phone accounts sharing one password. The lookups share one set
 * of templates, firstInstitution, lessonIn and lessonAnywhere, that serve both const and non-const
 * objects. These walk students, institutions, terms and lessons in list order, and the first match
 * wins, so list order decides which duplicate is found.
 */
#include "web/DemoData.h"

#include <QDateTime>

#include <type_traits>
#include <utility>

namespace school {

namespace {

// Durations in seconds, matching the seconds-since-epoch times.
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// Derives every per-lesson field from the id and course. For id "1001" and course "501": roomId
// "1001", chatRoomId "81001", teacherAccount "tea_501", httpPullPath "/live/1001.flv". The end
// time is start plus length.
DemoData::Lesson lesson(const QString& id, const QString& title, qint64 start, qint64 length, int type, int status,
                        const QString& courseId)
{
    DemoData::Lesson l;
    l.scheduleId = id;
    l.title = title;
    l.startTime = start;
    l.endTime = start + length;
    l.courseType = type;
    l.liveStatus = status;
    l.roomId = id;
    l.chatRoomId = QStringLiteral("8") + id;
    l.teacherAccount = QStringLiteral("tea_") + courseId;
    l.teacherUserId = QStringLiteral("teacher_") + courseId;
    l.rtmpPullUrl = QStringLiteral("/live/") + id;
    l.httpPullPath = QStringLiteral("/live/") + id + QStringLiteral(".flv");
    // Only replay-available lessons get segments (two, of 20 and 15 seconds), and only
    // recording-available lessons get a recorded video path.
    if (status == DemoData::ReplayAvailable) {
        // As long as the videos the lesson media make for them.
        l.replay = {{QStringLiteral("/media/replay/%1-1.mp4").arg(id), 20, QStringLiteral("00:20")},
                    {QStringLiteral("/media/replay/%1-2.mp4").arg(id), 15, QStringLiteral("00:15")}};
    }
    if (status == DemoData::RecordingAvailable) {
        l.recordedVideoPath = QStringLiteral("/media/recorded/%1.mp4").arg(id);
    }
    return l;
}

DemoData::Term term(const QString& issueId, const QString& courseId, const QString& courseName, const QString& issue,
                    int sort)
{
    DemoData::Term t;
    t.issueId = issueId;
    t.courseId = courseId;
    t.courseName = courseName;
    t.issue = issue;
    // The cover is keyed by course, so terms 601 and 602, both course "501", share one cover.
    t.coverPath = QStringLiteral("/Uploads/course/%1.png").arg(courseId);
    t.sort = sort;
    return t;
}

}  // namespace

DemoData DemoData::Build()
{
    return Build(QDateTime::currentSecsSinceEpoch());
}

DemoData DemoData::Build(qint64 now)
{
    // Rounds down to whole minutes, e.g. now = 1000 gives 1000 − 40 = 960. Data built twice within
    // the same minute therefore has identical times.
    now -= now % kMinute;
    DemoData data;

    // --- Student 1: two institutions, every kind of lesson.
    Institution stars{QStringLiteral("20001"), QStringLiteral("星辰教育"), QStringLiteral("301"), {}};

    // Lesson 1002 starts 1800 s before now and ends 9000 s after, so it reads as live throughout
    // the next two and a half hours.
    Term mathSpring = term("601", "501", QStringLiteral("初二数学思维训练"), QStringLiteral("春季班"), 1);
    mathSpring.lessons = {
        lesson("1001", QStringLiteral("第1讲 有理数的运算"), now - kDay - 2 * kHour, kHour, Live, ReplayAvailable,
               "501"),
        lesson("1002", QStringLiteral("第2讲 整式的加减"), now - 30 * kMinute, 3 * kHour, Live, LiveNow, "501"),
        lesson("1003", QStringLiteral("第3讲 一元一次方程"), now + kDay, kHour, Live, NotStarted, "501"),
    };
    Term mathSummer = term("602", "501", QStringLiteral("初二数学思维训练"), QStringLiteral("暑期班"), 1);
    mathSummer.lessons = {
        lesson("1011", QStringLiteral("第1讲 几何图形初步"), now - 3 * kDay, kHour, Live, Ended, "501"),
        lesson("1012", QStringLiteral("第2讲 相交线与平行线"), now - 2 * kDay, kHour, Live, ReplayAvailable, "501"),
        lesson("1013", QStringLiteral("第3讲 实数"), now + 3 * kDay, kHour, Live, NotStarted, "501"),
    };
    Term english = term("603", "502", QStringLiteral("英语口语互动直播"), QStringLiteral("秋季班"), 2);
    english.lessons = {
        lesson("1021", QStringLiteral("Unit 1 Greetings"), now - 10 * kMinute, 2 * kHour, LiveRaiseHand, LiveNow,
               "502"),
        lesson("1022", QStringLiteral("Unit 2 Daily Life"), now + 2 * kHour, kHour, LiveRaiseHand, NotStarted, "502"),
        lesson("1023", QStringLiteral("Unit 0 Warm-up"), now - kDay, kHour, LiveRaiseHand, ReplayAvailable, "502"),
    };
    // The warm-up's replay is served as HLS, as CDNs serve replays: a playlist with
    // its segments beside it.
    for (auto& segment : english.lessons[2].replay) {
        // "/media/replay/1023-1.mp4" becomes "/media/replay/1023-1/index.m3u8". Index 2 is the
        // warm-up only because of the order in the list above.
        segment.videoPath.replace(QStringLiteral(".mp4"), QStringLiteral("/index.m3u8"));
    }
    Term physics = term("604", "503", QStringLiteral("物理实验精讲"), QStringLiteral("录播课"), 3);
    physics.lessons = {
        lesson("1031", QStringLiteral("实验一 测量物体的长度"), now - 5 * kDay, 40 * kMinute, Recorded,
               RecordingAvailable, "503"),
        lesson("1032", QStringLiteral("实验二 探究平面镜成像"), now - 4 * kDay, 40 * kMinute, Recorded,
               RecordingAvailable, "503"),
        lesson("1033", QStringLiteral("实验三 探究浮力的大小"), now + 2 * kDay, 40 * kMinute, Recorded, NotStarted,
               "503"),
    };
    // A recording that is not ready yet answers with flag 2 and a message.
    physics.lessons[1].recordedVideoPath.clear();
    // Index 1 is lesson 1032; reordering the physics list would move this message to another
    // lesson.
    physics.lessons[1].recordedVideoMessage = QStringLiteral("视频转码中，请稍后观看");
    Term writing = term("605", "504", QStringLiteral("作文提升小班课"), QStringLiteral("小班课"), 4);
    writing.isPrivateClass = true;
    writing.lessons = {
        lesson("1041", QStringLiteral("第1课 写人记事"), now - 15 * kMinute, 2 * kHour, SmallClass, LiveNow, "504"),
        lesson("1042", QStringLiteral("第2课 景物描写"), now + kDay, 90 * kMinute, SmallClass, NotStarted, "504"),
        lesson("1043", QStringLiteral("第0课 入门测评"), now - 2 * kDay, kHour, SmallClass, Ended, "504"),
    };
    Term camp = term("606", "505", QStringLiteral("暑期夏令营"), QStringLiteral("夏令营"), 5);
    // The only term marked deleted. The lookups below ignore isDelete, so lesson 1051 is still
    // found.
    camp.isDelete = true;
    camp.lessons = {
        lesson("1051", QStringLiteral("开营仪式"), now - 6 * kDay, kHour, Live, Ended, "505"),
    };
    // This order is the search order of lessonIn.
    stars.terms = {mathSpring, mathSummer, english, physics, writing, camp};

    Institution dawn{QStringLiteral("20002"), QStringLiteral("启明学堂"), QStringLiteral("302"), {}};
    Term calligraphy = term("611", "511", QStringLiteral("少儿书法入门"), QStringLiteral("第一期"), 1);
    calligraphy.lessons = {
        lesson("1101", QStringLiteral("第1课 握笔与坐姿"), now - 20 * kMinute, kHour, Live, LiveNow, "511"),
        lesson("1102", QStringLiteral("第2课 横与竖"), now + kDay, kHour, Live, NotStarted, "511"),
    };
    dawn.terms = {calligraphy};

    data.students.append({QStringLiteral("林小雨"), QStringLiteral("/Uploads/head/20001.png"), {stars, dawn}});

    // --- Student 2: exactly one institution.
    Institution single{QStringLiteral("20011"), QStringLiteral("星辰教育"), QStringLiteral("301"), {}};
    Term tutoring = term("621", "521", QStringLiteral("数学一对一"), QStringLiteral("一对一"), 1);
    tutoring.isPrivateClass = true;
    tutoring.lessons = {
        lesson("1201", QStringLiteral("第1课 方程应用题"), now - 5 * kMinute, kHour, SmallClass, LiveNow, "521"),
    };
    // This institution repeats jgId "301" of the first student's institution.
    // InstitutionOfJgId("301") therefore returns the first student's institution, which comes
    // first in the walk.
    single.terms = {tutoring};
    data.students.append({QStringLiteral("周子轩"), QStringLiteral("/Uploads/head/20011.png"), {single}});

    // --- Student 3: a student of no institution.
    data.students.append({QStringLiteral("陈一一"), QStringLiteral("/Uploads/head/0.png"), {}});

    const QString password = QStringLiteral("demo1234");
    // The three accounts are numbered 0, 1 and 2, the same order in which the students were
    // appended above.
    data.accounts = {{QStringLiteral("13800000000"), password, 0},
                     {QStringLiteral("13800000001"), password, 1},
                     {QStringLiteral("13800000002"), password, 2}};
    return data;
}

// A linear scan that returns the first account with that phone, or null. The pointer points into
// accounts and holds only while the list is unchanged.
const DemoData::Account* DemoData::FindAccount(const QString& phone) const
{
    for (const auto& a : accounts) {
        if (a.phone == phone) {
            return &a;
        }
    }
    return nullptr;
}

namespace {

// The one walk of the lookups: the first institution, over every student in order,
// that match accepts, with its student. Data is DemoData or const DemoData; the
// walk over a DemoData detaches every level it passes, so what it finds is in that
// copy alone.
template <typename Data, typename Match>
auto firstInstitution(Data& data, const Match& match)
{
    using Student = std::remove_reference_t<decltype(data.students.front())>;
    using Institution = std::remove_reference_t<decltype(std::declval<Student&>().institutions.front())>;
    // When Data is const, Student and Institution are deduced const, so the same loop serves the
    // const lookups.
    for (Student& student : data.students) {
        for (Institution& institution : student.institutions) {
            if (match(institution)) {
                return std::make_pair(&student, &institution);
            }
        }
    }
    // Spelled out so both return statements deduce the same pair type as the make_pair above.
    return std::pair<Student*, Institution*>(nullptr, nullptr);
}

// The lesson with that schedule id in the institution's terms, the first in order.
template <typename Institution>
auto lessonIn(Institution& institution, const QString& scheduleId)
{
    using Term = std::remove_reference_t<decltype(institution.terms.front())>;
    using Lesson = std::remove_reference_t<decltype(std::declval<Term&>().lessons.front())>;
    for (Term& term : institution.terms) {
        for (Lesson& lesson : term.lessons) {
            if (lesson.scheduleId == scheduleId) {
                return &lesson;
            }
        }
    }
    // The cast gives this return the same Lesson* type as the one inside the loop, which auto
    // deduction requires.
    return static_cast<Lesson*>(nullptr);
}

// The lesson with that schedule id in the first institution that has one.
template <typename Data>
auto lessonAnywhere(Data& data, const QString& scheduleId)
{
    // The type comes from lessonIn on the same Data, so a const DemoData yields a const Lesson*.
    // The lambda reassigns found for each institution and stops the walk at the first hit; with no
    // hit, found ends as null.
    decltype(lessonIn(data.students.front().institutions.front(), scheduleId)) found = nullptr;
    firstInstitution(data, [&](auto& institution) { return (found = lessonIn(institution, scheduleId)) != nullptr; });
    return found;
}

}  // namespace

const DemoData::Student* DemoData::StudentOfUid(const QString& uid) const
{
    // Matches on an institution's uid, so a student is reached through any of their institutions.
    // The third student, having none, is never returned.
    return firstInstitution(*this, [&](const Institution& i) { return i.uid == uid; }).first;
}

const DemoData::Institution* DemoData::InstitutionOfUid(const QString& uid) const
{
    return firstInstitution(*this, [&](const Institution& i) { return i.uid == uid; }).second;
}

const DemoData::Institution* DemoData::InstitutionOfJgId(const QString& jgId) const
{
    return firstInstitution(*this, [&](const Institution& i) { return i.jgId == jgId; }).second;
}

const DemoData::Lesson* DemoData::FindLesson(const QString& uid, const QString& scheduleId) const
{
    // Searches only the institution with that uid. A schedule id that belongs to another uid gives
    // null.
    const Institution* institution = InstitutionOfUid(uid);
    return institution ? lessonIn(*institution, scheduleId) : nullptr;
}

const DemoData::Lesson* DemoData::FindLesson(const QString& scheduleId) const
{
    return lessonAnywhere(*this, scheduleId);
}

DemoData::Lesson* DemoData::FindLesson(const QString& scheduleId)
{
    // The non-const overload returns a mutable pointer, so callers can change the lesson inside
    // this object.
    return lessonAnywhere(*this, scheduleId);
}

QString DemoData::ChatAccountOf(const QString& uid)
{
    // E.g. uid "20001" gives "stu_20001".
    return QStringLiteral("stu_") + uid;
}

}  // namespace school
