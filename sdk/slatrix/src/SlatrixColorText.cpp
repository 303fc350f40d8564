#include "SlatrixColorText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace slatrix {

namespace {

// The C locale, made once and never freed (it is needed until the process ends).
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches the calling thread to the C locale for one scope; other threads keep
// theirs.
class ScopedCLocale {
public:
    ScopedCLocale() : previous_(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~ScopedCLocale()
    {
        if (previous_)
            uselocale(previous_);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_;
};

void AppendNumber(std::string& out, unsigned value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

uint8_t AlphaByte(float fraction)
{
    const float product = fraction * 255.0f;
    if (!std::isfinite(product))
        return 0;
    // Truncate toward zero, then keep the low 8 bits of the integer (two's
    // complement for negative values) without any out-of-range conversion.
    double low = std::fmod(std::trunc(static_cast<double>(product)), 256.0);
    if (low < 0)
        low += 256.0;
    return static_cast<uint8_t>(static_cast<unsigned>(low));
}

}  // namespace

std::string ToColorText(const SlatrixColor& color)
{
    std::string text = "rgba(";
    AppendNumber(text, color.r);
    text += ", ";
    AppendNumber(text, color.g);
    text += ", ";
    AppendNumber(text, color.b);
    text += ", ";
    // std::to_chars never looks at the locale and rounds exactly as printf's %f.
    char buffer[32];
    const double fraction = static_cast<double>(color.a) / 255.0;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, fraction, std::chars_format::fixed, 6);
    text.append(buffer, result.ptr);
    text += ")";
    return text;
}

SlatrixColor ParseColorText(const char* text)
{
    SlatrixColor color = {0, 0, 0, 0};
    if (!text)
        return color;
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    float fraction = 0.0f;
    {
        // sscanf gives the exact scanf rules; the thread's locale is the C locale
        // for this call only.
        ScopedCLocale cLocale;
        std::sscanf(text, "rgba(%hhu, %hhu, %hhu, %f)", &r, &g, &b, &fraction);
    }
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = AlphaByte(fraction);
    return color;
}

SlatrixColor ParseColorText(const std::string& text)
{
    return ParseColorText(text.c_str());
}

}  // namespace slatrix
