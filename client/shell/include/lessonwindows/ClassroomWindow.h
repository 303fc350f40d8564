#pragma once

class QObject;

// The classroom window of a small class as lesson entry and the main window hold
// it. The classroom window implements it; whoever holds one keeps a guarded
// pointer to its WindowObject, since the window is top-level and deletes itself
// once it has left its class. GUI thread only.
class ClassroomWindow {
public:
    virtual ~ClassroomWindow() = default;

    // The window itself: for guarded pointers.
    virtual QObject* WindowObject() = 0;
    // Closes the window: it leaves the class and then deletes itself.
    virtual void CloseWindow() = 0;
};
