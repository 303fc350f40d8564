#pragma once

// Public interface of the whiteboard library libSlatrix.so: the five exported
// functions, SlatrixController, SlatrixCallback and the board records.
//
// A host links the CMake target Slatrix, which puts sdk/slatrix/include (and only
// that folder) on its include path, and includes "Slatrix.h". The library looks for
// SlatrixRender and slatrix_settings.json in its own folder.
//
// The exports are plain C symbols. None of them locks anything: call them from the
// process's main thread (the thread whose id equals the process id), which is also
// where every board callback is delivered: through the GLib default main context,
// which the host's Qt event loop dispatches on that thread.

#include "SlatrixCallback.h"
#include "SlatrixController.h"
#include "SlatrixTypes.h"

#if defined(SLATRIX_BUILDING_LIBRARY)
#define SLATRIX_EXPORT __attribute__((visibility("default")))
#else
#define SLATRIX_EXPORT
#endif

extern "C" {

// Starts the library on the first successful call, then makes a new controller.
// hostRunsCef = true: the host has started the browser engine itself; the library
// then neither starts it nor reads its settings file. Returns null when called off
// the main thread before the library was started, or when the engine fails to
// start (a later call tries again).
SLATRIX_EXPORT SlatrixController* CreateSlatrixController(bool hostRunsCef);

// Clears the controller's callbacks, detaches and closes its browser and sets
// *controller to null. No effect (and *controller unchanged) for a null argument,
// a null controller, or before the library was started. Events still queued for
// the controller reach no callback.
SLATRIX_EXPORT void DestroySlatrixController(SlatrixController** controller);

// Before the first CreateSlatrixController only: browsers are made windowless and
// deliver their frames through onSLXOffscreenPaint. Returns false, with no effect,
// once CreateSlatrixController has been called.
SLATRIX_EXPORT bool EnableSlatrixOffscreenRender();

// "2.2.1.28", static storage; never fails.
SLATRIX_EXPORT const char* GetSlatrixVersion();

// Before the first CreateSlatrixController only: the engine's log file (UTF-8 path;
// null counts as empty, which keeps the default). The settings file's "log_file"
// wins over it. Returns false, with no effect, once CreateSlatrixController has been
// called.
SLATRIX_EXPORT bool SetSlatrixLogFilePath(const char* path);

}  // extern "C"
