#include "LessonEntry.h"

#include "ClassroomWindow.h"
#include "HttpGet.h"
#include "JsonAnswer.h"
#include "LogText.h"
#include "PlayerWindow.h"
#include "WebServiceRequests.h"
#include "WebServiceTexts.h"

#include <QDateTime>

#include <glog/logging.h>

#include <cstdlib>

namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

}  // namespace

LessonEntry::LessonEntry(LessonEntryHost& host, QObject* parent) : QObject(parent), host_(host)
{
}

LessonEntry::~LessonEntry() = default;

void LessonEntry::SetWindows(std::unique_ptr<LessonWindows> windows)
{
    windows_ = std::move(windows);
}

void LessonEntry::OnPlayerReady()
{
    playerReady_ = true;
}

void LessonEntry::EnterClass(const ScheduleInfo& lesson, int kind)
{
    // A click that arrives while an earlier entry waits for its answer is dropped
    // before anything else: otherwise the earlier lesson would overwrite this one
    // when its answer comes, or a classroom and a live player would both end up on
    // the one audio/video object.
    if (fetching_) {
        LOG(INFO) << "EnterClass schedule " << common::EscapedForLog(lesson.schedule_id)
                  << " ignored: another lesson entry is being fetched";
        return;
    }
    LOG(INFO) << "EnterClass schedule " << common::EscapedForLog(lesson.schedule_id) << " kind " << kind;

    host_.DeleteMessageDialog();
    if (lesson.is_delete) {
        host_.ShowMessage(QStringLiteral("老师删除了课程"));
        return;
    }

    if (kind != CourseTypeSmallClass) {
        if (ClassroomWindow* classroom = host_.Classroom())
            classroom->CloseWindow();
        PlayerWindow* player = host_.Player();
        if (player && player->Lesson().schedule_id == lesson.schedule_id) {
            player->BringToFront();
            playerReady_ = true;
            return;
        }
        if (!playerReady_) {
            host_.ShowMessage(QStringLiteral("正在登录，请稍后"));
            return;
        }
    } else {
        if (PlayerWindow* player = host_.Player()) {
            player->CloseLesson();
            // The player has left its lesson, whether or not it reported ready.
            playerReady_ = true;
        }
        if (host_.Classroom())
            return;
    }

    // The user may be replaced by a refresh while the answer is awaited.
    const std::string uid = host_.User().uid;
    const std::string userName = host_.User().uname;
    host_.StopRefreshTimer();
    fetching_ = true;
    if (kind == CourseTypeSmallClass)
        EnterSmallClass(lesson, uid);
    else
        EnterPlayerLesson(lesson, kind, uid, userName);
    fetching_ = false;
}

void LessonEntry::EnterSmallClass(const ScheduleInfo& lesson, const std::string& uid)
{
    const HttpResult result = GetSmallClassEntry(Text(uid), Text(lesson.schedule_id), nullptr);
    const ClassEntryInfo entry =
        result.ok ? JsonAnswer(result.body.toByteArray().toStdString()).ParseSmallClassEntry() : ClassEntryInfo();
    // An answer without the audio/video credentials cannot join: it fails here
    // rather than in a classroom window that could only wait for its time-out.
    if (!result.ok || entry.qvinInfo.userID.empty() || entry.qvinInfo.userSig.empty()) {
        if (result.ok)
            LOG(WARNING) << "small-class entry of schedule " << common::EscapedForLog(lesson.schedule_id)
                         << " has no audio/video user id or signature";
        host_.ShowMessage(SmallClassEntryFailedText());
        return;
    }

    const auto localTime = [](const std::string& seconds) {
        return QDateTime::fromSecsSinceEpoch(std::atoi(seconds.c_str())).toString(QStringLiteral("hh:mm"));
    };
    if (!windows_) {
        LOG(ERROR) << "no lesson windows installed: the small class cannot open";
        return;
    }
    host_.SetClassroomWindow(windows_->OpenClassroom(uid, lesson.course_name, entry, lesson.schedule_id,
                                                     localTime(lesson.starTime), localTime(lesson.endTime)));
}

void LessonEntry::EnterPlayerLesson(const ScheduleInfo& lesson, int kind, const std::string& uid,
                                    const std::string& userName)
{
    const QString scheduleId = Text(lesson.schedule_id);
    VideoPlayInfo info;
    if (kind == CourseTypeLive || kind == CourseTypeLiveInteract) {
        const HttpResult result = GetLiveEntry(scheduleId, Text(uid));
        if (!result.ok) {
            host_.ShowMessage(LiveEntryFailedText());
            return;
        }
        info.entry = JsonAnswer(result.body.toByteArray().toStdString()).ParseLiveEntry();
        // The player opens all the same, with its chat room, and reports the
        // stream that cannot play.
        if (info.entry.videoInfo.rtmpPullUrl.empty())
            LOG(WARNING) << "live entry of schedule " << common::EscapedForLog(lesson.schedule_id)
                         << " has no stream address";
    } else if (kind == CourseTypeRecorded) {
        const HttpResult result = GetRecordedVideo(scheduleId, Text(uid));
        if (!result.ok) {
            host_.ShowMessage(RecordedVideoFailedText());
            return;
        }
        info.recorded = JsonAnswer(result.body.toByteArray().toStdString()).ParseRecordedVideo();
    } else if (kind == CourseTypeReplay) {
        const HttpResult result = GetReplayList(scheduleId, Text(uid));
        if (!result.ok) {
            host_.ShowMessage(ReplayListFailedText());
            return;
        }
        info.replyList = JsonAnswer(result.body.toByteArray().toStdString()).ParseReplayList();
        if (info.replyList.segments.empty()) {
            host_.ShowMessage(NoReplayDataText());
            return;
        }
    }

    if (!windows_) {
        LOG(ERROR) << "no lesson windows installed: the lesson cannot open";
        return;
    }
    playerReady_ = false;
    if (PlayerWindow* player = host_.Player()) {
        player->StopPlay();
        player->SetLessonInfo(info, lesson, kind, userName);
        player->SetPlayKind(kind);
        player->ShowWindow();
    } else {
        player = windows_->CreatePlayer(lesson, uid, userName, kind);
        if (!player) {
            LOG(ERROR) << "no player window could be made for schedule " << common::EscapedForLog(lesson.schedule_id);
            playerReady_ = true;
            return;
        }
        host_.SetPlayerWindow(player);
        // A player that goes before it reported ready must not leave every later
        // lesson refused with "please wait".
        connect(player->WindowObject(), &QObject::destroyed, this, &LessonEntry::OnPlayerReady);
        player->SetLessonInfo(info, lesson, kind, userName);
        player->ShowWindow();
        player->EnterChatRoom();
    }
    if (PlayerWindow* player = host_.Player())
        player->StartPlay();
}
