/*
 * Each accessor reads one environment variable named in settings_defaults. When that variable is
 * missing, it returns the built-in default instead. The environment is read again on every call.
 */
#include "Setting.h"

#include "SettingsDefaults.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

QString Setting(const char* environmentName, const QString& defaultValue)
{
    const QByteArray value = qgetenv(environmentName);
    // An empty variable counts as unset, so it cannot clear a default. A set value is decoded as
    // UTF-8.
    return value.isEmpty() ? defaultValue : QString::fromUtf8(value);
}

namespace d = settings_defaults;

QString WebServiceBaseUrl()
{
    return Setting(d::kWebBaseUrlVariable, QString::fromLatin1(d::kWebBaseUrl));
}
QString WebSiteBaseUrl()
{
    return Setting(d::kSiteBaseUrlVariable, QString::fromLatin1(d::kSiteBaseUrl));
}
QString CloudAppId()
{
    return Setting(d::kCloudAppIdVariable, QString::fromLatin1(d::kCloudAppIdText));
}
QString ClassroomAddress()
{
    return Setting(d::kClassroomAddressVariable, QString::fromLatin1(d::kClassroomAddress));
}
QString RecordServiceHost()
{
    return Setting(d::kRecordHostVariable, QString::fromLatin1(d::kRecordHost));
}
QString NetworkTimeServer()
{
    return Setting(d::kNtpServerVariable, QString::fromLatin1(d::kNtpServer));
}
QString BoardPageHost()
{
    return Setting(d::kBoardPageHostVariable, QString::fromLatin1(d::kBoardPageHost));
}
QString CaFile()
{
    // There is no built-in value, so the result is empty while the variable is unset.
    return Setting(d::kCaFileVariable, QString());
}
QString VlcArguments()
{
    return Setting(d::kVlcArgsVariable, QString::fromLatin1(d::kVlcArgs));
}
QString NimAppKey()
{
    // Like NimDatabaseKey below, this returns empty unless its variable is set.
    return Setting(d::kNimAppKeyVariable, QString());
}
QString NimDatabaseKey()
{
    return Setting(d::kNimDbKeyVariable, QString());
}

}  // namespace platform
