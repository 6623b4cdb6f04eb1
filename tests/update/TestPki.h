#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Certificates made on the spot for the tests' HTTPS servers: a private
// certificate authority and server certificates signed by it or by
// themselves. Keys are P-256 for speed.
struct TestPki
{
    struct Identity
    {
        QSslCertificate certificate;
        QSslKey key;
    };

    Identity authority;
    // Signed by `authority`, valid for 127.0.0.1 and localhost.
    Identity server;
    // Signed by `authority`, but for another host name.
    Identity otherHost;
    // Signed by itself, valid for 127.0.0.1.
    Identity selfSigned;

    static TestPki create();

    // A PEM PKCS#8 Ed25519 private key made from a raw 32-byte key.
    static QByteArray ed25519Pem(const QByteArray& rawPrivateKey);
};
