/*
 * Decides where a buffered HTTP/1.1 request ends before any parser reads it. OfHead checks the
 * head in one pass: each CR, LF and NUL must sit where lines split only one way, each header name
 * must be a token, and exactly one framing must be chosen (none, Content-Length or chunked). Any
 * ambiguity sets fault and drops the body. A chunked body is then followed by ChunkedBodyScan,
 * advanced each time the buffer grows. It resumes from next_ and from the state of a partly
 * checked size line, until it reports Complete with End() or reports Malformed.
 */
#include "http/RequestFraming.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace school {

namespace {

// A chunk-size line longer than this (extensions and all) is no chunk size.
constexpr size_t kMaxSizeLine = 4096;

// Strips spaces and tabs from both ends of s[from, to); a blank range yields an empty string.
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

// Compares with ASCII letter case ignored; the lengths must match first, so std::equal never reads
// past b's end. Callers trim first, so "chunked " never reaches it.
bool sameLetters(const std::string& a, const char* b)
{
    const size_t n = std::char_traits<char>::length(b);
    return a.size() == n && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A character of a token, as a field name is (letters and digits by their codes,
// whatever the locale).
bool tokenChar(char c)
{
    // The characters a token allows besides letters and digits; sizeof - 1 leaves the array's
    // terminating NUL out of the search.
    static const char kMarks[] = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != '\0' && std::char_traits<char>::find(kMarks, sizeof kMarks - 1, c) != nullptr);
}

// At least one ASCII digit and nothing else, so "+5", "1 2", "0x1" and "" all fail.
bool plainDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a chunk extension may hold: visible characters, SP and HTAB.
bool extensionChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Bytes 0x80 and up pass; control bytes other than HTAB, and DEL, fail.
    return c == '\t' || (u >= 0x20 && u != 0x7f);
}

// Returns -1 for a non-digit, which callers use both to reject a byte and to stop reading a size.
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
    // Without the blank line, the result keeps headBytes 0, no body and no fault.
    const size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return framing;
    }
    framing.headBytes = headEnd + 4;
    const size_t lineEnd = buffer.find("\r\n");
    // "METHOD SP target SP version"
    const size_t first = buffer.find(' ');
    // Example: "POST /up?x=1 HTTP/1.1" gives method "POST" and path "/up".
    const size_t last = buffer.rfind(' ', lineEnd);
    if (first != std::string::npos && first < lineEnd) {
        framing.method = buffer.substr(0, first);
        if (last != std::string::npos && last > first) {
            const std::string target = buffer.substr(first + 1, last - first - 1);
            framing.path = target.substr(0, target.find('?'));
        }
    }
    // A refusal keeps what was found so far (method, path, headBytes) beside the fault, with no
    // body.
    const auto refused = [&framing](const char* fault) {
        framing.fault = fault;
        framing.body = Body::None;
        return framing;
    };

    // A parser that ends a line at a LF alone, or a string at a NUL, would see other
    // lines or fields than these.
    for (size_t i = 0; i < framing.headBytes; ++i) {
        const char c = buffer[i];
        // buffer[i + 1] is in range for any CR here, because headBytes ends with the known CRLF
        // CRLF; a LF passes only right after a CR.
        if (c == '\0' || (c == '\r' && buffer[i + 1] != '\n') || (c == '\n' && (i == 0 || buffer[i - 1] != '\r'))) {
            return refused("a CR, LF or NUL within a line of the head");
        }
    }

    bool hasLength = false;
    bool hasEncoding = false;
    std::string length;
    std::string encoding;
    // Every line was checked to end in CRLF, so find always stops at or before headEnd.
    for (size_t pos = lineEnd + 2; pos < headEnd;) {
        const size_t end = buffer.find("\r\n", pos);
        // A leading space or tab is a folded line, which another parser might join to the field
        // before.
        if (buffer[pos] == ' ' || buffer[pos] == '\t') {
            return refused("a header line folded onto the one before");
        }
        const size_t colon = buffer.find(':', pos);
        // A colon beyond end belongs to a later line.
        if (colon == std::string::npos || colon > end) {
            return refused("a header line without a colon");
        }
        // An empty name, or one with a space (as in "Content-Length :"), is refused so the name
        // cannot be read two ways.
        if (colon == pos || !std::all_of(buffer.begin() + pos, buffer.begin() + colon, tokenChar)) {
            return refused("a header name that is no token");
        }
        const std::string name = buffer.substr(pos, colon - pos);
        // Letter case is ignored, so "content-length" beside "Content-Length" counts as two
        // lengths.
        if (sameLetters(name, "Content-Length")) {
            if (hasLength) {
                return refused("two Content-Length fields");
            }
            hasLength = true;
            length = trimmed(buffer, colon + 1, end);
        } else if (sameLetters(name, "Transfer-Encoding")) {
            if (hasEncoding) {
                return refused("two Transfer-Encoding fields");
            }
            hasEncoding = true;
            encoding = trimmed(buffer, colon + 1, end);
        } else if (sameLetters(name, "Expect")) {
            // Only the trimmed value "100-continue", in exactly that spelling, sets the flag; a
            // later Expect line overrides an earlier one.
            framing.expectsContinue = trimmed(buffer, colon + 1, end) == "100-continue";
        }
        pos = end + 2;
    }

    if (hasEncoding && hasLength) {
        return refused("Content-Length beside Transfer-Encoding");
    }
    if (hasEncoding) {
        // Only the single coding passes; a list such as "gzip, chunked" is refused.
        if (!sameLetters(encoding, "chunked")) {
            return refused("a Transfer-Encoding other than chunked");
        }
        framing.body = Body::Chunked;
    } else if (hasLength) {
        if (!plainDigits(length)) {
            return refused("a Content-Length that is not plain digits");
        }
        std::uint64_t value = 0;
        for (const char c : length) {
            const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            // Checks that value * 10 + digit still fits before computing it; otherwise the length
            // saturates at the largest uint64.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                value = std::numeric_limits<std::uint64_t>::max();
                break;
            }
            value = value * 10 + digit;
        }
        framing.length = value;
        // Content-Length 0 frames no body, the same as no length field.
        framing.body = value > 0 ? Body::Length : Body::None;
    }
    return framing;
}

