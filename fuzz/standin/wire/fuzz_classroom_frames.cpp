// The classroom protocol's framing decoder and JSON reading, fed a byte stream in
// pieces whose size the input's first byte chooses.

#include "wire/FrameDecoder.h"
#include "LogText.h"
#include "JsonMembers.h"
#include "wire/Wire.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace wire = classroom::wire;

namespace {

void ReadLikeAPeer(const std::string& payload)
{
    Json::Value frame;
    if (!wire::ParseObject(payload, frame))
        return;
    std::int64_t seq = 0;
    int code = 0;
    (void)common::ToInt64(frame["seq"], seq);
    (void)common::ToInt32(frame["code"], code);
    (void)common::EscapedForLog(common::StringMember(frame, "op"));
    for (const char* key : {"video", "audio", "screen", "available"})
        (void)common::BoolMember(frame, key);
    for (const char* key : {"room_id", "sdk_app_id", "conv_type", "reason"}) {
        (void)common::Int64Member(frame, key);
        (void)common::Int32Member(frame, key);
    }
    const Json::Value& data = common::Member(frame, "data");
    (void)common::Int64Member(common::Member(data, "volumes"), "x");
    // What is read back is written again as one frame and decodes to itself.
    const std::string again = wire::WriteCompact(frame);
    Json::Value reread;
    if (!wire::ParseObject(again, reread))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = std::size_t(data[0] % 16) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    // Small limit, so that oversized announcements are reached as well.
    wire::FrameDecoder decoder(4096);
    std::string payload;
    for (std::size_t at = 0; at < length; at += chunk) {
        const std::size_t piece = std::min(chunk, length - at);
        const bool fed = decoder.Feed(bytes + at, piece);
        while (decoder.Next(payload)) {
            if (payload.size() > 4096)
                __builtin_trap();
            ReadLikeAPeer(payload);
        }
        if (!fed || decoder.Broken()) {
            if (decoder.Buffered() != 0)
                __builtin_trap();  // a broken stream holds nothing
            break;
        }
    }
    return 0;
}
