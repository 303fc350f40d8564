/*
 * Converts whole strings between UTF-8 and UTF-16 by decoding each sequence to a code point and
 * encoding it again, and puts U+FFFD in place of anything ill-formed. It also replaces every
 * occurrence of one text by another in a copy of a string. An allocation failure inside either
 * conversion is caught and yields an empty result.
 */
#include "SlatrixText.h"

#include <new>

namespace slatrix {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t cp)
{
    // Code points above the BMP are split into a surrogate pair. For example, U+1F600 becomes
    // 0xF600 after subtracting 0x10000, then high 0xD800+0x3D = D83D and low 0xDC00+0x200 = DE00.
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void AppendUtf8(std::string& out, char32_t cp)
{
    // Standard 1- to 4-byte encoding. For example, U+00E9 gives 0xC0|3 = C3 and 0x80|0x29 = A9.
    // The callers never pass more than U+10FFFF.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text)
{
    try {
        std::u16string out;
        // A UTF-16 result never has more units than the input has bytes, so this reservation is an
        // upper bound.
        out.reserve(text.size());
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const size_t n = text.size();
        size_t i = 0;
        while (i < n) {
            const unsigned char lead = p[i];
            if (lead < 0x80) {
                out.push_back(lead);
                ++i;
                continue;
            }
            // Length and the allowed range of the second byte (which excludes
            // overlong forms, surrogates and code points above U+10FFFF).
            size_t length = 0;
            unsigned char low = 0x80;
            unsigned char high = 0xBF;
            char32_t cp = 0;
            // C0 and C1 are excluded because they could only start overlong forms. Stray
            // continuation bytes 80–BF and F5–FF fall to the last branch and get one replacement
            // each.
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2;
                cp = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3;
                cp = lead & 0x0F;
                // E0 needs A0 or more (no overlong forms), ED at most 9F (no surrogates
                // D800–DFFF), F0 at least 90 (no overlong forms), and F4 at most 8F (nothing above
                // U+10FFFF).
                if (lead == 0xE0)
                    low = 0xA0;
                else if (lead == 0xED)
                    high = 0x9F;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4;
                cp = lead & 0x07;
                if (lead == 0xF0)
                    low = 0x90;
                else if (lead == 0xF4)
                    high = 0x8F;
            } else {
                out.push_back(static_cast<char16_t>(kReplacement));
                ++i;
                continue;
            }
            // One replacement per maximal ill-formed subpart: consume the bytes that
            // were valid so far, then resume at the offending byte.
            size_t consumed = 1;
            bool valid = true;
            for (; consumed < length; ++consumed) {
                // A sequence cut off by the end of the text becomes one replacement.
                if (i + consumed >= n) {
                    valid = false;
                    break;
                }
                const unsigned char c = p[i + consumed];
                const unsigned char lo = consumed == 1 ? low : 0x80;
                const unsigned char hi = consumed == 1 ? high : 0xBF;
                if (c < lo || c > hi) {
                    valid = false;
                    break;
                }
                cp = (cp << 6) | (c & 0x3F);
            }
            if (valid)
                AppendUtf16(out, cp);
            else
                out.push_back(static_cast<char16_t>(kReplacement));
            // For example, with E2 80 41: E2 expects 3 bytes, 80 is valid, and 41 fails at
            // consumed = 2. One U+FFFD is written, i advances by 2, and 41 is then decoded as 'A'.
            i += consumed;
        }
        return out;
    } catch (const std::bad_alloc&) {
        return std::u16string();
    }
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    try {
        std::string out;
        // Each UTF-16 unit becomes at least one byte, so this is only a lower bound; the string
        // grows as needed.
        out.reserve(text.size());
        const size_t n = text.size();
        for (size_t i = 0; i < n; ++i) {
            const char16_t unit = text[i];
            // A high surrogate counts only when a low one follows. For example, D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                    (static_cast<char32_t>(text[i + 1]) - 0xDC00);
                AppendUtf8(out, cp);
                ++i;
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                // A lone or reversed surrogate becomes U+FFFD, encoded as EF BF BD.
                AppendUtf8(out, kReplacement);
            } else {
                AppendUtf8(out, unit);
            }
        }
        return out;
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty pattern would match at every position and never advance.
    if (from.empty())
        return text;
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Skipping past the inserted text lets the loop end even when to contains from. For
        // example, "aa" with "a" replaced by "aa" gives "aaaa".
        position += to.size();
    }
    return text;
}

}  // namespace slatrix
