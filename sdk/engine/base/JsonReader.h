/*
 * Declares a single-use JSON parser over a caller-owned byte range. Parse walks a cursor from
 * begin to end building a CefValue tree, and the first failure message with its byte offset is
 * kept for error().
 */
#pragma once

#include <string>

#include "engine/CefRefPtr.h"
#include "engine/CefTypes.h"
#include "engine/CefValue.h"

namespace engine {
namespace internal {

// RFC 8259 JSON reader producing engine values.
class JsonReader {
public:
    // Deepest allowed nesting of objects and arrays; the root container counts as level 1.
    static constexpr int kMaxDepth = 200;

    JsonReader(const char* data, size_t size, int options)
        : p_(data),
          end_(data + size),
          begin_(data),
          options_(options)
    {
    }
    // Null on failure; error() then tells what and where.
    CefRefPtr<CefValue> Parse();
    const std::string& error() const { return error_; }

private:
    bool ParseValue(CefValue* out, int depth);
    bool ParseObject(CefValue* out, int depth);
    bool ParseArray(CefValue* out, int depth);
    bool ParseString(std::string& out);
    bool ParseNumber(CefValue* out);
    bool ParseLiteral(const char* word);
    void SkipWhitespace();
    bool Fail(const char* what);

    const char* p_;
    const char* end_;
    const char* begin_;
    int options_;
    std::string error_;
};

}  // namespace internal
}  // namespace engine
