/*
 * Exercises the card archive format end to end. sampleCard builds a card with every entry filled,
 * and pack/unpack, save/load and readFile are checked for lossless round trips, entry order and
 * replacing the target only on success. Each failure is checked for its error kind, archive error,
 * entry name and user-facing messages. Archives built by hand from sampleEntries, with one entry
 * dropped or replaced, reach failure paths that pack itself never produces. An external 7z run
 * shows that a general zip tool opens saved files with the password, and fuzz seeds and regression
 * inputs are replayed through both the title page reader and the unpacker.
 */
#include "ZipFixtures.h"
#include "common/TestEnv.h"
#include "formats/CardFile.h"
#include "formats/MainXml.h"
#include "richtext/formats/DocumentWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Kind = CardError::Kind;
using Row = CardError::Row;

// Registering these types lets QTest columns and QFETCH carry the error enums and whole CardError
// values in the data-driven cases.
Q_DECLARE_METATYPE(CardError::Kind)
Q_DECLARE_METATYPE(CardError::Row)
Q_DECLARE_METATYPE(CardArchive::Error)
Q_DECLARE_METATYPE(CardError)

namespace {

// The single password used to pack and unpack every archive here; the wrong-password case depends
// on archives made with any other string.
const QString Password = u"plowbirdsq"_s;

// Fills the first item of rt::emptyParagraph with the text, so the helper relies on that paragraph
// starting with a TextItem; the result has exactly one paragraph.
rt::Document textDocument(const QString& text)
{
    rt::Document doc;
    rt::Paragraph p = rt::emptyParagraph();
    std::get<rt::TextItem>(p.items.front()).text = text;
    doc.body.push_back(p);
    return doc;
}

// A small card with every entry: a lesson table of 11 columns with merged
// stage cells, a template with placeholders, page settings.
CardFile sampleCard()
{
    CardFile card;
    card.titlePage.subject = u"История"_s;
    card.titlePage.date = QDate(2016, 1, 20);
    card.titlePage.counts[TitlePageData::Educational] = 1;
    // The ampersand and angle brackets make the round trip cover markup characters inside a title
    // page value.
    card.titlePage.rows[TitlePageData::Educational][0] = u"Закрепить & <повторить>"_s;
    card.titlePage.projector = true;

    rt::Table table = rt::Table::make(5, 11);
    table.headerRows = 3;
    // The first cell of row 3 spans two rows, and the cell beneath it in row 4 is set explicitly,
    // so the round trip must keep a merged pair intact.
    table.at(3, 0).rowSpan = 2;
    table.at(4, 0) = rt::Cell{0, 0, true, {}, rt::VAlign::Default, QColor(), false, {}};
    std::get<rt::TextItem>(table.at(3, 3).body.front().paragraph().items.front()).text = u"Приветствие"_s;
    card.table.body.push_back(table);
    card.table.body.push_back(rt::emptyParagraph());
    card.titleTemplate = textDocument(u"Тема: тема_урока"_s);
    // Page settings are held as raw bytes with CRLF endings and comma decimals, so card equality
    // compares them byte for byte.
    card.paperSet =
        QByteArray("[paper]\r\norientation=Landscape\r\nformat=A4\r\nMarginLeft=0,21\r\n"
                   "MarginTop=1\r\nMarginRight=0,21\r\nMarginBottom=1\r\nNoVisibleNumberPage=1\r\n");
    return card;
}

QByteArray documentBytes(const rt::Document& doc)
{
    // Tests compare extracted entries against this output (see sevenZipReadsASavedCard), so it
    // must match what pack writes for a document.
    return rt::DocumentWriter().toByteArray(doc);
}

// The card's entries as separate bytes, for archives made by hand.
QList<zipfix::RawEntry> sampleEntries()
{
    const CardFile card = sampleCard();
    // Listed in the same order pack writes them (see entriesInOrder), so hand-made archives differ
    // from packed ones only where a test changes them.
    return {{"Main.xml", MainXml::write(card.titlePage)},
            {"table.rvf", documentBytes(card.table)},
            {"Title.rvf", documentBytes(card.titleTemplate)},
            {"PaperSet.ini", *card.paperSet}};
}

// Repacks the sample entries minus the named one, encrypted with Password; a name that matches
// nothing leaves all four entries.
QByteArray zipWithout(const QByteArray& name)
{
    QList<zipfix::RawEntry> entries = sampleEntries();
    entries.removeIf([&](const zipfix::RawEntry& e) { return e.name == name; });
    return zipfix::makeZip(entries, "", Password.toUtf8());
}

// Replaces the data of each entry with that name while keeping the others and their order, so one
// entry can be damaged while the rest stay valid.
QByteArray zipReplacing(const QByteArray& name, const QByteArray& data)
{
    QList<zipfix::RawEntry> entries = sampleEntries();
    for (zipfix::RawEntry& e : entries) {
        if (e.name == name)
            e.data = data;
    }
    return zipfix::makeZip(entries, "", Password.toUtf8());
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unopenable file yields an empty array, so a missing file compares equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows its namesake runs
// over.
class TestCardFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void autosaveRoundTrip();
    void entriesInOrder();
    void missingPageSettingsIsNoError();
    void unpackFailures_data();
    void unpackFailures();
    void openMessages_data();
    void openMessages();
    void saveWritesAFileThatLoads();
    void failedSaveKeepsThePreviousFile();
    void readFileFailures();
    void sevenZipReadsASavedCard();
    void fuzzSeedsAndRegressions_data();
    void fuzzSeedsAndRegressions();
};

void TestCardFile::roundTrip()
{
    const CardFile card = sampleCard();
    CardError error;
    // An empty result means pack failed, and error.detail() then says why.
    const QByteArray bytes = card.pack(Password, &error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error.detail()));
    const std::optional<CardFile> back = CardFile::unpack(bytes, Password, &error);
    QVERIFY2(back, qPrintable(error.detail()));
    // On success the error must be clear as well, not merely the result present.
    QVERIFY(!error.isError());
    QVERIFY(*back == card);
}

