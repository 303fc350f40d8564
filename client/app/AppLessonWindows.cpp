#include "AppLessonWindows.h"

#include "Classvue.h"
#include "KroWindow.h"
#include "VideoPlayer.h"

namespace {

// The main window hands back only widgets this class made.
VideoPlayer* Player(QWidget* widget)
{
    return static_cast<VideoPlayer*>(widget);
}

}  // namespace

QWidget* AppLessonWindows::CreatePlayer(Classvue& mainWindow, const ScheduleInfo& lesson, const std::string& uid,
                                        const std::string& userName, int kind)
{
    auto* player = new VideoPlayer(lesson, uid, userName, kind);
    QObject::connect(player, &VideoPlayer::CloseMainWindow, &mainWindow, &Classvue::CloseByVideoWidget);
    QObject::connect(player, &VideoPlayer::EmitReady, &mainWindow, &Classvue::OnPlayerReady, Qt::DirectConnection);
    QObject::connect(player, &VideoPlayer::MultiSpotLogin, &mainWindow, &Classvue::MultiSpotLoginShowMsg,
                     Qt::QueuedConnection);
    return player;
}

void AppLessonWindows::SetLessonInfo(QWidget* player, const VideoPlayInfo& info, const ScheduleInfo& lesson,
                                     int kind, const std::string& userName)
{
    Player(player)->SetLessonInfo(info, lesson, kind, userName);
}

void AppLessonWindows::SetPlayKind(QWidget* player, int kind)
{
    Player(player)->SetPlayKind(kind);
}

void AppLessonWindows::EnterChatRoom(QWidget* player)
{
    Player(player)->EnterChatRoom();
}

void AppLessonWindows::StartPlay(QWidget* player)
{
    Player(player)->StartPlay();
}

void AppLessonWindows::StopPlay(QWidget* player)
{
    Player(player)->StopPlay();
}

void AppLessonWindows::CloseLesson(QWidget* player)
{
    Player(player)->CloseLesson();
}

ScheduleInfo AppLessonWindows::PlayerLesson(const QWidget* player) const
{
    return static_cast<const VideoPlayer*>(player)->Lesson();
}

QWidget* AppLessonWindows::OpenClassroom(Classvue& mainWindow, const std::string& uid, const std::string& courseName,
                                         const ClassEntryInfo& entry, const std::string& scheduleId,
                                         const QString& startTime, const QString& endTime)
{
    auto* classroom = new KroWindow(QString::fromStdString(uid), QString::fromStdString(courseName), entry,
                                    QString::fromStdString(scheduleId), startTime, endTime);
    classroom->show();
    QObject::connect(classroom, &KroWindow::RefreshStudentMainWidnowCourse, &mainWindow,
                     &Classvue::RefreshCourseByKroWindowSlots, Qt::QueuedConnection);
    QObject::connect(classroom, &KroWindow::MultiSpotLogin, &mainWindow, &QWidget::close, Qt::QueuedConnection);
    classroom->EnterClassroom();
    return classroom;
}
