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

QString WebAnswers::url(const QString& path) const
{
    return baseUrl_ + path;
}

JsonValue WebAnswers::failure(const QString& message)
{
    return JsonValue::object({{"flag", 0}, {"msg", message}});
}

JsonValue WebAnswers::institutions(const DemoData::Student& student) const
{
    JsonValue list = JsonValue::array();
    for (const auto& i : student.institutions) {
        list.append(JsonValue::object({{"uid", i.uid}, {"jg_name", i.jgName}, {"jg_id", i.jgId}}));
    }
    return list;
}

JsonValue WebAnswers::accountLogin(const QString& phone, const QString& password) const
{
    const DemoData::Account* account = data_.findAccount(phone);
    if (!account || account->password != password || account->student < 0 ||
        account->student >= data_.students.size()) {
        return JsonValue::object(
            {{"flag", 0}, {"msg", QStringLiteral("账号或密码错误")}, {"jg_info", JsonValue::array()}});
    }
    return JsonValue::object({{"flag", 1}, {"jg_info", institutions(data_.students.at(account->student))}});
}

JsonValue WebAnswers::institutionList(const QString& uid) const
{
    const DemoData::Student* student = data_.studentOfUid(uid);
    if (!student) {
        return JsonValue::object({{"flag", 0}, {"msg", QStringLiteral("用户不存在")}, {"jg_info", JsonValue::array()}});
    }
    return JsonValue::object({{"flag", 1}, {"jg_info", institutions(*student)}});
}

JsonValue WebAnswers::institutionListOfStudent(int student) const
{
    if (student < 0 || student >= data_.students.size()) {
        return JsonValue::object({{"flag", 0}, {"jg_info", JsonValue::array()}});
    }
    return JsonValue::object({{"flag", 1}, {"jg_info", institutions(data_.students.at(student))}});
}