// Autosave files carry the composed general view; Open skips it unread.
void TestCardFile::autosaveRoundTrip()
{
    CardFile card = sampleCard();
    card.generalView = textDocument(u"Общий вид"_s);
    const QByteArray bytes = card.pack(Password);

    // By default unpack leaves generalView unset even when All.rvf is present; only
    // GeneralView::Read gives back a card equal to the packed one.
    const std::optional<CardFile> opened = CardFile::unpack(bytes, Password);
    QVERIFY(opened);
    QVERIFY(!opened->generalView);
    const std::optional<CardFile> whole =
        CardFile::unpack(bytes, Password, nullptr, CardFile::GeneralView::Read);
    QVERIFY(whole);
    QVERIFY(*whole == card);

    CardError error;
    // unpackGeneralView returns just the general view document, for a preview.
    const std::optional<rt::Document> preview = CardFile::unpackGeneralView(bytes, Password, &error);
    QVERIFY(preview);
    QVERIFY(*preview == *card.generalView);

    // A card file has no general view: the preview has nothing to show.
    QVERIFY(!CardFile::unpackGeneralView(sampleCard().pack(Password), Password, &error));
    QCOMPARE(error.kind(), Kind::MissingEntry);
    QCOMPARE(error.entry(), u"All.rvf"_s);
}

void TestCardFile::entriesInOrder()
{
    CardFile card = sampleCard();
    // Without a general view exactly four entries are written; All.rvf is appended last only when
    // generalView is set.
    QCOMPARE(zipfix::entryNames(card.pack(Password)),
             (QList<QByteArray>{"Main.xml", "table.rvf", "Title.rvf", "PaperSet.ini"}));
    card.generalView = textDocument(u"x"_s);
    QCOMPARE(zipfix::entryNames(card.pack(Password)),
             (QList<QByteArray>{"Main.xml", "table.rvf", "Title.rvf", "PaperSet.ini", "All.rvf"}));
}

void TestCardFile::missingPageSettingsIsNoError()
{
    // PaperSet.ini is optional: without it the card still opens, with paperSet unset and the title
    // page intact.
    const std::optional<CardFile> card = CardFile::unpack(zipWithout("PaperSet.ini"), Password);
    QVERIFY(card);
    QVERIFY(!card->paperSet);
    QCOMPARE(card->titlePage, sampleCard().titlePage);
}

