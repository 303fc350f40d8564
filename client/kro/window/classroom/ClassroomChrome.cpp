/*
 * Keeps the window's maximised and full-screen flags next to the Qt window state and passes mouse
 * events to WindowDrag. Press decides from the board's rectangle whether a drag may start.
 * ToggleMaximised saves the geometry before maximising and restores it after showNormal.
 * ToggleFullScreen clears the maximised flag, because leaving full screen returns to the normal
 * state.
 */
#include "ClassroomChrome.h"

#include "KroPictures.h"
#include "VideoRender.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

ClassroomChrome::ClassroomChrome(QWidget& window, const KroWindowForm& form) : window_(window), form_(form)
{
}

void ClassroomChrome::Press(const QMouseEvent& event)
{
    bool startsDrag = false;
    if (event.button() == Qt::LeftButton) {
        // The stacked widget's top-left corner, mapped into the window, gives the board rectangle
        // in the same coordinates as event.pos().
        const QRect board(form_.stackedWidget->mapTo(&window_, QPoint(0, 0)), form_.stackedWidget->size());
        startsDrag = !maximized_ && !fullScreen_ && !board.contains(event.pos());
    }
    if (startsDrag) {
        // Only when a drag starts are the rotate and maximise buttons of each video tile hidden; a
        // tile without those children is skipped.
        for (VideoRender* tile : form_.RenderWid->findChildren<VideoRender*>()) {
            for (const char* name : {"rotateBtn", "maxBtn"}) {
                if (auto* button = tile->findChild<QPushButton*>(QLatin1String(name)))
                    button->hide();
            }
        }
    }
    drag_.Press(event, window_, startsDrag);
}

void ClassroomChrome::Move(const QMouseEvent& event)
{
    drag_.Move(event, window_);
}

void ClassroomChrome::Release()
{
    drag_.Release();
}

void ClassroomChrome::Minimise()
{
    window_.showMinimized();
}

void ClassroomChrome::ToggleMaximised()
{
    maximized_ = !maximized_;
    if (maximized_) {
        normalGeometry_ = window_.geometry();
        window_.showMaximized();
        form_.maxBtn->setIcon(KroIcon(QStringLiteral("reset_max.png")));
    } else {
        window_.showNormal();
        window_.setGeometry(normalGeometry_);
        form_.maxBtn->setIcon(KroIcon(QStringLiteral("maxminum.png")));
    }
}

void ClassroomChrome::ToggleFullScreen()
{
    fullScreen_ = !fullScreen_;
    if (fullScreen_) {
        // Leaving full screen uses showNormal, so the maximised flag is cleared here to keep the
        // next maximise toggle in step with the window.
        maximized_ = false;
        form_.fullBtn->setIconSize(QSize(40, 44));
        form_.fullBtn->setIcon(KroIcon(QStringLiteral("active_full.png")));
        window_.showFullScreen();
        form_.topWid->hide();
        form_.chatWid->hide();
    } else {
        window_.showNormal();
        form_.fullBtn->setIconSize(QSize(20, 44));
        form_.fullBtn->setIcon(KroIcon(QStringLiteral("full.png")));
        form_.topWid->show();
        form_.chatWid->show();
    }
}
