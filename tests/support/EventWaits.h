#pragma once

// Waiting on the calling thread while its event loop keeps running: the one wait of
// the tests, the benches and their helper programs. Qt Core only.

#include <functional>

namespace testsupport {

// Handles the thread's events until condition() holds or timeoutMs have passed.
// condition is asked before the first wait and then at least every pollMs (plus
// half a millisecond), so a condition that no event announces (a picture another
// thread drew into a window, a file another process wrote) is seen too. True when
// it holds.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 2);

// Handles the thread's events for ms milliseconds.
void RunEventsFor(int ms);

}  // namespace testsupport
