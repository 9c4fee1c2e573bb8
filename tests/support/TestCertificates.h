#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// A certificate authority made in memory for tests, with one server certificate for
// "localhost" and 127.0.0.1 that it signed. Clients trust it through caFile(); a second
// authority gives a server that such a client must refuse.
class TestCertificateAuthority {
public:
    TestCertificateAuthority();
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // PEM file holding the authority's certificate.
    [[nodiscard]] QString caFile() const { return FCaFile; }
    // Not owned by the caller; valid while the authority lives.
    [[nodiscard]] X509* serverCertificate() const { return FServerCert; }
    [[nodiscard]] EVP_PKEY* serverKey() const { return FServerKey; }

private:
    QTemporaryDir FDir;
    QString FCaFile;
    EVP_PKEY* FCaKey = nullptr;
    X509* FCaCert = nullptr;
    EVP_PKEY* FServerKey = nullptr;
    X509* FServerCert = nullptr;
};
