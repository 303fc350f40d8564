// What libmevoke.so reads from a frame of the classroom service (the payload of
// one frame, as its reader thread gets it).

#include "MevokeServiceFrame.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Kind = mevoke::MevokeServiceFrame::Kind;
    const std::string payload(reinterpret_cast<const char*>(data), size);
    const mevoke::MevokeServiceFrame frame = mevoke::MevokeServiceFrame::Read(payload);
    if (frame.kind == Kind::Devices && !frame.devices)
        __builtin_trap();  // the audio/video object applies them unchecked
    if ((frame.kind == Kind::UserEnter || frame.kind == Kind::UserExit || frame.kind == Kind::Stream)
        && frame.userId.empty())
        __builtin_trap();
    if (frame.kind == Kind::Volumes) {
        for (const auto& entry : frame.volumes) {
            if (entry.second < 0 || entry.second > 100)
                __builtin_trap();
        }
    }
    if (frame.kind == Kind::Dropped && frame.problem.empty())
        __builtin_trap();
    return 0;
}
