#include "HangGuard.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "WaitLimit.h"

extern char** environ;

namespace testsupport {

HangGuard::HangGuard(std::string what) : what_(std::move(what)), watcher_([this] { Watch(); })
{
}

HangGuard::~HangGuard()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    released_.notify_one();
    watcher_.join();
}

void HangGuard::Watch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (released_.wait_for(lock, std::chrono::milliseconds(kWaitLimitMs), [this] { return done_; }))
        return;
    std::fprintf(stderr, "HangGuard: %s has not returned within the wait limit (%d ms); the stacks follow\n",
                 what_.c_str(), kWaitLimitMs);
    PrintOwnStacks();
    std::fprintf(stderr, "HangGuard: ending the test: %s hangs\n", what_.c_str());
    std::fflush(stderr);
    // The hung thread holds locks that exit handlers may need.
    std::_Exit(EXIT_FAILURE);
}

void PrintOwnStacks()
{
    std::fflush(stderr);
    // A process may be read by a debugger it starts itself where ptrace is
    // restricted to descendants.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(getpid());
    // posix_spawn, not fork: the child of a threaded process must not allocate
    // before it execs, and the allocator's lock may be held by the hung thread.
    const char* argv[] = {"timeout",
                          "60",
                          "gdb",
                          "-p",
                          pid.c_str(),
                          "-batch",
                          "-nx",
                          "-ex",
                          "set pagination off",
                          "-ex",
                          "thread apply all bt",
                          nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "timeout", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "HangGuard: gdb could not be started; no stacks\n");
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "HangGuard: lost gdb (errno %d)\n", errno);
            return;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "HangGuard: gdb did not print the stacks (status %d)\n", status);
}

}  // namespace testsupport