void TestCardFile::unpackFailures_data()
{
    // Each row pairs a damaged archive with the expected error kind, archive error and entry name.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CardError::Kind>("kind");
    QTest::addColumn<CardArchive::Error>("archiveError");
    QTest::addColumn<QString>("entry");

    const auto none = CardArchive::Error::None;
    QTest::newRow("no Main.xml") << zipWithout("Main.xml") << Kind::MissingEntry << none << u"Main.xml"_s;
    QTest::newRow("no table.rvf") << zipWithout("table.rvf") << Kind::MissingEntry << none << u"table.rvf"_s;
    QTest::newRow("no Title.rvf") << zipWithout("Title.rvf") << Kind::MissingEntry << none << u"Title.rvf"_s;
    // Six lines are too few for the title page reader, so Main.xml is refused as BadTitlePage.
    QTest::newRow("Main.xml too short") << zipReplacing("Main.xml", "<name>\r\nИЗО\r\n</name>\r\n")
                                        << Kind::BadTitlePage << none << u"Main.xml"_s;
    // A UTF-8 byte-order mark followed by bytes that are not valid UTF-8.
    QTest::newRow("Main.xml broken UTF-8") << zipReplacing("Main.xml", "\xEF\xBB\xBF\xFF\xFE\xFD")
                                           << Kind::BadTitlePage << none << u"Main.xml"_s;
    QTest::newRow("table.rvf not a document")
        << zipReplacing("table.rvf", "<html></html>") << Kind::BadDocument << none << u"table.rvf"_s;
    // Only the first 80 bytes of a valid document, so the reader hits the end mid-document.
    QTest::newRow("Title.rvf cut short")
        << zipReplacing("Title.rvf", documentBytes(sampleCard().titleTemplate).left(80)) << Kind::BadDocument
        << none << u"Title.rvf"_s;
    // One byte over kMaxPaperSetBytes is enough for page settings to be refused.
    QTest::newRow("PaperSet.ini huge")
        << zipReplacing("PaperSet.ini", QByteArray(CardFile::kMaxPaperSetBytes + 1, ';'))
        << Kind::BadPageSettings << none << u"PaperSet.ini"_s;
    // Two bytes are no archive; no entry was reached, so the entry name stays empty.
    QTest::newRow("not an archive") << QByteArray("PK") << Kind::Archive << CardArchive::Error::NotAnArchive
                                    << QString();
    // With the wrong password the failure is pinned to Main.xml, the first entry of the archive.
    QTest::newRow("wrong password") << zipfix::makeZip(sampleEntries(), "", "another") << Kind::Archive
                                    << CardArchive::Error::WrongPassword << u"Main.xml"_s;
}

// Every entry is checked before anything is handed over.
void TestCardFile::unpackFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CardError::Kind, kind);
    QFETCH(CardArchive::Error, archiveError);
    QFETCH(QString, entry);

    CardError error;
    // Kind, archive error and entry must all match the row exactly, and the detail text must be
    // non-empty.
    QVERIFY(!CardFile::unpack(bytes, Password, &error));
    QCOMPARE(error.kind(), kind);
    QCOMPARE(error.archiveError(), archiveError);
    QCOMPARE(error.entry(), entry);
    QVERIFY(!error.detail().isEmpty());
}

void TestCardFile::openMessages_data()
{
    QTest::addColumn<CardError>("error");
    QTest::addColumn<CardError::Row>("row");
    QTest::addColumn<QString>("firstCaption");
    QTest::addColumn<QString>("firstText");

    // Compared character for character with what openMessages returns, so the text is kept exactly
    // as the program produces it.
    const QString damaged =
        u"Ошибка чтения файла технологической карты. Возможно файл провреждён или не является "
        u"файлом технологической карты."_s;
    const QString missing = u"Открываемый файл технологической карты не найден."_s;
    // A missing file maps to Row::FileMissing and its own caption.
    QTest::newRow("file missing") << CardError(Kind::CannotOpen, {}, {}) << Row::FileMissing
                                  << u"Отсутствует файл"_s << missing;
    // Each archive-level error in this list maps to Row::Damaged and the same damaged-file text;
    // int(e) gives each row a distinct name.
    for (const auto e :
         {CardArchive::Error::Empty, CardArchive::Error::NotAnArchive, CardArchive::Error::Damaged,
          CardArchive::Error::BadEntryName, CardArchive::Error::TooManyEntries,
          CardArchive::Error::CompressionBomb, CardArchive::Error::EntryTooLarge}) {
        QTest::addRow("archive error %d", int(e))
            << CardError(e) << Row::Damaged << u"Ошибка чтения файла"_s << damaged;
    }
    const QString readError = u"Ошибка при открытии"_s;
    const QString readText = u"Ошибка чтения файла. Возможно файл повреждён."_s;
    // Errors tied to one entry (wrong password, checksum, missing entry, bad document) map to
    // Row::None, so only the generic read error is produced.
    QTest::newRow("wrong password") << CardError(CardArchive::Error::WrongPassword, u"Main.xml"_s)
                                    << Row::None << readError << readText;
    QTest::newRow("checksum") << CardError(CardArchive::Error::ChecksumError, u"table.rvf"_s) << Row::None
                              << readError << readText;
    QTest::newRow("missing entry") << CardError(Kind::MissingEntry, u"Title.rvf"_s, {}) << Row::None
                                   << readError << readText;
    QTest::newRow("bad document") << CardError(Kind::BadDocument, u"table.rvf"_s, {}) << Row::None
                                  << readError << readText;
}

