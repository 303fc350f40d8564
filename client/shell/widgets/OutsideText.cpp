#include "OutsideText.h"

#include <algorithm>

namespace {

bool IsDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C;
}

// ShownOutsideText of at most maxChars characters followed by "..." when more
// would follow. Reads only as far as the cut, so the result and the work stay
// bounded whatever the size of text.
QString ShownCut(const QString& text, int maxChars)
{
    QString shown;
    shown.reserve(std::min(text.size(), maxChars + 3));
    for (const QChar c : text) {
        if (IsDirectionControl(c))
            continue;
        if (shown.size() == maxChars) {
            // A surrogate pair across the cut is left out whole.
            if (shown.at(maxChars - 1).isHighSurrogate())
                shown.chop(1);
            return shown + QStringLiteral("...");
        }
        shown.append(c);
    }
    return shown;
}

}  // namespace

QString ShownOutsideText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (!IsDirectionControl(c))
            shown.append(c);
    }
    return shown;
}

QString ShownChatText(const QString& text)
{
    return ShownCut(text, kMaxChatTextChars);
}

QString ShownMemberName(const QString& name)
{
    return ShownCut(name, kMaxNameChars);
}
