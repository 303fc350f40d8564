#pragma once

#include "Records.h"

#include <QString>

#include <memory>
#include <string>

class Classvue;
class QWidget;

// The lesson windows as the main window's lesson entry drives them. The shell
// never links the classroom window or the player window: the program installs an
// implementation of this seam (client/app) before the main window exists, and the
// main window reaches the windows only through it and through guarded pointers to
// their widgets. Without one installed a lesson entry fetches its data and then
// ends with a log line. GUI thread only.
class LessonWindows {
public:
    virtual ~LessonWindows() = default;

    // A new player window for a first lesson of kind 1 to 4: built from the lesson,
    // the school uid, the user name and the kind, top-level, deleted on close, not
    // shown. Its close-main-window report is connected to mainWindow's
    // CloseByVideoWidget, its ready report to OnPlayerReady (direct) and its
    // sign-in-elsewhere report to MultiSpotLoginShowMsg (queued). The widget
    // implements PlayerWindow.
    virtual QWidget* CreatePlayer(Classvue& mainWindow, const ScheduleInfo& lesson, const std::string& uid,
                                  const std::string& userName, int kind) = 0;

    // The player window operations; player is a widget made by CreatePlayer.
    virtual void SetLessonInfo(QWidget* player, const VideoPlayInfo& info, const ScheduleInfo& lesson, int kind,
                               const std::string& userName) = 0;
    virtual void SetPlayKind(QWidget* player, int kind) = 0;
    virtual void EnterChatRoom(QWidget* player) = 0;
    virtual void StartPlay(QWidget* player) = 0;
    virtual void StopPlay(QWidget* player) = 0;
    // Leaves the lesson and hides; the window stays for the next lesson.
    virtual void CloseLesson(QWidget* player) = 0;
    // The lesson the player holds (empty after CloseLesson).
    virtual ScheduleInfo PlayerLesson(const QWidget* player) const = 0;

    // Opens the classroom window of a small class: builds it from the school uid,
    // the course name, the entry, the schedule id and the start and end times
    // ("hh:mm"), shows it, connects its course-refresh report to mainWindow's
    // RefreshCourseByKroWindowSlots and its sign-in-elsewhere report to the main
    // window's close (both queued) and starts its join. Returns the window
    // (top-level, deleted on close), or null when none could be opened; the main
    // window has then been told, queued, that the class ended.
    virtual QWidget* OpenClassroom(Classvue& mainWindow, const std::string& uid, const std::string& courseName,
                                   const ClassEntryInfo& entry, const std::string& scheduleId,
                                   const QString& startTime, const QString& endTime) = 0;
};

// The process's lesson windows; installed once by the program before the main
// window is built (tests install their own). Null until then.
void SetLessonWindows(std::unique_ptr<LessonWindows> windows);
LessonWindows* InstalledLessonWindows();
