#include "Setting.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

QString Setting(const char* environmentName, const QString& defaultValue)
{
    const QByteArray value = qgetenv(environmentName);
    return value.isEmpty() ? defaultValue : QString::fromUtf8(value);
}

QString WebServiceBaseUrl() { return Setting("CLASSVUE_WEB_BASE_URL", QStringLiteral("http://127.0.0.1:18080")); }
QString WebSiteBaseUrl() { return Setting("CLASSVUE_SITE_BASE_URL", QStringLiteral("http://127.0.0.1:18080")); }
QString CloudAppId() { return Setting("CLASSVUE_CLOUD_APP_ID", QStringLiteral("1400000001")); }
QString ClassroomAddress() { return Setting("CLASSVUE_CLASSROOM_ADDRESS", QStringLiteral("127.0.0.1:18090")); }
QString RecordServiceHost() { return Setting("CLASSVUE_RECORD_HOST", QStringLiteral("127.0.0.1:18443")); }
QString NetworkTimeServer() { return Setting("CLASSVUE_NTP_SERVER", QStringLiteral("127.0.0.1:18123")); }
QString BoardPageHost() { return Setting("CLASSVUE_BOARD_PAGE_HOST", QStringLiteral("http://127.0.0.1:18080")); }
QString CaFile() { return Setting("CLASSVUE_CA_FILE", QString()); }

}  // namespace platform
