/*
 * Parses an HTTP/1.x request head for the media relay: ParseRelayRequest checks the request line
 * and every field line and keeps the method, the target and the joined Range values, and
 * ParseByteRange then reads one range out of that Range value. Both fill a local value and write
 * the caller's struct only after the whole input has passed, so a refused input never leaves it
 * half filled.
 */
#include "RelayRequest.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace playback {

namespace {

// A token character (RFC 9110 tchar).
bool IsTokenChar(char c)
{
    // The cast to an unsigned byte keeps std::isalnum defined for bytes above 0x7f.
    return std::isalnum(std::uint8_t(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!IsTokenChar(c))
            return false;
    return true;
}

// ASCII comparison without case, b being a NUL-terminated literal; the lengths are compared first,
// so "Ranges" never equals "Range".
bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(std::uint8_t(a[i])) != std::tolower(std::uint8_t(b[i])))
            return false;
    return true;
}

// "METHOD SP target SP HTTP/d.d", the target visible characters only.
bool ParseRequestLine(const std::string& line, RelayRequest* request)
{
    // For example "GET /a HTTP/1.1" gives a first space at 3 and a second at 6, so method "GET",
    // target "/a" and version "HTTP/1.1"; a line without a second space is refused.
    const std::size_t space = line.find(' ');
    const std::size_t second = space == std::string::npos ? std::string::npos : line.find(' ', space + 1);
    if (second == std::string::npos)
        return false;
    request->method = line.substr(0, space);
    request->target = line.substr(space + 1, second - space - 1);
    const std::string version = line.substr(second + 1);
    if (!IsToken(request->method) || request->target.empty())
        return false;
    for (const char c : request->target)
        if (std::uint8_t(c) <= 0x20 || std::uint8_t(c) >= 0x7f)
            return false;
    // Exactly eight characters, so "HTTP/1.1" passes while "HTTP/2" or "HTTP/1.10" are refused.
    return version.size() == 8 && version.compare(0, 5, "HTTP/") == 0 && std::isdigit(std::uint8_t(version[5])) &&
           version[6] == '.' && std::isdigit(std::uint8_t(version[7]));
}

// Digits only, and a value that fits.
bool ParseNumber(const std::string& text, std::uint64_t* value)
{
    // At most 20 digits, as many as UINT64_MAX has; a 20-digit value above it is caught by
    // strtoull's ERANGE.
    if (text.empty() || text.size() > 20)
        return false;
    for (const char c : text)
        if (!std::isdigit(std::uint8_t(c)))
            return false;
    // errno is cleared because strtoull only sets it on failure and never resets it.
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    *value = number;
    return true;
}

}  // namespace

bool ParseRelayRequest(const std::string& head, RelayRequest* request)
{
    // The head must end with the empty line, and this also guarantees that the first search for
    // CRLF finds one.
    if (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)
        return false;
    RelayRequest parsed;
    std::size_t at = head.find("\r\n");
    if (!ParseRequestLine(head.substr(0, at), &parsed))
        return false;
    at += 2;
    // The loop stops before the last two bytes, so the final empty line is never read as a field;
    // each CRLF search succeeds because the head ends in CRLF CRLF.
    while (at < head.size() - 2) {
        const std::size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || !IsToken(line.substr(0, colon)))
            return false;  // also a folded line, which starts with a space
        std::size_t from = colon + 1;
        std::size_t to = line.size();
        for (std::size_t i = from; i < to; ++i) {
            const std::uint8_t c = std::uint8_t(line[i]);
            // Tab is allowed inside a line; any other control byte or DEL, such as a lone CR,
            // refuses the whole head.
            if ((c < 0x20 && c != '\t') || c == 0x7f)
                return false;
        }
        // Leading and trailing spaces and tabs around the value are dropped before it is kept.
        while (from < to && (line[from] == ' ' || line[from] == '\t'))
            ++from;
        while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t'))
            --to;
        // For example "Range: bytes=0-1" and "range: bytes=5-" join to "bytes=0-1, bytes=5-",
        // which ParseByteRange then refuses.
        if (EqualsIgnoringCase(line.substr(0, colon), "Range")) {
            if (!parsed.range.empty())
                parsed.range += ", ";
            parsed.range += line.substr(from, to - from);
        }
    }
    *request = std::move(parsed);
    return true;
}

bool ParseByteRange(const std::string& value, ByteRange* range)
{
    // Case-sensitive, and a value shorter than six characters simply compares unequal.
    if (value.compare(0, 6, "bytes=") != 0)
        return false;
    const std::string spec = value.substr(6);
    const std::size_t dash = spec.find('-');
    if (dash == std::string::npos)
        return false;
    ByteRange parsed;
    // An empty first number, as in the suffix range "bytes=-500", fails here; "bytes=100-" keeps
    // last at UINT64_MAX, and "bytes=100-50" is refused.
    if (!ParseNumber(spec.substr(0, dash), &parsed.first))
        return false;
    const std::string last = spec.substr(dash + 1);
    if (!last.empty() && (!ParseNumber(last, &parsed.last) || parsed.last < parsed.first))
        return false;
    *range = parsed;
    return true;
}

}  // namespace playback
