#pragma once

#include <QString>

#include <string>

// Outside text (names, URLs, messages from peers or the network) as it may go into
// a log line: UTF-8 with every control character written as "\xNN", so a text can
// neither break a line nor forge one.
std::string LogText(const QString& text);
