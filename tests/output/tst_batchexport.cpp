// The command-line export, run as the real program: options, exit codes,
// standard output and error, the files written, and nothing else touched
// (no display needed, no settings written).

#include "CardFixture.h"
#include "OutputFixtures.h"
#include "app/Main.h"
#include "app/MainCommands.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"
#include "compose/BatchExport.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The result of one run of the real program, filled by sovarel.
struct Outcome
{
    // -1 when the process did not exit normally, as in outfix::run.
    int code = -1;
    QString out;
    QString err;
};

// Where the program runs: "xcb" names a display platform that cannot work
// (no display), so that any use of it fails; "bare" is a console without a
// desktop login (no display, no platform, no runtime folder); "offscreen" a
// platform that works.
enum class Place { Xcb, Bare, Offscreen };

// The editor run with the test's environment, without any display.
Outcome sovarel(const QStringList& arguments, Place place = Place::Xcb)
{
    QProcess process;
    // Starts from the test's environment and takes away both display variables in every place, so
    // no run can reach a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (place == Place::Xcb)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")); // would fail if it were used
    else if (place == Place::Offscreen)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else {
        // Without QT_QPA_PLATFORM the program chooses its platform itself, and without
        // XDG_RUNTIME_DIR it has no runtime folder.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    }
    process.setProcessEnvironment(env);
    // The program's path comes from a build-time macro turned into a string literal.
    process.start(QStringLiteral(SOVAREL_EDITOR_PATH), arguments);
    // No timeout; a program that hangs blocks the test.
    process.waitForFinished(-1);
    Outcome o;
    o.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    o.out = QString::fromUtf8(process.readAllStandardOutput());
    o.err = QString::fromUtf8(process.readAllStandardError());
    return o;
}

} // namespace

// Tests the command-line export at two levels: parse and parse_data call BatchExport::parse
// in-process with no files, while the other slots start the built program through sovarel and
// check its exit code, output streams and files. initTestCase writes the shared good and broken
// cards into m_dir, which each later slot reads, so it must run first, as QTest guarantees.
class TestBatchExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void parse_data();
    void parse();
    void commandLine_data();
    void commandLine();
    void pdfOfCard();
    void docxOfCard();
    void folderOfCards();
    void sameTextAsTheEditor();

private:
    // Its data folder holds setting.ini, which commandLine compares with m_settings after each
    // run.
    TestEnv m_env;
    // Holds every card and output; QTemporaryDir removes it with the test object.
    QTemporaryDir m_dir;
    // The good card, 12 stages, saved once; commandLine checks that no run changes it.
    QString m_card;
    // settings.ini as it was before any run.
    QByteArray m_settings;
};

// Writes the shared cards and records the settings before any slot starts the program.
void TestBatchExport::initTestCase()
{
    // A runtime folder as the desktop makes it, so that Qt has nothing to say about it.
    QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A Cyrillic name exercises non-ASCII paths in arguments, outputs and messages.
    m_card = m_dir.filePath(QStringLiteral("урок.svk"));
    QVERIFY(cardfix::saveCard(cardfix::filledCard(12), m_card));
    // 3000 bytes of 'x' with a card extension, which the broken-card rows and folderOfCards expect
    // to fail to read.
    QVERIFY(TestEnv::writeFile(m_dir.filePath(QStringLiteral("сломанная.svk")), QByteArray(3000, 'x')));
    m_settings = TestEnv::readFile(m_env.dataDir() + QStringLiteral("setting.ini"));
    // An empty read would make every later settings comparison meaningless, so it stops here.
    QVERIFY(!m_settings.isEmpty());
}

