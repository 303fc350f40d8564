/*
 * Implements a length-prefixed binary message format for sending CefValue trees over a socket.
 * WireWriter builds one frame in buf_ (a 4-byte length placeholder, a type byte, then the
 * payload), and Finish patches the length in. WireReader decodes a payload using a sticky ok_
 * flag, and FrameBuffer splits received bytes into whole frames. SendAll writes a frame fully.
 * Integers are copied with memcpy in host byte order, so both ends must share that order.
 */
#include "Wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/CefBinaryValue.h"
#include "engine/CefValue.h"

namespace engine {
namespace internal {

// The four zero bytes are overwritten by Finish, so the type byte always sits at offset 4.
WireWriter::WireWriter(Wire type)
{
    buf_.reserve(64);
    buf_.append(4, '\0');
    U8(static_cast<uint8_t>(type));
}

// A string is a 32-bit byte count followed by the raw bytes, with no terminator.
void WireWriter::Str(const std::string& s)
{
    U32(static_cast<uint32_t>(s.size()));
    buf_.append(s);
}

// Each value is its type byte followed by a type-specific payload; INVALID and NULL carry nothing
// after the type byte.
void WireWriter::Value(const CefValue& v, int depth)
{
    U8(static_cast<uint8_t>(v.GetType()));
    switch (v.GetType()) {
    case VTYPE_INVALID:
    case VTYPE_NULL:
        break;
    case VTYPE_BOOL:
        U8(v.GetBool() ? 1 : 0);
        break;
    case VTYPE_INT:
        I32(v.GetInt());
        break;
    case VTYPE_DOUBLE:
        F64(v.GetDouble());
        break;
    case VTYPE_STRING:
        Str(v.GetString().utf8());
        break;
    case VTYPE_BINARY: {
        CefRefPtr<CefBinaryValue> b = v.GetBinary();
        Bytes(b->GetRawData(), b->GetSize());
        break;
    }
    case VTYPE_DICTIONARY:
        Dictionary(*v.GetDictionary(), depth + 1);
        break;
    case VTYPE_LIST:
        List(*v.GetList(), depth + 1);
        break;
    }
}

void WireWriter::List(const CefListValue& list, int depth)
{
    // Past kMaxValueDepth the container is written as an empty one, so the rest of that branch is
    // dropped instead of failing the message.
    if (depth > kMaxValueDepth) {
        U32(0);
        return;
    }
    U32(static_cast<uint32_t>(list.GetSize()));
    for (size_t i = 0; i < list.GetSize(); ++i) {
        CefRefPtr<CefValue> item = list.GetValue(i);
        Value(*item, depth);
    }
}

void WireWriter::Dictionary(const CefDictionaryValue& dict, int depth)
{
    if (depth > kMaxValueDepth) {
        U32(0);
        return;
    }
    CefDictionaryValue::KeyList keys;
    dict.GetKeys(keys);
    U32(static_cast<uint32_t>(keys.size()));
    for (const CefString& key : keys) {
        Str(key.utf8());
        Value(*dict.GetValue(key), depth);
    }
}

// The length counts the type byte and payload but not the prefix itself, so a frame with only a
// type byte has length 1.
const std::string& WireWriter::Finish()
{
    const uint32_t len = static_cast<uint32_t>(buf_.size() - 4);
    std::memcpy(&buf_[0], &len, 4);
    return buf_;
}

// Once a read runs short, ok_ stays false and every later read fails and zero-fills its output, so
// a caller can read a whole record and check ok_ once.
bool WireReader::Take(void* out, size_t n)
{
    if (!ok_ || static_cast<size_t>(end_ - p_) < n) {
        ok_ = false;
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, p_, n);
    p_ += n;
    return true;
}

uint8_t WireReader::U8()
{
    uint8_t v;
    Take(&v, 1);
    return v;
}
int32_t WireReader::I32()
{
    int32_t v;
    Take(&v, 4);
    return v;
}
uint32_t WireReader::U32()
{
    uint32_t v;
    Take(&v, 4);
    return v;
}
uint64_t WireReader::U64()
{
    uint64_t v;
    Take(&v, 8);
    return v;
}
double WireReader::F64()
{
    double v;
    Take(&v, 8);
    return v;
}

// Returns a pointer into the input buffer rather than a copy; it stays valid only as long as that
// buffer does.
const char* WireReader::Bytes(size_t& size)
{
    size = U32();
    if (!ok_ || static_cast<size_t>(end_ - p_) < size) {
        ok_ = false;
        size = 0;
        return nullptr;
    }
    const char* data = p_;
    p_ += size;
    return data;
}

std::string WireReader::Str()
{
    size_t size;
    const char* data = Bytes(size);
    return data ? std::string(data, size) : std::string();
}

bool WireReader::ValueInto(CefListValue* list, size_t index, int depth)
{
    // A type byte outside the known cases marks the stream bad. INVALID is read back as null, and
    // a zero-length binary is stored as null.
    const uint8_t type = U8();
    switch (type) {
    case VTYPE_INVALID:
    case VTYPE_NULL:
        list->SetNull(index);
        break;
    case VTYPE_BOOL:
        list->SetBool(index, U8() != 0);
        break;
    case VTYPE_INT:
        list->SetInt(index, I32());
        break;
    case VTYPE_DOUBLE:
        list->SetDouble(index, F64());
        break;
    case VTYPE_STRING:
        list->SetString(index, CefString(Str()));
        break;
    case VTYPE_BINARY: {
        size_t size;
        const char* data = Bytes(size);
        if (data && size)
            list->SetBinary(index, CefBinaryValue::Create(data, size));
        else
            list->SetNull(index);
        break;
    }
    case VTYPE_DICTIONARY:
        // The new container is fetched back from the list after being set, so the nested values
        // are read into the one the list holds.
        list->SetDictionary(index, CefDictionaryValue::Create());
        return Dictionary(list->GetDictionary(index), depth + 1);
    case VTYPE_LIST:
        list->SetList(index, CefListValue::Create());
        return List(list->GetList(index), depth + 1);
    default:
        ok_ = false;
    }
    return ok_;
}

bool WireReader::ValueInto(CefDictionaryValue* dict, const CefString& key, int depth)
{
    const uint8_t type = U8();
    switch (type) {
    case VTYPE_INVALID:
    case VTYPE_NULL:
        dict->SetNull(key);
        break;
    case VTYPE_BOOL:
        dict->SetBool(key, U8() != 0);
        break;
    case VTYPE_INT:
        dict->SetInt(key, I32());
        break;
    case VTYPE_DOUBLE:
        dict->SetDouble(key, F64());
        break;
    case VTYPE_STRING:
        dict->SetString(key, CefString(Str()));
        break;
    case VTYPE_BINARY: {
        size_t size;
        const char* data = Bytes(size);
        if (data && size)
            dict->SetBinary(key, CefBinaryValue::Create(data, size));
        else
            dict->SetNull(key);
        break;
    }
    case VTYPE_DICTIONARY:
        dict->SetDictionary(key, CefDictionaryValue::Create());
        return Dictionary(dict->GetDictionary(key), depth + 1);
    case VTYPE_LIST:
        dict->SetList(key, CefListValue::Create());
        return List(dict->GetList(key), depth + 1);
    default:
        ok_ = false;
    }
    return ok_;
}

bool WireReader::List(CefListValue* list, int depth)
{
    if (depth > kMaxValueDepth)
        return ok_ = false;
    const uint32_t n = U32();
    // Each element needs at least its type byte, so a count larger than the bytes left cannot be
    // valid; this check keeps a corrupt count from sizing the list.
    if (!ok_ || n > static_cast<size_t>(end_ - p_))
        return ok_ = false;
    list->SetSize(n);
    for (uint32_t i = 0; i < n && ok_; ++i)
        ValueInto(list, i, depth);
    return ok_;
}

bool WireReader::Dictionary(CefDictionaryValue* dict, int depth)
{
    if (depth > kMaxValueDepth)
        return ok_ = false;
    const uint32_t n = U32();
    if (!ok_ || n > static_cast<size_t>(end_ - p_))
        return ok_ = false;
    for (uint32_t i = 0; i < n && ok_; ++i) {
        const CefString key(Str());
        if (!ok_)
            break;
        ValueInto(dict, key, depth);
    }
    return ok_;
}

// Grows the buffer so at least want bytes are free after end_ and returns where they start; the
// resize may invalidate any earlier pointer into buf_.
char* FrameBuffer::Reserve(size_t want)
{
    if (buf_.size() - end_ < want)
        buf_.resize(end_ + want);
    return &buf_[end_];
}

// Returns false with corrupt unset when the frame is not fully buffered yet, and with corrupt set
// for a length of 0 or above kMaxFrame. On success, payload points into buf_, size excludes the
// type byte, and begin_ moves past the frame.
bool FrameBuffer::Next(Wire& type, const char*& payload, size_t& size, bool& corrupt)
{
    corrupt = false;
    if (end_ - begin_ < kFrameHeader)
        return false;
    uint32_t len;
    std::memcpy(&len, &buf_[begin_], 4);
    if (len == 0 || len > kMaxFrame) {
        corrupt = true;
        return false;
    }
    if (end_ - begin_ < 4 + static_cast<size_t>(len))
        return false;
    type = static_cast<Wire>(static_cast<uint8_t>(buf_[begin_ + 4]));
    payload = &buf_[begin_ + kFrameHeader];
    size = len - 1;
    begin_ += 4 + len;
    return true;
}

void FrameBuffer::Compact()
{
    if (begin_ == end_) {
        begin_ = end_ = 0;
        // Give back the memory of a large frame (a paint) once it is handled.
        if (buf_.size() > (1u << 20))
            std::string().swap(buf_);
        return;
    }
    if (begin_ > 0) {
        std::memmove(&buf_[0], &buf_[begin_], end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
}

bool SendAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL makes a closed peer produce an error return instead of raising SIGPIPE.
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // On a full non-blocking socket, waits without a timeout until it becomes writable and
        // gives up on error or hangup; a send that returns 0 also ends in failure.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                return false;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace internal
}  // namespace engine
