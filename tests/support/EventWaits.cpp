#include "EventWaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs)
{
    if (condition())
        return true;
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        // What has come is handled for at most pollMs without blocking, then a
        // short sleep: the condition is asked at least that often whether or not
        // an event came. (A wait blocked in the event loop instead crashed the
        // player-window bench in the chat library's posted events.)
        QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        QThread::usleep(500);
    }
    return true;
}

void RunEventsFor(int ms)
{
    WaitUntil([] { return false; }, ms);
}

}  // namespace testsupport
