/*
 * Reads from a recorded HttpRequest: Header scans the headers in order, ignores case and returns
 * the first match, and each query call parses rawQuery again with QUrlQuery, fully decoding keys
 * and values.
 */
#include "http/HttpRequest.h"

#include <QUrlQuery>

namespace school {

QByteArray HttpRequest::Header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return {};
}

QStringList HttpRequest::QueryKeys() const
{
    QStringList keys;
    const auto items = QUrlQuery(rawQuery).queryItems(QUrl::FullyDecoded);
    for (const auto& item : items) {
        keys << item.first;
    }
    return keys;
}

QString HttpRequest::QueryValue(const QString& key) const
{
    return QUrlQuery(rawQuery).queryItemValue(key, QUrl::FullyDecoded);
}

bool HttpRequest::HasQueryItem(const QString& key) const
{
    // This checks only that the key is present, so a key given with an empty value still counts.
    return QUrlQuery(rawQuery).hasQueryItem(key);
}

}  // namespace school
