/*
 * Two ways for a test to reach a modal dialog that the code under test opens inside its own event
 * loop. WhenModal polls every 50 ms and hands the first matching active modal widget to a
 * callback, then deletes its timer. ModalProbe samples the active modal widget once after a delay,
 * while counting 20 ms ticks.
 */
#include "ModalWaits.h"

namespace testsupport {

void WhenModal(std::function<void(QWidget*)> act, const char* className)
{
    auto* timer = new QTimer;
    const QByteArray name(className);
    QObject::connect(timer, &QTimer::timeout, [timer, act, name] {
        QWidget* modal = QApplication::activeModalWidget();
        // An empty name matches any modal widget. The timer stops before act runs, so a dialog
        // that act opens is never handed over again.
        if (modal && (name.isEmpty() || modal->inherits(name.constData()))) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(50);
}

ModalProbe::ModalProbe(ModalSnapshot& snapshot, const char* className, int afterMs) : snapshot_(snapshot)
{
    connect(&ticker_, &QTimer::timeout, this, [this] { ++snapshot_.ticks; });
    ticker_.start(20);
    const QByteArray name(className);
    QTimer::singleShot(afterMs, this, [this, name] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->inherits(name.constData())) {
            snapshot_.seen = true;
            snapshot_.visible = modal->isVisible();
            snapshot_.parent = modal->parentWidget();
        }
    });
}

}  // namespace testsupport
