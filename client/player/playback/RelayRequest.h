#pragma once

#include <cstdint>
#include <string>

namespace playback {

// The parts of an HTTP/1.x request head that the media relay answers by.
struct RelayRequest {
    std::string method;
    std::string target;
    // The Range field's value; fields given more than once are joined with ", ", as
    // HTTP combines them (so two Range fields read as two ranges).
    std::string range;
};

// Reads a request head (its request line and field lines, each ended by CRLF, and
// the empty line). False for a head that is not HTTP/1.x: a malformed request line,
// a field line without a name and colon, a folded line, control characters.
// request is written only on success.
bool ParseRelayRequest(const std::string& head, RelayRequest* request);

// One byte range from a Range value "bytes=<first>-[<last>]": last is
// UINT64_MAX when the range runs to the end.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = UINT64_MAX;
};

// False for anything but one well-formed range (another unit, a suffix range, more
// than one range, first past last, numbers that do not fit): the relay then serves
// the whole media, as HTTP lets a server ignore a Range it does not serve. range is
// written only on success.
bool ParseByteRange(const std::string& value, ByteRange* range);

}  // namespace playback
