/*
 * Makes text fit on one log line. Backslashes and control bytes become escapes, and so do the
 * UTF-8 forms of C1 control characters; all other bytes, multibyte UTF-8 included, pass through
 * unchanged.
 */
#include "wire/LogText.h"

#include <cstdio>

namespace classroom::wire {

std::string LogText(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char code[8];
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            std::snprintf(code, sizeof code, "\\x%02x", c);
            escaped += code;
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            escaped += code;
            ++i;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

}  // namespace classroom::wire
