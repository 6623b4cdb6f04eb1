/*
 * Builds a ProgramConfig by starting from the built-in values and overriding them with keys from
 * the program file, but only after isProtectedFile accepts that file. Each key is read on its own,
 * and an empty or invalid value keeps the default. A rejection is described in m_problem instead
 * of stopping the load. updateUrl then turns the host and port into the update server's address.
 */
#include "ProgramConfig.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

// The build may bake in the release values (see update/CMakeLists.txt).
#ifndef SOVAREL_UPDATE_HOST
#define SOVAREL_UPDATE_HOST "update.velenor.ru"
#endif
#ifndef SOVAREL_UPDATE_PUBLIC_KEY
#define SOVAREL_UPDATE_PUBLIC_KEY ""
#endif

namespace {

// CA files larger than one mebibyte (1048576 bytes) are rejected before they are parsed.
constexpr qint64 kMaxCaFileSize = 1024 * 1024;

// Strict Base64 decoding: any invalid character, or a result other than exactly 32 bytes, gives an
// empty array, which load treats as a broken key.
QByteArray decodePublicKey(const QString& text)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        return QByteArray();
    return decoded.decoded;
}

} // namespace

ProgramConfig::ProgramConfig()
    : m_updateHost(QStringLiteral(SOVAREL_UPDATE_HOST)), m_updatePublisher(QStringLiteral("ЗИВ Веленор")),
      m_updatePublicKey(decodePublicKey(QStringLiteral(SOVAREL_UPDATE_PUBLIC_KEY))),
      m_cardPassword(QStringLiteral("plowbirdsq"))
{}

QString ProgramConfig::defaultPath()
{
    return AppPaths::dataFile(kFileName);
}

bool ProgramConfig::isProtectedFile(const QString& path, const QString& ownerReference)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
#ifdef Q_OS_UNIX
    // A file the group or others can write is rejected even when the superuser owns it; owner id
    // 0, the superuser, then passes without checking the reference.
    if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        return false;
    const uint owner = info.ownerId();
    if (owner == 0)
        return true;
    const QFileInfo reference(ownerReference);
    return reference.exists() && reference.ownerId() == owner;
#else
    Q_UNUSED(ownerReference);
    return true;
#endif
}

ProgramConfig ProgramConfig::load(const QString& path)
{
    ProgramConfig config;
    const QFileInfo info(path);
    // An absent file is no problem: the defaults come back with problem() empty.
    if (!info.exists())
        return config;
    const QString dir = info.absolutePath();
    // The file's own directory serves as the owner reference, so a file owned by that directory's
    // owner passes.
    if (!isProtectedFile(path, dir)) {
        config.m_problem =
            QStringLiteral("Файл «%1» не используется: его могут изменить другие пользователи.")
                .arg(QDir::toNativeSeparators(path));
        return config;
    }

    const auto read = [&](QLatin1String key) {
        bool found = false;
        const QString value = IniFile::readString(path, kSection, key, QString(), &found);
        // Turns an absent key into an empty string, which every check below treats as keeping the
        // default.
        return found ? value : QString();
    };

    if (const QString host = read(kUpdateHost).trimmed(); !host.isEmpty())
        config.m_updateHost = host;
    if (const QString port = read(kUpdatePort).trimmed(); !port.isEmpty()) {
        bool ok = false;
        const int value = port.toInt(&ok);
        // Accepts 1 to 65535; "0", "70000" or "abc" keep 443.
        if (ok && value > 0 && value < 65536)
            config.m_updatePort = value;
    }
    if (const QString publisher = read(kUpdatePublisher).trimmed(); !publisher.isEmpty())
        config.m_updatePublisher = publisher;
    if (const QString key = read(kUpdatePublicKey); !key.trimmed().isEmpty()) {
        // A key that is present but malformed must not fall back to the
        // built-in one: the owner meant to replace it.
        config.m_updatePublicKey = decodePublicKey(key);
        if (config.m_updatePublicKey.isEmpty())
            config.m_problem = QStringLiteral("Ключ «%1» в файле «%2» повреждён.")
                                   .arg(QString(kUpdatePublicKey), QDir::toNativeSeparators(path));
    }
    if (const QString caFile = read(kUpdateCaFile).trimmed(); !caFile.isEmpty()) {
        // A relative CA path is resolved against the configuration file's directory, so "ca.pem"
        // means the file next to it.
        const QString caPath = QDir(dir).absoluteFilePath(caFile);
        if (isProtectedFile(caPath, dir) && QFileInfo(caPath).size() <= kMaxCaFileSize)
            config.m_updateCaCertificates = QSslCertificate::fromPath(caPath, QSsl::Pem);
        else
            config.m_problem =
                QStringLiteral("Файл «%1» не используется: его могут изменить другие пользователи.")
                    .arg(QDir::toNativeSeparators(caPath));
    }
    if (const QString password = read(kCardPassword); !password.isEmpty())
        config.m_cardPassword = password;
    return config;
}

QUrl ProgramConfig::updateUrl(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_updateHost);
    if (m_updatePort != kDefaultPort)
        url.setPort(m_updatePort);
    url.setPath(path);
    return url;
}
