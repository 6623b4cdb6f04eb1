/*
 * Checks CardArchive, which turns named entries into a password-protected ZIP and reads chosen
 * entries back into a hash. Shared helpers build one sample card archive and find central
 * directory headers by their signature, so tests can read or flip single bytes of it. The tests
 * cover round trips, byte-level layout checks, exchange with the external 7z tool in both
 * directions, and reads that pick entries case-insensitively. Data-driven rows map damaged,
 * hostile or oddly named archives each to one Error and one reported entry, and other tests cover
 * the writer's refusal of bad names and a failing device.
 */
#include "ZipFixtures.h"
#include "formats/CardArchive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using Error = CardArchive::Error;

// This registration is needed before an Error can serve as a QTest data column.
Q_DECLARE_METATYPE(CardArchive::Error)

namespace {

// One password for every archive the tests write and read; rows that need a wrong one use other
// strings.
const QString Password = u"plowbirdsq"_s;

// Entries shaped like a card's: small text, a larger document, an INI file.
QList<CardArchive::Entry> sampleEntries()
{
    QByteArray table;
    // The fixed seed 7 keeps the content identical across runs. Its 4000 lines make table.rvf the
    // one large entry, which the "data changed" row needs, since that row flips a byte 2000 bytes
    // into the entry's encrypted data.
    QRandomGenerator rng(7);
    for (int i = 0; i < 4000; ++i)
        table +=
            "<p style=\"0\"><t style=\"0\">Этап " + QByteArray::number(rng.bounded(100000)) + "</t></p>\n";
    // The CRLF line ends and Cyrillic bytes must come back byte for byte.
    return {{u"Main.xml"_s, QByteArray("<name>\r\nМатематика\r\n</name>\r\n")},
            {u"table.rvf"_s, table},
            {u"Title.rvf"_s, QByteArray("<?xml version=\"1.0\"?><sovarel-document/>")},
            {u"PaperSet.ini"_s, QByteArray("[paper]\r\norientation=Landscape\r\n")}};
}

QByteArray sampleArchive()
{
    CardArchive archive(Password);
    return archive.toByteArray(sampleEntries());
}

// The four names a card has, in the order sampleEntries writes them.
const QStringList CardNames = {u"Main.xml"_s, u"table.rvf"_s, u"Title.rvf"_s, u"PaperSet.ini"_s};

// Offset of the n-th central directory header (0-based).
qsizetype centralHeader(const QByteArray& zip, int n)
{
    qsizetype at = -1;
    // Each search starts one byte past the previous hit, so n = 0 gives the first header and n = 1
    // the second.
    for (int i = 0; i <= n; ++i)
        at = zip.indexOf("PK\x01\x02", at + 1);
    return at;
}

} // namespace

class TestCardArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void writesTheContainerFormat();
    void sevenZipReadsWhatWeWrite();
    void readsWhatSevenZipWrites();
    void readsOnlyWhatIsWanted();
    void hostileInput_data();
    void hostileInput();
    void entryNames_data();
    void entryNames();
    void writerRefusesBadNames();
    void writeFailureIsReported();
};

void TestCardArchive::roundTrip()
{
    const QList<CardArchive::Entry> entries = sampleEntries();
    CardArchive archive(Password);
    const QByteArray zip = archive.toByteArray(entries);
    QVERIFY2(!zip.isEmpty(), qPrintable(archive.errorString()));

    QHash<QString, QByteArray> found;
    // Reading asks for all four names, and each must return exactly the bytes written.
    QVERIFY2(archive.read(zip, CardNames, found), qPrintable(archive.errorString()));
    QCOMPARE(found.size(), entries.size());
    for (const CardArchive::Entry& e : entries)
        QCOMPARE(found.value(e.name), e.data);
    // A successful read leaves no error and an empty message.
    QCOMPARE(archive.error(), Error::None);
    QVERIFY(archive.errorString().isEmpty());
}

