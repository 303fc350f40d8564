/*
 * Polls a condition while handling the calling thread's events, in one of three ways of waiting.
 * RunEventsFor is WaitUntil with a condition that never holds, so it always runs until its
 * timeout.
 */
#include "EventWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, Waiting how)
{
    // Checked before the clock starts, so a condition that already holds returns true without
    // handling any event.
    if (condition())
        return true;
    QElapsedTimer clock;
    clock.start();
    // A blocked wait needs something to wake it when no other event comes.
    std::unique_ptr<QTimer> ticker;
    if (how == Waiting::Blocking) {
        ticker = std::make_unique<QTimer>();
        ticker->setTimerType(Qt::PreciseTimer);
        // The timer's timeouts are events, so the WaitForMoreEvents call below returns at least
        // every 2 ms and the timeout check still runs; the timer is destroyed when the wait
        // returns.
        ticker->start(2);
    }
    while (!condition()) {
        // Checked only between rounds, so a wait can overrun its timeout by one round of events.
        if (clock.elapsed() >= timeoutMs)
            return false;
        switch (how) {
        case Waiting::Sleeping:
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::usleep(500);
            break;
        case Waiting::Spinning:
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            break;
        case Waiting::Blocking:
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            break;
        }
    }
    return true;
}

void RunEventsFor(int ms, Waiting how)
{
    WaitUntil([] { return false; }, ms, how);
}

}  // namespace testsupport
