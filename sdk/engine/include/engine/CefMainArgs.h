#pragma once

namespace engine {

// The program's arguments, handed to CefInitialize or CefExecuteProcess.
// The strings must outlive the call.
struct CefMainArgs {
    int argc = 0;
    char** argv = nullptr;
    CefMainArgs() = default;
    CefMainArgs(int c, char** v) : argc(c), argv(v) {}
};

}  // namespace engine
