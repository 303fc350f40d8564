/*
 * Moves a frameless window with the mouse: Press stores the cursor's offset from the window, and
 * Move keeps that offset while dragging.
 */
#include "WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

void WindowDrag::Press(const QMouseEvent& event, const QWidget& window, bool startsDrag)
{
    if (startsDrag)
        dragging_ = true;
    // Stored on every press, even one that starts no drag.
    offset_ = event.globalPos() - window.pos();
}

void WindowDrag::Move(const QMouseEvent& event, QWidget& window) const
{
    if (dragging_)
        window.move(event.globalPos() - offset_);
}

void WindowDrag::Release(bool endsDrag)
{
    if (endsDrag)
        dragging_ = false;
}
