/*
 * Converts the QString to UTF-8 and hands those bytes to the byte-level escaper.
 */
#include "QtLogText.h"

#include <QByteArray>

namespace common {

std::string EscapedForLog(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return EscapedForLog(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace common
