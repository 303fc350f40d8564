/*
 * Keeps text as UTF-8 in text_ and converts to and from UTF-16 and wide strings on demand through
 * the internal Utf helpers. Each wide character is taken as a whole code point and widened one by
 * one to UTF-32.
 */
#include "engine/CefString.h"

#include <cwchar>

#include "Utf.h"

namespace engine {

namespace {
std::string WideToUtf8(const wchar_t* w, size_t n)
{
    std::u32string u;
    u.reserve(n);
    for (size_t i = 0; i < n; ++i)
        u.push_back(static_cast<char32_t>(w[i]));
    return internal::Utf32ToUtf8(u);
}
}  // namespace

CefString::CefString(const char16_t* utf16)
{
    // A null pointer leaves the string empty.
    if (utf16)
        text_ = internal::Utf16ToUtf8(std::u16string(utf16));
}
CefString::CefString(const std::u16string& utf16) : text_(internal::Utf16ToUtf8(utf16))
{
}
CefString::CefString(const wchar_t* wide)
{
    if (wide)
        text_ = WideToUtf8(wide, std::wcslen(wide));
}
CefString::CefString(const std::wstring& wide) : text_(WideToUtf8(wide.data(), wide.size()))
{
}

std::u16string CefString::ToString16() const
{
    return internal::Utf8ToUtf16(text_);
}

std::wstring CefString::ToWString() const
{
    const std::u32string u = internal::Utf8ToUtf32(text_);
    return std::wstring(u.begin(), u.end());
}

void CefString::FromString16(const std::u16string& utf16)
{
    text_ = internal::Utf16ToUtf8(utf16);
}
void CefString::FromWString(const std::wstring& wide)
{
    text_ = WideToUtf8(wide.data(), wide.size());
}

size_t CefString::length() const
{
    // Counts UTF-16 code units, not bytes: "é" counts 1 and an emoji 2, while their UTF-8 forms
    // take 2 and 4 bytes. The conversion runs on every call.
    return ToString16().size();
}

}  // namespace engine
