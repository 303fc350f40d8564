/*
 * Walks the UTF-8 bytes once, copying printable ASCII and well-formed multi-byte characters and
 * writing escapes for controls and invalid bytes. SequenceLength checks each non-ASCII sequence
 * against the ranges allowed after its lead byte, and the two Append helpers write the hex forms.
 */
#include "LogText.h"

namespace common {

namespace {

const char kHex[] = "0123456789abcdef";

// The length (2 to 4) of the well-formed UTF-8 sequence that starts at text[at], or 0
// when the bytes there are not one.
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // The range of the second byte: narrower after some leads, which rules out
    // overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid, so each of its bytes is
    // escaped on its own.
    if (text.size() - at < length)
        return 0;
    // Example: 0xe0 0x80 0x80 is an overlong form; its second byte 0x80 is below the raised low of
    // 0xa0, so 0 is returned.
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (next < 0x80 || next > 0xbf)
            return 0;
    }
    return length;
}

void AppendByteEscape(std::string& out, unsigned char byte)
{
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

void AppendCharacterEscape(std::string& out, unsigned int code)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(code >> shift) & 0xf];
}

}  // namespace

std::string EscapedForLog(std::string_view utf8)
{
    std::string out;
    // Most text comes through unchanged, so the input size is a close first guess.
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const unsigned char byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            switch (byte) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f)
                    AppendByteEscape(out, byte);
                else
                    out += static_cast<char>(byte);
            }
            ++at;
            continue;
        }
        const std::size_t length = SequenceLength(utf8, at);
        if (length == 0) {
            // Only the lead byte is escaped here; the bytes after it are judged again, each from
            // its own position.
            AppendByteEscape(out, byte);
            ++at;
            continue;
        }
        // The C1 controls are U+0080-U+009F, two bytes each (0xc2 0x80-0x9f); the
        // separators U+2028/U+2029 are 0xe2 0x80 0xa8/0xa9.
        const unsigned char second = static_cast<unsigned char>(utf8[at + 1]);
        if (byte == 0xc2 && second <= 0x9f) {
            AppendCharacterEscape(out, second);
        } else if (byte == 0xe2 && second == 0x80 &&
                   (utf8[at + 2] == static_cast<char>(0xa8) || utf8[at + 2] == static_cast<char>(0xa9))) {
            // The third byte 0xa8 minus 0x80 is 0x28, and ORing in 0x2000 gives 0x2028.
            AppendCharacterEscape(out, 0x2000u | (static_cast<unsigned char>(utf8[at + 2]) - 0x80u));
        } else {
            out.append(utf8.data() + at, length);
        }
        at += length;
    }
    return out;
}

}  // namespace common
