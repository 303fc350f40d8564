#include "wire/ServiceLog.h"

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
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    if (std::FILE* file = std::fopen(path_.c_str(), "a")) {
        std::fprintf(file, "%s %s\n", stamp, text);
        std::fclose(file);
    }
}

}  // namespace classroom::wire
