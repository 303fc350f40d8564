#pragma once

// A student's wheel clicks, delivered as the window system's are: to the widget
// under the cursor, spontaneous, so that they pass up to its parents until one
// takes them (QTest has no wheel of its own; its own clicks reach the widget so too).

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace testsupport {

// clicks wheel clicks at point (in widget's coordinates) of what lies there on
// widget's window: positive turns the wheel away from the student (up), negative
// towards (down). Returns the widget that was under the cursor.
inline QWidget* WheelClicks(QWidget& widget, QPoint point, int clicks)
{
    QWidget* window = widget.window();
    const QPoint global = widget.mapToGlobal(point);
    QWidget* under = window->childAt(window->mapFromGlobal(global));
    if (under == nullptr)
        under = window;
    const QPoint local = under->mapFromGlobal(global);
    for (int click = 0; click < qAbs(clicks); ++click) {
        QWheelEvent wheel(local, global, QPoint(), QPoint(0, clicks > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(under, &wheel);
    }
    return under;
}

}  // namespace testsupport
