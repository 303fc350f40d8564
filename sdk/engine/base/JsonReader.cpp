/*
 * Parses JSON text into a CefValue tree by recursive descent, using a cursor p_ that moves forward
 * through the input and never backs up. ParseValue dispatches on the first byte to the object,
 * array, string, literal or number routine. The container routines call back into ParseValue for
 * each member or element. Every failure goes through Fail, which records only the first message
 * with the cursor's offset, so each routine moves p_ to the offending byte before failing.
 */
#include "JsonReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Utf.h"
#include "engine/CefDictionaryValue.h"
#include "engine/CefListValue.h"

namespace engine {
namespace internal {

// Whitespace is skipped on both sides of the root value, and anything left afterwards is an error,
// so the input 1 2 fails at offset 2.
CefRefPtr<CefValue> JsonReader::Parse()
{
    // A UTF-8 byte order mark is tolerated at the start.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
        p_ += 3;
    CefRefPtr<CefValue> value = CefValue::Create();
    SkipWhitespace();
    if (!ParseValue(value.get(), 0))
        return nullptr;
    SkipWhitespace();
    if (p_ != end_) {
        Fail("Unexpected data after root element");
        return nullptr;
    }
    return value;
}

// Keeps only the first error; the offset counts from the very start of the buffer, including a
// skipped byte order mark. Always returns false, so callers can return its result directly.
bool JsonReader::Fail(const char* what)
{
    if (error_.empty()) {
        error_ = std::string(what) + " at offset " + std::to_string(p_ - begin_);
    }
    return false;
}

void JsonReader::SkipWhitespace()
{
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
        ++p_;
}

// Matches the whole word byte for byte without checking what follows, so trueX consumes true and
// the caller then rejects the X.
bool JsonReader::ParseLiteral(const char* word)
{
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
        return Fail("Unexpected token");
    p_ += n;
    return true;
}

// Each container adds one level here, and the containers pass their own depth back in for members,
// so [[1]] reaches depth 2. Anything not starting with a brace, bracket, quote or literal letter
// goes to ParseNumber, which reports unknown tokens.
bool JsonReader::ParseValue(CefValue* out, int depth)
{
    if (p_ >= end_)
        return Fail("Unexpected end of input");
    switch (*p_) {
    case '{':
        return ParseObject(out, depth + 1);
    case '[':
        return ParseArray(out, depth + 1);
    case '"': {
        std::string s;
        if (!ParseString(s))
            return false;
        out->SetString(CefString(std::move(s)));
        return true;
    }
    case 't':
        if (!ParseLiteral("true"))
            return false;
        out->SetBool(true);
        return true;
    case 'f':
        if (!ParseLiteral("false"))
            return false;
        out->SetBool(false);
        return true;
    case 'n':
        if (!ParseLiteral("null"))
            return false;
        out->SetNull();
        return true;
    default:
        return ParseNumber(out);
    }
}

bool JsonReader::ParseObject(CefValue* out, int depth)
{
    if (depth > kMaxDepth)
        return Fail("Exceeded nesting limit");
    ++p_;  // '{'
    // SetDictionary stores a copy, so the stored dictionary is fetched back and members are added
    // to the one out actually holds.
    out->SetDictionary(CefDictionaryValue::Create());
    CefRefPtr<CefDictionaryValue> dict = out->GetDictionary();
    SkipWhitespace();
    if (p_ < end_ && *p_ == '}') {
        ++p_;
        return true;
    }
    for (;;) {
        SkipWhitespace();
        // Without the trailing comma option, an object such as {"a":1,} reaches this check at the
        // closing brace and fails here.
        if (p_ >= end_ || *p_ != '"')
            return Fail("Expected a member name");
        std::string key;
        if (!ParseString(key))
            return false;
        SkipWhitespace();
        if (p_ >= end_ || *p_ != ':')
            return Fail("Expected ':'");
        ++p_;
        SkipWhitespace();
        CefRefPtr<CefValue> member = CefValue::Create();
        if (!ParseValue(member.get(), depth))
            return false;
        // Complex members are parsed into their own value and stored once.
        dict->SetValue(CefString(std::move(key)), member);
        SkipWhitespace();
        if (p_ >= end_)
            return Fail("Unexpected end of input");
        if (*p_ == ',') {
            ++p_;
            SkipWhitespace();
            if ((options_ & JSON_PARSER_ALLOW_TRAILING_COMMAS) && p_ < end_ && *p_ == '}') {
                ++p_;
                return true;
            }
            continue;
        }
        if (*p_ == '}') {
            ++p_;
            return true;
        }
        return Fail("Expected ',' or '}'");
    }
}

bool JsonReader::ParseArray(CefValue* out, int depth)
{
    if (depth > kMaxDepth)
        return Fail("Exceeded nesting limit");
    ++p_;  // '['
    // As with objects, the list stored by SetList is fetched back before elements are added; index
    // counts positions from 0.
    out->SetList(CefListValue::Create());
    CefRefPtr<CefListValue> list = out->GetList();
    SkipWhitespace();
    if (p_ < end_ && *p_ == ']') {
        ++p_;
        return true;
    }
    size_t index = 0;
    for (;;) {
        SkipWhitespace();
        CefRefPtr<CefValue> element = CefValue::Create();
        if (!ParseValue(element.get(), depth))
            return false;
        list->SetValue(index++, element);
        SkipWhitespace();
        if (p_ >= end_)
            return Fail("Unexpected end of input");
        if (*p_ == ',') {
            ++p_;
            SkipWhitespace();
            // With the option, [1,] closes here; without it the loop continues and ParseValue
            // rejects the bracket as an unexpected token.
            if ((options_ & JSON_PARSER_ALLOW_TRAILING_COMMAS) && p_ < end_ && *p_ == ']') {
                ++p_;
                return true;
            }
            continue;
        }
        if (*p_ == ']') {
            ++p_;
            return true;
        }
        return Fail("Expected ',' or ']'");
    }
}

namespace {
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

// Called with p_ on the opening quote; appends the decoded text to out and on success leaves p_
// just past the closing quote. pos indexes from the first byte after the quote, and on failure p_
// is advanced by pos so the error offset points near the bad byte.
bool JsonReader::ParseString(std::string& out)
{
    ++p_;  // opening quote
    const char* whole = p_;
    const size_t size = static_cast<size_t>(end_ - p_);
    size_t pos = 0;
    while (pos < size) {
        const unsigned char c = static_cast<unsigned char>(whole[pos]);
        if (c == '"') {
            p_ += pos + 1;
            return true;
        }
        // Raw bytes below 0x20, tabs and newlines among them, must be escaped inside JSON strings.
        if (c < 0x20) {
            p_ += pos;
            return Fail("Control character in string");
        }
        if (c == '\\') {
            if (pos + 1 >= size)
                break;
            const char e = whole[pos + 1];
            pos += 2;
            switch (e) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                auto read4 = [&](size_t at, char32_t& v) {
                    if (at + 4 > size)
                        return false;
                    v = 0;
                    for (size_t i = 0; i < 4; ++i) {
                        const int h = HexValue(whole[at + i]);
                        if (h < 0)
                            return false;
                        v = (v << 4) | static_cast<char32_t>(h);
                    }
                    return true;
                };
                char32_t cp;
                if (!read4(pos, cp)) {
                    p_ += pos;
                    return Fail("Invalid escape sequence");
                }
                pos += 4;
                // A high surrogate must be followed at once by an escaped low surrogate; for the
                // pair D83D DE00 the formula gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
                // lone low surrogate is rejected below.
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    char32_t low;
                    if (pos + 6 <= size && whole[pos] == '\\' && whole[pos + 1] == 'u' && read4(pos + 2, low) &&
                        low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        pos += 6;
                    } else {
                        p_ += pos;
                        return Fail("Unpaired surrogate");
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    p_ += pos;
                    return Fail("Unpaired surrogate");
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                p_ += pos;
                return Fail("Invalid escape sequence");
            }
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++pos;
            continue;
        }
        const size_t start = pos;
        char32_t cp;
        // Non-ASCII bytes are validated as one UTF-8 sequence and then copied through unchanged
        // rather than re-encoded.
        if (!DecodeUtf8(whole, size, pos, cp)) {
            p_ += pos;
            return Fail("Invalid UTF-8 sequence");
        }
        out.append(whole + start, pos - start);
    }
    p_ = end_;
    return Fail("Unterminated string");
}

// Scans the JSON number grammar first, so 01 stops after the 0, and a lone minus, a bare dot or an
// empty exponent fail. Integral text that fits in 32 bits becomes an int. Text such as 3000000000,
// or anything with a fraction or exponent, becomes a double, and a value that overflows to
// infinity, such as 1e400, is rejected.
bool JsonReader::ParseNumber(CefValue* out)
{
    const char* start = p_;
    const char* q = p_;
    if (q < end_ && *q == '-')
        ++q;
    if (q >= end_)
        return Fail("Unexpected token");
    if (*q == '0') {
        ++q;
    } else if (*q >= '1' && *q <= '9') {
        while (q < end_ && *q >= '0' && *q <= '9')
            ++q;
    } else {
        return Fail("Unexpected token");
    }
    bool integral = true;
    if (q < end_ && *q == '.') {
        integral = false;
        ++q;
        if (q >= end_ || *q < '0' || *q > '9')
            return Fail("Invalid number");
        while (q < end_ && *q >= '0' && *q <= '9')
            ++q;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
        integral = false;
        ++q;
        if (q < end_ && (*q == '+' || *q == '-'))
            ++q;
        if (q >= end_ || *q < '0' || *q > '9')
            return Fail("Invalid number");
        while (q < end_ && *q >= '0' && *q <= '9')
            ++q;
    }
    const std::string text(start, q);
    p_ = q;
    if (integral) {
        errno = 0;
        char* endp = nullptr;
        const long long v = std::strtoll(text.c_str(), &endp, 10);
        if (errno == 0 && v >= INT32_MIN && v <= INT32_MAX) {
            out->SetInt(static_cast<int>(v));
            return true;
        }
    }
    const double d = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(d))
        return Fail("Number out of range");
    out->SetDouble(d);
    return true;
}

}  // namespace internal
}  // namespace engine
