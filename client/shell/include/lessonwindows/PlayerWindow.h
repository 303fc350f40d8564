#pragma once

#include "Records.h"

#include <string>

class QObject;

// The lesson player window as lesson entry and the main window drive it. The
// player window implements it; whoever holds one keeps a guarded pointer to its
// WindowObject, since the window is top-level and deletes itself on close. GUI
// thread only.
class PlayerWindow {
public:
    virtual ~PlayerWindow() = default;

    // The window itself: for guarded pointers, its destroyed() report and deletion.
    virtual QObject* WindowObject() = 0;

    // Gives the window a lesson: its entry data, the lesson, the kind (a CourseType
    // value, 1 to 4) and the user name shown in its chat.
    virtual void SetLessonInfo(const VideoPlayInfo& info, const ScheduleInfo& lesson, int kind,
                               const std::string& userName) = 0;
    virtual void SetPlayKind(int kind) = 0;
    // Enters the lesson's chat room (live kinds); a first lesson only.
    virtual void EnterChatRoom() = 0;
    virtual void StartPlay() = 0;
    virtual void StopPlay() = 0;
    // Leaves the lesson and hides; the window stays for the next lesson.
    virtual void CloseLesson() = 0;
    // The lesson the window holds (empty after CloseLesson).
    virtual const ScheduleInfo& Lesson() const = 0;
    // Shows the window, unchanged otherwise.
    virtual void ShowWindow() = 0;
    // Activates the window, restores it from minimised, shows and raises it.
    virtual void BringToFront() = 0;

    // The kind of lesson the player holds (a CourseType value).
    virtual int PlayKind() const = 0;
    // True once the player has entered the lesson's chat room.
    virtual bool IsInChatRoom() const = 0;
    // Stops playback, hides and leaves the chat room; the player emits its
    // close-main-window signal when that is done.
    virtual void CloseWithMainWindow() = 0;
};
