/*
 * Builds the record report's HTTPS URL and compact JSON body for a class group, and posts it
 * without waiting for an answer. Build only assembles strings. Send builds the report and hands it
 * to the HTTP client with an empty completion, so nothing reads the response.
 */
#include "RecordReport.h"

#include "AsyncHttpClient.h"
#include "Setting.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

constexpr char kProductionPath[] = "/v4/ruvex_edu/record";
constexpr char kTestPath[] = "/v4/ruvex_test/record";

std::string Encoded(const std::string& value)
{
    // Every character other than letters, digits and -._~ is escaped, so a "+" in a signature goes
    // out as "%2B" and cannot be read as a space.
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

}  // namespace

RecordReport RecordReport::Build(bool test, uint32_t sdkAppId, const std::string& userId, const std::string& userSig,
                                 const std::string& groupId)
{
    RecordReport report;
    // The test flag only swaps the path; the host and the query are the same either way.
    report.url = "https://" + platform::RecordServiceHost().toStdString() + (test ? kTestPath : kProductionPath) +
                 "?sdkappid=" + std::to_string(sdkAppId) + "&identifier=" + Encoded(userId) +
                 "&usersig=" + Encoded(userSig) + "&contenttype=json";
    QJsonObject body;  // keys come out in ascending order
    body.insert(QStringLiteral("cmd"), QStringLiteral("open_record_svc"));
    body.insert(QStringLiteral("group_id"), QString::fromStdString(groupId));
    body.insert(QStringLiteral("sub_cmd"), QStringLiteral("report_group"));
    report.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    return report;
}

void RecordReport::Send(AsyncHttpClient& client, bool test, uint32_t sdkAppId, const std::string& userId,
                        const std::string& userSig, const std::string& groupId)
{
    const RecordReport report = Build(test, sdkAppId, userId, userSig, groupId);
    client.Post(HttpRequestOptions(), report.url, report.body, [](int32_t, const HttpHeaders&, const std::string&) {});
}
