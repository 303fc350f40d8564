#pragma once

#include <QByteArray>

namespace school {

// What an HTTPS server presents: its certificate chain (the server's certificate
// first) and its private key, both PEM.
struct TlsIdentity {
    QByteArray certificateChainPem;
    QByteArray privateKeyPem;

    bool IsEmpty() const { return certificateChainPem.isEmpty() || privateKeyPem.isEmpty(); }
};

}  // namespace school
