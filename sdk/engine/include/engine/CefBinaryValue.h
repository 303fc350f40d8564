#pragma once

#include <cstddef>
#include <vector>

#include "engine/CefBaseRefCounted.h"
#include "engine/CefRefPtr.h"

namespace engine {

// An immutable block of bytes.
class CefBinaryValue : public virtual CefBaseRefCounted {
public:
    // Copies the bytes. Null for a null pointer or a size of 0.
    static CefRefPtr<CefBinaryValue> Create(const void* data, size_t size);

    bool IsValid() const { return true; }
    CefRefPtr<CefBinaryValue> Copy() const;
    bool IsEqual(CefRefPtr<CefBinaryValue> that) const;
    size_t GetSize() const { return bytes_.size(); }
    // The stored bytes; valid while this object lives.
    const void* GetRawData() const { return bytes_.data(); }
    // Copies up to buffer_size bytes from data_offset; returns the count copied.
    size_t GetData(void* buffer, size_t buffer_size, size_t data_offset) const;

private:
    explicit CefBinaryValue(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    std::vector<unsigned char> bytes_;

    IMPLEMENT_REFCOUNTING(CefBinaryValue);
};

}  // namespace engine
