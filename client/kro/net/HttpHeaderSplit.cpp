/*
 * Turns an answer's raw header block into a name-to-value map and reads the Content-Length from
 * that map; HttpAsynRequest calls both once the final headers are in.
 */
#include "HttpHeaderSplit.h"

#include <limits>

HttpHeaders SplitResponseHeaders(std::string_view raw)
{
    HttpHeaders headers;
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t end = raw.find("\r\n", pos);
        if (end == std::string_view::npos) {
            end = raw.size();
        }
        const std::string_view line = raw.substr(pos, end - pos);
        // Skips the CR LF. A last line without one sets pos past the end, which ends the loop.
        pos = end + 2;
        if (line.empty()) {
            continue;
        }
        const size_t separator = line.find(": ");
        if (separator == std::string_view::npos) {
            headers[std::string(line)] = std::string();
        } else {
            headers[std::string(line.substr(0, separator))] = std::string(line.substr(separator + 2));
        }
    }
    return headers;
}

uint64_t ContentLengthOf(const HttpHeaders& headers)
{
    const auto it = headers.find("Content-Length");
    if (it == headers.end()) {
        return 0;
    }
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (const char c : it->second) {
        if (c < '0' || c > '9') {
            break;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Saturates instead of wrapping, because this is value * 10 + digit > max rearranged.
        // Example: "12abc" gives 12.
        if (value > (kMax - digit) / 10) {
            return kMax;
        }
        value = value * 10 + digit;
    }
    return value;
}
