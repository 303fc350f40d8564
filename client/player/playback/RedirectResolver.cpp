/*
 * Follows a stream location's HTTP redirects by hand, one GET at a time, and reports either the
 * final address or a refusal. Resolve drops any pending ask and calls Ask, which requests with
 * Qt's own redirect following turned off. OnHeaders decides as soon as a status arrives: a
 * non-redirect status resolves, and a redirect to an acceptable http(s) target aborts the reply
 * and asks the target. OnFinished handles replies that end, and a single-shot timer handles
 * silence.
 */
#include "RedirectResolver.h"

#include "StreamLocation.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <glog/logging.h>

namespace playback {

namespace {

bool IsRedirect(int status)
{
    // Only these five statuses count as redirects, so a 300 or 304 status resolves to the current
    // address.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsWebLocation(const QUrl& url)
{
    // Both the scheme and IsPlayableLocation must accept the target; IsPlayableLocation is given
    // the fully encoded form.
    const QString scheme = url.scheme();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           IsPlayableLocation(url.toString(QUrl::FullyEncoded));
}

}  // namespace

RedirectResolver::RedirectResolver(QObject* parent) : QObject(parent)
{
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        LOG(WARNING) << "Stream location: no answer within " << kTimeoutMs << " ms from "
                     << LogSafeLocation(current_.toString());
        Finish(false);
    });
}

RedirectResolver::~RedirectResolver()
{
    Cancel();
}

void RedirectResolver::Resolve(const QString& location)
{
    Cancel();
    if (!network_ && QCoreApplication::instance()) {
        // Created once, parented to the application, and reused by later resolves.
        network_ = new QNetworkAccessManager(QCoreApplication::instance());
        network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    location_ = location;
    current_ = QUrl(location, QUrl::StrictMode);
    hops_ = 0;
    // Without an application there is no networking: Refused follows from the timer.
    timeout_.start(network_ ? kTimeoutMs : 0);
    if (network_)
        Ask(current_);
}

void RedirectResolver::Cancel()
{
    timeout_.stop();
    if (QNetworkReply* reply = reply_.data()) {
        // Cleared and disconnected before abort, so a finished signal raised by abort reaches no
        // slot of this object.
        reply_.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void RedirectResolver::Ask(const QUrl& url)
{
    current_ = url;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &RedirectResolver::OnHeaders);
    connect(reply, &QNetworkReply::finished, this, &RedirectResolver::OnFinished);
}

void RedirectResolver::OnHeaders()
{
    QNetworkReply* reply = reply_.data();
    // Signals from a reply that has already been replaced or cancelled are ignored.
    if (!reply || sender() != reply)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    if (!IsRedirect(status.toInt())) {
        Finish(true);
        return;
    }
    // Read raw: Qt's typed header drops relative locations.
    const QUrl target = current_.resolved(QUrl::fromEncoded(reply->rawHeader("Location").trimmed()));
    if (!IsWebLocation(target)) {
        LOG(WARNING) << "Stream location: " << LogSafeLocation(current_.toString())
                     << " redirects to a location that is not http or https: " << LogSafeLocation(target.toString());
        Finish(false);
        return;
    }
    // Hops count from 1, so at most kMaxRedirects redirects are followed; the next one is refused.
    if (++hops_ > kMaxRedirects) {
        LOG(WARNING) << "Stream location: more than " << kMaxRedirects << " redirects from "
                     << LogSafeLocation(current_.toString());
        Finish(false);
        return;
    }
    reply_.clear();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    // The timer is not restarted here, so kTimeoutMs bounds the whole chain of hops.
    Ask(target);
}

void RedirectResolver::OnFinished()
{
    QNetworkReply* reply = reply_.data();
    if (!reply || sender() != reply)
        return;
    // Headers come before the end; a reply that ends without them failed.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        // A reply that has already been decided has been cleared from reply_ and returns early
        // above, so this only runs for undecided replies.
        OnHeaders();
        return;
    }
    // The error's text can carry the whole location, query included; its code cannot.
    LOG(WARNING) << "Stream location: " << LogSafeLocation(current_.toString()) << " could not be asked (network error "
                 << int(reply->error()) << ")";
    Finish(false);
}

void RedirectResolver::Finish(bool resolved)
{
    // With no hop taken, the caller's own string is returned unchanged rather than re-encoded.
    const QString location = hops_ == 0 ? location_ : current_.toString(QUrl::FullyEncoded);
    // State is cleared before emitting, so a slot that calls Resolve again starts clean.
    Cancel();
    if (resolved)
        emit Resolved(location);
    else
        emit Refused();
}

}  // namespace playback
