#pragma once

#include <QVariant>

// The result of one blocking web-service request.
struct HttpResult {
    // True when the request finished without a network or HTTP error.
    bool ok = false;
    // On success the whole response body as a QByteArray (UTF-8); on failure an
    // empty QString.
    QVariant body = QVariant(QString());
};
