#pragma once

#include "engine/CefBaseRefCounted.h"
#include "engine/CefBrowserProcessHandler.h"
#include "engine/CefCommandLine.h"
#include "engine/CefMainArgs.h"
#include "engine/CefRefPtr.h"
#include "engine/CefRenderProcessHandler.h"
#include "engine/CefSettings.h"
#include "engine/CefString.h"

namespace engine {

// The application object of a process of the engine.
class CefApp : public virtual CefBaseRefCounted {
public:
    // Browser half: called once by CefInitialize (process_type empty) on the
    // calling thread. Every argument appended here is handed to the browser
    // engine in the render process as one command-line argument (Chromium
    // switches such as "--disable-gpu" take effect there).
    virtual void OnBeforeCommandLineProcessing(const CefString& process_type, CefRefPtr<CefCommandLine> command_line)
    {
        (void)process_type;
        (void)command_line;
    }
    virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// --- Browser half (slatrix_engine) ---

// Starts the engine: opens the log file, starts the UI and file threads and
// the render program (settings.browser_subprocess_path, default SlatrixRender
// beside the module) as a child process joined by an inherited socket pair.
// The child never outlives this process. Returns false, with everything
// started undone, when the engine already runs, the render program is missing
// or cannot be started; a later call may try again. Call from one thread
// (normally the host's main thread), not from an engine thread. The app is
// held until CefShutdown.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings, CefRefPtr<CefApp> application,
                   void* windows_sandbox_info);

// Closes every browser (OnBeforeClose runs for each), closes the socket so the
// render program ends, waits for it (killing it after a grace period) and
// joins the engine's threads. Call from the thread that called CefInitialize,
// never from an engine thread. Without it the engine lives until the process
// ends.
void CefShutdown();

// High-DPI support is always on under X11; kept for callers written for it.
void CefEnableHighDPISupport();

// --- Render half (slatrix_engine_render) ---

// Runs the render process when the arguments are the engine's own (as the
// browser half starts the render program): shows the pages in Qt WebEngine,
// calls app's render-process handler and returns the exit code (0 when the
// browser half closed the socket). Returns -1 at once, touching nothing, when
// the arguments are not the engine's. Call from main.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void* windows_sandbox_info);

}  // namespace engine
