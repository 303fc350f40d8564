#pragma once

// Incremental decoder of the classroom protocol's framing for a reader that gets
// the bytes of a stream in pieces of any size.

#include "wire/Wire.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace classroom::wire {

// Holds only the bytes received so far: an announced length costs nothing until
// its bytes arrive. Not thread-safe; one decoder per stream.
class FrameDecoder {
public:
    explicit FrameDecoder(std::uint32_t maxFrameBytes = kMaxFrameBytes) : maxFrameBytes_(maxFrameBytes) {}

    // Appends received bytes. False once the stream announced a frame longer than
    // the limit: the stream cannot be resynchronised and stays broken.
    bool Feed(const char* data, std::size_t size);

    // Moves the next complete frame's payload into payload; false when no frame is
    // complete yet (or the stream is broken).
    bool Next(std::string& payload);

    bool Broken() const { return broken_; }
    // Bytes held: the unfinished frame and complete frames not yet taken.
    std::size_t Buffered() const { return buffer_.size() - consumed_; }
    // Bytes the next frame takes on the stream, its length prefix included: 0 until
    // its prefix has come (or when the stream is broken).
    std::size_t NextFrameBytes() const;

private:
    std::uint32_t maxFrameBytes_;
    std::string buffer_;
    std::size_t consumed_ = 0;  // bytes at the front of buffer_ already handed out
    bool broken_ = false;
};

}  // namespace classroom::wire