// Rows of arguments and the request fields BatchExport::parse is expected to produce. Mode is
// stored as int so the column needs no metatype for BatchExport::Mode.
void TestBatchExport::parse_data()
{
    using M = BatchExport::Mode;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<int>("jobs");
    // In rows that expect an error, the other columns are placeholders: parse returns before
    // comparing them.
    const QStringList none;
    QTest::newRow("a card to open") << QStringList{"урок.svk"} << int(M::None) << false
                                    << QStringList{"урок.svk"} << ""
                                    << "" << 0;
    QTest::newRow("no arguments") << none << int(M::None) << false << none << ""
                                  << "" << 0;
    // "--" ends option parsing, so a name starting with a dash is taken as a card.
    QTest::newRow("-- before a name with a dash")
        << QStringList{"--", "-урок.svk"} << int(M::None) << false << QStringList{"-урок.svk"} << ""
        << "" << 0;
    QTest::newRow("unknown option") << QStringList{"--bogus", "урок.svk"} << int(M::None) << true << none
                                    << ""
                                    << "" << 0;
    QTest::newRow("unknown short option") << QStringList{"-x"} << int(M::None) << true << none << ""
                                          << "" << 0;
    QTest::newRow("pdf") << QStringList{"--export-pdf", "a.svk", "a.pdf"} << int(M::Pdf) << false
                         << QStringList{"a.svk"} << "a.pdf"
                         << "" << 0;
    // Options may come after the positional arguments; the card and output are still told apart by
    // position.
    QTest::newRow("docx, option after the files") << QStringList{"a.svk", "a.docx", "--export-docx"}
                                                  << int(M::Docx) << false << QStringList{"a.svk"} << "a.docx"
                                                  << "" << 0;
    QTest::newRow("pdf without output")
        << QStringList{"--export-pdf", "a.svk"} << int(M::Pdf) << true << none << ""
        << "" << 0;
    QTest::newRow("pdf without card") << QStringList{"--export-pdf"} << int(M::Pdf) << true << none << ""
                                      << "" << 0;
    QTest::newRow("extra argument") << QStringList{"--export-docx", "a.svk", "a.docx", "b"} << int(M::Docx)
                                    << true << none << ""
                                    << "" << 0;
    // The output's extension is compared without regard to case: "b.SVK" counts as a card and is
    // refused.
    QTest::newRow("output would overwrite a card")
        << QStringList{"--export-pdf", "a.svk", "b.SVK"} << int(M::Pdf) << true << none << ""
        << "" << 0;
    QTest::newRow("both formats") << QStringList{"--export-pdf", "--export-docx", "a.svk", "a.pdf"}
                                  << int(M::Pdf) << true << none << ""
                                  << "" << 0;
    QTest::newRow("folder") << QStringList{"--export-pdf", "--output-dir", "pdf", "a.svk", "b.svk"}
                            << int(M::Pdf) << false << QStringList{"a.svk", "b.svk"} << ""
                            << "pdf" << 0;
    // Short options take their value from the next argument: -j 3 sets jobs to 3 and -o d the
    // folder.
    QTest::newRow("folder, short, jobs") << QStringList{"--export-docx", "-j", "3", "-o", "d", "a.svk"}
                                         << int(M::Docx) << false << QStringList{"a.svk"} << ""
                                         << "d" << 3;
    // Long options also accept "=value" in the same argument.
    QTest::newRow("folder with =") << QStringList{"--export-pdf", "--output-dir=d", "--jobs=2", "a.svk"}
                                   << int(M::Pdf) << false << QStringList{"a.svk"} << ""
                                   << "d" << 2;
    QTest::newRow("folder without cards")
        << QStringList{"--export-pdf", "-o", "d"} << int(M::Pdf) << true << none << ""
        << "" << 0;
    QTest::newRow("folder without its name")
        << QStringList{"--export-pdf", "a.svk", "-o"} << int(M::Pdf) << true << none << ""
        << "" << 0;
    // A -j value that is not a number is an error, not 0.
    QTest::newRow("jobs not a number")
        << QStringList{"--export-pdf", "-j", "много", "-o", "d", "a.svk"} << int(M::Pdf) << true << none << ""
        << "" << 0;
    // An output folder without an export mode is an error, with mode None.
    QTest::newRow("folder without export")
        << QStringList{"-o", "d", "a.svk"} << int(M::None) << true << none << ""
        << "" << 0;
    QTest::newRow("help") << QStringList{"--help"} << int(M::Help) << false << none << ""
                          << "" << 0;
    // -h wins over an earlier unknown option: Help mode and no error.
    QTest::newRow("-h among errors") << QStringList{"--bogus", "-h"} << int(M::Help) << false << none << ""
                                     << "" << 0;
    QTest::newRow("version") << QStringList{"--version"} << int(M::Version) << false << none << ""
                             << "" << 0;
    // --version wins even alongside an export option and a stray argument.
    QTest::newRow("version with more")
        << QStringList{"--export-pdf", "--version", "x"} << int(M::Version) << false << none << ""
        << "" << 0;
}

