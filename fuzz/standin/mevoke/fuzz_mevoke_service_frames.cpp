// What libmevoke.so reads from a frame of the classroom service (the payload of
// one frame, as its reader thread gets it): the session's reading, then the
// library's reading of an event or of a reply's data.

#include "MevokeServiceFrame.h"
#include "wire/ServiceFrame.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Kind = mevoke::MevokeServiceFrame::Kind;
    using classroom::wire::ServiceFrame;
    const ServiceFrame read = ServiceFrame::Read(std::string(reinterpret_cast<const char*>(data), size));
    if (read.kind == ServiceFrame::Kind::Dropped)
        return 0;
    const mevoke::MevokeServiceFrame frame = read.kind == ServiceFrame::Kind::Reply
                                                 ? mevoke::MevokeServiceFrame::ReadReplyData(read.reply.data)
                                                 : mevoke::MevokeServiceFrame::Read(read.event, read.value);
    if (frame.kind == Kind::Devices && !frame.devices)
        __builtin_trap();  // the audio/video object applies them unchecked
    if ((frame.kind == Kind::UserEnter || frame.kind == Kind::UserExit || frame.kind == Kind::Stream) &&
        frame.userId.empty())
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
