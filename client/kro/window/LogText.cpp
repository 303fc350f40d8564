/*
 * Copies the UTF-8 bytes, escaping those below 0x20, DEL and backslash; bytes from 0x80 up pass
 * unchanged.
 */
#include "LogText.h"

std::string LogText(const QString& text) {
    std::string out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || byte == '\\') {
            static const char kHex[] = "0123456789abcdef";
            out += '\\';
            // The backslash is doubled so that a literal "\x0a" in the input cannot pass for an
            // escape.
            if (byte == '\\') {
                out += '\\';
                continue;
            }
            out += 'x';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}