// Bare names in the order given, WinZip AES on every entry (extra field
// 0x9901 in every central header), no Zip64 records or extra fields.
void TestCardArchive::writesTheContainerFormat()
{
    const QByteArray zip = sampleArchive();
    QCOMPARE(zipfix::entryNames(zip),
             (QList<QByteArray>{"Main.xml", "table.rvf", "Title.rvf", "PaperSet.ini"}));
    QVERIFY(!zip.contains("PK\x06\x06")); // Zip64 end record
    QVERIFY(!zip.contains("PK\x06\x07")); // Zip64 end locator
    for (int i = 0; i < 4; ++i) {
        const qsizetype h = centralHeader(zip, i);
        QVERIFY(h >= 0);
        // Reads a little-endian 16-bit field, the byte order ZIP uses.
        const auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
        // Offset 10 of a central header holds the compression method, offset 8 the general-purpose
        // flags (bit 0 means encrypted, 0x800 means UTF-8 names).
        QCOMPARE(u16(h + 10), quint16(99)); // method: AES, the real method inside the extra field
        QVERIFY(u16(h + 8) & 1);            // encrypted
        QVERIFY(!(u16(h + 8) & 0x800));     // no UTF-8 name flag
        // The name and extra field lengths sit at offsets 28 and 30, and the name follows the
        // fixed 46-byte header.
        const int nameLength = u16(h + 28), extraLength = u16(h + 30);
        bool aes = false;
        // The loop walks the extra field records, each made of a 2-byte id, a 2-byte size and the
        // data.
        for (qsizetype x = h + 46 + nameLength; x + 4 <= h + 46 + nameLength + extraLength;) {
            const quint16 id = u16(x), size = u16(x + 2);
            QVERIFY2(id != 0x0001, "Zip64 extra field");
            if (id == 0x9901) {
                aes = true;
                // In the AES record the data starts at x+4 with a 2-byte version and a 2-byte
                // vendor id, so x+8 is the key strength and x+9 the real method.
                QCOMPARE(uchar(zip[x + 8]), uchar(3)); // AES-256
                QCOMPARE(u16(x + 9), quint16(8));      // Deflate
            }
            x += 4 + size;
        }
        QVERIFY(aes);
    }
}

void TestCardArchive::sevenZipReadsWhatWeWrite()
{
    // A missing tool fails the test instead of skipping it.
    QVERIFY2(!zipfix::sevenZip().isEmpty(), "the 7z tool (p7zip-full) is needed");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"card.svk"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sampleArchive());
    file.close();

    // The -slt listing prints one Method line and one Encrypted line per entry, hence four of
    // each.
    const zipfix::RunResult list = zipfix::run7z({u"l"_s, u"-slt"_s, u"-p"_s + Password, path});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.output.count(u"Method = AES-256 Deflate"_s), 4);
    QCOMPARE(list.output.count(u"Encrypted = +"_s), 4);

    const zipfix::RunResult test = zipfix::run7z({u"t"_s, u"-p"_s + Password, path});
    QVERIFY2(test.exitCode == 0 && test.output.contains(u"Everything is Ok"_s), qPrintable(test.output));
    // Testing the archive with any other passphrase must fail.
    const zipfix::RunResult wrong = zipfix::run7z({u"t"_s, u"-pother"_s, path});
    QVERIFY(wrong.exitCode != 0);

    const QString out = dir.filePath(u"out"_s);
    QCOMPARE(zipfix::run7z({u"x"_s, u"-p"_s + Password, u"-o"_s + out, path}).exitCode, 0);
    for (const CardArchive::Entry& e : sampleEntries()) {
        QFile extracted(out + u'/' + e.name);
        QVERIFY2(extracted.open(QIODevice::ReadOnly), qPrintable(e.name));
        QCOMPARE(extracted.readAll(), e.data);
    }
}

