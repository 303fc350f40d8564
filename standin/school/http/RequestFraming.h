#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace school {

// Where a buffered HTTP/1.1 request ends, read the way the HTTP library reads it,
// so that the server's event loop can gather a whole request before a worker
// parses it. Internal to the server.
struct RequestFraming {
    enum class Body {
        None,     // the head is the whole request
        Length,   // Content-Length bytes follow the head
        Chunked,  // a chunked body follows the head
    };

    std::string method;
    std::string path;      // the target as sent, without its query
    size_t headBytes = 0;  // through the blank line that ends the head
    Body body = Body::None;
    std::uint64_t length = 0;  // for Body::Length; a length past 64 bits reads as the largest
    bool expectsContinue = false;

    // The head at the start of the buffer, which holds it whole. A body is expected
    // only where the library reads one (POST, PUT, PATCH, DELETE, PRI); a length
    // that is no number counts as none, as a Transfer-Encoding other than chunked.
    static RequestFraming OfHead(const std::string& buffer);
};

// Follows a chunked body through a buffer as it grows, keeping its place between
// calls, so every byte is looked at once.
class ChunkedBodyScan {
public:
    enum class State { Incomplete, Complete, Malformed };

    // The body starts at offset `start` of the buffer.
    explicit ChunkedBodyScan(size_t start) : next_(start) {}

    // Goes through what the buffer holds beyond the place reached.
    State Advance(const std::string& buffer);
    // Once Complete: the offset just past the body (its last chunk and trailers).
    size_t End() const { return next_; }
    // The chunks' data bytes seen so far.
    std::uint64_t DataBytes() const { return data_; }

private:
    enum class Part { SizeLine, Data, DataEnd, Trailers, Done };

    size_t next_;
    Part part_ = Part::SizeLine;
    std::uint64_t chunkLeft_ = 0;
    std::uint64_t data_ = 0;
};

}  // namespace school
