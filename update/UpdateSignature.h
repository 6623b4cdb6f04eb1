#pragma once

#include <QByteArray>
#include <QString>

// The signature block that a published update program carries at its end,
// and its check (docs/update-signature.md describes the layout):
//
//   payload | "SVUPDSIG" | version 1 | name length (u16 LE) | publisher name (UTF-8)
//           | Ed25519 signature (64) | trailer length (u32 LE) | "SVUPDEND"
//
// The signature covers every byte before it: the payload and the head of the
// trailer with the publisher name, so neither can be changed alone. Keys are
// raw 32-byte Ed25519 keys. Plain C++ on OpenSSL; no Qt widgets.
class UpdateSignature
{
public:
    enum class Status {
        Valid,
        NoKey,          // no usable public key is configured
        Unreadable,     // the file cannot be read
        Missing,        // no signature block at the end
        Malformed,      // a block whose fields do not add up
        WrongPublisher, // signed, but for another publisher name
        BadSignature,   // the bytes or the key do not match the signature
    };

    struct Result
    {
        Status status = Status::Unreadable;
        qint64 payloadSize = 0; // bytes before the block, when it was found
        QString publisher;      // as written in the block
    };

    static constexpr int kKeySize = 32;
    static constexpr int kSignatureSize = 64;
    static constexpr int kMaxPublisherBytes = 1024;

    // Checks the block at the end of the file at `path` against `publicKey`
    // and the expected publisher name.
    static Result verifyFile(const QString& path, const QByteArray& publicKey, const QString& publisher);

    // Appends a signature block to the file at `path`.
    static bool signFile(const QString& path, const QByteArray& privateKey, const QString& publisher,
                         QString* error = nullptr);

    // Cuts the block off a verified file, leaving the program as it was built.
    static bool removeBlock(const QString& path, const Result& verified);

    // Key helpers for the signing tool and the tests.
    static QByteArray publicKeyOf(const QByteArray& privateKey);
    // The raw private key from a PEM (PKCS#8) Ed25519 private key.
    static QByteArray privateKeyFromPem(const QByteArray& pem, QString* error = nullptr);
    static QByteArray generatePrivateKey();

    static QString statusText(Status status); // English, for tools and diagnostics
};
