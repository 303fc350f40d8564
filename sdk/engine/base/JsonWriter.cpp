/*
 * Serializes a CefValue tree to JSON text by recursion in Write, which appends to one output
 * string. Write returns false as soon as it meets a value JSON cannot hold. WriteJson is the entry
 * point: it clears the output and discards partial text on failure. AppendJsonString escapes each
 * string and key after decoding it as UTF-8.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "Utf.h"
#include "engine/CefBinaryValue.h"
#include "engine/CefDictionaryValue.h"
#include "engine/CefListValue.h"

namespace engine {
namespace internal {

namespace {

// to_chars without a format gives the shortest text that reads back to the same double. With type
// preservation on, integral-looking text gets .0 appended, so 3.0 is written as 3.0 rather than 3,
// while 1e+21 already has an exponent and stays as is.
void AppendDouble(double d, bool preserve_type, std::string& out)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string text(buf, res.ptr);
    if (preserve_type && text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    // Numbers below 1 are written with their leading zero, as to_chars does.
    out += text;
}

// Three spaces per nesting level.
void Indent(int depth, std::string& out)
{
    out.append(static_cast<size_t>(depth) * 3, ' ');
}

// INVALID values, non-finite doubles and binary values fail the whole write.
// JSON_WRITER_OMIT_BINARY_VALUES skips binary items inside lists and dictionaries instead, but a
// binary root still fails.
bool Write(const CefValue& v, int options, int depth, std::string& out)
{
    const bool pretty = (options & JSON_WRITER_PRETTY_PRINT) != 0;
    switch (v.GetType()) {
    case VTYPE_INVALID:
        return false;
    case VTYPE_NULL:
        out += "null";
        return true;
    case VTYPE_BOOL:
        out += v.GetBool() ? "true" : "false";
        return true;
    case VTYPE_INT:
        out += std::to_string(v.GetInt());
        return true;
    case VTYPE_DOUBLE: {
        const double d = v.GetDouble();
        if (!std::isfinite(d))
            return false;
        AppendDouble(d, (options & JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION) == 0, out);
        return true;
    }
    case VTYPE_STRING:
        AppendJsonString(v.GetString().utf8(), out);
        return true;
    case VTYPE_BINARY:
        return false;
    case VTYPE_LIST: {
        CefRefPtr<CefListValue> list = v.GetList();
        out += '[';
        bool first = true;
        for (size_t i = 0; i < list->GetSize(); ++i) {
            CefRefPtr<CefValue> item = list->GetValue(i);
            if (item->GetType() == VTYPE_BINARY && (options & JSON_WRITER_OMIT_BINARY_VALUES))
                continue;
            if (!first)
                out += ',';
            if (pretty) {
                out += '\n';
                Indent(depth + 1, out);
            }
            first = false;
            if (!Write(*item, options, depth + 1, out))
                return false;
        }
        // first stays true for an empty or fully skipped list, so it prints as [] with no inner
        // newline even when pretty printing.
        if (pretty && !first) {
            out += '\n';
            Indent(depth, out);
        }
        out += ']';
        return true;
    }
    case VTYPE_DICTIONARY: {
        CefRefPtr<CefDictionaryValue> dict = v.GetDictionary();
        CefDictionaryValue::KeyList keys;
        dict->GetKeys(keys);
        out += '{';
        bool first = true;
        for (const CefString& key : keys) {
            CefRefPtr<CefValue> item = dict->GetValue(key);
            if (item->GetType() == VTYPE_BINARY && (options & JSON_WRITER_OMIT_BINARY_VALUES))
                continue;
            if (!first)
                out += ',';
            if (pretty) {
                out += '\n';
                Indent(depth + 1, out);
            }
            first = false;
            AppendJsonString(key.utf8(), out);
            out += pretty ? ": " : ":";
            if (!Write(*item, options, depth + 1, out))
                return false;
        }
        if (pretty && !first) {
            out += '\n';
            Indent(depth, out);
        }
        out += '}';
        return true;
    }
    }
    return false;
}

}  // namespace

// Bytes that are not valid UTF-8 become U+FFFD one byte at a time, so no malformed sequence
// reaches the output.
void AppendJsonString(const std::string& text, std::string& out)
{
    out += '"';
    size_t pos = 0;
    char buf[8];
    while (pos < text.size()) {
        char32_t c;
        if (!DecodeUtf8(text, pos, c)) {
            c = 0xFFFD;
            ++pos;
        }
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        // Keeps "</script>" and the JavaScript line separators out of pages
        // that embed the text in a script.
        case '<':
            out += "\\u003C";
            break;
        case 0x2028:
            out += "\\u2028";
            break;
        case 0x2029:
            out += "\\u2029";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
                out += buf;
            } else {
                AppendUtf8(out, c);
            }
        }
    }
    out += '"';
}

// Pretty output ends with a newline; compact output has none.
bool WriteJson(const CefValue& value, int options, std::string& out)
{
    out.clear();
    if (!Write(value, options, 0, out)) {
        out.clear();
        return false;
    }
    if (options & JSON_WRITER_PRETTY_PRINT)
        out += '\n';
    return true;
}

}  // namespace internal
}  // namespace engine
