#include "engine/CefStreamReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(const CefString& file_name)
{
    if (file_name.empty())
        return nullptr;
    // Non-blocking open so that a FIFO without a writer cannot stall the caller;
    // anything but a regular file is refused before a byte is read.
    const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    return new CefStreamReader(file);
}

CefStreamReader::~CefStreamReader()
{
    if (file_)
        fclose(file_);
}

size_t CefStreamReader::Read(void* ptr, size_t size, size_t n)
{
    if (!ptr || size == 0)
        return 0;
    return fread(ptr, size, n, file_);
}

int CefStreamReader::Seek(int64_t offset, int whence)
{
    return fseeko(file_, static_cast<off_t>(offset), whence);
}

int64_t CefStreamReader::Tell()
{
    return static_cast<int64_t>(ftello(file_));
}

int CefStreamReader::Eof()
{
    return feof(file_);
}

}  // namespace engine
