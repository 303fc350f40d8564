#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"
#include "engine/CefString.h"

namespace engine {

// Reads a local file as bytes. One thread at a time.
class CefStreamReader : public virtual CefBaseRefCounted {
public:
    // Null when the file cannot be opened or is not a regular file (a folder,
    // FIFO or device is never opened for reading, so the call cannot block).
    static CefRefPtr<CefStreamReader> CreateForFile(const CefString& file_name);

    // Reads up to n items of size bytes; returns the count of whole items read.
    size_t Read(void* ptr, size_t size, size_t n);
    // whence: SEEK_SET, SEEK_CUR or SEEK_END. Returns 0 on success.
    int Seek(int64_t offset, int whence);
    int64_t Tell();
    // Non-zero at the end of the file.
    int Eof();
    bool MayBlock() { return true; }

private:
    explicit CefStreamReader(FILE* file) : file_(file) {}
    ~CefStreamReader() override;
    FILE* file_;

    IMPLEMENT_REFCOUNTING(CefStreamReader);
};

}  // namespace engine
