#pragma once

#include <string>

namespace engine {

// Text as the engine's API passes it. Held as UTF-8; converts to and from
// UTF-16 and wide text. Invalid input sequences become U+FFFD.
class CefString {
public:
    CefString() = default;
    CefString(const char* utf8) : text_(utf8 ? utf8 : "") {}
    CefString(const std::string& utf8) : text_(utf8) {}
    CefString(std::string&& utf8) : text_(std::move(utf8)) {}
    CefString(const char16_t* utf16);
    CefString(const std::u16string& utf16);
    CefString(const wchar_t* wide);
    CefString(const std::wstring& wide);

    std::string ToString() const { return text_; }
    std::u16string ToString16() const;
    std::wstring ToWString() const;
    // The UTF-8 bytes without a copy.
    const std::string& utf8() const { return text_; }
    const char* c_str() const { return text_.c_str(); }

    void FromString(const std::string& utf8) { text_ = utf8; }
    void FromString16(const std::u16string& utf16);
    void FromWString(const std::wstring& wide);

    bool empty() const { return text_.empty(); }
    void clear() { text_.clear(); }
    // Number of UTF-16 code units, as the engine counts text length.
    size_t length() const;

    bool operator==(const CefString& other) const { return text_ == other.text_; }
    bool operator!=(const CefString& other) const { return text_ != other.text_; }
    bool operator<(const CefString& other) const { return text_ < other.text_; }

private:
    std::string text_;
};

}  // namespace engine
