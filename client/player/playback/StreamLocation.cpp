#include "StreamLocation.h"

#include <QUrl>

namespace playback {

bool IsPlayableLocation(const QString& location)
{
    const QUrl url(location, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    return scheme == QLatin1String("rtmp") || scheme == QLatin1String("rtmps") || scheme == QLatin1String("http") ||
           scheme == QLatin1String("https");
}

std::string LogSafeLocation(const QString& location)
{
    const QUrl url(location, QUrl::TolerantMode);
    const QString safe =
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    return safe.toStdString();
}

}  // namespace playback