// Compares only whether an error was reported, then, for accepted requests, every field.
void TestBatchExport::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(bool, error);
    QFETCH(QStringList, cards);
    QFETCH(QString, output);
    QFETCH(QString, outputDir);
    QFETCH(int, jobs);
    const BatchExport::Request request = BatchExport::parse(arguments);
    // The error text itself is not checked here, only its presence; commandLine checks texts.
    QCOMPARE(!request.error.isEmpty(), error);
    if (error)
        return;
    QCOMPARE(int(request.mode), mode);
    QCOMPARE(request.cards, cards);
    QCOMPARE(request.output, output);
    QCOMPARE(request.outputDir, outputDir);
    QCOMPARE(request.jobs, jobs);
}

// Rows for the real program. The loop adds six rows per place, 18 in all, then seven rows for
// single places, 25 rows in total. "out" must be contained in standard output, so "" accepts
// anything; "err" likewise, but "" there demands an empty error stream.
void TestBatchExport::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // "%D" stands for the test folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("written"); // a file that must exist afterwards, or ""
    QTest::addColumn<int>("place");
    // Places are carried as int so the column needs no metatype; commandLine casts back to Place.
    const int xcb = int(Place::Xcb), bare = int(Place::Bare), offscreen = int(Place::Offscreen);

    // Help, version, usage errors and a PDF export are expected to behave the same whatever the
    // display situation.
    for (const auto& [place, name] :
         {std::pair{bare, "bare console"}, std::pair{xcb, "no display"}, std::pair{offscreen, "offscreen"}}) {
        const QString where = QStringLiteral(" (%1)").arg(QLatin1String(name));
        QTest::newRow(qPrintable("help" + where))
            << QStringList{"--help"} << 0 << "--export-pdf КАРТА.svk ФАЙЛ.pdf"
            << ""
            << "" << place;
        QTest::newRow(qPrintable("-h" + where)) << QStringList{"-h"} << 0 << "--output-dir"
                                                << ""
                                                << "" << place;
        QTest::newRow(qPrintable("version" + where)) << QStringList{"--version"} << 0 << "ЗИВ Веленор 1.0"
                                                     << ""
                                                     << "" << place;
        // Exit 2 is expected for usage errors, such as an unknown option or a missing output.
        QTest::newRow(qPrintable("unknown option" + where))
            << QStringList{"--bogus", "%D/урок.svk"} << 2 << ""
            << "Неизвестный параметр: --bogus"
            << "" << place;
        QTest::newRow(qPrintable("unknown short option" + where)) << QStringList{"-q"} << 2 << ""
                                                                  << "Использование:"
                                                                  << "" << place;
        // A successful export writes the named file; commandLine checks that it exists and exceeds
        // 1000 bytes.
        QTest::newRow(qPrintable("pdf" + where))
            << QStringList{"--export-pdf", "%D/урок.svk", "%D/урок.pdf"} << 0 << ""
            << ""
            << "%D/урок.pdf" << place;
    }
    // Only in the bare place: opening a card in the editor, not exporting, is expected to exit 1
    // with the no-display message.
    QTest::newRow("editor without a display") << QStringList{"%D/урок.svk"} << 1 << ""
                                              << "Не найден графический дисплей"
                                              << "" << bare;
    QTest::newRow("missing output") << QStringList{"--export-pdf", "%D/урок.svk"} << 2 << ""
                                    << "Не указан файл, в который нужно сохранить результат."
                                    << "" << xcb;
    // Exit 1 is expected when a card cannot be read or is missing.
    QTest::newRow("broken card") << QStringList{"--export-pdf", "%D/сломанная.svk", "%D/сломанная.pdf"} << 1
                                 << ""
                                 << "Не удалось прочитать технологическую карту"
                                 << "" << xcb;
    QTest::newRow("missing card") << QStringList{"--export-docx", "%D/нет.svk", "%D/нет.docx"} << 1 << ""
                                  << "Открываемый файл технологической карты не найден."
                                  << "" << xcb;
    // The output lies in a folder that does not exist, so saving fails; exit 3 is expected.
    QTest::newRow("unwritable output")
        << QStringList{"--export-pdf", "%D/урок.svk", "%D/нет папки/урок.pdf"} << 3 << ""
        << "Не удалось сохранить"
        << "" << xcb;
    // Naming the card itself as output is refused with exit 2, and the card must stay unchanged.
    QTest::newRow("output is the card")
        << QStringList{"--export-docx", "%D/урок.svk", "%D/урок.svk"} << 2 << ""
        << "не будет перезаписан"
        << "" << xcb;
    QTest::newRow("docx") << QStringList{"--export-docx", "%D/урок.svk", "%D/урок.docx"} << 0 << ""
                          << ""
                          << "%D/урок.docx" << xcb;
}

