#include "OutsideText.h"

namespace {

bool IsDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F;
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
    QString shown = ShownOutsideText(text);
    if (shown.size() <= kMaxChatTextChars)
        return shown;
    int cut = kMaxChatTextChars;
    if (shown.at(cut - 1).isHighSurrogate())
        --cut;
    shown.truncate(cut);
    return shown + QStringLiteral("...");
}
