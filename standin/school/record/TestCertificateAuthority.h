#pragma once

#include "http/TlsIdentity.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace school {

// A certificate authority made in memory when constructed (a fresh P-256 key and a
// self-signed CA certificate valid for a day), which issues server identities for
// the stand-in's HTTPS services. A client trusts the services when it is given
// CertificatePem() as its CA file; nothing else trusts them.
class TestCertificateAuthority {
public:
    TestCertificateAuthority();
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // False when OpenSSL could not make the key or the certificate.
    bool IsValid() const;
    // The CA certificate, PEM.
    QByteArray CertificatePem() const;
    // A server certificate signed by this authority for the given names (IPv4
    // addresses become IP entries, the others DNS entries) with its own key; empty
    // when it cannot be made.
    TlsIdentity IssueServerIdentity(const QStringList& names) const;

private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
};

}  // namespace school
