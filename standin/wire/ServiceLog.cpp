#include "wire/ServiceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace classroom::wire {

void ServiceLog::SetFolder(const std::string& folder)
{
    std::error_code error;
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = folder.empty() || error ? std::string() : folder + "/" + name_ + ".log";
}

void ServiceLog::Write(const char* format, ...) const
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(stderr, "[%s] %s\n", name_.c_str(), text);
    if (path_.empty())
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The log tells what the student did: the user's alone, like the client's own
    // logs (also a file an earlier version left readable by all).
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    if (std::FILE* file = ::fdopen(fd, "a")) {
        std::fprintf(file, "%s %s\n", stamp, text);
        std::fclose(file);
    } else {
        ::close(fd);
    }
}

}  // namespace classroom::wire