void TestCardArchive::readsWhatSevenZipWrites()
{
    QVERIFY2(!zipfix::sevenZip().isEmpty(), "the 7z tool (p7zip-full) is needed");
    QTemporaryDir dir;
    const QList<CardArchive::Entry> entries = sampleEntries();
    // The flags select ZIP format, AES-256 for each entry and the fastest compression; the archive
    // path is followed by the entry names.
    QStringList arguments = {
        u"a"_s, u"-tzip"_s, u"-mem=AES256"_s, u"-p"_s + Password, u"-mx=1"_s, dir.filePath(u"card.svk"_s)};
    for (const CardArchive::Entry& e : entries) {
        QFile f(dir.filePath(e.name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(e.data);
        arguments << e.name;
    }
    // Running 7z from the folder keeps the stored names bare, without any directory part.
    const zipfix::RunResult made = zipfix::run7z(arguments, dir.path());
    QVERIFY2(made.exitCode == 0, qPrintable(made.output));
    QFile card(dir.filePath(u"card.svk"_s));
    QVERIFY(card.open(QIODevice::ReadOnly));
    const QByteArray zip = card.readAll();

    CardArchive archive(Password);
    QHash<QString, QByteArray> found;
    QVERIFY2(archive.read(zip, CardNames, found), qPrintable(archive.errorString()));
    for (const CardArchive::Entry& e : entries)
        QCOMPARE(found.value(e.name), e.data);

    // The same archive read under a wrong password must report WrongPassword.
    CardArchive wrong(u"other"_s);
    QVERIFY(!wrong.read(zip, CardNames, found));
    QCOMPARE(wrong.error(), Error::WrongPassword);
}

// Entries that are not asked for are skipped; names are found without regard
// to letter case and handed back under the spelling asked for.
void TestCardArchive::readsOnlyWhatIsWanted()
{
    const QByteArray zip = zipfix::makeZip(
        {{"MAIN.XML", "main"}, {"readme.txt", "other"}, {"table.rvf", "t"}}, "", Password.toUtf8());
    CardArchive archive(Password);
    QHash<QString, QByteArray> found;
    // The seeded entry shows that read adds to the hash without clearing it first.
    found.insert(u"kept"_s, "x");
    QVERIFY2(archive.read(zip, {u"Main.xml"_s, u"Title.rvf"_s}, found), qPrintable(archive.errorString()));
    QCOMPARE(found.value(u"Main.xml"_s), QByteArray("main"));
    // A requested name that the archive lacks is not an error; it is simply absent.
    QVERIFY(!found.contains(u"Title.rvf"_s));
    QVERIFY(!found.contains(u"readme.txt"_s));
    QCOMPARE(found.value(u"kept"_s), QByteArray("x"));
}

void TestCardArchive::hostileInput_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<CardArchive::Error>("error");
    QTest::addColumn<QString>("entry");

    const QByteArray good = sampleArchive();
    const QByteArray pw = Password.toUtf8();

    QTest::newRow("empty file") << QByteArray() << Error::Empty << QString();
    QTest::newRow("text file") << QByteArray("Технологическая карта\r\n") << Error::NotAnArchive << QString();
    // The explicit length of 16 keeps the bytes that follow the embedded zero bytes.
    QTest::newRow("PNG picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << Error::NotAnArchive
                                 << QString();
    QTest::newRow("first half only") << good.left(good.size() / 2) << Error::Damaged << QString();
    // The last 10 bytes fall inside the end-of-central-directory record, which is at least 22
    // bytes long.
    QTest::newRow("end record cut") << good.left(good.size() - 10) << Error::Damaged << QString();

    QByteArray brokenCentral = good;
    // This overwrites byte 2 of the second central header's signature.
    brokenCentral[centralHeader(good, 1) + 2] = 'X';
    QTest::newRow("central directory signature") << brokenCentral << Error::Damaged << QString();

    QByteArray badOffset = good;
    badOffset[centralHeader(good, 0) + 42] = char(0x7f); // local header offset into nowhere
    QTest::newRow("central directory offset") << badOffset << Error::Damaged << QString();

    QByteArray badSize = good;
    // Offset 24 is the low byte of the uncompressed size in table.rvf's central header. XOR with
    // 0x10 changes that size by 16, and the error names table.rvf.
    badSize[centralHeader(good, 1) + 24] = char(uchar(badSize[centralHeader(good, 1) + 24]) ^ 0x10);
    QTest::newRow("uncompressed size") << badSize << Error::Damaged << u"table.rvf"_s;

    // This one-entry archive is encrypted with a passphrase other than Password.
    QTest::newRow("wrong password") << zipfix::makeZip({{"Main.xml", QByteArray(500, 'a')}}, "", "secret")
                                    << Error::WrongPassword << u"Main.xml"_s;

    // A changed byte in the middle of the encrypted data of table.rvf: the
    // password still opens it, the authentication code does not match.
    QByteArray tampered = good;
    // Searching from offset 4 skips Main.xml's local header at offset 0 and lands on table.rvf's.
    const qsizetype local = good.indexOf("PK\x03\x04", 4);
    const int headerExtra = uchar(good[local + 26]) + uchar(good[local + 28]); // name and extra field lengths
    // The local header is 30 bytes long, and 18 covers the 16-byte AES-256 salt plus the 2-byte
    // password verifier.
    const qsizetype tableData = local + 30 + headerExtra + 18 + 2000;          // past salt and verifier
    tampered[tableData] = char(uchar(tampered[tableData]) ^ 0x01);
    QTest::newRow("data changed") << tampered << Error::ChecksumError << u"table.rvf"_s;

    // 64 MiB + 1 of zeros deflate to about 64 KB; refused by its declared size.
    const QByteArray big(CardArchive::kMaxEntryBytes + 1, '\0');
    QTest::newRow("entry over 64 MiB") << zipfix::makeZip({{"table.rvf", big}}, "zip:compression-level=9")
                                       << Error::EntryTooLarge << u"table.rvf"_s;
    // 40 MiB of zeros in about 40 KB: more than 1000 times the archive.
    QTest::newRow("zip bomb") << zipfix::makeZip({{"table.rvf", QByteArray(40 * 1024 * 1024, '\0')}},
                                                 "zip:compression-level=9")
                              << Error::CompressionBomb << u"table.rvf"_s;

    QList<zipfix::RawEntry> many;
    // 3000 stored, unencrypted one-byte entries; the error names no entry.
    for (int i = 0; i < 3000; ++i)
        many.append({"f" + QByteArray::number(i) + ".txt", "x"});
    QTest::newRow("thousands of entries")
        << zipfix::makeZip(many, "zip:compression=store") << Error::TooManyEntries << QString();

    QTest::newRow("same name twice") << zipfix::makeZip({{"Main.xml", "a"}, {"Main.xml", "b"}}, "", pw)
                                     << Error::DuplicateEntry << u"Main.xml"_s;
    QTest::newRow("same name, other case") << zipfix::makeZip({{"Main.xml", "a"}, {"main.XML", "b"}}, "", pw)
                                           << Error::DuplicateEntry << u"main.XML"_s;
}

void TestCardArchive::hostileInput()
{
    QFETCH(QByteArray, zip);
    QFETCH(CardArchive::Error, error);
    QFETCH(QString, entry);

    CardArchive archive(Password);
    QHash<QString, QByteArray> found;
    // The seeded entry must be the only one left: a failed read adds nothing to the hash, not even
    // a partial result.
    found.insert(u"before"_s, "untouched");
    QVERIFY(!archive.read(zip, CardNames, found));
    QCOMPARE(archive.error(), error);
    QCOMPARE(archive.errorEntry(), entry);
    QVERIFY(!archive.errorString().isEmpty());
    QCOMPARE(found, (QHash<QString, QByteArray>{{u"before"_s, "untouched"}}));
}

void TestCardArchive::entryNames_data()
{
    QTest::addColumn<QByteArray>("name");   // as handed to libarchive (UTF-8)
    QTest::addColumn<QByteArray>("stored"); // as it stands in the archive (CP866)
    QTest::addColumn<bool>("bare");

    const auto row = [](const char* tag, const QByteArray& name, bool bare) {
        // ASCII names are stored unchanged under CP866, so the same bytes serve as both name and
        // stored form.
        QTest::newRow(tag) << name << name << bare;
    };
    // Only the first three rows are bare names.
    row("card entry", "Main.xml", true);
    row("dots inside", "a..b.rvf", true);
    // A Cyrillic name's CP866 bytes differ from its UTF-8 bytes, so this row gives them
    // separately.
    QTest::newRow("OEM letters") << u"Карта.txt"_s.toUtf8() << QByteArray("\x8a\xa0\xe0\xe2\xa0.txt") << true;
    row("folder", "dir/Main.xml", false);
    row("folder entry", "dir/", false);
    row("parent", "../Main.xml", false);
    row("dot dot", "..", false);
    row("absolute", "/Main.xml", false);
    row("backslash path", "..\\Main.xml", false);
    row("drive", "C:Main.xml", false);
    row("stream", "Main.xml:x", false);
    row("control character", "Main.xml\x01", false);
    row("line feed", "Main\nxml", false);
    row("delete character", "Main\x7fxml", false);
}

// A bad name anywhere in the archive makes it damaged, even when the entry
// is not one of the card's.
void TestCardArchive::entryNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, stored);
    QFETCH(bool, bare);

    // The archive holds table.rvf plus the name under test, with CP866 header names and Password
    // encryption.
    const QByteArray zip = zipfix::makeZip({{"table.rvf", "table"}, {name, "payload"}},
                                           "zip:hdrcharset=CP866", Password.toUtf8());
    // This confirms the name really stands in the archive in the expected bytes.
    QVERIFY(zip.contains(stored));
    CardArchive archive(Password);
    QHash<QString, QByteArray> found;
    // The read succeeds exactly when the extra name is bare.
    QCOMPARE(archive.read(zip, {u"table.rvf"_s}, found), bare);
    if (bare) {
        QCOMPARE(found.value(u"table.rvf"_s), QByteArray("table"));
    } else {
        QCOMPARE(archive.error(), Error::BadEntryName);
        // On a bad name, not even the valid table.rvf is handed back.
        QVERIFY(found.isEmpty());
    }
}

