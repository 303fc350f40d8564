#pragma once

// Outside text (user ids, group ids, peer texts) made safe for a log line.

#include <string>

namespace classroom::wire {

// text with every control character escaped: \n, \r, \t, \\ and \xNN for the
// other C0 characters and DEL, \u00NN for the C1 characters (U+0080-U+009F, which
// terminals act on as well). Everything else, other UTF-8 included, stays as it is,
// so a peer cannot start a forged line or move the terminal's cursor.
std::string LogText(const std::string& text);

}  // namespace classroom::wire
