#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

// Downloads one picture of a course card or the head picture. Owns its network access manager
// and the pending reply; a new Load() abandons the previous one. Only what IsWebUrl
// takes (http and https, no control character) is fetched; anything else finishes
// at once with an empty picture.
class CoverLoader : public QObject {
    Q_OBJECT
public:
    explicit CoverLoader(QObject* parent = nullptr);
    ~CoverLoader() override;

    void Load(const QString& url);

signals:
    // The finished download: the picture, empty when the request failed or the
    // body is no picture. Delivered on the GUI thread.
    void Loaded(const QPixmap& picture);

private:
    void OnFinished();

    QNetworkAccessManager* manager_;
    QPointer<QNetworkReply> reply_;
};
