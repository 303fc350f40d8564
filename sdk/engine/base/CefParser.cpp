/*
 * Exposes JSON parsing and writing over the internal reader and writer, base64 encoding and
 * decoding, and MIME type lookup by file extension. The JSON functions only adapt pointer-and-size
 * or CefString input. The base64 code works in groups of three bytes and four characters, using
 * the standard alphabet and "=" padding. The decoder accepts only canonical, fully padded input.
 * MimeTable is built on first use and then shared read-only.
 */
#include "engine/CefParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "JsonReader.h"
#include "JsonWriter.h"

namespace engine {

CefRefPtr<CefValue> CefParseJSON(const void* json, size_t json_size, cef_json_parser_options_t options)
{
    // Null or empty input parses to null and produces no error message.
    if (!json || json_size == 0)
        return nullptr;
    internal::JsonReader reader(static_cast<const char*>(json), json_size, options);
    return reader.Parse();
}

CefRefPtr<CefValue> CefParseJSON(const CefString& json_string, cef_json_parser_options_t options)
{
    // Parses the string's UTF-8 bytes, so an empty string gives null as above.
    return CefParseJSON(json_string.utf8().data(), json_string.utf8().size(), options);
}

CefRefPtr<CefValue> CefParseJSONAndReturnError(const CefString& json_string, cef_json_parser_options_t options,
                                               CefString& error_msg_out)
{
    const std::string& text = json_string.utf8();
    internal::JsonReader reader(text.data(), text.size(), options);
    CefRefPtr<CefValue> value = reader.Parse();
    // When parsing fails and the reader set no message, as for empty text, the error reads "Empty
    // input"; on success the error is cleared.
    error_msg_out = value ? CefString() : CefString(reader.error().empty() ? "Empty input" : reader.error());
    return value;
}

CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options)
{
    if (!node)
        return CefString();
    std::string out;
    internal::WriteJson(*node, options, out);
    return CefString(std::move(out));
}

