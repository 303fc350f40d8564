#pragma once

#include <cstddef>

#include "engine/CefString.h"
#include "engine/CefTypes.h"

namespace engine {

// Start-up settings of the browser half (CefInitialize). Empty texts and zero
// numbers keep the engine's defaults.
struct CefSettings {
    size_t size = sizeof(CefSettings);
    int no_sandbox = 0;
    // Always in effect here: the engine runs its own UI thread.
    int multi_threaded_message_loop = 0;
    int windowless_rendering_enabled = 0;
    // The render program; default: SlatrixRender in the module directory.
    CefString browser_subprocess_path;
    CefString resources_dir_path;
    // Log file of both halves; default: "debug.log" in the module directory.
    CefString log_file;
    cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
    // Disk cache folder; empty keeps the cache in memory.
    CefString cache_path;
    // Folder of persistent page storage (cookies, local storage).
    CefString user_data_path;
};

// Per-browser settings; every field keeps the engine's default.
struct CefBrowserSettings {
    size_t size = sizeof(CefBrowserSettings);
};

}  // namespace engine
