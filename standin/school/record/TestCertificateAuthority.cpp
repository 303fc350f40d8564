/*
 * Builds an in-memory certificate authority with OpenSSL and issues TLS server certificates from
 * it, handing everything out as PEM text. The constructor makes a P-256 key and a self-signed CA
 * certificate and stores them in Keys. If any step fails, the certificate pointer stays null and
 * IsValid reports false. IssueServerIdentity needs a valid authority and makes a fresh key on each
 * call. It builds a leaf certificate whose issuer name and authority key identifier come from the
 * CA certificate, signs it with the CA key, and frees every OpenSSL object it created before
 * returning.
 */
#include "record/TestCertificateAuthority.h"

#include <QHostAddress>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace school {

namespace {

// One day, 24 × 3600 = 86400 seconds, added to the current time for notAfter.
constexpr long kValiditySeconds = 24L * 3600L;

EVP_PKEY* makeKey()
{
    // Returns null when OpenSSL cannot make the key; every caller checks for that.
    return EVP_EC_gen("P-256");
}

QByteArray certificateToPem(X509* certificate)
{
    // The PEM text lives in the BIO's buffer, so it is copied into the QByteArray before BIO_free;
    // any failure yields an empty array.
    BIO* bio = BIO_new(BIO_s_mem());
    QByteArray pem;
    if (bio && PEM_write_bio_X509(bio, certificate) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, static_cast<int>(size));
    }
    BIO_free(bio);
    return pem;
}

QByteArray keyToPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    QByteArray pem;
    // No cipher and no passphrase, so the key is written as unencrypted PEM.
    if (bio && PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, static_cast<int>(size));
    }
    BIO_free(bio);
    return pem;
}

bool addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // No config database is needed because values are literal. Issuer and subject are both set so
    // that "hash" and "keyid" values can be computed from their keys; for the self-signed CA both
    // are the same certificate.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    const bool ok = extension && X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext keeps its own copy, so the extension is freed here in both outcomes.
    X509_EXTENSION_free(extension);
    return ok;
}

// A certificate for the subject's key with a random serial, valid from a minute
// ago (clocks of client and server are the same here, but a second may tick).
X509* newCertificate(EVP_PKEY* subjectKey, const char* commonName)
{
    X509* certificate = X509_new();
    if (!certificate) {
        return nullptr;
    }
    unsigned char serial[16];
    // 16 random bytes form a 128-bit serial.
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the ASN.1 INTEGER, which is signed, positive.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER* asn1Serial = BN_to_ASN1_INTEGER(number, nullptr);
    BN_free(number);
    // Version value 2 means X.509 v3, which extensions require. notBefore is set 60 seconds back
    // and notAfter one day ahead.
    bool ok = asn1Serial && X509_set_version(certificate, 2) == 1 &&
              X509_set_serialNumber(certificate, asn1Serial) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(certificate), -60) &&
              X509_gmtime_adj(X509_getm_notAfter(certificate), kValiditySeconds) &&
              X509_set_pubkey(certificate, subjectKey) == 1;
    // Freed on every path, because X509_set_serialNumber stores its own copy.
    ASN1_INTEGER_free(asn1Serial);
    X509_NAME* name = X509_get_subject_name(certificate);
    // A length of -1 means the name is NUL-terminated, and a location of -1 appends the entry.
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName),
                                          -1, -1, 0) == 1;
    if (!ok) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

}  // namespace

// Owns the CA key and certificate and frees both when the authority is destroyed; either may be
// null after a failed construction.
struct TestCertificateAuthority::Keys {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;

    ~Keys()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

// keys_ is created before anything can fail, so IsValid and the other methods can always
// dereference it.
TestCertificateAuthority::TestCertificateAuthority() : keys_(std::make_unique<Keys>())
{
    keys_->key = makeKey();
    if (!keys_->key) {
        return;
    }
    X509* certificate = newCertificate(keys_->key, "Classvue stand-in test CA");
    if (!certificate) {
        return;
    }
    // Issuer equals subject for self-signing. The subject key identifier is hashed from the CA
    // public key, and leaf certificates later copy it through "keyid". All extensions must be
    // added before X509_sign, because the signature covers them.
    const bool ok = X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) == 1 &&
                    addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE") &&
                    addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                    addExtension(certificate, certificate, NID_subject_key_identifier, "hash") &&
                    X509_sign(certificate, keys_->key, EVP_sha256()) > 0;
    // On failure the key is kept but the certificate stays null, so IsValid still reports false.
    if (!ok) {
        X509_free(certificate);
        return;
    }
    keys_->certificate = certificate;
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

bool TestCertificateAuthority::IsValid() const
{
    return keys_->key && keys_->certificate;
}

QByteArray TestCertificateAuthority::CertificatePem() const
{
    return IsValid() ? certificateToPem(keys_->certificate) : QByteArray();
}

TlsIdentity TestCertificateAuthority::IssueServerIdentity(const QStringList& names) const
{
    // With no names there is nothing to put in the common name or the alternative names, so an
    // empty identity is returned.
    if (!IsValid() || names.isEmpty()) {
        return {};
    }
    EVP_PKEY* key = makeKey();
    if (!key) {
        return {};
    }
    // The first name becomes the common name; all names go into the alternative names below.
    const QByteArray commonName = names.first().toUtf8();
    X509* certificate = newCertificate(key, commonName.constData());
    QStringList entries;
    for (const QString& name : names) {
        QHostAddress address;
        const bool isIp = address.setAddress(name) && address.protocol() == QAbstractSocket::IPv4Protocol;
        entries << (isIp ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + name;
    }
    const QByteArray altNames = entries.join(QLatin1Char(',')).toUtf8();
    // A null certificate from newCertificate short-circuits to false. The leaf is signed with the
    // CA key, not its own, and "keyid" reads the identifier from the CA certificate passed as
    // issuer.
    const bool ok = certificate && X509_set_issuer_name(certificate, X509_get_subject_name(keys_->certificate)) == 1 &&
                    addExtension(certificate, keys_->certificate, NID_basic_constraints, "critical,CA:FALSE") &&
                    addExtension(certificate, keys_->certificate, NID_key_usage, "critical,digitalSignature") &&
                    addExtension(certificate, keys_->certificate, NID_ext_key_usage, "serverAuth") &&
                    addExtension(certificate, keys_->certificate, NID_subject_alt_name, altNames.constData()) &&
                    addExtension(certificate, keys_->certificate, NID_authority_key_identifier, "keyid") &&
                    X509_sign(certificate, keys_->key, EVP_sha256()) > 0;
    // Stays default-constructed, with empty PEM fields, unless every step succeeded.
    TlsIdentity identity;
    if (ok) {
        identity.certificateChainPem = certificateToPem(certificate);
        identity.privateKeyPem = keyToPem(key);
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

}  // namespace school