// The table's message first (if any), then always the read error.
void TestCardFile::openMessages()
{
    QFETCH(CardError, error);
    QFETCH(CardError::Row, row);
    QFETCH(QString, firstCaption);
    QFETCH(QString, firstText);

    QCOMPARE(error.row(), row);
    const QList<CardError::Message> messages = error.openMessages();
    // Row::None gives one message, any other row two; for example, FileMissing yields the
    // missing-file message first and the read error last.
    QCOMPARE(messages.size(), row == Row::None ? 1 : 2);
    QCOMPARE(messages.first().caption, firstCaption);
    QCOMPARE(messages.first().text, firstText);
    QCOMPARE(messages.last(), (CardError::Message{u"Ошибка при открытии"_s,
                                                  u"Ошибка чтения файла. Возможно файл повреждён."_s}));
}

void TestCardFile::saveWritesAFileThatLoads()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Урок.svk"_s);
    // A file with unrelated content already at the target path must be replaced, not kept beside
    // the new one.
    QFile older(path);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("an older file in the way");
    older.close();
    CardError error;
    QVERIFY2(sampleCard().save(path, Password, &error), qPrintable(error.detail()));
    const std::optional<CardFile> back = CardFile::load(path, Password, &error);
    QVERIFY2(back, qPrintable(error.detail()));
    QVERIFY(*back == sampleCard());
    // Only the target remains, so the save leaves no temporary file in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"Урок.svk"_s});
}

// The new archive goes beside the target and replaces it only when complete.
void TestCardFile::failedSaveKeepsThePreviousFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"урок.svk"_s);
    QVERIFY(sampleCard().save(path, Password));
    const QByteArray before = readAll(path);

    CardFile broken = sampleCard();
    // This appended paragraph makes writing Title.rvf fail, as error.entry confirms below; the
    // earlier file must then stay byte-identical.
    broken.titleTemplate.body.push_back(rt::Paragraph{0, 7, 0, false, {rt::TextItem{99, u"x"_s, {}, false}}});
    CardError error;
    QVERIFY(!broken.save(path, Password, &error));
    QCOMPARE(error.kind(), Kind::WriteFailed);
    QCOMPARE(error.entry(), u"Title.rvf"_s);
    QCOMPARE(readAll(path), before);
    // No partial or temporary file is left next to the target after the failed save.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"урок.svk"_s});

    // A folder standing where the file should go.
    const QString folder = dir.filePath(u"папка.svk"_s);
    // Saving over a directory must fail with WriteFailed and leave the directory in place.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!sampleCard().save(folder, Password, &error));
    QCOMPARE(error.kind(), Kind::WriteFailed);
    QVERIFY(QFileInfo(folder).isDir());
    // The message names the target by file name only, not by full path.
    const CardError::Message message = CardFile::saveFailureMessage(folder, error);
    QCOMPARE(message.caption, u"Ошибка при сохранении"_s);
    QVERIFY(message.text.startsWith(u"Не удалось сохранить технологическую карту в файл «папка.svk»."_s));
}

void TestCardFile::readFileFailures()
{
    QTemporaryDir dir;
    CardError error;
    // A path that does not exist reports CannotOpen with the FileMissing row.
    QVERIFY(!CardFile::readFile(dir.filePath(u"нет.svk"_s), &error));
    QCOMPARE(error.kind(), Kind::CannotOpen);
    QCOMPARE(error.row(), Row::FileMissing);
    // load on a directory also reports CannotOpen.
    QVERIFY(!CardFile::load(dir.path(), Password, &error)); // a folder
    QCOMPARE(error.kind(), Kind::CannotOpen);

    // Refused by its size before anything is read (a sparse file).
    QFile huge(dir.filePath(u"huge.svk"_s));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // resize extends the file without writing data; readFile must refuse it by size alone as
    // ArchiveTooLarge, which counts as a damaged archive for the messages.
    QVERIFY(huge.resize(CardArchive::kMaxArchiveBytes + 1));
    huge.close();
    QVERIFY(!CardFile::readFile(huge.fileName(), &error));
    QCOMPARE(error.kind(), Kind::Archive);
    QCOMPARE(error.archiveError(), CardArchive::Error::ArchiveTooLarge);
    QCOMPARE(error.row(), Row::Damaged);
}

