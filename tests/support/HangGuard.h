#pragma once

// A call on the GUI thread that waits for other threads (libvlc's stop, the end of
// a player window) and so could hang a test for ever. Held around such a call, a
// guard that is not let go within the one wait limit prints which call hangs and
// the stacks of every thread of the process, then ends the test as failed. The test
// is reported within the limit, with where it hangs, and not by Qt Test's or
// ctest's limit without a word.
//
//     {
//         const testsupport::HangGuard guard("closing the player window");
//         delete player_;
//     }

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class HangGuard {
public:
    explicit HangGuard(std::string what);
    ~HangGuard();

    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void Watch();

    std::string what_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    std::thread watcher_;
};

// The stacks of every thread of this process on standard error (gdb attached to
// it); what is printed instead when gdb is missing or fails.
void PrintOwnStacks();

}  // namespace testsupport
