/*
 * Checks ProgramConfig::load, which reads the [program] section of Sovarel.conf in the data
 * directory and otherwise uses built-in values for the update host, port, publisher, public key,
 * trusted authorities and card password. A bad port falls back to 443. A bad public key is cleared
 * and reported through problem() instead of falling back to the built-in key. A configuration or
 * authority file that group or others may write sets problem() and drops the authorities, and a
 * shared configuration is ignored altogether. updateUrl joins host, port and path into an https
 * URL and leaves out the port when it is 443.
 */
#include "TestFiles.h"
#include "TestPki.h"

#include "common/TestEnv.h"

#include "services/ProgramConfig.h"
#include "update/UpdateSignature.h"

#include <QFile>
#include <QTest>

namespace {

// Only the owner may write, while group and others may read. Tests add a write bit to this mask to
// make a file count as shared.
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

class TestProgramConfig : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    QString confPath() const { return m_env->dataDir() + QStringLiteral("Sovarel.conf"); }

private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void defaultsWithoutAFile()
    {
        // The default path lies in the fresh data directory, which holds no file, so the built-in
        // values apply.
        QCOMPARE(ProgramConfig::defaultPath(), confPath());
        const ProgramConfig config = ProgramConfig::load();
        QVERIFY(!config.updateHost().isEmpty());
        QCOMPARE(config.updatePort(), 443);
        QCOMPARE(config.updatePublisher(), QStringLiteral("ЗИВ Веленор"));
        QCOMPARE(config.cardPassword(), QStringLiteral("plowbirdsq"));
        QVERIFY(config.updateCaCertificates().isEmpty());
        // A missing file is not reported as a problem.
        QVERIFY(config.problem().isEmpty());
        QCOMPARE(config.updateUrl(QStringLiteral("/velenrop/update.lst")).toString(),
                 QStringLiteral("https://%1/velenrop/update.lst").arg(config.updateHost()));
    }

    void valuesFromTheFile()
    {
        const TestPki pki = TestPki::create();
        // A freshly generated key differs from the built-in one, which shows that the value really
        // comes from the file.
        const QByteArray publicKey = UpdateSignature::publicKeyOf(UpdateSignature::generatePrivateKey());
        // UpdateCaFile names this file relative to the data directory. It must carry the
        // owner-only mode, or it would be refused like the shared one in
        // filesOthersMayWriteAreIgnored.
        QVERIFY(TestFiles::write(m_env->dataDir() + QStringLiteral("mirror-ca.pem"),
                                 pki.authority.certificate.toPem(), kOwnerOnly));
        // CRLF line ends and a Cyrillic value with a sign and a space must be read back exactly as
        // written.
        QVERIFY(TestFiles::write(confPath(),
                                 "[program]\r\n"
                                 "UpdateHost=mirror.school.local\r\n"
                                 "UpdatePort=8443\r\n"
                                 "UpdatePublisher=Школа № 5\r\n"
                                 "UpdatePublicKey=" +
                                     publicKey.toBase64() +
                                     "\r\n"
                                     "UpdateCaFile=mirror-ca.pem\r\n"
                                     "CardPassword=secret word\r\n",
                                 kOwnerOnly));
        const ProgramConfig config = ProgramConfig::load();
        // The problem text, if any, becomes the failure message.
        QVERIFY2(config.problem().isEmpty(), qPrintable(config.problem()));
        QCOMPARE(config.updateHost(), QStringLiteral("mirror.school.local"));
        QCOMPARE(config.updatePort(), 8443);
        QCOMPARE(config.updatePublisher(), QStringLiteral("Школа № 5"));
        QCOMPARE(config.updatePublicKey(), publicKey);
        QCOMPARE(config.updateCaCertificates(), QList<QSslCertificate>{pki.authority.certificate});
        QCOMPARE(config.cardPassword(), QStringLiteral("secret word"));
        // A port other than 443 appears in the URL.
        QCOMPARE(config.updateUrl(QStringLiteral("/velenrop/update.exe")).toString(),
                 QStringLiteral("https://mirror.school.local:8443/velenrop/update.exe"));
    }

    void badValuesFallBackOrDisable_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("keyCleared");
        // Port 0, port 70000 and a word all fall back to 443. A key that is not base64, or that
        // decodes to the wrong length, is cleared.
        QTest::newRow("port zero") << QByteArray("UpdatePort=0") << 443 << false;
        QTest::newRow("port too large") << QByteArray("UpdatePort=70000") << 443 << false;
        QTest::newRow("port not a number") << QByteArray("UpdatePort=https") << 443 << false;
        // A broken key must not quietly fall back to the built-in one.
        QTest::newRow("key not base64") << QByteArray("UpdatePublicKey=###") << 443 << true;
        QTest::newRow("key of the wrong size") << QByteArray("UpdatePublicKey=AAAA") << 443 << true;
    }

    void badValuesFallBackOrDisable()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, port);
        QFETCH(bool, keyCleared);
        // Each row writes a file holding only its one line, so every other value keeps its
        // default.
        QVERIFY(TestFiles::write(confPath(), "[program]\r\n" + line + "\r\n", kOwnerOnly));
        const ProgramConfig config = ProgramConfig::load();
        QCOMPARE(config.updatePort(), port);
        if (keyCleared) {
            QVERIFY(config.updatePublicKey().isEmpty());
            QVERIFY(!config.problem().isEmpty());
        } else {
            // A valid-looking file with a bad port leaves the key at the built-in one that a
            // default-constructed ProgramConfig holds.
            QCOMPARE(config.updatePublicKey(), ProgramConfig().updatePublicKey());
        }
    }

    void filesOthersMayWriteAreIgnored_data()
    {
        QTest::addColumn<bool>("confShared");
        QTest::addColumn<bool>("caShared");
        QTest::newRow("configuration writable by all") << true << false;
        QTest::newRow("authority file writable by the group") << false << true;
    }

    void filesOthersMayWriteAreIgnored()
    {
        QFETCH(bool, confShared);
        QFETCH(bool, caShared);
        const TestPki pki = TestPki::create();
        // With caShared, group write is added to the authority file's mode.
        QVERIFY(TestFiles::write(m_env->dataDir() + QStringLiteral("ca.pem"),
                                 pki.authority.certificate.toPem(),
                                 caShared ? kOwnerOnly | QFileDevice::WriteGroup : kOwnerOnly));
        QVERIFY(TestFiles::write(confPath(),
                                 "[program]\r\nUpdateHost=evil.example\r\nUpdateCaFile=ca.pem\r\n",
                                 confShared ? kOwnerOnly | QFileDevice::WriteOther : kOwnerOnly));
        const ProgramConfig config = ProgramConfig::load();
        // Either shared file sets a problem and drops the authorities. A shared configuration is
        // ignored completely, so its host is not used, while a shared authority file alone leaves
        // the configuration's host in force.
        QVERIFY(!config.problem().isEmpty());
        QVERIFY(config.updateCaCertificates().isEmpty());
        QCOMPARE(config.updateHost() == QStringLiteral("evil.example"), !confShared);
    }
};

QTEST_GUILESS_MAIN(TestProgramConfig)
#include "tst_programconfig.moc"
