#pragma once

#include <string>

namespace engine {
namespace internal {

// UTF-8 <-> UTF-16/UTF-32 with U+FFFD for every invalid sequence.
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& utf16);
std::u32string Utf8ToUtf32(const std::string& utf8);
std::string Utf32ToUtf8(const std::u32string& utf32);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);
// Decodes one code point at pos; advances pos. Returns false (pos unchanged)
// for an invalid or truncated sequence.
bool DecodeUtf8(const std::string& text, size_t& pos, char32_t& code_point);
bool DecodeUtf8(const char* text, size_t size, size_t& pos, char32_t& code_point);

}  // namespace internal
}  // namespace engine
