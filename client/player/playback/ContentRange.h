#pragma once

#include <cstdint>
#include <string>

namespace playback {

// What a 206 answer's Content-Range says it holds: "bytes <first>-<last>/<total>",
// or "bytes <first>-<last>/*" when the server does not say the media's length.
struct ContentRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t total = UINT64_MAX;  // UINT64_MAX: unknown ("*")

    // The bytes the range names (never 0, and never overflows: last < UINT64_MAX).
    std::uint64_t Size() const { return last - first + 1; }
};

// Reads a Content-Range value as a 206 carries it (without the field's
// surrounding spaces). False for anything else: another unit than "bytes" (any
// case) followed by one space, a number that is not digits only or does not fit,
// first past last, last at or past a known total, the unsatisfied form "*/<total>"
// (a 416's). A last byte or total of 2^64-1 is refused too, so that Size and the
// unknown total keep their meaning. range is written only on success.
bool ParseContentRange(const std::string& value, ContentRange* range);

}  // namespace playback
