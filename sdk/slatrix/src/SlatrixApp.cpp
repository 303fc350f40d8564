/*
 * Appends the settings' command_lines as plain arguments to each command line the engine
 * processes.
 */
#include "SlatrixApp.h"

void SlatrixApp::OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine)
{
    (void)processType;
    if (!commandLine)
        return;
    for (const std::string& argument : settings_.CommandLines())
        commandLine->AppendArgument(argument);
}
