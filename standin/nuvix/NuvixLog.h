#pragma once

#include <string>

namespace nuvix {

// The library's log: one line per call to stderr and, once a folder is set, to
// "nuvix.log" in it. Callers never pass signatures or keys. Thread-safe.
class NuvixLog {
public:
    static void SetFolder(const std::string& folder);
    static void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

}  // namespace nuvix
