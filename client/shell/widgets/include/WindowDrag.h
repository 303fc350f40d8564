#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// How the client's frameless windows move with the mouse: a press stores the
// cursor's offset from the window (every press) and, when the window says so,
// starts a drag; moves follow the cursor while dragging; a release ends it.
// The window calls these from its mouse handlers and then its base handlers.
class WindowDrag {
public:
    void Press(const QMouseEvent& event, const QWidget& window, bool startsDrag);
    void Move(const QMouseEvent& event, QWidget& window) const;
    void Release(bool endsDrag = true);

    bool IsDragging() const { return dragging_; }

private:
    bool dragging_ = false;
    QPoint offset_;
};
