/*
 * Splits a byte stream into frames, each a 4-byte big-endian length followed by that many payload
 * bytes. Feed appends incoming bytes and Next hands out whole payloads one at a time. consumed_
 * marks how far the buffer has been handed out, and Feed compacts past it before appending. A
 * length above maxFrameBytes_ marks the decoder broken, after which Feed and Next return false for
 * good.
 */
#include "wire/FrameDecoder.h"

namespace classroom::wire {

namespace {

constexpr std::size_t kPrefixBytes = 4;

std::uint32_t LengthAt(const std::string& buffer, std::size_t offset)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[offset + i]));
    };
    // For example, the bytes 00 00 01 02 give 258.
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

}  // namespace

bool FrameDecoder::Feed(const char* data, std::size_t size)
{
    if (broken_)
        return false;
    // Drop what was handed out before growing, so the buffer holds one unfinished
    // frame plus what just arrived.
    if (consumed_ > 0) {
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    buffer_.append(data, size);
    // Only the frame at the front of the buffer is checked here; later frames in the same chunk
    // are checked when Next reaches them.
    if (buffer_.size() >= kPrefixBytes && LengthAt(buffer_, 0) > maxFrameBytes_) {
        broken_ = true;
        buffer_.clear();
        return false;
    }
    return true;
}

bool FrameDecoder::Next(std::string& payload)
{
    if (broken_ || buffer_.size() - consumed_ < kPrefixBytes)
        return false;
    const std::uint32_t length = LengthAt(buffer_, consumed_);
    if (length > maxFrameBytes_) {
        broken_ = true;
        buffer_.clear();
        consumed_ = 0;
        return false;
    }
    // An incomplete frame leaves the state unchanged, so a later Feed can complete it.
    if (buffer_.size() - consumed_ - kPrefixBytes < length)
        return false;
    payload.assign(buffer_, consumed_ + kPrefixBytes, length);
    consumed_ += kPrefixBytes + length;
    // Clearing at the end means the next Feed has nothing to erase.
    if (consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    }
    return true;
}

std::size_t FrameDecoder::NextFrameBytes() const
{
    if (broken_ || buffer_.size() - consumed_ < kPrefixBytes)
        return 0;
    // Gives the whole size of the next frame, prefix included, once its prefix has arrived, even
    // if the payload has not; it gives 0 while broken.
    return kPrefixBytes + LengthAt(buffer_, consumed_);
}

}  // namespace classroom::wire
