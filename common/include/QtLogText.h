#pragma once

// Outside text held in a QString on its way into a log line.

#include <QString>

#include "LogText.h"

namespace common {

// EscapedForLog (LogText.h) of text's UTF-8. Any thread.
std::string EscapedForLog(const QString& text);

}  // namespace common