// Starts the program once per row and checks the exit code, both streams, the expected file and
// that the card and settings are untouched.
void TestBatchExport::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, written);
    QFETCH(int, place);
    // %D becomes the test folder in each argument and in the expected file.
    for (QString& a : arguments)
        a.replace(QStringLiteral("%D"), m_dir.path());
    written.replace(QStringLiteral("%D"), m_dir.path());
    // Removing the file first makes the size check see only this run's output, not a file left by
    // an earlier row.
    if (!written.isEmpty())
        QFile::remove(written);
    // The card's bytes before the run, for the comparison at the end.
    const QByteArray card = TestEnv::readFile(m_card);

    const Outcome o = sovarel(arguments, Place(place));
    // On a wrong code the message shows the error stream, which usually says why.
    QVERIFY2(o.code == code, qPrintable(QStringLiteral("exit %1, stderr: %2").arg(o.code).arg(o.err)));
    QVERIFY2(o.out.contains(out), qPrintable(o.out));
    if (err.isEmpty())
        QVERIFY2(o.err.trimmed().isEmpty(), qPrintable(o.err));
    else
        QVERIFY2(o.err.contains(err), qPrintable(o.err));
    // 1000 bytes rules out an empty or truncated file.
    if (!written.isEmpty())
        QVERIFY(QFileInfo(written).size() > 1000);
    // Nothing else was touched: the card, the settings (no crash flag).
    QCOMPARE(TestEnv::readFile(m_card), card);
    QCOMPARE(TestEnv::readFile(m_env.dataDir() + QStringLiteral("setting.ini")), m_settings);
}

// Exports the shared card to PDF and checks page count, size and text with pdfinfo and pdftotext.
void TestBatchExport::pdfOfCard()
{
    OUTFIX_REQUIRE("pdfinfo", "poppler-utils");
    const QString pdf = m_dir.filePath(QStringLiteral("проверка.pdf"));
    const Outcome o = sovarel({QStringLiteral("--export-pdf"), m_card, pdf});
    QVERIFY2(o.code == 0, qPrintable(o.err));
    const outfix::PdfInfo info = outfix::pdfInfo(pdf);
    // A 12-stage table is expected to take at least two pages after the title page.
    QVERIFY(info.pages >= 3); // the title page and the table's pages
    QVERIFY(info.sizePt.width() > info.sizePt.height());
    // 841.89 pt is the long side of A4: 297 mm / 25.4 × 72 ≈ 841.89.
    QVERIFY(qAbs(info.sizePt.width() - 841.89) < 1);
    const QString first = outfix::pdfPageText(pdf, 1).simplified();
    QVERIFY2(first.contains(cardfix::kTopic), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("Математика")), qPrintable(first));
    // Page 2 starts the lesson table and carries its number.
    const QStringList second = outfix::pdfPageLines(pdf, 2);
    // The page number stands alone as "2" because pdfPageLines trims each line and drops empty
    // ones.
    QVERIFY(second.contains(QStringLiteral("2")));
    QVERIFY(!second.filter(QStringLiteral("Этап урока")).isEmpty());
}

