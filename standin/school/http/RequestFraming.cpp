#include "http/RequestFraming.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace school {

namespace {

// A chunk-size line longer than this (extensions and all) is no chunk size.
constexpr size_t kMaxSizeLine = 4096;

std::string trimmed(const std::string& s, size_t from, size_t to)
{
    while (from < to && (s[from] == ' ' || s[from] == '\t')) {
        ++from;
    }
    while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\t')) {
        --to;
    }
    return s.substr(from, to - from);
}

bool sameLetters(const std::string& a, const char* b)
{
    const size_t n = std::char_traits<char>::length(b);
    return a.size() == n && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool takesBody(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

RequestFraming RequestFraming::OfHead(const std::string& buffer)
{
    RequestFraming framing;
    const size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return framing;
    }
    framing.headBytes = headEnd + 4;
    const size_t lineEnd = buffer.find("\r\n");
    // "METHOD SP target SP version"
    const size_t first = buffer.find(' ');
    const size_t last = buffer.rfind(' ', lineEnd);
    if (first != std::string::npos && first < lineEnd) {
        framing.method = buffer.substr(0, first);
        if (last != std::string::npos && last > first) {
            const std::string target = buffer.substr(first + 1, last - first - 1);
            framing.path = target.substr(0, target.find('?'));
        }
    }

    bool hasLength = false;
    bool hasEncoding = false;
    std::string length;
    std::string encoding;
    for (size_t pos = lineEnd + 2; pos < headEnd;) {
        const size_t end = std::min(buffer.find("\r\n", pos), headEnd);
        const size_t colon = buffer.find(':', pos);
        if (colon != std::string::npos && colon < end) {
            // The first of repeated headers counts.
            const std::string name = trimmed(buffer, pos, colon);
            if (!hasLength && sameLetters(name, "Content-Length")) {
                hasLength = true;
                length = trimmed(buffer, colon + 1, end);
            } else if (!hasEncoding && sameLetters(name, "Transfer-Encoding")) {
                hasEncoding = true;
                encoding = trimmed(buffer, colon + 1, end);
            } else if (sameLetters(name, "Expect")) {
                framing.expectsContinue = trimmed(buffer, colon + 1, end) == "100-continue";
            }
        }
        pos = end + 2;
    }

    if (!takesBody(framing.method)) {
        return framing;
    }
    if (hasEncoding && sameLetters(encoding, "chunked")) {
        framing.body = Body::Chunked;
    } else if (hasLength && !length.empty() &&
               std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::uint64_t value = 0;
        for (const char c : length) {
            const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                value = std::numeric_limits<std::uint64_t>::max();
                break;
            }
            value = value * 10 + digit;
        }
        framing.length = value;
        framing.body = value > 0 ? Body::Length : Body::None;
    }
    return framing;
}

ChunkedBodyScan::State ChunkedBodyScan::Advance(const std::string& buffer)
{
    for (;;) {
        switch (part_) {
        case Part::SizeLine: {
            const size_t end = buffer.find("\r\n", next_);
            if (end == std::string::npos) {
                return buffer.size() - next_ > kMaxSizeLine ? State::Malformed : State::Incomplete;
            }
            std::uint64_t size = 0;
            size_t digits = 0;
            for (size_t i = next_; i < end && hexDigit(buffer[i]) >= 0; ++i, ++digits) {
                if (size > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
                    return State::Malformed;
                }
                size = (size << 4) | static_cast<std::uint64_t>(hexDigit(buffer[i]));
            }
            if (digits == 0 || end - next_ > kMaxSizeLine) {
                return State::Malformed;
            }
            next_ = end + 2;
            chunkLeft_ = size;
            part_ = size == 0 ? Part::Trailers : Part::Data;
            break;
        }
        case Part::Data: {
            const std::uint64_t here = std::min<std::uint64_t>(chunkLeft_, buffer.size() - next_);
            next_ += static_cast<size_t>(here);
            chunkLeft_ -= here;
            data_ += here;
            if (chunkLeft_ > 0) {
                return State::Incomplete;
            }
            part_ = Part::DataEnd;
            break;
        }
        case Part::DataEnd:
        case Part::Trailers:
            // The library takes no trailers: the last chunk is followed by the blank line.
            if (buffer.size() - next_ < 2) {
                return State::Incomplete;
            }
            if (buffer.compare(next_, 2, "\r\n") != 0) {
                return State::Malformed;
            }
            next_ += 2;
            part_ = part_ == Part::DataEnd ? Part::SizeLine : Part::Done;
            break;
        case Part::Done:
            return State::Complete;
        }
    }
}

}  // namespace school
