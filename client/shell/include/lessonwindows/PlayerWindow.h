#pragma once

// What the main window needs of the lesson player window when it closes. The
// player window implements it; the main window holds the player only through a
// guarded pointer to its widget.
class PlayerWindow {
public:
    virtual ~PlayerWindow() = default;

    // The kind of lesson the player holds (a CourseType value).
    virtual int PlayKind() const = 0;
    // True once the player has entered the lesson's chat room.
    virtual bool IsInChatRoom() const = 0;
    // Stops playback, hides and leaves the chat room; the player emits its
    // close-main-window signal when that is done.
    virtual void CloseWithMainWindow() = 0;
};
