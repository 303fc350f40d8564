#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace school {

// What the stand-in answers to one request.
struct HttpReply {
    int status = 200;
    QByteArray contentType;  // empty: no Content-Type header
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // extra headers

    // A JSON answer (UTF-8) with the given status.
    static HttpReply Json(const QByteArray& body, int status = 200);
    // Any bytes with the given content type.
    static HttpReply Bytes(const QByteArray& contentType, const QByteArray& body, int status = 200);
    // An empty answer with the given status.
    static HttpReply WithStatus(int status);
};

}  // namespace school
