#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

// The page of the sign-in view. It follows navigation (links, scripts, redirects,
// frames) only within the origin (scheme, host and port) of the web service that
// serves the sign-in page; everything else is refused and logged. Windows the
// page tries to open are refused too (the default createWindow). GUI thread only.
class LoginWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    LoginWebPage(const QUrl& allowedOrigin, QWebEngineProfile* profile, QObject* parent);

    // True when url has the allowed origin.
    bool IsAllowed(const QUrl& url) const;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QUrl origin_;
};
