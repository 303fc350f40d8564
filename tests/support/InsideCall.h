#pragma once

// Whether a callback of a library ran inside the test's call into that library
// (the stand-in libraries promise that none does). Main thread only.

#include <utility>

namespace testsupport {

// Set while a test is inside a library call.
inline bool& InsideCall()
{
    static bool inside = false;
    return inside;
}

// Runs f as a call of the test into the library; what f returns.
template <typename F>
decltype(auto) Call(F&& f)
{
    struct Leave {
        ~Leave() { InsideCall() = false; }
    } leave;
    InsideCall() = true;
    return std::forward<F>(f)();
}

}  // namespace testsupport
