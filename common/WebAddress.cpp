/*
 * Screens text for ASCII controls before QUrl parses it, then accepts it only when the parsed URL
 * is valid, names a host and has one of the listed schemes.
 */
#include "WebAddress.h"

#include <QString>
#include <QUrl>

#include <algorithm>

namespace common {

namespace {

bool IsUrlFor(const QUrl& url, std::initializer_list<const char*> schemes)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // Lowered so the comparison with the lower-case list ignores case.
    const QString scheme = url.scheme().toLower();
    return std::any_of(schemes.begin(), schemes.end(),
                       [&scheme](const char* wanted) { return scheme == QLatin1String(wanted); });
}

}  // namespace

bool IsAddressFor(const QString& text, std::initializer_list<const char*> schemes)
{
    const bool control =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return !control && IsUrlFor(QUrl(text, QUrl::TolerantMode), schemes);
}

}  // namespace common
