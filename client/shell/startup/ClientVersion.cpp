/*
 * Asks the web service for the current client version and turns its answer into a code for the
 * start-up flow. The code is 0 when the served version equals the built-in one; otherwise it is 3,
 * 2 or 1, chosen by the answer's flags. A network failure does not return a code: it ends the
 * process after a warning.
 */
#include "ClientVersion.h"

#include "JsonAnswer.h"
#include "HttpGet.h"
#include "WebServiceRequests.h"
#include "WebServiceUrls.h"

#include <QMessageBox>

#include <glog/logging.h>

#include <cstdlib>

namespace {
const char kClientVersion[] = "v1.0.4";
}

QString GetClientVersion()
{
    return QString::fromLatin1(kClientVersion);
}

int CompareClientVersion(const QByteArray& answerBody, QString& newVersion)
{
    const VersionInfo version = JsonAnswer(answerBody.toStdString()).ParseVersion();
    newVersion = QString::fromStdString(version.clientVersion);
    if (version.clientVersion == kClientVersion)
        return 0;
    // Checked before the compulsion flag, so an answer with both flags set yields 3.
    if (version.isChangeVersion == 1)
        return 3;
    if (version.isCompulsion == 1)
        return 2;
    return 1;
}

int CheckClientVersion(QString& newVersion)
{
    const HttpResult result = HttpGetSync(ClientVersionUrl());
    if (!result.ok) {
        LOG(WARNING) << "version check failed on the network; the client ends";
        QMessageBox::warning(nullptr, QStringLiteral("提示"), QStringLiteral("网络错误，请检查网络后，重新启动本程序"),
                             QMessageBox::Ok);
        // Exits with status 0 only after the modal warning has been closed.
        std::exit(0);
    }
    return CompareClientVersion(result.body.toByteArray(), newVersion);
}
