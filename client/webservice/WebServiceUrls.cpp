/*
 * Builds the web service's endpoint URLs from the configured base address. BaseUrl trims trailing
 * slashes, BuildUrl appends a path and a percent-encoded query, and each public function names one
 * endpoint and its parameters in the order they appear in the query.
 */
#include "WebServiceUrls.h"

#include <QUrl>
#include <QUrlQuery>

#include <initializer_list>
#include <utility>

#include "Setting.h"

namespace {

using QueryItem = std::pair<const char*, QString>;

QString BaseUrl()
{
    QString base = platform::WebServiceBaseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// The URL query object alone leaves "+" as it is (read as a blank by the service)
// and takes "%xx" in a value as already encoded, so each value is encoded first.
QString BuildUrl(const char* path, std::initializer_list<QueryItem> items)
{
    // The paths that take parameters end in "?"; setQuery below replaces that empty query.
    QUrl url(BaseUrl() + QLatin1String(path));
    if (items.size() > 0) {
        QUrlQuery query;
        for (const QueryItem& item : items) {
            // A null value would drop the "=" and leave a bare key.
            QString value = QString::fromLatin1(QUrl::toPercentEncoding(item.second));
            if (value.isNull())
                value = QStringLiteral("");
            // Items are appended in list order, so the query lists keys exactly as each caller
            // gives them.
            query.addQueryItem(QLatin1String(item.first), value);
        }
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace

QString AccountLoginUrl(const QString& phone, const QString& password)
{
    return BuildUrl("/Wap/login/AccountLogin?", {{"phone", phone}, {"password", password}});
}

QString InstitutionListUrl(const QString& uid, int loginMode)
{
    // loginMode goes out as decimal digits under "is_telephone".
    return BuildUrl("/Wap/Index/jgList?", {{"uid", uid}, {"is_telephone", QString::number(loginMode)}});
}

QString QrCodeUrl(const QString& jgId)
{
    return BuildUrl("/Wap/index/getQrcode?", {{"jg_id", jgId}});
}

QString ScheduleListUrl(const QString& uid)
{
    return BuildUrl("/Wap/Index/userScheduleList?", {{"uid", uid}});
}

QString LiveEntryUrl(const QString& scheduleId, const QString& uid)
{
    return BuildUrl("/Wap/direct/direct?", {{"schedule_id", scheduleId}, {"uid", uid}});
}

QString SmallClassEntryUrl(const QString& uid, const QString& scheduleId)
{
    return BuildUrl("/Wap/Direct/privateClassLive?", {{"uid", uid}, {"schedule_id", scheduleId}});
}

QString RecordedVideoUrl(const QString& scheduleId, const QString& uid)
{
    return BuildUrl("/Wap/direct/playRecordeVideo?", {{"schedule_id", scheduleId}, {"uid", uid}});
}

QString ReplayListUrl(const QString& scheduleId, const QString& uid)
{
    return BuildUrl("/Wap/direct/playBack?", {{"uid", uid}, {"schedule_id", scheduleId}});
}

QString LiveStatusUrl(const QString& scheduleId)
{
    return BuildUrl("/index/getZantrelLiveStatus?", {{"schedule_id", scheduleId}});
}

QString MyHomeworkUrl(const QString& scheduleId, const QString& uid)
{
    return BuildUrl("/Wap/Homework/myHomework?", {{"schedule_id", scheduleId}, {"uid", uid}});
}

QString DeleteHomeworkUrl(const QString& uid, const QString& fileId)
{
    return BuildUrl("/Wap/Homework/delectHomework?", {{"file_id", fileId}, {"uid", uid}});
}

QString UploadHomeworkUrl(const QString& scheduleId, const QString& uid)
{
    return BuildUrl("/Wap/Homework/uploadHomework?", {{"schedule_id", scheduleId}, {"uid", uid}});
}

QString ClientVersionUrl()
{
    // The path has no "?" and there are no items, so the URL has no query part.
    return BuildUrl("/Wap/clientVersionComparison", {});
}

QString SignInPageUrl()
{
    return BuildUrl("/wap/plLogin", {});
}
