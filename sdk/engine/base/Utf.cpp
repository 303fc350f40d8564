/*
 * Converts between UTF-8 and UTF-16 or UTF-32 using two primitives: DecodeUtf8 reads one strictly
 * valid code point and AppendUtf8 writes one. The converters substitute U+FFFD and step one byte,
 * or one unit, past anything that cannot be decoded, so conversion never fails.
 */
#include "Utf.h"

namespace engine {
namespace internal {

// Out-of-range values and surrogates are replaced by U+FFFD before encoding; for example, U+00E9
// takes the two-byte branch and yields C3 A9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool DecodeUtf8(const std::string& s, size_t& pos, char32_t& out)
{
    return DecodeUtf8(s.data(), s.size(), pos, out);
}

// Strict decoder: overlong forms such as C0 80 fail the min check, and encoded surrogates such as
// ED A0 80 or values past U+10FFFF are refused. Stray continuation bytes and F8 to FF lead bytes
// fail at once, and pos moves only on success.
bool DecodeUtf8(const char* s, size_t n, size_t& pos, char32_t& out)
{
    if (pos >= n)
        return false;
    const unsigned char b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        out = b0;
        ++pos;
        return true;
    }
    int len;
    char32_t c;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return false;
    }
    if (pos + len > n)
        return false;
    for (int i = 1; i < len; ++i) {
        const unsigned char b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    out = c;
    pos += len;
    return true;
}

std::u32string Utf8ToUtf32(const std::string& s)
{
    std::u32string out;
    // The reserve is the UTF-8 byte count, which is an upper bound on the number of code points.
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        char32_t c;
        if (DecodeUtf8(s, pos, c)) {
            out.push_back(c);
        } else {
            out.push_back(0xFFFD);
            ++pos;
        }
    }
    return out;
}

std::string Utf32ToUtf8(const std::u32string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        AppendUtf8(out, c);
    return out;
}

// Code points above the BMP are split into a pair: 0x1F600 minus 0x10000 is 0xF600, giving D83D
// then DE00.
std::u16string Utf8ToUtf16(const std::string& s)
{
    std::u16string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        char32_t c;
        if (!DecodeUtf8(s, pos, c)) {
            c = 0xFFFD;
            ++pos;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// A high surrogate is joined with a following low one; any other surrogate unit becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace internal
}  // namespace engine
