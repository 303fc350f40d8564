/*
 * Builds the client request and turns a server reply into Unix milliseconds: ReadNtpReply checks a
 * reply and reads T2 and T3, NtpTimestampToMs converts each timestamp, and NtpNetworkTime combines
 * them with the local send and receive times T1 and T4.
 */
#include "NtpReply.h"

#include <cstring>

namespace {

constexpr int64_t kSecondsFrom1900To1970 = 2208988800LL;
constexpr size_t kReceiveTimestamp = 32;
constexpr size_t kTransmitTimestamp = 40;
constexpr unsigned kServerMode = 4;

uint32_t ReadBigEndian32(const unsigned char* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

}  // namespace

void FillNtpRequest(unsigned char (&packet)[kNtpPacketSize])
{
    std::memset(packet, 0, sizeof packet);
    packet[0] = 0x1B;
}

int64_t NtpTimestampToMs(const unsigned char* at)
{
    const int64_t seconds = static_cast<int64_t>(ReadBigEndian32(at));
    const uint64_t fraction = ReadBigEndian32(at + 4);
    // The fraction times 1000 still fits in 64 bits, and the shift divides by 2^32: fraction
    // 0x80000000 gives 500 ms.
    return (seconds - kSecondsFrom1900To1970) * 1000 + static_cast<int64_t>((fraction * 1000) >> 32);
}

std::optional<NtpReplyTimes> ReadNtpReply(const unsigned char* data, size_t length)
{
    // The low three bits of the first byte hold the mode.
    if (!data || length < kNtpPacketSize || (data[0] & 0x07) != kServerMode) {
        return std::nullopt;
    }
    static const unsigned char kZero[8] = {};
    if (std::memcmp(data + kTransmitTimestamp, kZero, sizeof kZero) == 0) {
        return std::nullopt;
    }
    NtpReplyTimes times;
    times.receiveMs = NtpTimestampToMs(data + kReceiveTimestamp);
    times.transmitMs = NtpTimestampToMs(data + kTransmitTimestamp);
    return times;
}

int64_t NtpNetworkTime(int64_t t1, const NtpReplyTimes& reply, int64_t t4)
{
    // Example: T1 1000, T2 1600, T3 1610 and T4 1100 give 1610 + (600 + (-510)) / 2 = 1655.
    return reply.transmitMs + ((reply.receiveMs - t1) + (t4 - reply.transmitMs)) / 2;
}
