#include "BenchClock.h"

#include "EventWaits.h"

#include <algorithm>

namespace bench {

double MsWhen(const QElapsedTimer& clock, const std::function<bool()>& condition, int timeoutMs)
{
    const int left = static_cast<int>(std::max<qint64>(0, timeoutMs - clock.elapsed()));
    return testsupport::WaitUntil(condition, left) ? clock.nsecsElapsed() / 1e6 : -1;
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(share * (values.size() - 1) + 0.5));
    return values[at];
}

}  // namespace bench
