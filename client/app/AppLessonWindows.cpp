#include "AppLessonWindows.h"

#include "Classvue.h"
#include "KroWindow.h"
#include "LessonEntry.h"
#include "VideoPlayer.h"

AppLessonWindows::AppLessonWindows(Classvue& mainWindow, LessonEntry& entry) : mainWindow_(mainWindow), entry_(entry)
{
}

PlayerWindow* AppLessonWindows::CreatePlayer(const ScheduleInfo& lesson, const std::string& uid,
                                             const std::string& userName, int kind)
{
    auto* player = new VideoPlayer(lesson, uid, userName, kind);
    QObject::connect(player, &VideoPlayer::CloseMainWindow, &mainWindow_, &Classvue::CloseByVideoWidget);
    QObject::connect(player, &VideoPlayer::EmitReady, &entry_, &LessonEntry::OnPlayerReady, Qt::DirectConnection);
    // The player has left its lesson, ready or not, before the lists refresh.
    QObject::connect(player, &VideoPlayer::LessonLeft, &entry_, &LessonEntry::OnPlayerReady, Qt::DirectConnection);
    QObject::connect(player, &VideoPlayer::LessonLeft, &mainWindow_, &Classvue::RefreshCourseByVideoPlayer,
                     Qt::DirectConnection);
    QObject::connect(player, &VideoPlayer::MultiSpotLogin, &mainWindow_, &Classvue::MultiSpotLoginShowMsg,
                     Qt::QueuedConnection);
    return player;
}

ClassroomWindow* AppLessonWindows::OpenClassroom(const std::string& uid, const std::string& courseName,
                                                 const ClassEntryInfo& entry, const std::string& scheduleId,
                                                 const QString& startTime, const QString& endTime)
{
    auto* classroom = new KroWindow(QString::fromStdString(uid), QString::fromStdString(courseName), entry,
                                    QString::fromStdString(scheduleId), startTime, endTime);
    classroom->show();
    QObject::connect(classroom, &KroWindow::RefreshStudentMainWidnowCourse, &mainWindow_,
                     &Classvue::RefreshCourseByKroWindowSlots, Qt::QueuedConnection);
    QObject::connect(classroom, &KroWindow::MultiSpotLogin, &mainWindow_, &QWidget::close, Qt::QueuedConnection);
    classroom->EnterClassroom();
    return classroom;
}

std::unique_ptr<LessonEntryHook> MakeAppLessonEntry(Classvue& mainWindow)
{
    auto entry = std::make_unique<LessonEntry>(mainWindow);
    entry->SetWindows(std::make_unique<AppLessonWindows>(mainWindow, *entry));
    return entry;
}
