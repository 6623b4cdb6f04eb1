/*
 * Exercises UpdateSignature's signing and checking of update programs end to end. One Ed25519 key
 * pair made in initTestCase signs copies written into a shared temporary directory. verifyFile
 * reports a Status for each case, and removeBlock is expected to restore the original bytes only
 * after a Valid result. The data-driven slots flip single bytes at fixed offsets of the appended
 * block, or swap the key, publisher or whole file, and check the exact status each change yields.
 * The last slot runs the signing tool as a child process and checks its exit codes 0, 1 and 2
 * against the library's verdicts.
 */
#include "TestFiles.h"
#include "TestPki.h"

#include "update/UpdateSignature.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Status = UpdateSignature::Status;

class TestUpdateSignature : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so every file the helpers write goes away with it.
    QTemporaryDir m_dir;
    // Signs every file in these tests; m_otherKey only supplies a second public key that must
    // reject m_key's signatures.
    QByteArray m_key;
    QByteArray m_otherKey;
    // Must equal the signing tool's default publisher, because signingTool verifies a file signed
    // without --publisher against this name.
    const QString m_publisher = QStringLiteral("ЗИВ Веленор");

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A signed copy of `program` on disk.
    QString signedFile(const QByteArray& program, const QByteArray& key, const QString& publisher)
    {
        // Every call reuses the same name, so each row overwrites the file signed for the previous
        // row.
        const QString p = path(QStringLiteral("signed.bin"));
        // On a write failure the empty path makes the caller's later read or verification fail.
        if (!TestFiles::write(p, program))
            return QString();
        QString error;
        // A signing failure only warns; callers notice it through the size check or a non-Valid
        // status.
        if (!UpdateSignature::signFile(p, key, publisher, &error))
            qWarning() << error;
        return p;
    }

    // Returns the tool's exit code, or -1 when it does not finish within 30 seconds or crashes, so
    // -1 never matches the expected 0, 1 or 2.
    static int runTool(const QStringList& arguments, QByteArray* out = nullptr)
    {
        QProcess tool;
        tool.start(QStringLiteral(SIGN_UPDATE_TOOL), arguments);
        if (!tool.waitForFinished(30000))
            return -1;
        if (out)
            *out = tool.readAllStandardOutput();
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_key = UpdateSignature::generatePrivateKey();
        m_otherKey = UpdateSignature::generatePrivateKey();
        // An Ed25519 private key is a 32-byte seed.
        QCOMPARE(m_key.size(), 32);
        // Equal keys would make the "another key" row pass a signature it is meant to reject.
        QVERIFY(m_key != m_otherKey);
    }

    void signedFilesVerifyAndShedTheirBlock_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("publisher");
        QTest::newRow("empty program") << 0 << m_publisher;
        QTest::newRow("one byte") << 1 << m_publisher;
        QTest::newRow("a few megabytes") << 3 * 1024 * 1024 + 17 << m_publisher;
        // Covers a plain ASCII name whose byte length differs from the Cyrillic default.
        QTest::newRow("latin publisher") << 500 << QStringLiteral("Velenor Ltd");
    }

    void signedFilesVerifyAndShedTheirBlock()
    {
        QFETCH(int, size);
        QFETCH(QString, publisher);
        QByteArray program(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            program[i] = char((i * 7919) >> 3);
        const QString file = signedFile(program, m_key, publisher);
        // A longer file shows that a block was appended; it also fails when signedFile returned an
        // empty path.
        QVERIFY(TestFiles::read(file).size() > program.size());

        const auto result = UpdateSignature::verifyFile(file, UpdateSignature::publicKeyOf(m_key), publisher);
        QCOMPARE(result.status, Status::Valid);
        QCOMPARE(result.payloadSize, qint64(size));
        QCOMPARE(result.publisher, publisher);
        // removeBlock takes the Valid result, and the file must then hold exactly the original
        // program again.
        QVERIFY(UpdateSignature::removeBlock(file, result));
        QCOMPARE(TestFiles::read(file), program);
    }

    void changesAreCaught_data()
    {
        // Offsets from the end of a file signed for a 9-byte publisher name
        // ("Velenor 1"): end magic 8, length 4, signature 64, name 9, name
        // length 2, version 1, head magic 8.
        QTest::addColumn<qsizetype>("fromEnd");
        QTest::addColumn<Status>("status");
        // Breaking the end magic makes the file look unsigned, so the expected status is Missing
        // rather than Malformed.
        QTest::newRow("end magic") << qsizetype(1) << Status::Missing;
        // fromEnd 9 and 12 hit the last and first of the four length bytes just before the end
        // magic.
        QTest::newRow("trailer length, high byte") << qsizetype(8 + 1) << Status::Malformed;
        QTest::newRow("trailer length, low byte") << qsizetype(8 + 4) << Status::Malformed;
        QTest::newRow("signature") << qsizetype(8 + 4 + 30) << Status::BadSignature;
        // 8 + 4 + 64 + 3 = 79 lands inside the stored name; the row expects BadSignature, not
        // WrongPublisher, for this change.
        QTest::newRow("publisher name") << qsizetype(8 + 4 + 64 + 3) << Status::BadSignature;
        QTest::newRow("name length") << qsizetype(8 + 4 + 64 + 9 + 2) << Status::Malformed;
        QTest::newRow("version") << qsizetype(8 + 4 + 64 + 9 + 2 + 1) << Status::Malformed;
        // 96 from the end is the first byte of the head magic.
        QTest::newRow("head magic") << qsizetype(8 + 4 + 64 + 9 + 2 + 1 + 8) << Status::Malformed;
        // 97 from the end is the last byte of the 4096-byte program.
        QTest::newRow("last program byte")
            << qsizetype(8 + 4 + 64 + 9 + 2 + 1 + 8 + 1) << Status::BadSignature;
        // A negative value stands for offset 0, the first program byte.
        QTest::newRow("first program byte") << qsizetype(-1) << Status::BadSignature;
    }

    void changesAreCaught()
    {
        QFETCH(qsizetype, fromEnd);
        QFETCH(Status, status);
        const QString publisher = QStringLiteral("Velenor 1");
        const QString file = signedFile(QByteArray(4096, 'p'), m_key, publisher);
        QByteArray bytes = TestFiles::read(file);
        const qsizetype at = fromEnd < 0 ? 0 : bytes.size() - fromEnd;
        // XOR with a nonzero mask always changes the byte; for example 'p' (0x70) becomes 0x51.
        bytes[at] = char(bytes[at] ^ 0x21);
        QVERIFY(TestFiles::write(file, bytes));
        const auto result = UpdateSignature::verifyFile(file, UpdateSignature::publicKeyOf(m_key), publisher);
        QCOMPARE(result.status, status);
        // removeBlock must refuse every non-Valid result.
        QVERIFY(!UpdateSignature::removeBlock(file, result));
    }

    void wrongKeysPublishersAndFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Status>("status");
        QTest::newRow("another key") << "other-key" << Status::BadSignature;
        QTest::newRow("another publisher") << "other-publisher" << Status::WrongPublisher;
        QTest::newRow("no key configured") << "no-key" << Status::NoKey;
        QTest::newRow("key of the wrong size") << "short-key" << Status::NoKey;
        QTest::newRow("unsigned program") << "unsigned" << Status::Missing;
        QTest::newRow("empty file") << "empty" << Status::Missing;
        // Losing the final byte breaks the end magic, so the file no longer looks signed.
        QTest::newRow("last byte cut off") << "chopped" << Status::Missing;
        // The end magic alone, after zeros that form no valid block, must give Malformed rather
        // than Missing.
        QTest::newRow("end magic after zeros") << "magic-only" << Status::Malformed;
        QTest::newRow("no such file") << "absent" << Status::Unreadable;
    }

    void wrongKeysPublishersAndFiles()
    {
        QFETCH(QString, kind);
        QFETCH(Status, status);
        QByteArray publicKey = UpdateSignature::publicKeyOf(m_key);
        QString publisher = m_publisher;
        // Each row starts from a freshly signed file and then changes one thing.
        QString file = signedFile(QByteArray(2000, 'q'), m_key, m_publisher);
        if (kind == "other-key") {
            publicKey = UpdateSignature::publicKeyOf(m_otherKey);
        } else if (kind == "other-publisher") {
            // Differs from the signing name by one trailing space, so the publisher comparison
            // must be exact.
            publisher = QStringLiteral("ЗИВ Веленор ");
        } else if (kind == "no-key") {
            publicKey.clear();
        } else if (kind == "short-key") {
            // A 31-byte public key must count as no key, the same as an empty one.
            publicKey.chop(1);
        } else if (kind == "unsigned") {
            QVERIFY(TestFiles::write(file, QByteArray(2000, 'q')));
        } else if (kind == "empty") {
            QVERIFY(TestFiles::write(file, QByteArray()));
        } else if (kind == "chopped") {
            QVERIFY(TestFiles::write(file, TestFiles::read(file).chopped(1)));
        } else if (kind == "magic-only") {
            QVERIFY(TestFiles::write(file, QByteArray(100, 0) + "SVUPDEND"));
        } else if (kind == "absent") {
            // A file that does not exist must give Unreadable, unlike the empty file, which gives
            // Missing.
            file = path(QStringLiteral("nothing-here"));
        }
        QCOMPARE(UpdateSignature::verifyFile(file, publicKey, publisher).status, status);
    }

    void keysFromPem()
    {
        QString error;
        // An Ed25519 PEM must round-trip to the same 32 raw bytes.
        QCOMPARE(UpdateSignature::privateKeyFromPem(TestPki::ed25519Pem(m_key), &error), m_key);
        QVERIFY(UpdateSignature::privateKeyFromPem("not a key", &error).isEmpty());
        QVERIFY(!error.isEmpty());
        const TestPki pki = TestPki::create();
        error.clear();
        // A PEM key that is not Ed25519, here the server key of a TestPki set, must be rejected
        // with an error.
        QVERIFY(UpdateSignature::privateKeyFromPem(pki.server.key.toPem(), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // A 5-byte private key must make signFile fail.
        QVERIFY(!UpdateSignature::signFile(path(QStringLiteral("x")), QByteArray(5, 'k'), m_publisher));
    }

    void signingTool()
    {
        const QString keyFile = path(QStringLiteral("publisher.pem"));
        QVERIFY(TestFiles::write(keyFile, TestPki::ed25519Pem(m_key)));
        QByteArray out;
        QCOMPARE(runTool({QStringLiteral("--key"), keyFile, QStringLiteral("--print-public-key")}, &out), 0);
        // Trimming drops the newline the tool prints after the base64 key.
        QCOMPARE(QByteArray::fromBase64(out.trimmed()), UpdateSignature::publicKeyOf(m_key));

        const QByteArray program = "#!/bin/sh\nexit 0\n";
        const QString input = path(QStringLiteral("update.sh"));
        const QString output = path(QStringLiteral("update-signed.sh"));
        QVERIFY(TestFiles::write(input, program));
        // With -o the tool signs a copy, so the input must stay byte-for-byte unchanged.
        QCOMPARE(runTool({QStringLiteral("--key"), keyFile, QStringLiteral("-o"), output, input}), 0);
        QCOMPARE(TestFiles::read(input), program);
        QCOMPARE(UpdateSignature::verifyFile(output, UpdateSignature::publicKeyOf(m_key), m_publisher).status,
                 Status::Valid);

        const QString publicKey = QString::fromLatin1(UpdateSignature::publicKeyOf(m_key).toBase64());
        const QString otherPublic = QString::fromLatin1(UpdateSignature::publicKeyOf(m_otherKey).toBase64());
        QCOMPARE(runTool({QStringLiteral("--verify"), QStringLiteral("--public-key"), publicKey, output}), 0);
        // Exit code 2 means the file was checked and is not Valid, whether the key is wrong or
        // there is no block.
        QCOMPARE(runTool({QStringLiteral("--verify"), QStringLiteral("--public-key"), otherPublic, output}),
                 2);
        QCOMPARE(runTool({QStringLiteral("--verify"), QStringLiteral("--public-key"), publicKey, input}), 2);
        // Signing twice would bury the first block inside the program.
        QCOMPARE(runTool({QStringLiteral("--key"), keyFile, output}), 1);
        // A missing key file exits with 1 before the input is touched.
        QCOMPARE(runTool({QStringLiteral("--key"), path(QStringLiteral("missing.pem")), input}), 1);
        QCOMPARE(TestFiles::read(input), program);
        // Signs the input in place under a custom publisher name.
        QCOMPARE(runTool({QStringLiteral("--key"), keyFile, QStringLiteral("--publisher"),
                          QStringLiteral("Other"), input}),
                 0);
        QCOMPARE(
            UpdateSignature::verifyFile(input, UpdateSignature::publicKeyOf(m_key), QStringLiteral("Other"))
                .status,
            Status::Valid);
    }
};

QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "tst_updatesignature.moc"
