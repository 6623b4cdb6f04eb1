/*
 * Writes and checks the signature block that follows an update program's bytes, using Ed25519
 * through OpenSSL on raw 32-byte keys. signFile appends the head and the publisher name, signs
 * everything written so far through a memory map, and then appends the signature, the trailer
 * length and the end magic; it cuts the file back to its first size on any failure. verifyFile
 * reads the same layout from the end backwards: the end magic, then the trailer length that
 * locates the head, then the name, then the signature over payload, head and name. removeBlock
 * cuts the file to a Valid result's payloadSize.
 */
#include "UpdateSignature.h"

#include <QFile>
#include <QtEndian>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

constexpr char kHeadMagic[] = "SVUPDSIG";
constexpr char kEndMagic[] = "SVUPDEND";
constexpr qint64 kMagicSize = 8;
constexpr quint8 kVersion = 1;
// Head: magic, version, name length; tail: signature, trailer length, end magic.
constexpr qint64 kHeadSize = kMagicSize + 1 + 2;
// Fixed bytes of every block apart from the name: 11 head + 64 signature + 4 length + 8 end magic
// = 87. A block with a 5-byte name is therefore 92 bytes long.
constexpr qint64 kFixedSize = kHeadSize + UpdateSignature::kSignatureSize + 4 + kMagicSize;

// Deleters for std::unique_ptr, so each OpenSSL object is freed on every return path.
struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct BioFree
{
    void operator()(BIO* p) const { BIO_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Takes the oldest queued OpenSSL error as text and clears the rest of the queue, so a later call
// does not report a stale error.
QString opensslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown OpenSSL error");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// Returns null both for a length other than 32 and for bytes OpenSSL rejects, so callers only test
// for null.
Pkey privateKey(const QByteArray& raw)
{
    if (raw.size() != UpdateSignature::kKeySize)
        return nullptr;
    return Pkey(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()), raw.size()));
}

// The tail fields of a file whose last bytes are `tail`, or nothing.
struct Block
{
    qint64 payloadSize = 0;
    qint64 signedSize = 0; // payload + head + name
    qint64 nameOffset = 0;
    qint64 nameSize = 0;
};

} // namespace

UpdateSignature::Result UpdateSignature::verifyFile(const QString& path, const QByteArray& publicKey,
                                                    const QString& publisher)
{
    Result result;
    QFile file(path);
    // A file that cannot be opened keeps the default Unreadable status.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const qint64 size = file.size();
    // Shorter than 87 fixed bytes plus a one-byte name, so no block can fit.
    if (size < kFixedSize + 1) {
        result.status = Status::Missing;
        return result;
    }
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    if (!data)
        return result;

    // Without the end magic the file counts as unsigned; from here on, any parsing failure is
    // Malformed instead.
    if (memcmp(data + size - kMagicSize, kEndMagic, kMagicSize) != 0) {
        result.status = Status::Missing;
        return result;
    }
    result.status = Status::Malformed;
    // The trailer length counts the whole block. Example: a 1000-byte file with a 5-byte name has
    // trailer 92 and payload 908. The name is at 919, the signed bytes are 0–923, the signature is
    // 924–987, the length is 988–991 and the end magic is 992–999.
    const qint64 trailerSize = qFromLittleEndian<quint32>(data + size - kMagicSize - 4);
    // Bounding the length by the file size and by 87 + 1024 keeps the head pointer inside the
    // mapping before any head byte is read.
    if (trailerSize < kFixedSize + 1 || trailerSize > size || trailerSize > kFixedSize + kMaxPublisherBytes)
        return result;
    Block block;
    block.payloadSize = size - trailerSize;
    const uchar* head = data + block.payloadSize;
    if (memcmp(head, kHeadMagic, kMagicSize) != 0 || head[kMagicSize] != kVersion)
        return result;
    block.nameSize = qFromLittleEndian<quint16>(head + kMagicSize + 1);
    // The name length must account exactly for the trailer length, so head and tail cannot
    // disagree about where the signature sits.
    if (block.nameSize < 1 || kFixedSize + block.nameSize != trailerSize)
        return result;
    block.nameOffset = block.payloadSize + kHeadSize;
    block.signedSize = block.nameOffset + block.nameSize;
    // payloadSize and publisher are filled before the key check, so NoKey and BadSignature results
    // still report what the block claims.
    result.payloadSize = block.payloadSize;
    const QByteArray name(reinterpret_cast<const char*>(data + block.nameOffset), block.nameSize);
    result.publisher = QString::fromUtf8(name);

    if (publicKey.size() != kKeySize) {
        result.status = Status::NoKey;
        return result;
    }
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                         publicKey.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // A key or context that cannot be built counts as NoKey. The error queue is cleared so it does
    // not surface in a later opensslError call.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        ERR_clear_error();
        result.status = Status::NoKey;
        return result;
    }
    // Ed25519 runs in one-shot mode with no digest; the 64 signature bytes lie right after the
    // signed bytes.
    const int verified = EVP_DigestVerify(ctx.get(), data + block.signedSize, kSignatureSize, data,
                                          static_cast<size_t>(block.signedSize));
    ERR_clear_error();
    if (verified != 1) {
        result.status = Status::BadSignature;
        return result;
    }
    // The publisher is compared byte for byte in UTF-8 only after the signature holds, so a
    // genuine signature for another name gives WrongPublisher.
    result.status = name == publisher.toUtf8() ? Status::Valid : Status::WrongPublisher;
    return result;
}

