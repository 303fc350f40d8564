#pragma once

// The library's application object for the engine's browser process. It changes
// only the command line: the settings' "command_lines" are appended as arguments.

#include "SlatrixEngine.h"
#include "SlatrixSettings.h"

class SlatrixApp : public CefApp {
public:
    explicit SlatrixApp(SlatrixSettings settings) : settings_(settings) {}

    // Appends every element of "command_lines", in order, as one argument (not a
    // switch); nothing else is changed. Any thread the engine calls it on.
    void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override;

private:
    SlatrixSettings settings_;

    IMPLEMENT_REFCOUNTING(SlatrixApp);
};
