#pragma once

#include "LessonWindows.h"

#include <memory>

class Classvue;
class LessonEntry;
class LessonEntryHook;

// The program's lesson windows for one main window: the player window
// (VideoPlayer) for kinds 1 to 4 and the classroom window (KroWindow) for small
// classes, with their reports wired to the main window and to its lesson entry.
// GUI thread only.
class AppLessonWindows : public LessonWindows {
public:
    AppLessonWindows(Classvue& mainWindow, LessonEntry& entry);

    // The player's close-main-window report goes to the main window's
    // CloseByVideoWidget, its ready report to the entry (direct), its
    // lesson-left report to the entry and then to RefreshCourseByVideoPlayer, its
    // sign-in-elsewhere report to MultiSpotLoginShowMsg (queued).
    PlayerWindow* CreatePlayer(const ScheduleInfo& lesson, const std::string& uid, const std::string& userName,
                               int kind) override;
    // The classroom's course-refresh report goes to the main window's
    // RefreshCourseByKroWindowSlots and its sign-in-elsewhere report to the main
    // window's close (both queued).
    ClassroomWindow* OpenClassroom(const std::string& uid, const std::string& courseName, const ClassEntryInfo& entry,
                                   const std::string& scheduleId, const QString& startTime,
                                   const QString& endTime) override;

protected:
    Classvue& mainWindow_;
    LessonEntry& entry_;
};

// The program's lesson entry of a main window, with AppLessonWindows: what main
// installs as the LessonEntryFactory.
std::unique_ptr<LessonEntryHook> MakeAppLessonEntry(Classvue& mainWindow);
