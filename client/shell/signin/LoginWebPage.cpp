/*
 * Keeps the sign-in page within one origin: each navigation request goes through IsAllowed, which
 * compares scheme and host case-insensitively and ports with defaults filled in, and only allowed
 * URLs reach the base class.
 */
#include "LoginWebPage.h"

#include "QtLogText.h"

#include <glog/logging.h>

LoginWebPage::LoginWebPage(const QUrl& allowedOrigin, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent),
      origin_(allowedOrigin)
{
}

bool LoginWebPage::IsAllowed(const QUrl& url) const
{
    return url.isValid() && !origin_.scheme().isEmpty() &&
           url.scheme().compare(origin_.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(origin_.host(), Qt::CaseInsensitive) == 0 &&
           url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
               origin_.port(origin_.scheme() == QLatin1String("https") ? 443 : 80);
}

bool LoginWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (IsAllowed(url))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // Only the origin is logged: queries may carry anything.
    LOG(WARNING) << "sign-in page: refused navigation to "
                 << common::EscapedForLog(
                        url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                            .toString())
                 << (isMainFrame ? " (main frame)" : " (sub-frame)");
    return false;
}