void TestCardFile::sevenZipReadsASavedCard()
{
    // Fails rather than skips when the 7z tool is not installed.
    QVERIFY2(!zipfix::sevenZip().isEmpty(), "the 7z tool (p7zip-full) is needed");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"card.svk"_s);
    CardFile card = sampleCard();
    // A Greek letter forces Main.xml into UTF-8 with a byte-order mark, so the external tool is
    // checked on that form too.
    card.titlePage.topic = u"Угол α"_s;
    QVERIFY(card.save(path, Password));
    // "t" makes 7z test every entry with the password; its output is shown if the exit code is
    // nonzero.
    const zipfix::RunResult test = zipfix::run7z({u"t"_s, u"-p"_s + Password, path});
    QVERIFY2(test.exitCode == 0, qPrintable(test.output));
    QCOMPARE(zipfix::run7z({u"x"_s, u"-p"_s + Password, u"-o"_s + dir.filePath(u"out"_s), path}).exitCode, 0);
    // Extracted entries must equal byte for byte what the writers produce.
    QCOMPARE(readAll(dir.filePath(u"out/Main.xml"_s)), MainXml::write(card.titlePage));
    QCOMPARE(readAll(dir.filePath(u"out/table.rvf"_s)), documentBytes(card.table));
}

void TestCardFile::fuzzSeedsAndRegressions_data()
{
    QTest::addColumn<QString>("path");
    for (const char* folder : {"/fuzz/corpus/card", "/tests/formats/regressions"}) {
        // Both folders are resolved from the source tree, and every file found becomes one row.
        QDirIterator it(TestEnv::sourceDir() + QLatin1String(folder), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            // Row names are the folder's last segment plus the file name, for example
            // "regressions/" followed by the input's name.
            QTest::newRow(qPrintable(QString::fromLatin1(folder).section(u'/', -1) + u'/' + it.fileName()))
                << path;
        }
    }
}

// Seeds named "broken_*" are refused, "mainxml_*" are bare title page
// entries, the others open; regressions (inputs the fuzzer once broke) are
// refused with a message or read and written again. Every file also goes
// through the title page reader on its own, as in the fuzzer.
void TestCardFile::fuzzSeedsAndRegressions()
{
    QFETCH(QString, path);
    const QString name = QFileInfo(path).fileName();
    const QByteArray bytes = readAll(path);
    // Any input the title page reader takes is written back stably.
    TitlePageData page;
    // Any page the reader accepts is written, read and written again; the two writes must match,
    // so writing reaches a fixed point after one pass.
    if (MainXml::read(bytes, page)) {
        TitlePageData again;
        QVERIFY(MainXml::read(MainXml::write(page), again));
        QCOMPARE(MainXml::write(again), MainXml::write(page));
    } else {
        // Seeds named mainxml_ must be accepted by the title page reader.
        QVERIFY(!name.startsWith(u"mainxml_"_s));
    }
    if (name.startsWith(u"mainxml_"_s))
        return;
    CardError error;
    // GeneralView::Read makes an All.rvf entry in a seed get parsed too, not skipped.
    const std::optional<CardFile> card =
        CardFile::unpack(bytes, Password, &error, CardFile::GeneralView::Read);
    if (path.contains(u"/regressions/"_s)) {
        // A regression that opens must survive repacking; the comparison covers only the title
        // page text.
        if (card) {
            const std::optional<CardFile> again =
                CardFile::unpack(card->pack(Password), Password, &error, CardFile::GeneralView::Read);
            QVERIFY2(again, qPrintable(error.detail()));
            QCOMPARE(MainXml::write(again->titlePage), MainXml::write(card->titlePage));
        } else {
            QVERIFY(!error.detail().isEmpty());
        }
        return;
    }
    if (name.startsWith(u"broken_"_s)) {
        QVERIFY(!card);
        QVERIFY(error.isError());
    } else {
        QVERIFY2(card, qPrintable(error.detail()));
        // Every seed that opens is expected to carry this subject.
        QVERIFY(card->titlePage.subject == u"Математика"_s);
    }
}

// Runs the cases without creating a GUI application.
QTEST_GUILESS_MAIN(TestCardFile)
#include "tst_cardfile.moc"
