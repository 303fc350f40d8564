#include "MevokeLog.h"

#include <cstdarg>
#include <cstdio>

namespace mevoke {

void MevokeLog(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "[mevoke] %s\n", text);
}

}  // namespace mevoke
