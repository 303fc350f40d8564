#pragma once

// Timed waits and the medians of what they measured, as the benches print them.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

// Runs the event loop until condition holds: the clock's milliseconds then, or -1
// once the clock has passed timeoutMs.
double MsWhen(const QElapsedTimer& clock, const std::function<bool()>& condition, int timeoutMs);

// The median of the values measured (-1 marks a run that timed out); -1 when none was.
template <typename T>
T Median(std::vector<T> values)
{
    values.erase(std::remove(values.begin(), values.end(), T(-1)), values.end());
    if (values.empty())
        return T(-1);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The value at that share (0 to 1) of the sorted values, the nearest one; -1 when
// there are none.
double Percentile(std::vector<double> values, double share);

}  // namespace bench
