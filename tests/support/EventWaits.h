#pragma once

// Waiting on the calling thread while its events are handled: the one wait of the
// tests, the benches and their helper programs. Qt Core only.

#include <functional>

namespace testsupport {

// How a wait spends the time between two looks at its condition. What a bench
// measures through a wait depends on it, so each keeps the way it was measured.
enum class Waiting {
    // The events that have come, for at most 2 ms without blocking, then half a
    // millisecond of sleep.
    Sleeping,
    // The events that have come, at once again: for round trips timed in
    // microseconds, at the cost of a busy core.
    Spinning,
    // Blocked in the event loop until an event comes, woken at least every 2 ms.
    Blocking,
};

// Handles the thread's events until condition() holds or timeoutMs have passed.
// condition is asked before the first wait and then after each round of events
// and at least every few milliseconds, so a condition that no event announces (a
// picture another thread drew into a window, a file another process wrote) is
// seen too. True when it holds.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, Waiting how = Waiting::Sleeping);

// Handles the thread's events for ms milliseconds.
void RunEventsFor(int ms, Waiting how = Waiting::Sleeping);

}  // namespace testsupport
