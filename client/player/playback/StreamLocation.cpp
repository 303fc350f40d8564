/*
 * Decides which locations the player accepts and cuts a location down to the form that may be
 * logged, using the shared address rule and Qt's URL parser.
 */
#include "StreamLocation.h"

#include "WebAddress.h"

#include <QUrl>

namespace playback {

bool IsPlayableLocation(const QString& location)
{
    return common::IsAddressFor(location, {"rtmp", "rtmps", "http", "https"});
}

std::string LogSafeLocation(const QString& location)
{
    const QUrl url(location, QUrl::TolerantMode);
    const QString safe =
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    return safe.toStdString();
}

}  // namespace playback
