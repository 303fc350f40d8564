// What libnuvix.so reads from a frame of the classroom service (the payload of one
// frame, as its reader thread gets it).

#include "NuvixServiceFrame.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string payload(reinterpret_cast<const char*>(data), size);
    const nuvix::NuvixServiceFrame frame = nuvix::NuvixServiceFrame::Read(payload);
    // Received messages reach the host as one JSON array text, or not at all.
    if (frame.kind == nuvix::NuvixServiceFrame::Kind::Messages && !frame.messagesJson.empty()
        && (frame.messagesJson.front() != '[' || frame.messagesJson.back() != ']'))
        __builtin_trap();
    if (frame.kind == nuvix::NuvixServiceFrame::Kind::Dropped && frame.problem.empty())
        __builtin_trap();
    return 0;
}
