/*
 * Fetches one picture over HTTP with its own network access manager and emits Loaded once, with
 * the decoded pixmap or an empty one on failure. reply_ is a QPointer, so deleting the pending
 * reply in Load or in the destructor also clears it. OnFinished ignores a call when reply_ is
 * null.
 */
#include "CoverLoader.h"

#include "HttpGet.h"
#include "OutsidePicture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

CoverLoader::CoverLoader(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this))
{
}

CoverLoader::~CoverLoader()
{
    delete reply_.data();
}

void CoverLoader::Load(const QString& url)
{
    delete reply_.data();
    if (!IsWebUrl(url)) {
        // Nothing to fetch: report the empty picture from the event loop, as a
        // failed download would.
        QTimer::singleShot(0, this, [this] { emit Loaded(QPixmap()); });
        return;
    }
    reply_ = manager_->get(WebRequest(QUrl(url)));
    LimitAnswerSize(reply_.data());
    connect(reply_.data(), &QNetworkReply::finished, this, &CoverLoader::OnFinished);
}

void CoverLoader::OnFinished()
{
    QNetworkReply* reply = reply_.data();
    if (!reply)
        return;
    QPixmap picture;
    if (!AnswerFailed(reply))
        picture = QPixmap::fromImage(DecodeOutsidePicture(AnswerBody(reply)));
    reply->deleteLater();
    reply_.clear();
    emit Loaded(picture);
}
