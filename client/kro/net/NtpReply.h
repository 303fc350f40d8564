#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Reading an SNTP server's reply (48 bytes, big-endian timestamps of 32-bit
// seconds since 1900 and a 32-bit fraction).

constexpr size_t kNtpPacketSize = 48;

// The 48-byte client request: all 0 but the first byte 0x1B (no leap warning,
// version 3, client mode).
void FillNtpRequest(unsigned char (&packet)[kNtpPacketSize]);

// A timestamp at `at` (8 bytes) in milliseconds since 1970-01-01 UTC; the
// fraction is truncated to whole milliseconds.
int64_t NtpTimestampToMs(const unsigned char* at);

struct NtpReplyTimes {
    int64_t receiveMs = 0;   // T2: the server received the request
    int64_t transmitMs = 0;  // T3: the server sent the reply
};

// The server's receive and transmit times of a usable reply; none when it is
// shorter than 48 bytes, not in server mode (mode 4) or has transmit time 0 (a
// kiss-of-death, or no time at all).
std::optional<NtpReplyTimes> ReadNtpReply(const unsigned char* data, size_t length);

// The network time: the server's transmit time plus half the round trip,
// T3 + ((T2 - T1) + (T4 - T3)) / 2, with T1 and T4 the local clock when the
// request left and the reply arrived (integer division).
int64_t NtpNetworkTime(int64_t t1, const NtpReplyTimes& reply, int64_t t4);
