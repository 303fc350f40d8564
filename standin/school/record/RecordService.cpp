#include "record/RecordService.h"

#include "record/RecordPaths.h"
#include "record/TestCertificateAuthority.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace school {

Q_LOGGING_CATEGORY(lcRecord, "school.record", QtInfoMsg)

namespace {

const QByteArray kReportAnswer = QByteArrayLiteral(R"({"ActionStatus":"OK","ErrorCode":0,"ErrorInfo":""})");

}  // namespace

struct RecordService::Parts {
    TestCertificateAuthority authority;
    QTemporaryDir folder;
    QString caFile;
    HttpServer http;
};

RecordService::RecordService(const QStringList& certificateNames) : parts_(std::make_unique<Parts>())
{
    const TlsIdentity identity = parts_->authority.issueServerIdentity(certificateNames);
    if (identity.isEmpty()) {
        qCWarning(lcRecord) << "cannot make the record service's certificate";
        return;
    }
    parts_->http.setTlsIdentity(identity);
    QFile file(parts_->folder.filePath(QStringLiteral("record-test-ca.pem")));
    if (parts_->folder.isValid() && file.open(QIODevice::WriteOnly) &&
        file.write(parts_->authority.certificatePem()) > 0) {
        parts_->caFile = file.fileName();
    } else {
        qCWarning(lcRecord) << "cannot write the test CA file";
    }
    const HttpReply answer = HttpReply::json(kReportAnswer);
    parts_->http.setReply(QString::fromLatin1(paths::kRecordReport), answer);
    parts_->http.setReply(QString::fromLatin1(paths::kRecordReportTest), answer);
}

RecordService::~RecordService()
{
    stop();
}

bool RecordService::start(quint16 port)
{
    return !parts_->caFile.isEmpty() && parts_->http.start(port);
}

void RecordService::stop()
{
    parts_->http.stop();
}

quint16 RecordService::port() const
{
    return parts_->http.port();
}

QString RecordService::host() const
{
    const quint16 p = port();
    return p == 0 ? QString() : QStringLiteral("127.0.0.1:%1").arg(p);
}

QString RecordService::caFile() const
{
    return parts_->caFile;
}

HttpServer& RecordService::http()
{
    return parts_->http;
}

QVector<HttpRequest> RecordService::reports() const
{
    QVector<HttpRequest> reports;
    for (const HttpRequest& request : parts_->http.requests()) {
        if (request.path == QLatin1String(paths::kRecordReport) ||
            request.path == QLatin1String(paths::kRecordReportTest)) {
            reports.append(request);
        }
    }
    return reports;
}

}  // namespace school