JsonValue WebAnswers::scheduleList(const QString& uid, qint64 serverTime) const
{
    const DemoData::Student* student = data_.studentOfUid(uid);
    const DemoData::Institution* institution = data_.institutionOfUid(uid);
    if (!student || !institution) {
        return failure(QStringLiteral("用户不存在"));
    }
    JsonValue courses = JsonValue::array();
    for (const auto& t : institution->terms) {
        JsonValue lessons = JsonValue::array();
        for (const auto& l : t.lessons) {
            lessons.append(JsonValue::object({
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
        courses.append(JsonValue::object({
            {"course_name", t.courseName},
            {"course_img", url(t.coverPath)},
            {"course_id", t.courseId},
            {"issue_id", t.issueId},
            {"is_delete", t.isDelete},
            {"issue", t.issue},
            {"sort", t.sort},
            {"isPrivateClass", t.isPrivateClass},
            {"issueInfo", lessons},
        }));
    }
    return JsonValue::object({
        {"stamp_server_time", serverTime},
        {"uphoto", url(student->photoPath)},
        {"uname", student->name},
        {"jg_name", institution->jgName},
        {"courseInfo", courses},
    });
}

JsonValue WebAnswers::imInfo(const DemoData::Lesson& lesson, const QString& uid) const
{
    const QString account = DemoData::chatAccountOf(uid);
    return JsonValue::object({
        {"account", account},
        {"token", credentials_.chatRoomToken(account)},
        {"teacher_account", lesson.teacherAccount},
        {"chatroomId", lesson.chatRoomId},
    });
}

JsonValue WebAnswers::qvinInfo(const DemoData::Lesson& lesson, const QString& uid) const
{
    const DemoData::Student* student = data_.studentOfUid(uid);
    return JsonValue::object({
        {"userSig", credentials_.userSignature(uid)},
        {"userID", uid},
        {"roomID", lesson.roomId},
        {"uphoto", student ? url(student->photoPath) : QString()},
        {"teacheUserID", lesson.teacherUserId},
        {"userName", student ? student->name : QString()},
    });
}

JsonValue WebAnswers::liveEntry(const QString& scheduleId, const QString& uid) const
{
    const DemoData::Lesson* lesson = data_.findLesson(uid, scheduleId);
    if (!lesson) {
        return failure(QStringLiteral("课程不存在"));
    }
    const QString rtmp =
        lesson->rtmpPullUrl.startsWith(QLatin1Char('/')) ? liveBaseUrl_ + lesson->rtmpPullUrl : lesson->rtmpPullUrl;
    return JsonValue::object({
        {"flag", 1},
        {"data",
         JsonValue::object({
             {"imInfo", imInfo(*lesson, uid)},
             {"qvinInfo", qvinInfo(*lesson, uid)},
             {"videoInfo", JsonValue::object({{"httpPullUrl", url(lesson->httpPullPath)}, {"rtmpPullUrl", rtmp}})},
         })},
    });
}

JsonValue WebAnswers::smallClassEntry(const QString& uid, const QString& scheduleId) const
{
    const DemoData::Lesson* lesson = data_.findLesson(uid, scheduleId);
    if (!lesson) {
        return failure(QStringLiteral("课程不存在"));
    }
    return JsonValue::object({
        {"flag", 1},
        {"data", JsonValue::object({{"imInfo", imInfo(*lesson, uid)}, {"qvinInfo", qvinInfo(*lesson, uid)}})},
    });
}

JsonValue WebAnswers::recordedVideo(const QString& scheduleId, const QString& uid) const
{
    const DemoData::Lesson* lesson = data_.findLesson(uid, scheduleId);
    if (!lesson) {
        return failure(QStringLiteral("课程不存在"));
    }
    if (lesson->recordedVideoPath.isEmpty()) {
        const QString message =
            lesson->recordedVideoMessage.isEmpty() ? QStringLiteral("暂无录播视频") : lesson->recordedVideoMessage;
        return JsonValue::object({{"flag", 2}, {"msg", message}});
    }
    return JsonValue::object(
        {{"flag", 1}, {"chapterInfo", JsonValue::object({{"video_url", url(lesson->recordedVideoPath)}})}});
}

JsonValue WebAnswers::replayList(const QString& uid, const QString& scheduleId) const
{
    const DemoData::Lesson* lesson = data_.findLesson(uid, scheduleId);
    if (!lesson) {
        return failure(QStringLiteral("课程不存在"));
    }
    if (lesson->replay.isEmpty()) {
        return JsonValue::object({{"flag", 2}, {"msg", QStringLiteral("暂无回放")}});
    }
    JsonValue segments = JsonValue::array();
    for (const auto& s : lesson->replay) {
        segments.append(JsonValue::object({
            {"orig_video_play_url", url(s.videoPath)},
            {"duration", QString::number(s.durationSeconds)},
            {"video_long_time", s.lengthText},
        }));
    }
    return JsonValue::object({{"flag", 1}, {"data", JsonValue::object({{"videoInfo", segments}})}});
}

JsonValue WebAnswers::liveStatus(const QString& scheduleId) const
{
    const DemoData::Lesson* lesson = data_.findLesson(scheduleId);
    if (!lesson) {
        return JsonValue::object({{"flag", 0}, {"status", 0}});
    }
    return JsonValue::object({{"flag", 1}, {"status", lesson->liveStatus == DemoData::LiveNow ? 1 : 0}});
}

JsonValue WebAnswers::myHomework(const QVector<HomeworkStore::Item>& items) const
{
    JsonValue list = JsonValue::array();
    for (const auto& item : items) {
        list.append(JsonValue::object({{"file_id", item.fileId}, {"file_url", url(item.filePath)}, {"uid", item.uid}}));
    }
    return JsonValue::object({{"flag", 1}, {"data", list}});
}

JsonValue WebAnswers::version() const
{
    return JsonValue::object({
        {"clientVersion", data_.version.clientVersion},
        {"isCompulsion", data_.version.isCompulsion},
        {"isChangeVersion", data_.version.isChangeVersion},
    });
}

}  // namespace school
