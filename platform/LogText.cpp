#include "LogText.h"

#include <cstdio>

namespace platform {

std::string EscapedForLog(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        switch (code) {
        case '\n':
            escaped += QLatin1String("\\n");
            continue;
        case '\r':
            escaped += QLatin1String("\\r");
            continue;
        case '\t':
            escaped += QLatin1String("\\t");
            continue;
        case '\\':
            // Backslashes are doubled, so a literal backslash-n in the text stays distinct from an
            // escaped newline.
            escaped += QLatin1String("\\\\");
            continue;
        case 0x2028:
        case 0x2029:
            escaped += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
            continue;
        default:
            break;
        }
        // For example, ESC (0x1b) becomes \x1b and 0x85 becomes \x85.
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", code);
            escaped += QLatin1String(hex);
            continue;
        }
        escaped += c;
    }
    return escaped.toUtf8().toStdString();
}

std::string EscapedForLog(const std::string& utf8)
{
    return EscapedForLog(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
}

}  // namespace platform
