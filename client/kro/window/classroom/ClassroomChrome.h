#pragma once

// The classroom window's own chrome: the drag that moves the frameless window,
// minimise, maximise with the saved normal geometry, and full screen, which hides
// the top bar and the chat panel, with the looks of their buttons.
//
// A left press outside the board area starts a drag while the window is neither
// maximised nor full screen, and hides the tiles' overlay buttons; every press
// stores the cursor's offset; any release ends the drag. GUI thread only; the
// window and its form's widgets must outlive the chrome.

#include "KroWindowForm.h"
#include "WindowDrag.h"

#include <QRect>

class QMouseEvent;
class QWidget;

class ClassroomChrome {
public:
    ClassroomChrome(QWidget& window, const KroWindowForm& form);

    // From the window's mouse handlers, before the base handlers.
    void Press(const QMouseEvent& event);
    void Move(const QMouseEvent& event);
    void Release();

    void Minimise();
    void ToggleMaximised();
    void ToggleFullScreen();

private:
    QWidget& window_;
    const KroWindowForm& form_;
    WindowDrag drag_;
    QRect normalGeometry_;
    bool maximized_ = false;
    bool fullScreen_ = false;
};
