#include "EventWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs)
{
    if (condition())
        return true;
    QElapsedTimer clock;
    clock.start();
    // The ticker wakes the blocking wait below, so the condition is asked and the
    // time-out seen even when no other event comes.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.start(pollMs);
    while (!condition()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void RunEventsFor(int ms)
{
    // Nothing to ask: the ticker only has to end the wait in time.
    WaitUntil([] { return false; }, ms, qBound(1, ms, 20));
}

}  // namespace testsupport