// Steps a state machine over the buffer: a size line, its data, the data's CRLF, then the next
// size line; a size of zero leads to the final CRLF and Done. Each Incomplete leaves next_,
// lineChecked_ and inExtension_ where checking stopped, so the next call resumes at that byte.
ChunkedBodyScan::State ChunkedBodyScan::Advance(const std::string& buffer)
{
    for (;;) {
        switch (part_) {
        case Part::SizeLine: {
            // Looked at as it comes: "hex digits [; extension] CRLF".
            for (;;) {
                // The line's start stays at next_ until the whole line has passed; at is the next
                // unchecked byte.
                const size_t at = next_ + lineChecked_;
                if (at >= buffer.size()) {
                    return State::Incomplete;
                }
                const char c = buffer[at];
                // A CR ends the line only after at least one byte; a CR as the first byte fails
                // the digit check.
                if (c == '\r' && lineChecked_ > 0) {
                    // A CR as the buffer's last byte may still be followed by LF, so this waits
                    // for more bytes.
                    if (at + 1 == buffer.size()) {
                        return State::Incomplete;
                    }
                    if (buffer[at + 1] != '\n') {
                        return State::Malformed;
                    }
                    break;
                }
                // Example: "1a;n=v\r\n" passes, while ";x\r\n" and "1g\r\n" are Malformed; after
                // the ';' any extension character is taken.
                if (inExtension_ ? !extensionChar(c) : hexDigit(c) < 0 && (c != ';' || lineChecked_ == 0)) {
                    return State::Malformed;
                }
                inExtension_ = inExtension_ || c == ';';
                // Counts every byte of the line, the extension included, so an endless line fails
                // before its CRLF arrives.
                if (++lineChecked_ > kMaxSizeLine) {
                    return State::Malformed;
                }
            }
            std::uint64_t size = 0;
            // The first byte is known to be a digit; reading stops at the ';' or CR, which
            // hexDigit rejects.
            for (size_t i = next_; hexDigit(buffer[i]) >= 0; ++i) {
                // Refuses a digit whose shift would lose bits; leading zeros keep size 0, so
                // "00000000000000000001" still reads as 1.
                if (size > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
                    return State::Malformed;
                }
                size = (size << 4) | static_cast<std::uint64_t>(hexDigit(buffer[i]));
            }
            // Moves past the line and its CRLF, and resets the per-line state for the next size
            // line.
            next_ += lineChecked_ + 2;
            lineChecked_ = 0;
            inExtension_ = false;
            chunkLeft_ = size;
            // Example: "5\r\nhello\r\n0\r\n\r\n": Data takes "hello", DataEnd its CRLF, size 0
            // leads to Trailers, and End() is just past the final CRLF.
            part_ = size == 0 ? Part::Trailers : Part::Data;
            break;
        }
        case Part::Data: {
            // Takes as much of the chunk as has arrived; those bytes are counted now and never
            // looked at again.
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
            // No trailer fields (the library takes none): the last chunk is followed
            // by the blank line.
            if (buffer.size() > next_ && buffer[next_] != '\r') {
                return State::Malformed;
            }
            if (buffer.size() - next_ < 2) {
                return State::Incomplete;
            }
            if (buffer[next_ + 1] != '\n') {
                return State::Malformed;
            }
            next_ += 2;
            // After a data chunk's CRLF a size line follows; after the last chunk's, the body is
            // complete.
            part_ = part_ == Part::DataEnd ? Part::SizeLine : Part::Done;
            break;
        case Part::Done:
            // Done stays: later calls return Complete without reading.
            return State::Complete;
        }
    }
}

}  // namespace school
