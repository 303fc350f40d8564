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
    const TlsIdentity identity = parts_->authority.IssueServerIdentity(certificateNames);
    // On failure the constructor stops here: no replies are set and caFile stays empty, so Start
    // returns false.
    if (identity.IsEmpty()) {
        qCWarning(lcRecord) << "cannot make the record service's certificate";
        return;
    }
    parts_->http.SetTlsIdentity(identity);
    QFile file(parts_->folder.filePath(QStringLiteral("record-test-ca.pem")));
    // The folder's validity is checked first. A write of zero bytes, or a failed write, counts as
    // failure and leaves caFile empty.
    if (parts_->folder.isValid() && file.open(QIODevice::WriteOnly) &&
        file.write(parts_->authority.CertificatePem()) > 0) {
        parts_->caFile = file.fileName();
    } else {
        qCWarning(lcRecord) << "cannot write the test CA file";
    }
    const HttpReply answer = HttpReply::Json(kReportAnswer);
    parts_->http.SetReply(QString::fromLatin1(paths::kRecordReport), answer);
    parts_->http.SetReply(QString::fromLatin1(paths::kRecordReportTest), answer);
}

RecordService::~RecordService()
{
    Stop();
}

bool RecordService::Start(quint16 port)
{
    // Short-circuits: no port is bound when the CA file is missing.
    return !parts_->caFile.isEmpty() && parts_->http.Start(port);
}

void RecordService::Stop()
{
    parts_->http.Stop();
}

quint16 RecordService::Port() const
{
    return parts_->http.Port();
}

QString RecordService::Host() const
{
    const quint16 p = Port();
    // Empty until the server listens.
    return p == 0 ? QString() : QStringLiteral("127.0.0.1:%1").arg(p);
}

QString RecordService::CaFile() const
{
    return parts_->caFile;
}

HttpServer& RecordService::Http()
{
    return parts_->http;
}

QVector<HttpRequest> RecordService::Reports() const
{
    QVector<HttpRequest> reports;
    // Only requests to the two report paths are kept, in the order they arrived; any other request
    // is left out.
    for (const HttpRequest& request : parts_->http.Requests()) {
        if (request.path == QLatin1String(paths::kRecordReport) ||
            request.path == QLatin1String(paths::kRecordReportTest)) {
            reports.append(request);
        }
    }
    return reports;
}

}  // namespace school
