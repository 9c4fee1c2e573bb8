/*
 * Uses OpenSSL to build a self-signed P-256 authority certificate and a server certificate that it
 * signs, each valid from an hour ago for seven days. The authority's certificate is written as PEM
 * into a temporary folder. newKey and addExtension throw std::runtime_error on failure, and
 * newCertificate builds on both. The constructor makes the authority first because the server's
 * issuer name, authority key identifier and signature are taken from it.
 */
#include "support/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("test key generation failed");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("test certificate extension failed");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* newCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool isCA) {
    // A process-wide counter, so every certificate from every authority gets its own serial: the
    // first is 1, the next 2.
    static std::atomic<long> serial{1};
    X509* cert = X509_new();
    // Version value 2 marks an X.509 v3 certificate, which the extensions need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Trekora tests"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // With no issuer, the certificate names itself as issuer and is signed with its own key, so it
    // is self-signed.
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (isCA) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // Only the server gets an authority key identifier, copied from the subject key identifier
        // the authority was given earlier.
        addExtension(cert, signer, NID_authority_key_identifier, "keyid");
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    if (!X509_sign(cert, issuerKey, EVP_sha256()))
        throw std::runtime_error("test certificate signing failed");
    return cert;
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority() : FDir(QDir::tempPath() + "/ca-XXXXXX") {
    FCaKey = newKey();
    FCaCert = newCertificate("Trekora test authority", FCaKey, nullptr, FCaKey, true);
    FServerKey = newKey();
    FServerCert = newCertificate("localhost", FServerKey, FCaCert, FCaKey, false);
    FCaFile = FDir.filePath("ca.pem");
    FILE* f = fopen(QFile::encodeName(FCaFile).constData(), "wb");
    if (!f || !PEM_write_X509(f, FCaCert))
        throw std::runtime_error("test authority file could not be written");
    fclose(f);
}

// Frees in reverse order of creation. FDir, destroyed after this body, removes the PEM file along
// with its folder.
TestCertificateAuthority::~TestCertificateAuthority() {
    X509_free(FServerCert);
    EVP_PKEY_free(FServerKey);
    X509_free(FCaCert);
    EVP_PKEY_free(FCaKey);
}
