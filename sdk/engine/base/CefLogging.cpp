/*
 * Formats and writes log lines for the engine's logging macros and LogSink. cef_log drops messages
 * below a process-wide minimum level. It then builds a header with process id, thread id, month
 * and day, time to the microsecond, severity and source file base name. The whole line is written
 * under one mutex, to the file opened by LogSink::Open or else to standard error. LogMessage
 * gathers streamed text and passes it to cef_log when it is destroyed.
 */
#include "engine/CefLogging.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "LogSink.h"

namespace engine {

namespace {
// Read without the mutex on every log call, so it is atomic; relaxed ordering is used because it
// publishes no other data.
std::atomic<int> g_min_level{logging::LOG_INFO};
std::mutex g_mutex;
int g_fd = -1;  // -1: standard error
// Allocated on the first Open and never freed; it is read and written only under g_mutex.
std::string* g_path = nullptr;

const char* SeverityName(int severity)
{
    switch (severity) {
    case logging::LOG_INFO:
        return "INFO";
    case logging::LOG_WARNING:
        return "WARNING";
    case logging::LOG_ERROR:
        return "ERROR";
    case logging::LOG_FATAL:
        return "FATAL";
    default:
        // Negative severities are verbose levels.
        return severity < 0 ? "VERBOSE" : "UNKNOWN";
    }
}

// The local time of the current second, worked out once per second.
void LocalTime(time_t second, tm& out)
{
    // The cached broken-down time is shared by all threads, so the mutex guards it; localtime_r
    // runs at most once per distinct second.
    static std::mutex mutex;
    static time_t cached_second = -1;
    static tm cached{};
    std::lock_guard<std::mutex> lock(mutex);
    if (cached_second != second) {
        localtime_r(&second, &cached);
        cached_second = second;
    }
    out = cached;
}

long ThreadId()
{
    // The kernel thread id, fetched by system call once per thread and then cached.
    thread_local const long tid = static_cast<long>(syscall(SYS_gettid));
    return tid;
}
}  // namespace

int cef_get_min_log_level()
{
    return g_min_level.load(std::memory_order_relaxed);
}

void cef_log(const char* file, int line, int severity, const char* message)
{
    if (severity < cef_get_min_log_level())
        return;
    const char* base = file ? std::strrchr(file, '/') : nullptr;
    // "/src/a/b.cc" gives "b.cc"; a name with no slash is used whole, and a null file becomes
    // empty.
    base = base ? base + 1 : (file ? file : "");
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm t;
    LocalTime(tv.tv_sec, t);
    char head[160];
    const int head_size =
        std::snprintf(head, sizeof head, "[%d:%ld:%02d%02d/%02d%02d%02d.%06ld:%s:%s(%d)] ", static_cast<int>(getpid()),
                      ThreadId(), t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<long>(tv.tv_usec),
                      SeverityName(severity), base, line);
    // snprintf returns the length it wanted, which can exceed the buffer for a long file name, so
    // the length is clamped to what was written. A negative result gives an empty header.
    const size_t head_len = head_size < 0 ? 0 : std::min(static_cast<size_t>(head_size), sizeof head - 1);
    const size_t message_len = message ? std::strlen(message) : 0;
    // The whole line in one buffer, written with one write: the render process
    // appends to the same file.
    std::string text;
    text.reserve(head_len + message_len + 1);
    text.append(head, head_len);
    if (message_len)
        text.append(message, message_len);
    text += '\n';
    std::lock_guard<std::mutex> lock(g_mutex);
    const int fd = g_fd >= 0 ? g_fd : STDERR_FILENO;
    size_t done = 0;
    // Retries partial and interrupted writes; any other failure, or a write of zero bytes, drops
    // the rest of the line.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

namespace logging {

LogMessage::LogMessage(const char* file, int line, LogSeverity severity) : file_(file), line_(line), severity_(severity)
{
}

LogMessage::~LogMessage()
{
    cef_log(file_, line_, severity_, stream_.str().c_str());
}

}  // namespace logging

namespace internal {

int LogSink::LevelForSeverity(cef_log_severity_t severity)
{
    switch (severity) {
    case LOGSEVERITY_VERBOSE:
        return logging::LOG_VERBOSE;
    case LOGSEVERITY_WARNING:
        return logging::LOG_WARNING;
    case LOGSEVERITY_ERROR:
        return logging::LOG_ERROR;
    case LOGSEVERITY_FATAL:
        return logging::LOG_FATAL;
    case LOGSEVERITY_DISABLE:
        return logging::LOG_DISABLE;
    case LOGSEVERITY_DEFAULT:
    case LOGSEVERITY_INFO:
    default:
        return logging::LOG_INFO;
    }
}

bool LogSink::Open(const std::string& path, cef_log_severity_t severity)
{
    // The level takes effect even when no path is given, and an empty path keeps the current
    // destination.
    SetMinLevel(LevelForSeverity(severity));
    if (path.empty())
        return true;
    // Opened before the lock is taken. O_APPEND makes each write land at the current end even
    // while another process appends.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Opening a new file closes the one opened earlier.
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = fd;
    if (!g_path)
        g_path = new std::string;
    *g_path = path;
    return true;
}

void LogSink::Close()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_fd >= 0)
        ::close(g_fd);
    // Later lines go to standard error.
    g_fd = -1;
    if (g_path)
        g_path->clear();
}

void LogSink::SetMinLevel(int level)
{
    g_min_level.store(level, std::memory_order_relaxed);
}

std::string LogSink::Path()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_path ? *g_path : std::string();
}

}  // namespace internal
}  // namespace engine
