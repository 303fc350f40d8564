/*
 * Parses a Content-Range value left to right with one cursor: the unit "bytes " in any case, then
 * first, '-', last, '/', and a total or "*". ReadNumber moves the cursor past each number, and
 * each separator must sit exactly where that number stops.
 */
#include "ContentRange.h"

#include <cctype>

namespace playback {

namespace {

// Digits from text[at] on, up to the first other character; at moves past them.
// False without a digit or for a value of 2^64-1 or more.
bool ReadNumber(const std::string& text, std::size_t* at, std::uint64_t* value)
{
    std::uint64_t number = 0;
    const std::size_t from = *at;
    for (; *at < text.size() && std::isdigit(static_cast<unsigned char>(text[*at])); ++*at) {
        const std::uint64_t digit = std::uint64_t(text[*at] - '0');
        // Keeps number * 10 + digit at or below 2^64-2, so a value of 2^64-1 never parses and
        // stays free to mean an unknown total.
        if (number > (UINT64_MAX - 1 - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    if (*at == from)
        return false;
    *value = number;
    return true;
}

}  // namespace

bool ParseContentRange(const std::string& value, ContentRange* range)
{
    static const char kUnit[] = "bytes ";
    constexpr std::size_t kUnitLength = sizeof kUnit - 1;
    if (value.size() < kUnitLength)
        return false;
    for (std::size_t i = 0; i < kUnitLength; ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != kUnit[i])
            return false;
    ContentRange parsed;
    std::size_t at = kUnitLength;
    if (!ReadNumber(value, &at, &parsed.first) || at >= value.size() || value[at] != '-')
        return false;
    ++at;
    if (!ReadNumber(value, &at, &parsed.last) || at >= value.size() || value[at] != '/')
        return false;
    ++at;
    // Matches only when "*" is all that remains, so "*x" falls through and fails as a number.
    if (value.compare(at, std::string::npos, "*") == 0) {
        parsed.total = UINT64_MAX;
    } else if (!ReadNumber(value, &at, &parsed.total) || at != value.size() || parsed.last >= parsed.total) {
        return false;
    }
    // Refuses a reversed range such as "bytes 5-3/10", which would make Size() wrap.
    if (parsed.first > parsed.last)
        return false;
    *range = parsed;
    return true;
}

}  // namespace playback
