#pragma once

#include <string>

#include "engine/CefTypes.h"

namespace engine {
namespace internal {

// Where the log goes. Until Open succeeds, lines go to standard error.
class LogSink {
public:
    // Appends to path (created 0600 when missing); an empty path keeps standard
    // error. Sets the minimum level from the settings' severity.
    static bool Open(const std::string& path, cef_log_severity_t severity);
    static void Close();
    static void SetMinLevel(int level);
    static std::string Path();
    // Chromium level for a settings severity (INFO for the default).
    static int LevelForSeverity(cef_log_severity_t severity);
};

}  // namespace internal
}  // namespace engine
