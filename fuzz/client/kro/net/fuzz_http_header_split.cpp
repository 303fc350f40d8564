// Any bytes as an answer's raw header block: split into names and values, and
// the Content-Length read from them.
#include "HttpHeaderSplit.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const HttpHeaders headers = SplitResponseHeaders(std::string_view(reinterpret_cast<const char*>(data), size));
    volatile uint64_t length = ContentLengthOf(headers);
    (void)length;
    return 0;
}
