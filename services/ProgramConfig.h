#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

// The program's own configuration: values that the installation decides and
// ordinary users must not change (the update server, the update publisher and
// its signing key, extra trust anchors for the update server, the card file
// password). It lives in "Sovarel.conf" in the data directory, section
// "program", never in the shared "setting.ini" that every user may write.
//
// The file is honoured only when nobody but its owner can write it and its
// owner is the superuser or the owner of the data directory; otherwise, and
// for every missing key, the built-in defaults apply. The password and the
// keys are never printed or logged.
class ProgramConfig
{
public:
    static constexpr QLatin1String kFileName{"Sovarel.conf"};
    static constexpr QLatin1String kSection{"program"};
    static constexpr QLatin1String kUpdateHost{"UpdateHost"};
    static constexpr QLatin1String kUpdatePort{"UpdatePort"};
    static constexpr QLatin1String kUpdatePublisher{"UpdatePublisher"};
    // Base64 of the raw 32-byte Ed25519 public key.
    static constexpr QLatin1String kUpdatePublicKey{"UpdatePublicKey"};
    // A PEM file of certificate authorities trusted for the update server in
    // addition to the system's (a company mirror, or a test server).
    static constexpr QLatin1String kUpdateCaFile{"UpdateCaFile"};
    static constexpr QLatin1String kCardPassword{"CardPassword"};

    static constexpr int kDefaultPort = 443;

    // The built-in values.
    ProgramConfig();

    static QString defaultPath(); // the data directory's "Sovarel.conf"
    // Reads the file at `path`; defaults for what is missing or not trusted.
    static ProgramConfig load(const QString& path = defaultPath());

    // True when the file may be trusted: a regular file that neither the
    // group nor others can write, owned by the superuser or by the owner of
    // `ownerReference` (the data directory). Always true where the system has
    // no such notion of owners.
    static bool isProtectedFile(const QString& path, const QString& ownerReference);

    QString updateHost() const { return m_updateHost; }
    void setUpdateHost(const QString& host) { m_updateHost = host; }
    int updatePort() const { return m_updatePort; }
    void setUpdatePort(int port) { m_updatePort = port; }
    QString updatePublisher() const { return m_updatePublisher; }
    void setUpdatePublisher(const QString& name) { m_updatePublisher = name; }
    // Empty when none is configured: then no update passes the signature check.
    QByteArray updatePublicKey() const { return m_updatePublicKey; }
    void setUpdatePublicKey(const QByteArray& raw) { m_updatePublicKey = raw; }
    QList<QSslCertificate> updateCaCertificates() const { return m_updateCaCertificates; }
    void setUpdateCaCertificates(const QList<QSslCertificate>& certificates)
    {
        m_updateCaCertificates = certificates;
    }
    QString cardPassword() const { return m_cardPassword; }
    void setCardPassword(const QString& password) { m_cardPassword = password; }

    // "https://" + host (+ ":" + port when not 443) + path.
    QUrl updateUrl(const QString& path) const;

    // Why the file was not used, in Russian; empty when it was used or absent.
    QString problem() const { return m_problem; }

private:
    QString m_updateHost;
    int m_updatePort = kDefaultPort;
    QString m_updatePublisher;
    QByteArray m_updatePublicKey;
    QList<QSslCertificate> m_updateCaCertificates;
    QString m_cardPassword;
    QString m_problem;
};
