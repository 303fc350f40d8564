// Any datagram as a network-time server's reply: it is read or refused, and a
// time read from it goes through the round-trip arithmetic without overflow traps.
#include "NtpReply.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto times = ReadNtpReply(data, size);
    if (times) {
        // Local clocks around today, taken from the input's first bytes.
        int64_t t1 = 1765900000000;
        int64_t t4 = t1;
        if (size >= 4) {
            uint16_t a = 0;
            uint16_t b = 0;
            std::memcpy(&a, data, 2);
            std::memcpy(&b, data + 2, 2);
            t1 += a;
            t4 += a + b;
        }
        volatile int64_t time = NtpNetworkTime(t1, *times, t4);
        (void)time;
    }
    return 0;
}
