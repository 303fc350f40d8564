#pragma once

// The library's text operations: whole-text UTF conversions and replacement.

#include <string>

namespace slatrix {

// Whole-text conversions. Invalid sequences (bad UTF-8 bytes, lone surrogates) are
// replaced by U+FFFD, never rejected; the result is empty when no memory can be had.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

// Replaces every occurrence of from by to, left to right, continuing right after
// each inserted to (so to may contain from). An empty from changes nothing.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

}  // namespace slatrix