bool UpdateSignature::signFile(const QString& path, const QByteArray& privateKeyRaw, const QString& publisher,
                               QString* error)
{
    const auto failWith = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QByteArray name = publisher.toUtf8();
    // The name length is stored in 16 bits and the verifier accepts 1 to 1024 bytes, so both
    // limits are enforced before anything is written.
    if (name.isEmpty() || name.size() > kMaxPublisherBytes)
        return failWith(QStringLiteral("the publisher name must have 1 to %1 bytes").arg(kMaxPublisherBytes));
    Pkey key = privateKey(privateKeyRaw);
    if (!key)
        return failWith(QStringLiteral("not an Ed25519 private key"));

    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return failWith(file.errorString());
    // Every byte already in the file becomes the signed payload.
    const qint64 payloadSize = file.size();

    QByteArray head(kHeadMagic, kMagicSize);
    head.append(char(kVersion));
    uchar length[4];
    qToLittleEndian<quint16>(quint16(name.size()), length);
    head.append(reinterpret_cast<const char*>(length), 2);
    head.append(name);
    // The head is flushed before mapping so the mapped view includes it.
    if (!file.seek(payloadSize) || file.write(head) != head.size() || !file.flush())
        return failWith(file.errorString());

    const qint64 signedSize = payloadSize + head.size();
    const uchar* data = file.map(0, signedSize);
    if (!data) {
        // Each failure after the head is written cuts the file back to payloadSize, restoring its
        // first contents.
        file.resize(payloadSize);
        return failWith(file.errorString());
    }
    unsigned char signature[kSignatureSize];
    size_t signatureSize = sizeof signature;
    MdCtx ctx(EVP_MD_CTX_new());
    const bool signedOk =
        ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestSign(ctx.get(), signature, &signatureSize, data, size_t(signedSize)) == 1 &&
        signatureSize == sizeof signature;
    file.unmap(const_cast<uchar*>(data));
    if (!signedOk) {
        const QString text = opensslError();
        file.resize(payloadSize);
        return failWith(text);
    }

    QByteArray tail(reinterpret_cast<const char*>(signature), kSignatureSize);
    // The length buffer is reused for the 32-bit trailer length: 87 plus the name size.
    qToLittleEndian<quint32>(quint32(kFixedSize + name.size()), length);
    tail.append(reinterpret_cast<const char*>(length), 4);
    tail.append(kEndMagic, kMagicSize);
    if (!file.seek(signedSize) || file.write(tail) != tail.size() || !file.flush()) {
        const QString text = file.errorString();
        file.resize(payloadSize);
        return failWith(text);
    }
    return true;
}

// Only a Valid result is accepted. The file is not reread, so the result must come from verifyFile
// on this same, unchanged file.
bool UpdateSignature::removeBlock(const QString& path, const Result& verified)
{
    if (verified.status != Status::Valid)
        return false;
    QFile file(path);
    return file.resize(verified.payloadSize);
}

// Derives the public half from a raw private key; an empty array means the key or the export was
// rejected.
QByteArray UpdateSignature::publicKeyOf(const QByteArray& privateKeyRaw)
{
    Pkey key = privateKey(privateKeyRaw);
    if (!key)
        return QByteArray();
    QByteArray raw(kKeySize, Qt::Uninitialized);
    size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size) != 1 ||
        size != size_t(kKeySize)) {
        ERR_clear_error();
        return QByteArray();
    }
    return raw;
}

// Reads a private key from PEM text, rejects any key type but Ed25519 and returns its 32 raw
// bytes, or an empty array with the reason in error.
QByteArray UpdateSignature::privateKeyFromPem(const QByteArray& pem, QString* error)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        if (error)
            *error = opensslError();
        return QByteArray();
    }
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        if (error)
            *error = QStringLiteral("the key is not an Ed25519 key");
        return QByteArray();
    }
    QByteArray raw(kKeySize, Qt::Uninitialized);
    size_t size = raw.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size) != 1 ||
        size != size_t(kKeySize)) {
        if (error)
            *error = opensslError();
        return QByteArray();
    }
    return raw;
}

QByteArray UpdateSignature::generatePrivateKey()
{
    // Generates a fresh Ed25519 key and exports its raw private bytes; an empty array means
    // failure.
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return QByteArray();
    QByteArray raw(kKeySize, Qt::Uninitialized);
    size_t size = raw.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size) != 1)
        return QByteArray();
    return raw;
}

QString UpdateSignature::statusText(Status status)
{
    switch (status) {
    case Status::Valid:
        return QStringLiteral("valid signature");
    case Status::NoKey:
        return QStringLiteral("no usable public key");
    case Status::Unreadable:
        return QStringLiteral("the file cannot be read");
    case Status::Missing:
        return QStringLiteral("no signature block");
    case Status::Malformed:
        return QStringLiteral("malformed signature block");
    case Status::WrongPublisher:
        return QStringLiteral("signed for another publisher");
    case Status::BadSignature:
        return QStringLiteral("the signature does not match");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}
