// sign-update: appends the publisher's signature block to an update program,
// prints the public key that goes into "Sovarel.conf", or checks a signed
// file. The private key is an Ed25519 key in PEM form, made for example with
//   openssl genpkey -algorithm ed25519 -out publisher.pem
// and kept outside the repository.

#include "update/UpdateSignature.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// Exit code 1 marks usage, key and signing failures; verification failures use 2 instead.
int failWith(const QString& text)
{
    QTextStream(stderr) << "sign-update: " << text << Qt::endl;
    return 1;
}

// Reads at most 64 KiB of the key file. An empty result means failure, with error filled in.
QByteArray readPrivateKey(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return QByteArray();
    }
    const QByteArray key = UpdateSignature::privateKeyFromPem(file.read(64 * 1024), error);
    // Gives a message when the PEM parse returns no key but leaves error empty.
    if (key.isEmpty() && error->isEmpty())
        *error = QStringLiteral("%1 holds no Ed25519 private key").arg(path);
    return key;
}

// Treats a file as signed when its last eight bytes are the end marker. Short or unreadable files
// count as unsigned, which leaves their errors to signFile.
bool alreadySigned(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8 || !file.seek(file.size() - 8))
        return false;
    return file.read(8) == "SVUPDEND";
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sign-update"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Signs update programs for the Velenor update client."));
    parser.addHelpOption();
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("Ed25519 private key (PEM)."),
                                       QStringLiteral("file"));
    const QCommandLineOption publisherOption(QStringLiteral("publisher"),
                                             QStringLiteral("Publisher name (default: \"ЗИВ Веленор\")."),
                                             QStringLiteral("name"), QStringLiteral("ЗИВ Веленор"));
    const QCommandLineOption outputOption(
        QStringLiteral("o"), QStringLiteral("Write the signed copy here instead of signing in place."),
        QStringLiteral("file"));
    const QCommandLineOption printOption(QStringLiteral("print-public-key"),
                                         QStringLiteral("Print the public key (base64) of --key and exit."));
    const QCommandLineOption verifyOption(QStringLiteral("verify"),
                                          QStringLiteral("Check a signed file against --public-key."));
    const QCommandLineOption publicOption(QStringLiteral("public-key"),
                                          QStringLiteral("Public key (base64)."), QStringLiteral("base64"));
    parser.addOptions({keyOption, publisherOption, outputOption, printOption, verifyOption, publicOption});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The update program."));
    parser.process(app);

    const QString publisher = parser.value(publisherOption);
    const QStringList files = parser.positionalArguments();

    // Verify mode needs no private key. It prints the status text and exits 0 only for Valid,
    // otherwise 2.
    if (parser.isSet(verifyOption)) {
        if (files.size() != 1 || !parser.isSet(publicOption))
            return failWith(QStringLiteral("--verify needs --public-key and one file"));
        // With aborting decoding, invalid base64 yields an empty key, which verifyFile treats like
        // an empty key.
        const auto decoded = QByteArray::fromBase64Encoding(parser.value(publicOption).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray publicKey = decoded ? decoded.decoded : QByteArray();
        const UpdateSignature::Result result =
            UpdateSignature::verifyFile(files.first(), publicKey, publisher);
        QTextStream(stdout) << UpdateSignature::statusText(result.status) << Qt::endl;
        return result.status == UpdateSignature::Status::Valid ? 0 : 2;
    }

    if (!parser.isSet(keyOption))
        return failWith(QStringLiteral("--key is required (see --help)"));
    QString error;
    const QByteArray privateKey = readPrivateKey(parser.value(keyOption), &error);
    if (privateKey.isEmpty())
        return failWith(error);

    // Printing the public key needs only --key and exits before any file is required.
    if (parser.isSet(printOption)) {
        QTextStream(stdout) << QString::fromLatin1(UpdateSignature::publicKeyOf(privateKey).toBase64())
                            << Qt::endl;
        return 0;
    }

    if (files.size() != 1)
        return failWith(QStringLiteral("give exactly one file to sign"));
    QString target = files.first();
    // An -o path that names the input file itself is treated as signing in place, so the remove
    // below cannot delete the input.
    if (parser.isSet(outputOption) && QFileInfo(parser.value(outputOption)) != QFileInfo(target)) {
        target = parser.value(outputOption);
        // QFile::copy does not overwrite an existing file, so any old output is removed first.
        QFile::remove(target);
        if (!QFile::copy(files.first(), target))
            return failWith(QStringLiteral("cannot copy %1 to %2").arg(files.first(), target));
    }
    // Checked on the target after copying, so a signed input is still refused with -o. Signing
    // again would bury the first block inside the payload.
    if (alreadySigned(target))
        return failWith(QStringLiteral("%1 is already signed").arg(target));
    // Appends the block to target in place; on failure error carries the reason.
    if (!UpdateSignature::signFile(target, privateKey, publisher, &error))
        return failWith(error);
    return 0;
}
