#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace school {

// One request as the stand-in received it. The request line and the headers are
// kept exactly as sent (no decoding, header order and letter case kept), so tests
// can check what the client put on the wire.
struct HttpRequest {
    // One part of a multipart/form-data body.
    struct FormPart {
        QByteArray name;
        QByteArray fileName;
        QByteArray contentType;
        QByteArray content;
    };

    quint64 sequence = 0;                          // 1 for the first request the server received, then 2, ...
    QString method;                                // "GET", "POST", ...
    QString path;                                  // the target up to '?', as sent (not percent-decoded)
    QString rawQuery;                              // the target after the first '?', as sent; empty when none
    bool hasQuery = false;                         // the target held a '?'
    QList<QPair<QByteArray, QByteArray>> headers;  // in the order sent
    // The body as received; for multipart, the start of the encoded body (the
    // parts are whole in formParts); for a GET, HEAD or OPTIONS request its bytes as
    // sent (chunk lines and all). In the server's request log the body and each
    // part's content keep only their first bytes (HttpServer::kLoggedBodyBytes).
    QByteArray body;
    int bodyBytes = 0;          // the body's whole length as received (0 for one refused unread)
    QList<FormPart> formParts;  // the parts of a multipart/form-data body, by part name

    // The value of the first header with that name (letter case ignored); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    // The query's keys in the order sent (decoded).
    QStringList QueryKeys() const;
    // The fully decoded value of the first query item with that key; empty when absent.
    // '+' stays '+', as the client's URL query object writes it.
    QString QueryValue(const QString& key) const;
    bool HasQueryItem(const QString& key) const;
};

}  // namespace school