namespace {
// The index of each character is its 6-bit value.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character to its 6-bit value, or to -1 for anything outside the alphabet, including '='
// and whitespace.
int DecodeChar(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}  // namespace

CefString CefBase64Encode(const void* data, size_t data_size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string out;
    // Null data gives an empty string; non-null data of size zero also ends up empty, because no
    // loop runs.
    if (!p)
        return CefString();
    // Four characters per started group of three bytes: 4 bytes reserve (4+2)/3*4 = 8.
    out.reserve((data_size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data_size; i += 3) {
        // Three bytes packed into 24 bits are split into four 6-bit indices, highest first.
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One leftover byte fills the first character and the top 2 bits of the second. For example,
    // byte 0xFF gives v = 0xFF0000, indices 63 and 48, so the group is "/w==".
    if (data_size - i == 1) {
        const unsigned v = p[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (data_size - i == 2) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return CefString(std::move(out));
}

CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data)
{
    const std::string& s = data.utf8();
    // Only lengths that are a multiple of four pass, so unpadded input or input containing
    // whitespace is rejected.
    if (s.empty() || s.size() % 4 != 0)
        return nullptr;
    size_t pad = 0;
    // Padding is counted from the last two characters only. An '=' anywhere else reaches
    // DecodeChar and fails.
    if (s[s.size() - 1] == '=')
        ++pad;
    if (s[s.size() - 2] == '=')
        ++pad;
    std::vector<unsigned char> out;
    out.reserve(s.size() / 4 * 3);
    for (size_t i = 0; i < s.size(); i += 4) {
        const bool last = i + 4 == s.size();
        int v[4];
        for (int k = 0; k < 4; ++k) {
            const unsigned char c = static_cast<unsigned char>(s[i + k]);
            // '=' counts as zero only in the last group and only at padded positions, so "ab=c" is
            // rejected.
            if (c == '=' && last && k >= 4 - static_cast<int>(pad)) {
                v[k] = 0;
            } else {
                v[k] = DecodeChar(c);
                if (v[k] < 0)
                    return nullptr;
            }
        }
        // Four 6-bit values rebuild 24 bits; one '=' keeps two of the three bytes, and two '='
        // keep one.
        const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<unsigned char>(n >> 16));
        if (!(last && pad >= 2))
            out.push_back(static_cast<unsigned char>(n >> 8));
        if (!(last && pad >= 1))
            out.push_back(static_cast<unsigned char>(n));
        // Bits that padding leaves unused must be zero (canonical encoding).
        if (last && pad == 1 && (v[2] & 0x3))
            return nullptr;
        if (last && pad == 2 && (v[1] & 0xF))
            return nullptr;
    }
    if (out.empty())
        return nullptr;
    // Create copies the decoded bytes into a new binary value.
    return CefBinaryValue::Create(out.data(), out.size());
}

namespace {
// Extension -> MIME type, the browser engine's built-in table followed by the
// types a desktop registers for office documents and archives.
const std::unordered_map<std::string, const char*>& MimeTable()
{
    // Built once on first call (initialization of a function-local static is thread-safe) and
    // never destroyed, so the reference stays valid until exit.
    static const auto* table = new std::unordered_map<std::string, const char*>{
        {"webm", "video/webm"},
        {"mp3", "audio/mpeg"},
        {"wasm", "application/wasm"},
        {"crx", "application/x-chrome-extension"},
        {"xhtml", "application/xhtml+xml"},
        {"xht", "application/xhtml+xml"},
        {"xhtm", "application/xhtml+xml"},
        {"flac", "audio/flac"},
        {"ogg", "audio/ogg"},
        {"oga", "audio/ogg"},
        {"opus", "audio/ogg"},
        {"wav", "audio/wav"},
        {"m4a", "audio/x-m4a"},
        {"gif", "image/gif"},
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"},
        {"jfif", "image/jpeg"},
        {"pjpeg", "image/jpeg"},
        {"pjp", "image/jpeg"},
        {"png", "image/png"},
        {"apng", "image/apng"},
        {"avif", "image/avif"},
        {"webp", "image/webp"},
        {"css", "text/css"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"shtml", "text/html"},
        {"shtm", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"xml", "text/xml"},
        {"mp4", "video/mp4"},
        {"m4v", "video/mp4"},
        {"ogv", "video/ogg"},
        {"ogm", "video/ogg"},
        {"csv", "text/csv"},
        {"exe", "application/octet-stream"},
        {"com", "application/octet-stream"},
        {"bin", "application/octet-stream"},
        {"gz", "application/gzip"},
        {"tgz", "application/gzip"},
        {"pdf", "application/pdf"},
        {"ps", "application/postscript"},
        {"eps", "application/postscript"},
        {"ai", "application/postscript"},
        {"json", "application/json"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"bmp", "image/bmp"},
        {"ico", "image/x-icon"},
        {"svg", "image/svg+xml"},
        {"svgz", "image/svg+xml"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"txt", "text/plain"},
        {"text", "text/plain"},
        {"vtt", "text/vtt"},
        {"mpeg", "video/mpeg"},
        {"mpg", "video/mpeg"},
        {"mov", "video/quicktime"},
        {"avi", "video/x-msvideo"},
        {"zip", "application/zip"},
        {"rar", "application/vnd.rar"},
        {"7z", "application/x-7z-compressed"},
        {"rtf", "application/rtf"},
        {"eml", "message/rfc822"},
        {"mht", "multipart/related"},
        {"mhtml", "multipart/related"},
        {"doc", "application/msword"},
        {"dot", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pps", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"ppsx", "application/vnd.openxmlformats-officedocument.presentationml.slideshow"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odp", "application/vnd.oasis.opendocument.presentation"},
    };
    return *table;
}
}  // namespace

CefString CefGetMimeType(const CefString& extension)
{
    std::string ext = extension.utf8();
    // Lookup is ASCII case-insensitive, so "PDF" finds "pdf". The extension is matched without a
    // leading dot, so ".pdf" finds nothing; an unknown extension gives an empty string.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto& table = MimeTable();
    auto it = table.find(ext);
    return it == table.end() ? CefString() : CefString(it->second);
}

}  // namespace engine
