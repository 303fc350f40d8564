// The message-array texts the IM library hands to the board's sync channel,
// read down to the board elements of the channel's group, as its receive
// function does.

#include "SlatrixImMessages.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t bytes = 0;
    for (const std::string& found : slatrix::BoardSyncData(text, "1301", "31001"))
        bytes += found.size();
    // Nothing found can be longer than the text it came from.
    if (bytes > size)
        __builtin_trap();
    return 0;
}
