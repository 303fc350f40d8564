#pragma once

#include "Records.h"

#include <QString>

#include <string>

class ClassroomWindow;
class PlayerWindow;

// The lesson windows as lesson entry opens them. The program's implementation
// (AppLessonWindows) builds the player window and the classroom window and wires
// their reports to the main window and to the entry; tests of the entry install
// their own. GUI thread only.
class LessonWindows {
public:
    virtual ~LessonWindows() = default;

    // A new player window for a first lesson of kind 1 to 4: built from the lesson,
    // the school uid, the user name and the kind, top-level, deleted on close, not
    // shown. Null when none could be made.
    virtual PlayerWindow* CreatePlayer(const ScheduleInfo& lesson, const std::string& uid, const std::string& userName,
                                       int kind) = 0;

    // Opens the classroom window of a small class: builds it from the school uid,
    // the course name, the entry, the schedule id and the start and end times
    // ("hh:mm"), shows it and starts its join. Returns the window (top-level,
    // deleted on close), or null when none could be opened; the main window has
    // then been told, queued, that the class ended.
    virtual ClassroomWindow* OpenClassroom(const std::string& uid, const std::string& courseName,
                                           const ClassEntryInfo& entry, const std::string& scheduleId,
                                           const QString& startTime, const QString& endTime) = 0;
};