void TestCardArchive::writerRefusesBadNames()
{
    // The list includes the empty name and U+0085, a control character outside ASCII.
    for (const QString& name : {u"../Main.xml"_s, u"dir/Main.xml"_s, u""_s, u"a\u0085b"_s, u"C:x"_s}) {
        CardArchive archive(Password);
        QVERIFY(archive.toByteArray({{name, "x"}}).isEmpty());
        QCOMPARE(archive.error(), Error::BadEntryName);
    }
    // Non-ASCII letters alone do not make a name bad.
    QVERIFY(CardArchive::isBareName(u"Урок.svk"_s));
}

// A device that refuses to take the bytes.
void TestCardArchive::writeFailureIsReported()
{
    // The process id in the file name keeps parallel runs apart.
    QFile readOnly(
        QDir::temp().filePath(u"sovarel-cardarchive-%1"_s.arg(QCoreApplication::applicationPid())));
    QVERIFY(readOnly.open(QIODevice::WriteOnly));
    readOnly.close();
    // The file is reopened read-only, so every write to it fails.
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    CardArchive archive(Password);
    QVERIFY(!archive.write(&readOnly, sampleEntries()));
    QCOMPARE(archive.error(), Error::WriteFailed);
    QVERIFY(!archive.errorString().isEmpty());
    readOnly.close();
    // The temporary file is removed afterwards.
    readOnly.remove();
}

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCardArchive)
#include "tst_cardarchive.moc"
