#include "HttpGet.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <glog/logging.h>

#include <memory>

#include "AnswerLimit.h"
#include "HttpTimeouts.h"
#include "QtLogText.h"
#include "Setting.h"
#include "WebAddress.h"
#include "HttpWait.h"

namespace {

// Set on a reply that LimitAnswerSize ended; it fails even if its end raced the abort.
const char kTooLarge[] = "classvue_answer_too_large";

// The part of a URL that may be logged: query and user info can hold secrets, and
// a URL from an answer is outside text.
std::string LogSafe(const QUrl& url)
{
    return common::EscapedForLog(
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString());
}

// The object name of a reply's AnswerStore.
const char kStoreName[] = "classvue_answer_store";

// How much of an answer Qt may queue for a reply before the reply is read.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// The answer of a reply limited by LimitAnswerSize, read as it arrives: a child of
// the reply, so it goes with it.
class AnswerStore : public QObject {
public:
    explicit AnswerStore(QNetworkReply* reply) : QObject(reply) { setObjectName(QLatin1String(kStoreName)); }

    // Moves what the reply holds into the store; past the bound the request fails.
    void Take(QNetworkReply* reply)
    {
        if (failed_)
            return;
        body_.append(reply->readAll());
        if (body_.size() > common::kMaxAnswerBytes)
            Fail(reply);
    }

    void Fail(QNetworkReply* reply)
    {
        if (failed_)
            return;
        failed_ = true;
        body_.clear();
        reply->setProperty(kTooLarge, true);
        LOG(WARNING) << "Answer from " << LogSafe(reply->url()) << " is larger than " << common::kMaxAnswerBytes
                     << " bytes; the request fails";
        // The rest of a fast answer may have arrived already, so the reply can end
        // without an error: kTooLarge still makes it a failure.
        reply->abort();
    }

    QByteArray Body() const { return body_; }

private:
    QByteArray body_;
    bool failed_ = false;
};

// A GET with the transfer time-out (0: none) and the answer's size bound.
QNetworkReply* Get(QNetworkAccessManager& manager, const QUrl& url, int transferTimeoutMs)
{
    QNetworkRequest request = WebRequest(url);
    if (transferTimeoutMs > 0)
        request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply* reply = manager.get(request);
    LimitAnswerSize(reply);
    return reply;
}

// A URL text from outside that may be fetched: the web's own schemes with a host.
bool IsWebText(const QString& text)
{
    return common::IsAddressFor(text, {"http", "https"});
}

// The certificates of the CA file setting, read again when the setting names
// another file or the file has changed.
QList<QSslCertificate> SettingCaCertificates()
{
    static QString readPath;
    static QDateTime readStamp;
    static QList<QSslCertificate> certificates;
    const QString path = platform::CaFile();
    const QDateTime stamp = path.isEmpty() ? QDateTime() : QFileInfo(path).lastModified();
    if (path != readPath || stamp != readStamp) {
        readPath = path;
        readStamp = stamp;
        certificates = path.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(path, QSsl::Pem);
        if (!path.isEmpty() && certificates.isEmpty())
            LOG(WARNING) << "The CA file " << common::EscapedForLog(path) << " holds no certificate it could read";
    }
    return certificates;
}

HttpResult Failure()
{
    return HttpResult{false, QVariant(QString())};
}

// The result of a reply once its wait has ended. A reply that has not finished
// (its wait was ended by something else) is a failure, never an empty success.
HttpResult Collect(const char* operation, const QUrl& url, QNetworkReply* reply, bool timedOut)
{
    if (timedOut) {
        LOG(WARNING) << operation << ": no answer in time from " << LogSafe(url);
        return Failure();
    }
    if (!reply->isFinished()) {
        LOG(WARNING) << operation << ": wait ended before the answer from " << LogSafe(url);
        return Failure();
    }
    if (AnswerFailed(reply)) {
        LOG(WARNING) << operation << ": request to " << LogSafe(url) << " failed: error " << reply->error()
                     << ", HTTP status " << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return Failure();
    }
    return HttpResult{true, QVariant(AnswerBody(reply))};
}

// Shared by the two requests that wait in the installed wait; timeoutMs 0 means
// no time-out of its own.
HttpResult GetWithWait(const char* operation, const QString& text, QWidget* parent, int timeoutMs)
{
    const QUrl url(text);
    if (!IsWebText(text)) {
        LOG(WARNING) << operation << ": refused a URL that is not http or https: " << LogSafe(url);
        return Failure();
    }

    // The wait outlives the manager: ending a running reply with the manager
    // still emits its signals, which end the wait.
    const std::unique_ptr<HttpWait> wait = MakeHttpWait(parent);
    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* reply = Get(*manager, url, timeoutMs > 0 ? 0 : HttpTransferTimeoutMs());
    HttpWait* const waiting = wait.get();
    QObject::connect(reply, &QNetworkReply::finished, reply, [waiting] { waiting->End(); });
    QObject::connect(
        reply, &QNetworkReply::errorOccurred, reply, [waiting] { waiting->End(); }, Qt::DirectConnection);

    bool timedOut = false;
    QTimer timer;
    if (timeoutMs > 0) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&timedOut, waiting] {
            timedOut = true;
            waiting->End();
        });
        timer.start(timeoutMs);
    }

    if (!reply->isFinished())
        wait->Run();
    timer.stop();

    const HttpResult result = Collect(operation, url, reply, timedOut);
    reply->deleteLater();
    // Deleting the manager ends a reply that is still running.
    manager.reset();
    return result;
}

}  // namespace

