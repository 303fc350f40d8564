// The stand-in libraries' one reading of a frame from the classroom service (the
// payload of one frame, as a session's reader thread gets it).

#include "wire/ServiceFrame.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using classroom::wire::ServiceFrame;
    const ServiceFrame frame = ServiceFrame::Read(std::string(reinterpret_cast<const char*>(data), size));
    // A reply always names a call the library could have made; anything dropped says why.
    if (frame.kind == ServiceFrame::Kind::Reply && frame.reply.seq < 1)
        __builtin_trap();
    if (frame.kind == ServiceFrame::Kind::Dropped && frame.problem.empty())
        __builtin_trap();
    if (frame.kind == ServiceFrame::Kind::Event && !frame.value.isObject())
        __builtin_trap();
    return 0;
}
