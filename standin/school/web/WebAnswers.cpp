/*
 * Builds each JSON answer of the demo web service from a DemoData that it reads through a
 * reference, turning failed lookups into flag-0 answers. Relative paths become URLs by
 * concatenation with the base URL, and relative live stream paths by concatenation with the live
 * base URL. Lesson entries combine chat details (ImInfo) and room details (QvinInfo), whose token
 * and signature come from the LessonCredentials. The object keeps references to the data and
 * credentials, so it must not outlive them; the web service builds a fresh one for each request.
 */
#include "web/WebAnswers.h"

#include "web/LessonCredentials.h"

namespace school {

WebAnswers::WebAnswers(const DemoData& data, const QString& baseUrl, LessonCredentials& credentials,
                       const QString& liveBaseUrl)
    : data_(data),
      baseUrl_(baseUrl),
      liveBaseUrl_(liveBaseUrl),
      credentials_(credentials)
{
}

QString WebAnswers::Url(const QString& path) const
{
    return baseUrl_ + path;
}

// Static, so the service also uses it for failures it finds itself, outside any WebAnswers.
JsonValue WebAnswers::Failure(const QString& message)
{
    return JsonValue::Object({{"flag", 0}, {"msg", message}});
}

// Lists each institution of the student in stored order, with uid, name and id only.
JsonValue WebAnswers::Institutions(const DemoData::Student& student) const
{
    JsonValue list = JsonValue::Array();
    for (const auto& i : student.institutions) {
        list.Append(JsonValue::Object({{"uid", i.uid}, {"jg_name", i.jgName}, {"jg_id", i.jgId}}));
    }
    return list;
}

JsonValue WebAnswers::AccountLogin(const QString& phone, const QString& password) const
{
    const DemoData::Account* account = data_.FindAccount(phone);
    // An unknown phone, a wrong password and an account whose student index falls outside the list
    // all get the same answer, so the index is never used out of range.
    if (!account || account->password != password || account->student < 0 ||
        account->student >= data_.students.size()) {
        return JsonValue::Object(
            {{"flag", 0}, {"msg", QStringLiteral("账号或密码错误")}, {"jg_info", JsonValue::Array()}});
    }
    return JsonValue::Object({{"flag", 1}, {"jg_info", Institutions(data_.students.at(account->student))}});
}

JsonValue WebAnswers::InstitutionList(const QString& uid) const
{
    const DemoData::Student* student = data_.StudentOfUid(uid);
    if (!student) {
        // Unlike Failure(), this answer also carries an empty jg_info array.
        return JsonValue::Object({{"flag", 0}, {"msg", QStringLiteral("用户不存在")}, {"jg_info", JsonValue::Array()}});
    }
    return JsonValue::Object({{"flag", 1}, {"jg_info", Institutions(*student)}});
}

JsonValue WebAnswers::InstitutionListOfStudent(int student) const
{
    // An index outside the student list gives flag 0 with no message.
    if (student < 0 || student >= data_.students.size()) {
        return JsonValue::Object({{"flag", 0}, {"jg_info", JsonValue::Array()}});
    }
    return JsonValue::Object({{"flag", 1}, {"jg_info", Institutions(data_.students.at(student))}});
}

JsonValue WebAnswers::ScheduleList(const QString& uid, qint64 serverTime) const
{
    // The uid has to resolve to both a student and an institution; the institution's terms become
    // the course list.
    const DemoData::Student* student = data_.StudentOfUid(uid);
    const DemoData::Institution* institution = data_.InstitutionOfUid(uid);
    if (!student || !institution) {
        return Failure(QStringLiteral("用户不存在"));
    }
    JsonValue courses = JsonValue::Array();
    for (const auto& t : institution->terms) {
        JsonValue lessons = JsonValue::Array();
        for (const auto& l : t.lessons) {
            // Lesson times and course type go out as decimal strings.
            lessons.Append(JsonValue::Object({
                {"schedule_id", l.scheduleId},
                {"title", l.title},
                {"starTime", QString::number(l.startTime)},
                {"endTime", QString::number(l.endTime)},
                {"course_type", QString::number(l.courseType)},
                {"live_status", l.liveStatus},
            }));
        }
        // "issueInfo" goes last: the client gives each lesson the course members
        // it has read before it.
        courses.Append(JsonValue::Object({
            {"course_name", t.courseName},
            {"course_img", Url(t.coverPath)},
            {"course_id", t.courseId},
            {"issue_id", t.issueId},
            {"is_delete", t.isDelete},
            {"issue", t.issue},
            {"sort", t.sort},
            {"isPrivateClass", t.isPrivateClass},
            {"issueInfo", lessons},
        }));
    }
    // The server time stays a number here, unlike the lesson times.
    return JsonValue::Object({
        {"stamp_server_time", serverTime},
        {"uphoto", Url(student->photoPath)},
        {"uname", student->name},
        {"jg_name", institution->jgName},
        {"courseInfo", courses},
    });
}

JsonValue WebAnswers::ImInfo(const DemoData::Lesson& lesson, const QString& uid) const
{
    // The chat account is derived from the uid, and the token is issued for that account by the
    // credentials.
    const QString account = DemoData::ChatAccountOf(uid);
    return JsonValue::Object({
        {"account", account},
        {"token", credentials_.ChatRoomToken(account)},
        {"teacher_account", lesson.teacherAccount},
        {"chatroomId", lesson.chatRoomId},
    });
}

JsonValue WebAnswers::QvinInfo(const DemoData::Lesson& lesson, const QString& uid) const
{
    // A null student is tolerated, in which case the photo URL and the name go out empty.
    const DemoData::Student* student = data_.StudentOfUid(uid);
    return JsonValue::Object({
        {"userSig", credentials_.UserSignature(uid)},
        {"userID", uid},
        {"roomID", lesson.roomId},
        {"uphoto", student ? Url(student->photoPath) : QString()},
        {"teacheUserID", lesson.teacherUserId},
        {"userName", student ? student->name : QString()},
    });
}

JsonValue WebAnswers::LiveEntry(const QString& scheduleId, const QString& uid) const
{
    const DemoData::Lesson* lesson = data_.FindLesson(uid, scheduleId);
    if (!lesson) {
        return Failure(QStringLiteral("课程不存在"));
    }
    // A path such as "/live/7" becomes liveBaseUrl_ + "/live/7", while a full URL passes through
    // unchanged; with an empty live base URL, the bare path is sent.
    const QString rtmp =
        lesson->rtmpPullUrl.startsWith(QLatin1Char('/')) ? liveBaseUrl_ + lesson->rtmpPullUrl : lesson->rtmpPullUrl;
    return JsonValue::Object({
        {"flag", 1},
        {"data",
         JsonValue::Object({
             {"imInfo", ImInfo(*lesson, uid)},
             {"qvinInfo", QvinInfo(*lesson, uid)},
             {"videoInfo", JsonValue::Object({{"httpPullUrl", Url(lesson->httpPullPath)}, {"rtmpPullUrl", rtmp}})},
         })},
    });
}

JsonValue WebAnswers::SmallClassEntry(const QString& uid, const QString& scheduleId) const
{
    const DemoData::Lesson* lesson = data_.FindLesson(uid, scheduleId);
    if (!lesson) {
        return Failure(QStringLiteral("课程不存在"));
    }
    // The same lookup and details as LiveEntry, but with no videoInfo.
    return JsonValue::Object({
        {"flag", 1},
        {"data", JsonValue::Object({{"imInfo", ImInfo(*lesson, uid)}, {"qvinInfo", QvinInfo(*lesson, uid)}})},
    });
}

JsonValue WebAnswers::RecordedVideo(const QString& scheduleId, const QString& uid) const
{
    const DemoData::Lesson* lesson = data_.FindLesson(uid, scheduleId);
    if (!lesson) {
        return Failure(QStringLiteral("课程不存在"));
    }
    // With no video path the answer is flag 2, using the lesson's own message if it has one and
    // otherwise the default text.
    if (lesson->recordedVideoPath.isEmpty()) {
        const QString message =
            lesson->recordedVideoMessage.isEmpty() ? QStringLiteral("暂无录播视频") : lesson->recordedVideoMessage;
        return JsonValue::Object({{"flag", 2}, {"msg", message}});
    }
    return JsonValue::Object(
        {{"flag", 1}, {"chapterInfo", JsonValue::Object({{"video_url", Url(lesson->recordedVideoPath)}})}});
}

JsonValue WebAnswers::ReplayList(const QString& uid, const QString& scheduleId) const
{
    const DemoData::Lesson* lesson = data_.FindLesson(uid, scheduleId);
    if (!lesson) {
        return Failure(QStringLiteral("课程不存在"));
    }
    // A lesson without replay segments answers flag 2 rather than an empty list.
    if (lesson->replay.isEmpty()) {
        return JsonValue::Object({{"flag", 2}, {"msg", QStringLiteral("暂无回放")}});
    }
    JsonValue segments = JsonValue::Array();
    // Each segment's duration goes out as a decimal string, and its length text as stored.
    for (const auto& s : lesson->replay) {
        segments.Append(JsonValue::Object({
            {"orig_video_play_url", Url(s.videoPath)},
            {"duration", QString::number(s.durationSeconds)},
            {"video_long_time", s.lengthText},
        }));
    }
    return JsonValue::Object({{"flag", 1}, {"data", JsonValue::Object({{"videoInfo", segments}})}});
}

JsonValue WebAnswers::LiveStatus(const QString& scheduleId) const
{
    // Looked up by schedule id alone, without a uid; an unknown lesson gives flag 0 and status 0.
    const DemoData::Lesson* lesson = data_.FindLesson(scheduleId);
    if (!lesson) {
        return JsonValue::Object({{"flag", 0}, {"status", 0}});
    }
    return JsonValue::Object({{"flag", 1}, {"status", lesson->liveStatus == DemoData::LiveNow ? 1 : 0}});
}

JsonValue WebAnswers::MyHomework(const QVector<HomeworkStore::Item>& items) const
{
    JsonValue list = JsonValue::Array();
    for (const auto& item : items) {
        // Each item's URL is the base URL followed by the path the store gave it.
        list.Append(JsonValue::Object({{"file_id", item.fileId}, {"file_url", Url(item.filePath)}, {"uid", item.uid}}));
    }
    return JsonValue::Object({{"flag", 1}, {"data", list}});
}

JsonValue WebAnswers::Version() const
{
    return JsonValue::Object({
        {"clientVersion", data_.version.clientVersion},
        {"isCompulsion", data_.version.isCompulsion},
        {"isChangeVersion", data_.version.isChangeVersion},
    });
}

}  // namespace school
