#pragma once

#include "Records.h"

#include <QString>

#include <functional>
#include <memory>

class ClassroomWindow;
class Classvue;
class PlayerWindow;

// What lesson entry needs of the main window: the signed-in user, the window's one
// message, its refresh timer and its two lesson windows. The main window
// implements it. GUI thread only.
class LessonEntryHost {
public:
    virtual ~LessonEntryHost() = default;

    // The signed-in user; replaced by every refresh of the lists.
    virtual const UserInfo& User() const = 0;
    // The window's one non-modal message; a new one replaces the old.
    virtual void ShowMessage(const QString& text) = 0;
    // Deletes the message on show, if any.
    virtual void DeleteMessageDialog() = 0;
    // Stops the automatic refresh; the lesson windows' reports start it again.
    virtual void StopRefreshTimer() = 0;
    // The open lesson windows; null when none is open (a window that went reads
    // as null).
    virtual PlayerWindow* Player() const = 0;
    virtual void SetPlayerWindow(PlayerWindow* player) = 0;
    virtual ClassroomWindow* Classroom() const = 0;
    virtual void SetClassroomWindow(ClassroomWindow* classroom) = 0;
};

// How the main window reaches lesson entry, which belongs to the program: the
// shell never links it. The main window forwards its EnterClass here and reads
// the entry's two flags. GUI thread only.
class LessonEntryHook {
public:
    virtual ~LessonEntryHook() = default;

    // Enters a lesson with the kind of lesson window wanted (a CourseType value).
    virtual void EnterClass(const ScheduleInfo& lesson, int kind) = 0;
    // An entry waits for its web-service answer; further entries are refused.
    virtual bool IsFetching() const = 0;
    // The player window has finished starting its lesson (or there is none).
    virtual bool IsPlayerReady() const = 0;
};

// Makes the lesson entry of a main window. The program installs it once, before
// the first main window is built (tests install their own); each main window
// calls it at construction and owns what it returns. Without one installed a
// main window enters nothing and logs why.
using LessonEntryFactory = std::function<std::unique_ptr<LessonEntryHook>(Classvue& mainWindow)>;
void SetLessonEntryFactory(LessonEntryFactory factory);
// The installed factory's entry for mainWindow; null without a factory.
std::unique_ptr<LessonEntryHook> MakeLessonEntry(Classvue& mainWindow);