// Exports DOCX, reads it back with python-docx through describe_docx.py, then has LibreOffice lay
// it out and compares that PDF with the program's own.
void TestBatchExport::docxOfCard()
{
    const QString docx = m_dir.filePath(QStringLiteral("проверка.docx"));
    const Outcome o = sovarel({QStringLiteral("--export-docx"), m_card, docx});
    QVERIFY2(o.code == 0, qPrintable(o.err));

    // Read back by python-docx.
    OUTFIX_REQUIRE("/usr/bin/python3", "python3");
    // Stays -1 unless the import check sets it; nonzero means python-docx is absent, handled like
    // OUTFIX_REQUIRE: fail under CI, skip elsewhere.
    int code = -1;
    QString errors;
    outfix::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import docx")},
                &code);
    if (code != 0) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("python-docx is not installed (Debian package python3-docx)");
        QSKIP("python-docx is not installed (Debian package python3-docx)");
    }
    // The script prints a JSON array with one object per file given; only the one docx is passed,
    // hence at(0).
    const QString json =
        outfix::run(QStringLiteral("/usr/bin/python3"),
                    {TestEnv::sourceDir() + QStringLiteral("/tests/richtext/docx/describe_docx.py"), docx},
                    &code, &errors);
    QVERIFY2(code == 0, qPrintable(errors));
    const QJsonObject d = QJsonDocument::fromJson(json.toUtf8()).array().at(0).toObject();
    // The key must be present and null: a missing key yields an undefined value, for which
    // isNull() is false.
    QVERIFY(d.value(QStringLiteral("zipBadEntry")).isNull());
    const QJsonObject section = d.value(QStringLiteral("sections")).toArray().at(0).toObject();
    QCOMPARE(section.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
    QVERIFY(qAbs(section.value(QStringLiteral("pageWidth")).toDouble() - 841.89) < 1);
    QVERIFY(section.value(QStringLiteral("footerField")).toString().contains(QStringLiteral("PAGE")));

    QString text;
    QJsonObject table;
    // The first table block is kept as the lesson table; the run texts of all blocks are joined
    // for the topic search.
    for (const QJsonValue& block : d.value(QStringLiteral("blocks")).toArray()) {
        const QJsonObject b = block.toObject();
        if (b.value(QStringLiteral("kind")).toString() == QStringLiteral("table") && table.isEmpty())
            table = b;
        for (const QJsonValue& run : b.value(QStringLiteral("runs")).toArray())
            text += run.toObject().value(QStringLiteral("text")).toString();
    }
    QVERIFY2(text.contains(cardfix::kTopic), qPrintable(text.left(500)));
    // The lesson table: 11 columns, its rows, three header rows repeated,
    // merged cells kept.
    const CardFile card = cardfix::filledCard(12);
    // The lesson table is the first block of the generated table's body; its row count is what the
    // DOCX must have.
    const rt::Table& lesson = card.table.body.front().table();
    QCOMPARE(table.value(QStringLiteral("cols")).toInt(), 11);
    QCOMPARE(table.value(QStringLiteral("rows")).toInt(), lesson.rows);
    const QJsonArray rows = table.value(QStringLiteral("rowInfo")).toArray();
    int merged = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonObject row = rows.at(r).toObject();
        // Exactly the first three rows must be marked as repeated header rows.
        QCOMPARE(row.value(QStringLiteral("header")).toBool(), r < 3);
        // Each cell adds 1 when it spans columns or continues a vertical merge, 0 otherwise.
        for (const QJsonValue& cell : row.value(QStringLiteral("cells")).toArray())
            merged +=
                cell.toObject().value(QStringLiteral("gridSpan")).toInt() > 1 ||
                cell.toObject().value(QStringLiteral("vMerge")).toString() == QStringLiteral("continue");
    }
    QVERIFY(merged > 0);

    // Laid out by LibreOffice: the same sheet, within a page of ours.
    OUTFIX_REQUIRE("soffice", "libreoffice-writer-nogui");
    OUTFIX_REQUIRE("pdfinfo", "poppler-utils");
    // The program's own PDF of the same card, for comparison with LibreOffice's layout.
    const QString ours = m_dir.filePath(QStringLiteral("наша.pdf"));
    QCOMPARE(sovarel({QStringLiteral("--export-pdf"), m_card, ours}).code, 0);
    const QString outDir = m_dir.filePath(QStringLiteral("lo"));
    // A profile folder inside the test folder, passed as a file URL, keeps LibreOffice from using
    // the user's own.
    outfix::run(
        QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") +
             QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("lo-profile"))).toString(QUrl::FullyEncoded),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
         QStringLiteral("--outdir"), outDir, docx},
        &code, &errors);
    // LibreOffice names the PDF after the input: проверка.docx becomes проверка.pdf in outDir.
    const QString theirs = outDir + QStringLiteral("/проверка.pdf");
    QVERIFY2(QFileInfo::exists(theirs), qPrintable(errors));
    const outfix::PdfInfo a = outfix::pdfInfo(ours);
    const outfix::PdfInfo b = outfix::pdfInfo(theirs);
    // Page size within 2 pt per side and page count within one allow small layout differences
    // between the two renderings.
    QVERIFY(qAbs(a.sizePt.width() - b.sizePt.width()) < 2 && qAbs(a.sizePt.height() - b.sizePt.height()) < 2);
    QVERIFY2(qAbs(a.pages - b.pages) <= 1,
             qPrintable(QStringLiteral("ours %1, LibreOffice %2").arg(a.pages).arg(b.pages)));
}

