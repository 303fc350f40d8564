#pragma once

// Waits for the next modal dialog while the code under test runs its own loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Runs action while a modal dialog of type T is expected; a watcher on the
// GUI thread hands the first visible one to inspect() and then closes it.
// Returns whether one came.
template <typename T>
bool HandleNextModal(const std::function<void()>& action, const std::function<void(T*)>& inspect)
{
    bool seen = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        watcher.stop();
        seen = true;
        inspect(modal);
        modal->close();
    });
    watcher.start();
    action();
    watcher.stop();
    return seen;
}

// Hands the next modal dialog to act(), from the event loop; the watcher deletes
// itself once it has acted. With a class name, only a dialog inheriting it: a wait
// can show another modal dialog first (a request's loading dialog, on a slow machine).
void WhenModal(std::function<void(QWidget*)> act, const char* className = nullptr);

// What the active modal widget of a class was at one moment of a wait, and how
// many 20 ms ticks the wait let through.
struct ModalSnapshot {
    bool seen = false;  // a modal widget of the class was active
    bool visible = false;
    QWidget* parent = nullptr;  // its parent widget
    int ticks = 0;
};

// While it lives: fills `snapshot` from the active modal widget inheriting
// className afterMs after construction, and counts a 20 ms ticker, so a test can
// tell what was on screen during a wait and that events kept flowing.
class ModalProbe : public QObject {
public:
    ModalProbe(ModalSnapshot& snapshot, const char* className, int afterMs);

private:
    ModalSnapshot& snapshot_;
    QTimer ticker_;
};

}  // namespace testsupport
