// What libnuvix.so reads from a frame of the classroom service (the payload of one
// frame, as its reader thread gets it): the session's reading, then the library's
// reading of an event.

#include "NuvixServiceFrame.h"
#include "wire/ServiceFrame.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using classroom::wire::ServiceFrame;
    const ServiceFrame read = ServiceFrame::Read(std::string(reinterpret_cast<const char*>(data), size));
    if (read.kind != ServiceFrame::Kind::Event)
        return 0;
    const nuvix::NuvixServiceFrame frame = nuvix::NuvixServiceFrame::Read(read.event, read.value);
    // Received messages reach the host as one JSON array text, or not at all.
    if (frame.kind == nuvix::NuvixServiceFrame::Kind::Messages && !frame.messagesJson.empty() &&
        (frame.messagesJson.front() != '[' || frame.messagesJson.back() != ']'))
        __builtin_trap();
    if (frame.kind == nuvix::NuvixServiceFrame::Kind::Dropped && frame.problem.empty())
        __builtin_trap();
    return 0;
}
