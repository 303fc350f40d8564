/*
 * Tallies ended or refused connections by kind and prints the totals as one stderr line, limited
 * to one line per second. Each line reports everything counted since the previous line and then
 * resets those counts. Flush prints whatever remains.
 */
#include "ConnectionEventLog.h"

#include <cstdio>
#include <string>

namespace classroom {

namespace {

// Minimum gap between two lines; Count writes only when it is called after this gap, so counts
// left after a burst wait for the next Count or Flush.
constexpr std::chrono::seconds kLineInterval{1};

// Indexed by the Event value, so its order must match the enum's and its length must equal
// kEvents.
const char* const kEventTexts[] = {
    "refused (every place taken)",
    "ended for a newer connection (not signed in)",
    "ended (not signed in in time)",
    "ended (frame too large before signing in)",
    "ended (frame over the limit announced)",
    "ended (unfinished frame stalled)",
    "ended (frame memory full)",
    "ended (frame not whole in time)",
    "ended (asked to close, its last frames not read in time)",
    "ended for a newer connection (asked to close)",
    "disconnected (write memory full)",
};

}  // namespace

void ConnectionEventLog::Count(Event event, std::uint64_t times)
{
    // A zero count returns before the clock and lock, so it can never cause a line to be written.
    if (times == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    counts_[static_cast<std::size_t>(event)] += times;
    // The first count ever writes at once; later ones write only a second or more after the last
    // line.
    if (!wroteOnce_ || now - lastLine_ >= kLineInterval)
        WriteLocked(now);
}

void ConnectionEventLog::Flush()
{
    std::lock_guard<std::mutex> lock(mutex_);
    WriteLocked(std::chrono::steady_clock::now());
}

void ConnectionEventLog::WriteLocked(std::chrono::steady_clock::time_point now)
{
    std::string line;
    for (std::size_t i = 0; i < kEvents; ++i) {
        if (counts_[i] == 0)
            continue;
        // For example, one Refused and three FrameTooLarge give "1 connection refused (every place
        // taken), 3 connections ended (frame over the limit announced)".
        line += line.empty() ? "" : ", ";
        line += std::to_string(counts_[i]) + (counts_[i] == 1 ? " connection " : " connections ") + kEventTexts[i];
        counts_[i] = 0;
    }
    // Nothing counted: no line, and lastLine_ keeps its old value, so the next count can write at
    // once.
    if (line.empty())
        return;
    std::fprintf(stderr, "[classroom] %s\n", line.c_str());
    lastLine_ = now;
    wroteOnce_ = true;
}

}  // namespace classroom
