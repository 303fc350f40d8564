#pragma once

// Outside text (services' answers, peers' ids and messages, page texts, URLs,
// settings) on its way into a log line.

#include <string>
#include <string_view>

namespace common {

// utf8 as it may be written into a log line: nothing in it can end the line, forge
// the next one or act on a terminal, and every escape reads back one way.
// - "\\", "\n", "\r", "\t" are written as those two-character escapes;
// - the other C0 controls and DEL as "\xHH" (lower-case hex);
// - the C1 controls U+0080-U+009F and the separators U+2028/U+2029 as "\uHHHH";
// - a byte that is not part of well-formed UTF-8 (a stray continuation byte, a
//   sequence cut short, an overlong form, a surrogate, past U+10FFFF) as "\xHH",
//   byte by byte.
// So "\xHH" always stands for one byte of utf8, "\uHHHH" for one character, and a
// backslash of the text for itself. Everything else (printable ASCII, Chinese, other
// well-formed UTF-8) is kept as it is. Any thread.
std::string EscapedForLog(std::string_view utf8);

}  // namespace common
