#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/CefDictionaryValue.h"
#include "engine/CefListValue.h"
#include "engine/CefString.h"

namespace engine {
namespace internal {

// Frames between the browser half and the render process over the inherited
// socket: u32 length (of type and payload, little-endian), u8 type, payload.
// Both ends run the same build, so the format carries no version.
enum class Wire : uint8_t {
    // browser half -> render process
    kCreateBrowser = 1,       // i32 id, u8 windowless, str url, i32 x, y, w, h, u8 visible
    kCloseBrowser = 2,        // i32 id
    kExecuteJavaScript = 3,   // i32 id, str code, str url, i32 line, u32 tag
    kResize = 4,              // i32 id, i32 w, h
    kShowDevTools = 5,        // i32 id
    kContextMenuShow = 6,     // i32 id, i32 request, u32 n, (i32 command, str label)*
    kContextMenuDefault = 7,  // i32 id, i32 command
    kProcessMessage = 8,      // i32 id, str name, u32 script tag, list   (both directions)
    // render process -> browser half
    kBrowserCreated = 64,      // i32 id, u64 window
    kBrowserClosed = 65,       // i32 id
    kPopupCreated = 66,        // i32 opener id, i32 id, u8 windowless, u64 window, str url
    kLoadEnd = 67,             // i32 id, u8 main, str url, i32 status
    kLoadError = 68,           // i32 id, u8 main, i32 code, str text, str url
    kAddressChange = 69,       // i32 id, str url
    kTitleChange = 70,         // i32 id, str title
    kContextMenuRequest = 71,  // i32 id, i32 request, i32 x, y, flags, str link, str selection, u32 n, (i32, str)*
    kContextMenuCommand = 72,  // i32 id, i32 request, i32 command
    kPaint = 73,               // i32 id, i32 w, h, bytes (w*h*4, BGRA)
};

constexpr size_t kFrameHeader = 5;
// Larger frames are refused as corrupt (a 4K BGRA frame is about 33 MB).
constexpr uint32_t kMaxFrame = 64u * 1024u * 1024u;
// Nesting bound of values on the wire.
constexpr int kMaxValueDepth = 250;

class WireWriter {
public:
    explicit WireWriter(Wire type);
    void U8(uint8_t v) { buf_.push_back(static_cast<char>(v)); }
    void I32(int32_t v) { Raw(&v, 4); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void F64(double v) { Raw(&v, 8); }
    void Str(const std::string& s);
    void Bytes(const void* data, size_t size)
    {
        U32(static_cast<uint32_t>(size));
        Raw(data, size);
    }
    void List(const CefListValue& list, int depth = 0);
    void Dictionary(const CefDictionaryValue& dict, int depth);
    // Completes the frame; the writer's bytes are then ready to send.
    const std::string& Finish();

private:
    void Raw(const void* data, size_t size) { buf_.append(static_cast<const char*>(data), size); }
    void Value(const CefValue& value, int depth);
    std::string buf_;
};

class WireReader {
public:
    WireReader(const char* data, size_t size) : p_(data), end_(data + size) {}
    bool ok() const { return ok_; }
    uint8_t U8();
    int32_t I32();
    uint32_t U32();
    uint64_t U64();
    double F64();
    std::string Str();
    // Points into the frame; valid while the frame is.
    const char* Bytes(size_t& size);
    // Fills list with the entries read; false on malformed data.
    bool List(CefListValue* list, int depth = 0);

private:
    bool Take(void* out, size_t n);
    bool Dictionary(CefDictionaryValue* dict, int depth);
    bool ValueInto(CefListValue* list, size_t index, int depth);
    bool ValueInto(CefDictionaryValue* dict, const CefString& key, int depth);
    const char* p_;
    const char* end_;
    bool ok_ = true;
};

// Accumulates bytes read from the socket and hands out whole frames.
class FrameBuffer {
public:
    // Room to read into: at least `want` bytes at Tail().
    char* Reserve(size_t want);
    void Commit(size_t n) { end_ += n; }
    // The next whole frame (type and payload) or false. Sets corrupt on an
    // impossible length.
    bool Next(Wire& type, const char*& payload, size_t& size, bool& corrupt);
    // Drops consumed bytes; call after handling the frames of one read.
    void Compact();

private:
    std::string buf_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// Writes every byte (the socket may be non-blocking: waits with poll).
// False when the peer is gone. Never raises SIGPIPE.
bool SendAll(int fd, const char* data, size_t size);

}  // namespace internal
}  // namespace engine
