#pragma once

// Traces one scope of an exported function, API operation or callback dispatch:
// "[n]SCOPE_IN name" on entry and "[n]SCOPE_OUT" on every exit, n numbering the
// process's traced scopes from 0. The lines are INFO lines of the engine's log; the
// numbering advances even when INFO is not written. Any thread.

#include <cstdint>

class ScopeTrace {
public:
    explicit ScopeTrace(const char* name);
    ~ScopeTrace();
    ScopeTrace(const ScopeTrace&) = delete;
    ScopeTrace& operator=(const ScopeTrace&) = delete;

    uint64_t Number() const { return number_; }

private:
    uint64_t number_;
};
