#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace school {

// Where a buffered HTTP/1.1 request ends, so that the server's event loop can
// gather a whole request before a worker parses it. It is decided here alone: the
// worker's parser reads no further than the end found here, and only a request
// framed so plainly that the parser cannot read another end into it gets that far.
// Internal to the server.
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
    // Why the request's end cannot be told for sure, or null when it can: such a
    // request is refused, and nothing behind it on the connection is read.
    const char* fault = nullptr;

    // The head at the start of the buffer, which holds it whole. The body, whatever
    // the method, is what one Content-Length of plain digits counts, or a body with
    // the one Transfer-Encoding "chunked"; a head with anything else that frames a
    // body (a length that is no plain number, two lengths, a length and a coding,
    // another coding) or that could be split into lines or fields another way (a CR
    // or LF that does not end a line, a NUL, a folded line, a field without a colon
    // or with a name that is no token) has a fault.
    static RequestFraming OfHead(const std::string& buffer);
};

// Follows a chunked body through a buffer as it grows, keeping its place between
// calls, so every byte is looked at once. Only the plain form passes: each chunk's
// size line is hexadecimal digits, an optional extension after ';' and CRLF, within
// 4 KiB; its data is followed by CRLF; the last chunk by CRLF at once (no trailer
// fields). Anything else is Malformed as soon as it shows.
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
    // In a size line: how far past next_ its bytes have been looked at, and whether
    // an extension began.
    size_t lineChecked_ = 0;
    bool inExtension_ = false;
    Part part_ = Part::SizeLine;
    std::uint64_t chunkLeft_ = 0;
    std::uint64_t data_ = 0;
};

}  // namespace school
