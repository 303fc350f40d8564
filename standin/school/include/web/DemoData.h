#pragma once

#include <QString>
#include <QVector>

namespace school {

// The demo school: students with their institutions, courses (terms) and lessons,
// the accounts that can sign in, and the version the service announces. A plain
// value: tests copy it, change it and hand it back to the web service. Paths are
// relative to the web service's base URL; times are Unix seconds.
class DemoData {
public:
    // live_status values of a lesson.
    enum LiveStatus { LiveNow = 1, ReplayAvailable = 2, NotStarted = 3, RecordingAvailable = 4, Ended = 5 };
    // course_type values of a lesson.
    enum CourseType { Live = 1, Recorded = 2, LiveRaiseHand = 3, Replay = 4, SmallClass = 5 };

    struct ReplaySegment {
        QString videoPath;        // "orig_video_play_url", relative to the base URL ("/media/...")
        int durationSeconds = 0;  // "duration" (sent as text)
        QString lengthText;       // "video_long_time"
    };

    struct Lesson {
        QString scheduleId;
        QString title;
        qint64 startTime = 0;
        qint64 endTime = 0;
        int courseType = Live;  // sent as text in "course_type"
        int liveStatus = NotStarted;
        // What entering the lesson hands out.
        QString roomId;                 // audio/video room
        QString chatRoomId;             // chat room of a broadcast
        QString teacherAccount;         // the teacher's chat-room account
        QString teacherUserId;          // the teacher's audio/video and instant-messaging user id
        QString rtmpPullUrl;            // a path on the live media server ("/live/<id>"), or absolute
        QString httpPullPath;           // relative to the base URL
        QString recordedVideoPath;      // recorded video; empty: none (answered with flag 2)
        QString recordedVideoMessage;   // the flag-2 message
        QVector<ReplaySegment> replay;  // empty: no replay (flag 2)
    };

    // One term ("issue") of a course; terms of one course share its course id.
    struct Term {
        QString issueId;
        QString courseId;
        QString courseName;
        QString issue;
        QString coverPath;
        bool isDelete = false;
        bool isPrivateClass = false;
        int sort = 0;
        QVector<Lesson> lessons;
    };

    struct Institution {
        QString uid;  // the student's user id within the institution
        QString jgName;
        QString jgId;
        QVector<Term> terms;
    };

    struct Student {
        QString name;
        QString photoPath;
        QVector<Institution> institutions;
    };

    struct Account {
        QString phone;
        QString password;
        int student = 0;  // index into students
    };

    struct Version {
        QString clientVersion = QStringLiteral("v1.0.4");
        int isCompulsion = 0;
        int isChangeVersion = 0;
    };

    // The demo school with lesson times around `now`: some lessons live now, some
    // later today and in the next days, some past with replays or recordings.
    static DemoData Build(qint64 now);
    static DemoData Build();  // around the current time

    QVector<Student> students;
    QVector<Account> accounts;
    Version version;
    qint64 serverTime = 0;  // "stamp_server_time"; 0: the clock at answer time

    // Lookups; null when not found. Pointers stay valid while the data is unchanged.
    const Account* FindAccount(const QString& phone) const;
    const Student* StudentOfUid(const QString& uid) const;
    const Institution* InstitutionOfUid(const QString& uid) const;
    const Institution* InstitutionOfJgId(const QString& jgId) const;
    // The lesson with that schedule id in the institution of that uid.
    const Lesson* FindLesson(const QString& uid, const QString& scheduleId) const;
    // The lesson with that schedule id anywhere.
    const Lesson* FindLesson(const QString& scheduleId) const;
    Lesson* FindLesson(const QString& scheduleId);

    // The chat-room account of the student with that uid.
    static QString ChatAccountOf(const QString& uid);
};

}  // namespace school
