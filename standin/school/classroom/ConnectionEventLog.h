#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace classroom {

// Counts the connections the classroom service refuses or ends for breaking one of
// its limits, and writes what it counted as one line on stderr at most once a
// second: a flood of hostile connections cannot flood the log. Thread-safe.
class ConnectionEventLog {
public:
    enum class Event {
        Refused,                // every place taken by signed-in members
        DroppedForNewer,        // not signed in, ended to make room for a new connection
        SignInTimedOut,         // not signed in within the sign-in time-out
        UnsignedFrameTooLarge,  // not signed in and sending a frame larger than a sign-in
        FrameTooLarge,          // announced a frame over the frame limit
        FrameStalled,           // an unfinished frame got no byte for the stall time-out
        FrameMemoryFull,        // its unfinished frame waited too long for, or had to make, room in the budget
        FrameTooSlow,           // a frame not whole within the frame time-out
        CloseOverdue,           // asked to close, and what was queued for it not read within the grace
        LeavingForNewer,        // asked to close, ended to make room for a new connection
        QueueMemoryFull,        // its queue gave way to make room for a frame in the write budget
    };

    // Counts one event; writes the counts when a second has passed since the last line.
    void Count(Event event, std::uint64_t times = 1);
    // Writes what has been counted since the last line, if anything.
    void Flush();

private:
    static constexpr std::size_t kEvents = 11;

    void WriteLocked(std::chrono::steady_clock::time_point now);

    std::mutex mutex_;
    std::array<std::uint64_t, kEvents> counts_{};
    std::chrono::steady_clock::time_point lastLine_{};
    bool wroteOnce_ = false;
};

}  // namespace classroom
