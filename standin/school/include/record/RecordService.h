#pragma once

#include "http/HttpRequest.h"
#include "http/HttpServer.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace school {

// The record service over HTTPS on 127.0.0.1. It serves with a certificate issued
// at construction by a test certificate authority of its own, whose certificate
// it writes to CaFile(): a client that is given that file (CLASSVUE_CA_FILE)
// trusts the service, no other does. Both report paths (RecordPaths.h) answer
// 200 with a JSON "OK" answer and record what they receive (in the server's
// bounded request log; a report over 1 MiB is refused with 413); other paths get 404.
// Answers are scripted through Http() like those of the web port.
class RecordService {
public:
    // The names the server's certificate is issued for (IPv4 addresses as IP
    // entries); tests give other names to see the host check refuse it.
    explicit RecordService(const QStringList& certificateNames = {QStringLiteral("127.0.0.1"),
                                                                  QStringLiteral("localhost")});
    ~RecordService();
    RecordService(const RecordService&) = delete;
    RecordService& operator=(const RecordService&) = delete;

    // Starts serving HTTPS on the port (0: any free port). False when the port
    // cannot be bound or the certificate could not be made.
    bool Start(quint16 port = 0);
    void Stop();
    quint16 Port() const;
    // "127.0.0.1:<port>", the value for CLASSVUE_RECORD_HOST; empty when not running.
    QString Host() const;
    // The PEM file of the test certificate authority; lives as long as the service.
    // Empty when it could not be written.
    QString CaFile() const;

    // The HTTPS server: scripts per path and the record of every request.
    HttpServer& Http();
    // The requests received at the two report paths, in arrival order, among the
    // newest that the server keeps (HttpServer::Requests).
    QVector<HttpRequest> Reports() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace school
