#include "ReadLocalFile.h"

#include "SlatrixEngine.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace slatrix {

const char kFileNotFound[] = "File not fount";
const char kGetFileNameFailed[] = "Get file name failed";
const char kGetExtensionFailed[] = "Get file extension failed";
const char kFileOpenFailed[] = "File open failed";

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool Fail(std::string* failure, const char* text)
{
    if (failure)
        *failure = text;
    return false;
}

// Reads the whole regular file behind fd; false when it cannot be read or does not
// fit in memory.
bool ReadAll(int fd, std::vector<unsigned char>* bytes)
{
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    try {
        bytes->resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;  // the file shrank meanwhile: keep what is there
        done += static_cast<size_t>(n);
    }
    bytes->resize(done);
    return true;
}

}  // namespace

bool ReadLocalFile(const std::string& path, LocalFileData* data, std::string* failure)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return Fail(failure, kFileNotFound);

    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return Fail(failure, kGetFileNameFailed);
    const std::string fileName = path.substr(slash + 1);

    // The extension is taken from the whole path, as the page has always received it.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return Fail(failure, kGetExtensionFailed);
    const std::string extension = path.substr(dot + 1);

    const std::string mimeType = CefGetMimeType(extension).ToString();

    // O_NONBLOCK: opening a FIFO must not wait for a writer. The type is checked on
    // the opened descriptor, so the file cannot be swapped between check and read.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return Fail(failure, kFileOpenFailed);
    struct stat opened;
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return Fail(failure, kFileOpenFailed);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    std::vector<unsigned char> bytes;
    if (!ReadAll(fd.get(), &bytes))
        return Fail(failure, kFileOpenFailed);

    if (data) {
        try {
            data->mimeType = mimeType;
            data->fileName = fileName;
            data->content = CefBase64Encode(bytes.data(), bytes.size()).ToString();
        } catch (const std::bad_alloc&) {
            return Fail(failure, kFileOpenFailed);
        }
    }
    return true;
}

}  // namespace slatrix