// Exports several cards into one folder and checks partial success, the messages and the refusal
// of two cards that would give one file name.
void TestBatchExport::folderOfCards()
{
    // Two good cards (one named twice), a broken one and a missing one, in
    // a folder that does not exist yet.
    const QString second = m_dir.filePath(QStringLiteral("второй урок.svk"));
    // QFile::copy does not overwrite, so a copy from an earlier run is removed first.
    QFile::remove(second);
    QVERIFY(QFile::copy(m_card, second));
    const QString out = m_dir.filePath(QStringLiteral("экспорт/pdf"));
    // Five arguments but four distinct cards: m_card appears twice. The output folder does not
    // exist yet, and the run is bare.
    const Outcome o = sovarel({QStringLiteral("--export-pdf"), QStringLiteral("--output-dir"), out, m_card,
                               m_dir.filePath(QStringLiteral("сломанная.svk")), second,
                               m_dir.filePath(QStringLiteral("нет.svk")), m_card},
                              Place::Bare);
    // Exit 1 is expected when some cards fail but others are saved.
    QCOMPARE(o.code, 1);
    QVERIFY(QFileInfo(out + QStringLiteral("/урок.pdf")).size() > 1000);
    QVERIFY(QFileInfo(out + QStringLiteral("/второй урок.pdf")).size() > 1000);
    // Exactly two files: the repeated card is written once and the failed cards leave nothing.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);
    QVERIFY2(o.err.contains(QStringLiteral("Не удалось прочитать технологическую карту «%1».")
                                .arg(m_dir.filePath(QStringLiteral("сломанная.svk")))),
             qPrintable(o.err));
    QVERIFY2(o.err.contains(QStringLiteral("Открываемый файл технологической карты не найден.")),
             qPrintable(o.err));
    // The summary counts distinct cards: 4, of which 2 saved and 2 failed.
    QVERIFY2(o.err.contains(QStringLiteral("Сохранено карт: 2 из 4; с ошибкой: 2.")), qPrintable(o.err));
    // Not a terminal: no counter, and nothing from Qt.
    QVERIFY(!o.err.contains(u'\r'));
    // Even without a runtime folder, nothing from Qt's own logging may reach the error stream.
    QVERIFY2(!o.err.contains(QStringLiteral("QStandardPaths")) && !o.err.contains(QStringLiteral("qt.")),
             qPrintable(o.err));
    // All messages go to standard error; standard output stays empty.
    QVERIFY(o.out.isEmpty());

    // Two cards of one name would write one file: the second is refused.
    QDir().mkpath(m_dir.filePath(QStringLiteral("другая")));
    // Same base name, урок, in another folder, so both would become урок.docx.
    const QString twin = m_dir.filePath(QStringLiteral("другая/урок.svk"));
    QFile::remove(twin);
    QVERIFY(QFile::copy(m_card, twin));
    const QString docx = m_dir.filePath(QStringLiteral("docx"));
    // One job, so the cards are handled one at a time and the first one given, m_card, is the one
    // written.
    const Outcome same = sovarel({QStringLiteral("--export-docx"), QStringLiteral("-j"), QStringLiteral("1"),
                                  QStringLiteral("-o"), docx, m_card, twin});
    // A refused card counts as a failure: exit 1.
    QCOMPARE(same.code, 1);
    QVERIFY2(same.err.contains(QStringLiteral("с тем же именем")), qPrintable(same.err));
    // Only the first card's file exists; the refused one wrote nothing.
    QCOMPARE(QDir(docx).entryList(QDir::Files), QStringList{QStringLiteral("урок.docx")});
}

