#pragma once

// The log of a stand-in library: one line per call to stderr, prefixed "[name]",
// and, once a folder is set, the same line with a time stamp in "<name>.log" there.
// Callers pass outside text through common::EscapedForLog (LogText.h) and never pass
// signatures or keys.

#include <mutex>
#include <string>

namespace classroom::wire {

class ServiceLog {
public:
    explicit ServiceLog(std::string name) : name_(std::move(name)) {}

    ServiceLog(const ServiceLog&) = delete;
    ServiceLog& operator=(const ServiceLog&) = delete;

    // Also writes to "<folder>/<name>.log" (the folder is made); an empty folder, or
    // one that cannot be made, writes to stderr only. Thread-safe.
    void SetFolder(const std::string& folder);
    // Thread-safe; a line longer than 1023 bytes is cut.
    void Write(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    const std::string name_;
    mutable std::mutex mutex_;
    std::string path_;  // the log file; empty for none
};

}  // namespace classroom::wire
