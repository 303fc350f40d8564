/*
 * Holds a byte buffer behind a reference-counted pointer. Create copies the caller's bytes, Copy
 * duplicates them, IsEqual compares contents and GetData copies a window out from a given offset.
 */
#include "engine/CefBinaryValue.h"

#include <algorithm>
#include <cstring>

namespace engine {

CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data, size_t size)
{
    // Null data or zero size gives no object at all, not an empty one.
    if (!data || size == 0)
        return nullptr;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    return new CefBinaryValue(std::vector<unsigned char>(p, p + size));
}

CefRefPtr<CefBinaryValue> CefBinaryValue::Copy() const
{
    return new CefBinaryValue(bytes_);
}

bool CefBinaryValue::IsEqual(CefRefPtr<CefBinaryValue> that) const
{
    return that && that->bytes_ == bytes_;
}

size_t CefBinaryValue::GetData(void* buffer, size_t buffer_size, size_t data_offset) const
{
    if (!buffer || data_offset >= bytes_.size())
        return 0;
    // Copies at most what remains past the offset: with 10 bytes, offset 8 and a 5-byte buffer, n
    // is 2.
    const size_t n = std::min(buffer_size, bytes_.size() - data_offset);
    std::memcpy(buffer, bytes_.data() + data_offset, n);
    return n;
}

}  // namespace engine
