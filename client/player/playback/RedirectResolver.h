#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace playback {

// Follows the redirects of a recording's http(s) location before libvlc opens it.
// libvlc follows a redirect to any scheme it has an access module for (file, ftp,
// smb, ...), and no option of its http modules stops that; so the player hands it
// only a location that answered without redirecting. Each hop is asked with a GET
// whose body is never read (some servers answer HEAD differently), and each hop's
// scheme must be http or https.
//
// Lives on the thread that creates it; Resolved or Refused arrive on that thread.
class RedirectResolver : public QObject {
    Q_OBJECT
public:
    // More hops than any real chain of redirects (libvlc itself stops after five).
    static constexpr int kMaxRedirects = 5;
    // How long the whole chain may take before it counts as a network failure.
    static constexpr int kTimeoutMs = 15000;

    explicit RedirectResolver(QObject* parent = nullptr);
    ~RedirectResolver() override;

    // Starts resolving an http or https location, cancelling any resolution in
    // progress. Exactly one of Resolved and Refused follows, never inside this call,
    // unless Cancel or another Resolve comes first.
    void Resolve(const QString& location);
    // Drops the resolution in progress; nothing follows from it.
    void Cancel();

signals:
    // The location that answered without a redirect (the first one when it did).
    void Resolved(const QString& location);
    // A redirect to another scheme, too many redirects, a network failure or the
    // time-out; nothing was handed to libvlc.
    void Refused();

private:
    void Ask(const QUrl& url);
    void OnHeaders();
    void OnFinished();
    void Finish(bool resolved);

    // Made on first use as a child of the application, so that it is gone with the
    // application's networking rather than in static destruction.
    QPointer<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    QString location_;  // as asked for
    QUrl current_;
    int hops_ = 0;
    QTimer timeout_;
};

}  // namespace playback
