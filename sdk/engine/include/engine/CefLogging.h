#pragma once

#include <sstream>
#include <string>

#include "engine/CefTypes.h"

namespace engine {
namespace logging {

// Severities of log lines (the minimum log level compares against these).
using LogSeverity = int;
constexpr LogSeverity LOG_VERBOSE = -1;
constexpr LogSeverity LOG_INFO = 0;
constexpr LogSeverity LOG_WARNING = 1;
constexpr LogSeverity LOG_ERROR = 2;
constexpr LogSeverity LOG_FATAL = 3;
constexpr LogSeverity LOG_DISABLE = 99;

// Collects one line and writes it when destroyed. Use the LOG macro.
class LogMessage {
public:
    LogMessage(const char* file, int line, LogSeverity severity);
    ~LogMessage();
    LogMessage(const LogMessage&) = delete;
    LogMessage& operator=(const LogMessage&) = delete;
    std::ostream& stream() { return stream_; }

private:
    const char* file_;
    int line_;
    LogSeverity severity_;
    std::ostringstream stream_;
};

// Swallows the stream expression when the line is not written.
struct LogMessageVoidify {
    void operator&(std::ostream&) {}
};

}  // namespace logging

// The minimum severity that is written (logging::LOG_INFO ...). Lines of a
// lower severity are dropped without being formatted. Any thread.
int cef_get_min_log_level();

// Writes one line: "[pid:tid:MMDD/HHMMSS.micro:SEVERITY:file(line)] message".
// Until CefInitialize (or the render half's start) has opened the log file,
// lines go to standard error. Writing is serialised; any thread. Never pass
// secrets (scripts, signatures): the log is plain text, and outside text goes
// through common::EscapedForLog (LogText.h) first.
void cef_log(const char* file, int line, int severity, const char* message);

}  // namespace engine

// LOG(INFO) << ...; LOG(WARNING); LOG(ERROR). The message is only built when
// the minimum log level lets the severity through.
#define ENGINE_LOG_IS_ON(severity) (::engine::logging::LOG_##severity >= ::engine::cef_get_min_log_level())
#define LOG(severity)                                                                                                  \
    !(ENGINE_LOG_IS_ON(severity))                                                                                      \
        ? (void)0                                                                                                      \
        : ::engine::logging::LogMessageVoidify() &                                                                     \
              ::engine::logging::LogMessage(__FILE__, __LINE__, ::engine::logging::LOG_##severity).stream()
#define LOG_IF(severity, condition) !((condition) && ENGINE_LOG_IS_ON(severity)) ? (void)0 : LOG(severity)
