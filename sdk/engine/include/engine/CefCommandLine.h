#pragma once

#include <vector>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"

namespace engine {

// A process's command line: the program, switches ("--name" or
// "--name=value") and plain arguments, in order. One thread at a time.
class CefCommandLine : public virtual CefBaseRefCounted {
public:
    using ArgumentList = std::vector<CefString>;

    static CefRefPtr<CefCommandLine> CreateCommandLine();

    void InitFromArgv(int argc, const char* const* argv);
    CefString GetProgram() const { return program_; }
    void SetProgram(const CefString& program) { program_ = program; }
    // Every entry after the program, in order.
    void GetArgv(std::vector<CefString>& argv) const;
    bool HasSwitch(const CefString& name) const;
    // Empty when absent or given without a value.
    CefString GetSwitchValue(const CefString& name) const;
    void AppendSwitch(const CefString& name);
    void AppendSwitchWithValue(const CefString& name, const CefString& value);
    // Appends one entry as given (not parsed as a switch).
    void AppendArgument(const CefString& argument);
    // The plain (non-switch) arguments.
    void GetArguments(ArgumentList& arguments) const;

private:
    CefString program_;
    std::vector<CefString> entries_;

    IMPLEMENT_REFCOUNTING(CefCommandLine);
};

}  // namespace engine