// Exports the same card from the editor in-process and from the real program, then compares page
// count, size and each page's text.
void TestBatchExport::sameTextAsTheEditor()
{
    OUTFIX_REQUIRE("pdftotext", "poppler-utils");
    // The editor: the card opened from the command line, then "Экспорт в PDF".
    const QString fromEditor = m_dir.filePath(QStringLiteral("редактор.pdf"));
    {
        // Canned answers, consumed in the order the editor asks; each is queued before the step
        // that asks for it.
        FakeDialogs dialogs;
        TForm1::Options options;
        options.programPath = QStringLiteral("/opt/sovarel/bin/sovarel");
        options.arguments = {m_card};
        TForm1 editor(dialogs, options);
        dialogs.messageAnswers.push_back(QMessageBox::No); // the file association offer
        // Showing the form opens the card from options.arguments and asks the queued question.
        editor.FormShow();
        // The save dialog's answer: the editor writes its PDF to fromEditor.
        dialogs.fileAnswers.push_back(Dialogs::FileAnswer{fromEditor, QString()});
        // Runs the same command as the menu item, through the editor's command set.
        editor.commands()->action(MainCommands::ExportPdf)->trigger();
        QVERIFY(QFileInfo::exists(fromEditor));
    }
    // The folder export names the PDF after the card, so урок.svk gives урок.pdf.
    const QString fromBatch = m_dir.filePath(QStringLiteral("пакет/урок.pdf"));
    QCOMPARE(sovarel({QStringLiteral("--export-pdf"), QStringLiteral("-o"),
                      m_dir.filePath(QStringLiteral("пакет")), m_card})
                 .code,
             0);
    const outfix::PdfInfo editor = outfix::pdfInfo(fromEditor);
    const outfix::PdfInfo batch = outfix::pdfInfo(fromBatch);
    QVERIFY(editor.pages >= 3);
    // Equal page counts make the page-by-page text comparison below cover both files fully.
    QCOMPARE(batch.pages, editor.pages);
    // Sizes must match exactly, not within a tolerance.
    QCOMPARE(batch.sizePt, editor.sizePt);
    for (int page = 1; page <= editor.pages; ++page)
        QCOMPARE(outfix::pdfPageText(fromBatch, page), outfix::pdfPageText(fromEditor, page));
}

// The class is declared in this .cpp, so its moc output is included directly below.
QTEST_MAIN(TestBatchExport)
#include "tst_batchexport.moc"