void LimitAnswerSize(QNetworkReply* reply)
{
    auto* store = new AnswerStore(reply);
    // What Qt may hold for the reply before it is read: it stops reading the socket
    // while that much waits, so only the store grows, and the store is bounded.
    reply->setReadBufferSize(kReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, store, [reply, store] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > common::kMaxAnswerBytes)
            store->Fail(reply);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, store, [reply, store] { store->Take(reply); });
}

QByteArray AnswerBody(QNetworkReply* reply)
{
    QObject* child = reply->findChild<QObject*>(QLatin1String(kStoreName), Qt::FindDirectChildrenOnly);
    if (!child)
        return reply->readAll();
    auto* store = static_cast<AnswerStore*>(child);
    store->Take(reply);
    return store->Body();
}

bool AnswerFailed(const QNetworkReply* reply)
{
    return reply->error() != QNetworkReply::NoError || reply->property(kTooLarge).toBool();
}

QNetworkRequest WebRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    const QList<QSslCertificate> certificates = SettingCaCertificates();
    if (!certificates.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(certificates);
        request.setSslConfiguration(configuration);
    }
    return request;
}

bool IsWebUrl(const QString& text)
{
    return IsWebText(text);
}

HttpResult HttpGetSync(const QString& text)
{
    const QUrl url(text);
    if (!IsWebText(text)) {
        LOG(WARNING) << "HttpGetSync: refused a URL that is not http or https: " << LogSafe(url);
        return Failure();
    }

    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* reply = Get(*manager, url, HttpTransferTimeoutMs());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(
        reply, &QNetworkReply::errorOccurred, reply, [&loop] { loop.quit(); }, Qt::DirectConnection);
    if (!reply->isFinished())
        loop.exec();

    const HttpResult result = Collect("HttpGetSync", url, reply, false);
    reply->deleteLater();
    manager.reset();
    return result;
}

HttpResult HttpGetWithLoading(const QString& url, QWidget* parent)
{
    return GetWithWait("HttpGetWithLoading", url, parent, 0);
}

HttpResult HttpGetWithTimeout(const QString& url, QWidget* parent)
{
    return GetWithWait("HttpGetWithTimeout", url, parent, HttpGetTimeoutMs());
}

QMap<QString, QVariant> HttpGetBatch(const std::vector<HomeWorkInfo>& list, QWidget* parent)
{
    QMap<QString, QVariant> bodies;
    if (list.empty())
        return bodies;

    for (const HomeWorkInfo& record : list)
        bodies.insert(QString::fromStdString(record.file_url), QVariant(QString()));

    const int total = static_cast<int>(list.size());
    int finished = 0;
    QHash<QNetworkReply*, QString> askedFor;
    const std::unique_ptr<HttpWait> wait = MakeHttpWait(parent);
    auto manager = std::make_unique<QNetworkAccessManager>();

    const QMetaObject::Connection onFinished = QObject::connect(
        manager.get(), &QNetworkAccessManager::finished, manager.get(),
        [&](QNetworkReply* reply) {
            const QString key = askedFor.take(reply);
            if (!AnswerFailed(reply)) {
                bodies.insert(key, QVariant(AnswerBody(reply)));
            } else {
                LOG(WARNING) << "HttpGetBatch: download of " << LogSafe(reply->url()) << " failed: error "
                             << reply->error();
            }
            ++finished;
            if (finished == total)
                wait->End();
            reply->deleteLater();
        },
        Qt::DirectConnection);

    for (const HomeWorkInfo& record : list) {
        const QString text = QString::fromStdString(record.file_url);
        const QUrl url(text, QUrl::TolerantMode);
        if (!IsWebText(text)) {
            LOG(WARNING) << "HttpGetBatch: skipped a URL that is not http or https: " << LogSafe(url);
            ++finished;
            continue;
        }
        askedFor.insert(Get(*manager, url, HttpTransferTimeoutMs()), text);
    }

    if (finished < total)
        wait->Run();

    // Replies still running (the wait was ended from outside) end with the manager;
    // they must not reach the map or the counters any more.
    QObject::disconnect(onFinished);
    manager.reset();
    return bodies;
}
