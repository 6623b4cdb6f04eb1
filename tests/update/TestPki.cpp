/*
 * Builds the test certificates with OpenSSL and hands them over as Qt types. makeCertificate
 * generates a P-256 key and a version 3 certificate valid from one hour ago for seven days. It
 * marks the certificate as an authority or a server leaf and signs it with the issuer's key or its
 * own. toQt writes the certificate and key as PEM into memory BIOs and reads them back into
 * QSslCertificate and QSslKey. create makes one authority, two leaves signed by it and one
 * self-signed leaf. The unique_ptr aliases with the Free deleter release each OpenSSL object when
 * it leaves scope.
 */
#include "TestPki.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// One deleter serves all three OpenSSL types; overload resolution picks the matching free
// function.
struct Free
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    // The QByteArray copies the data, which stays owned by the BIO and is freed with it.
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Passing issuer and subject lets extensions that refer to either, such as key identifiers, be
    // computed. An extension string that fails to parse yields null and is simply not added.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

struct Made
{
    Key key;
    Cert cert;
};

// A certificate for `commonName`; signed by `issuer` (or itself when null).
Made makeCertificate(const char* commonName, const char* altNames, bool isAuthority, const Made* issuer,
                     long serial)
{
    Made made;
    made.key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    made.cert.reset(X509_new());
    X509* cert = made.cert.get();
    // The value 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Backdated by an hour so a slightly differing clock does not find the certificate not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, made.key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // With no issuer, the certificate names itself as issuer and is signed with its own key.
    X509* issuerCert = issuer ? issuer->cert.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    // Authorities may sign certificates and revocation lists. Leaves are limited to signatures and
    // key encipherment and to TLS server use.
    if (isAuthority) {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
    }
    if (altNames)
        addExtension(cert, issuerCert, NID_subject_alt_name, altNames);
    addExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    // Signing comes last, because any change to the certificate after it would invalidate the
    // signature.
    X509_sign(cert, issuer ? issuer->key.get() : made.key.get(), EVP_sha256());
    return made;
}

TestPki::Identity toQt(const Made& made)
{
    Bio certBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certBio.get(), made.cert.get());
    Bio keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(keyBio.get(), made.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return TestPki::Identity{QSslCertificate(bioBytes(certBio.get()), QSsl::Pem),
                             QSslKey(bioBytes(keyBio.get()), QSsl::Ec, QSsl::Pem)};
}

} // namespace

TestPki TestPki::create()
{
    // Serials 1 to 4 keep the four certificates distinct.
    const Made authority = makeCertificate("Velenor Test Authority", nullptr, true, nullptr, 1);
    // server and selfSigned share their names, so a test can vary only the trust chain. otherHost
    // keeps the chain but names another host.
    const Made server = makeCertificate("127.0.0.1", "IP:127.0.0.1,DNS:localhost", false, &authority, 2);
    const Made otherHost =
        makeCertificate("updates.example.org", "DNS:updates.example.org", false, &authority, 3);
    const Made selfSigned = makeCertificate("127.0.0.1", "IP:127.0.0.1,DNS:localhost", false, nullptr, 4);
    TestPki pki;
    pki.authority = toQt(authority);
    pki.server = toQt(server);
    pki.otherHost = toQt(otherHost);
    pki.selfSigned = toQt(selfSigned);
    return pki;
}

QByteArray TestPki::ed25519Pem(const QByteArray& rawPrivateKey)
{
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(rawPrivateKey.constData()),
                                         rawPrivateKey.size()));
    // OpenSSL refuses a raw key of the wrong length, and the result is then empty.
    if (!key)
        return QByteArray();
    Bio bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return bioBytes(bio.get());
}
