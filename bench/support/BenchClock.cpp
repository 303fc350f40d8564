#include "BenchClock.h"

#include "EventWaits.h"

#include <algorithm>

namespace bench {

double MsWhen(const QElapsedTimer& clock, const std::function<bool()>& condition, int timeoutMs)
{
    const int left = static_cast<int>(std::max<qint64>(0, timeoutMs - clock.elapsed()));
    return testsupport::WaitUntil(condition, left) ? clock.nsecsElapsed() / 1e6 : -1;
}

}  // namespace bench
