#pragma once

#include "web/DemoData.h"
#include "web/HomeworkStore.h"
#include "web/JsonValue.h"

#include <QString>

namespace school {

class LessonCredentials;

// The web service's JSON answers, built from the demo data. Members go out in the
// order the service writes them ("issueInfo" last in a course). A request for
// something unknown gets the service's failure form, {"flag":0,"msg":...}.
// Pure: reads only what it is given; the credentials must outlive the object.
// Video paths are answered relative to baseUrl, live stream paths relative to
// liveBaseUrl (the live media server).
class WebAnswers {
public:
    WebAnswers(const DemoData& data, const QString& baseUrl, LessonCredentials& credentials,
               const QString& liveBaseUrl = QString());

    // Account sign-in: flag 1 and the student's institutions when phone and password
    // match a demo account, else flag 0.
    JsonValue AccountLogin(const QString& phone, const QString& password) const;
    // Institutions of the student that uid belongs to (flag 1), else flag 0 and none.
    JsonValue InstitutionList(const QString& uid) const;
    // The same answer for the first institution's uid of a demo student.
    JsonValue InstitutionListOfStudent(int student) const;
    JsonValue ScheduleList(const QString& uid, qint64 serverTime) const;
    JsonValue LiveEntry(const QString& scheduleId, const QString& uid) const;
    JsonValue SmallClassEntry(const QString& uid, const QString& scheduleId) const;
    // Flag 1 with "chapterInfo"."video_url", or flag 2 with "msg" when there is no video.
    JsonValue RecordedVideo(const QString& scheduleId, const QString& uid) const;
    // Flag 1 with "data"."videoInfo" segments, or flag 2 when there is no replay.
    JsonValue ReplayList(const QString& uid, const QString& scheduleId) const;
    // Flag 1 with "status" 1 while the lesson is live, else 0.
    JsonValue LiveStatus(const QString& scheduleId) const;
    JsonValue MyHomework(const QVector<HomeworkStore::Item>& items) const;
    JsonValue Version() const;

    static JsonValue Failure(const QString& message);
    QString Url(const QString& path) const;

private:
    JsonValue Institutions(const DemoData::Student& student) const;
    JsonValue ImInfo(const DemoData::Lesson& lesson, const QString& uid) const;
    JsonValue QvinInfo(const DemoData::Lesson& lesson, const QString& uid) const;

    const DemoData& data_;
    QString baseUrl_;
    QString liveBaseUrl_;
    LessonCredentials& credentials_;
};

}  // namespace school
