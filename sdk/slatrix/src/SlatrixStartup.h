#pragma once

// The library's one-time start-up in the host process: the main-thread delivery,
// then (unless the host runs the engine itself) the settings file and the engine.

#include "SlatrixEngine.h"
#include "SlatrixSettings.h"

#include <string>

class SlatrixStartup {
public:
    // Moves the start-up state forward as far as it can; true when the library is
    // ready (state 2). The first successful call must come from the process's main
    // thread; a failed engine start leaves state 1 and the next call retries it.
    static bool Run(bool hostRunsCef);

    // The engine settings for the folders, the host's log file path, the settings
    // file and the offscreen flag. Suffixes are joined as plain text.
    static CefSettings MakeCefSettings(const std::string& moduleDir, const std::string& appDataDir,
                                       const std::string& logFilePath, const SlatrixSettings& settings, bool offscreen);

    // Reads and parses the settings file at path; null when it is missing,
    // unreadable, not JSON or not an object (each logged).
    static CefRefPtr<CefDictionaryValue> LoadSettingsFile(const std::string& path);

private:
    static bool StartEngine();
};
