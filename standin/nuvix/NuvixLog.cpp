/*
 * Writes each log line to stderr and, once SetFolder has named a usable folder, appends it with a
 * local timestamp to nuvix.log in that folder. The path and the writes share one process-wide
 * mutex, so SetFolder and Write may run on any threads at once. The file is opened and closed for
 * every line, so a new folder takes effect at the next line.
 */
#include "NuvixLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace nuvix {

namespace {

std::mutex& LogMutex()
{
    static std::mutex* mutex = new std::mutex;  // outlives static destruction
    return *mutex;
}

std::string& LogPath()
{
    // Leaked like the mutex, so a write during static destruction still finds the path.
    static std::string* path = new std::string;
    return *path;
}

}  // namespace

void NuvixLog::SetFolder(const std::string& folder)
{
    std::error_code error;
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    // The folder is made outside the lock. An empty folder or a failed creation leaves the path
    // empty, which turns the file off and keeps stderr alone.
    std::lock_guard<std::mutex> lock(LogMutex());
    LogPath() = folder.empty() || error ? std::string() : folder + "/nuvix.log";
}

void NuvixLog::Write(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 1023 bytes plus the terminating zero, so one call still gives one
    // line.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::lock_guard<std::mutex> lock(LogMutex());
    std::fprintf(stderr, "[nuvix] %s\n", text);
    if (!LogPath().empty()) {
        // The log tells what the student did: the user's alone, like the client's
        // own logs (also a file an earlier version left readable by all).
        const int fd = ::open(LogPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            // If fdopen fails, the descriptor is still owned here and must be closed by hand; once
            // fdopen succeeds, fclose closes it.
            if (std::FILE* file = ::fdopen(fd, "a")) {
                std::fprintf(file, "%s %s\n", stamp, text);
                std::fclose(file);
            } else {
                ::close(fd);
            }
        }
    }
}

}  // namespace nuvix
