// Any Content-Range a server may send with a 206: a range is taken only when it
// names at least one byte, first before last, last before a known length, with a
// size that does not overflow; written back it reads as the same range, and
// nothing is written for a value that is refused.
#include "ContentRange.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    playback::ContentRange range;
    range.first = 9;
    range.last = 4;
    range.total = 1;  // a mark that no parse writes
    if (!playback::ParseContentRange(input, &range)) {
        Check(range.first == 9 && range.last == 4 && range.total == 1);
        return 0;
    }
    Check(range.first <= range.last && range.last < UINT64_MAX);
    Check(range.total == UINT64_MAX || range.last < range.total);
    Check(range.Size() >= 1 && range.Size() == range.last - range.first + 1);
    for (std::size_t i = 6; i < input.size(); ++i)
        Check(std::isdigit(static_cast<unsigned char>(input[i])) || input[i] == '-' || input[i] == '/' ||
              input[i] == '*');
    const std::string written = "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                                (range.total == UINT64_MAX ? std::string("*") : std::to_string(range.total));
    playback::ContentRange again;
    Check(playback::ParseContentRange(written, &again));
    Check(again.first == range.first && again.last == range.last && again.total == range.total);
    return 0;
}
