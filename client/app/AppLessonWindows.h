#pragma once

#include "LessonWindows.h"

// The program's lesson windows: the player window (VideoPlayer) for kinds 1 to 4
// and the classroom window for small classes (OpenClassroomWindow). Installed
// by main; tests of the lesson entry install it too. GUI thread only.
class AppLessonWindows : public LessonWindows {
public:
    QWidget* CreatePlayer(Classvue& mainWindow, const ScheduleInfo& lesson, const std::string& uid,
                          const std::string& userName, int kind) override;
    void SetLessonInfo(QWidget* player, const VideoPlayInfo& info, const ScheduleInfo& lesson, int kind,
                       const std::string& userName) override;
    void SetPlayKind(QWidget* player, int kind) override;
    void EnterChatRoom(QWidget* player) override;
    void StartPlay(QWidget* player) override;
    void StopPlay(QWidget* player) override;
    void CloseLesson(QWidget* player) override;
    ScheduleInfo PlayerLesson(const QWidget* player) const override;
    QWidget* OpenClassroom(Classvue& mainWindow, const std::string& uid, const std::string& courseName,
                           const ClassEntryInfo& entry, const std::string& scheduleId, const QString& startTime,
                           const QString& endTime) override;
};
