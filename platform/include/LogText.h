#pragma once

// Outside text (web-service answers, page URLs, settings, peers' ids) on its way
// into a log line.

#include <QString>

#include <string>

namespace platform {

// The text as UTF-8 with every control character escaped, so that no outside text
// can end a log line or forge the next one: "\n", "\r", "\t" and "\\" as those
// two-character escapes, other C0 controls, DEL and the C1 controls as "\xHH",
// and the line and paragraph separators U+2028/U+2029 as "\u2028"/"\u2029".
// Everything else is kept. Any thread.
std::string EscapedForLog(const QString& text);
// The same for UTF-8 bytes; bytes that are not UTF-8 read as U+FFFD.
std::string EscapedForLog(const std::string& utf8);

}  // namespace platform
