// Any request head a local process may send the media relay: a head is taken only
// when it is well formed, and what is taken of it holds nothing a head may not;
// a range is taken only as one range whose first byte is not past its last, and
// written back it reads as the same range.
#include "RelayRequest.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A control character other than a tab.
bool HasControl(const std::string& text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f)
            return true;
    }
    return false;
}

// A range as read from a Range value; on failure the output stays untouched.
void CheckRange(const std::string& value)
{
    playback::ByteRange range;
    range.first = 7;
    range.last = 3;  // a mark that no parse writes
    if (!playback::ParseByteRange(value, &range)) {
        Check(range.first == 7 && range.last == 3);
        return;
    }
    Check(value.compare(0, 6, "bytes=") == 0);
    Check(range.first <= range.last);
    std::string written = "bytes=" + std::to_string(range.first) + "-";
    if (range.last != UINT64_MAX)
        written += std::to_string(range.last);
    playback::ByteRange again;
    Check(playback::ParseByteRange(written, &again));
    Check(again.first == range.first && again.last == range.last);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckRange(input);

    playback::RelayRequest request;
    request.method = "mark";
    if (!playback::ParseRelayRequest(input, &request)) {
        Check(request.method == "mark" && request.target.empty() && request.range.empty());
        return 0;
    }
    Check(input.size() >= 4 && input.compare(input.size() - 4, 4, "\r\n\r\n") == 0);
    Check(!request.method.empty() && request.method.find_first_of(" \t\r\n:/") == std::string::npos);
    Check(!request.target.empty());
    for (const char c : request.target)
        Check(static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f);
    Check(!HasControl(request.range));
    Check(request.method.size() + request.target.size() + request.range.size() <= input.size());
    CheckRange(request.range);
    return 0;
}
