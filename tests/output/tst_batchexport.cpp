// The command-line export, run as the real program: options, exit codes,
// standard output and error, the files written, and nothing else touched
// (no display needed, no settings written).

#include "CardFixture.h"
#include "OutputFixtures.h"
#include "common/TestEnv.h"
#include "output/BatchExport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

// The editor run with the test's environment, without any display.
Outcome sovarel(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")); // would fail if it were used
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SOVAREL_EDITOR_PATH), arguments);
    process.waitForFinished(-1);
    Outcome o;
    o.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    o.out = QString::fromUtf8(process.readAllStandardOutput());
    o.err = QString::fromUtf8(process.readAllStandardError());
    return o;
}

} // namespace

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

private:
    TestEnv m_env;
    QTemporaryDir m_dir;
    QString m_card;
    QByteArray m_settings;
};

void TestBatchExport::initTestCase()
{
    // A runtime folder as the desktop makes it, so that Qt has nothing to say about it.
    QFile::setPermissions(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_card = m_dir.filePath(QStringLiteral("урок.svk"));
    QVERIFY(cardfix::saveCard(cardfix::filledCard(12), m_card));
    QVERIFY(TestEnv::writeFile(m_dir.filePath(QStringLiteral("сломанная.svk")), QByteArray(3000, 'x')));
    m_settings = TestEnv::readFile(m_env.dataDir() + QStringLiteral("setting.ini"));
    QVERIFY(!m_settings.isEmpty());
}

void TestBatchExport::parse_data()
{
    using M = BatchExport::Mode;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("error");
    QTest::newRow("a card to open") << QStringList{"урок.svk"} << int(M::None) << false;
    QTest::newRow("no arguments") << QStringList{} << int(M::None) << false;
    QTest::newRow("option not first") << QStringList{"урок.svk", "--export-pdf"} << int(M::None) << false;
    QTest::newRow("pdf") << QStringList{"--export-pdf", "a.svk", "a.pdf"} << int(M::Pdf) << false;
    QTest::newRow("docx") << QStringList{"--export-docx", "a.svk", "a.docx"} << int(M::Docx) << false;
    QTest::newRow("pdf without output") << QStringList{"--export-pdf", "a.svk"} << int(M::Pdf) << true;
    QTest::newRow("pdf without card") << QStringList{"--export-pdf"} << int(M::Pdf) << true;
    QTest::newRow("extra argument") << QStringList{"--export-docx", "a.svk", "a.docx", "b"} << int(M::Docx) << true;
    QTest::newRow("help") << QStringList{"--help"} << int(M::Help) << false;
    QTest::newRow("version") << QStringList{"--version"} << int(M::Version) << false;
    QTest::newRow("version with more") << QStringList{"--version", "x"} << int(M::Version) << true;
}

void TestBatchExport::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(bool, error);
    const BatchExport::Request request = BatchExport::parse(arguments);
    QCOMPARE(int(request.mode), mode);
    QCOMPARE(!request.error.isEmpty(), error);
    if (!error && (request.mode == BatchExport::Mode::Pdf || request.mode == BatchExport::Mode::Docx)) {
        QCOMPARE(request.card, arguments.at(1));
        QCOMPARE(request.output, arguments.at(2));
    }
}

void TestBatchExport::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // "%D" stands for the test folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("written"); // a file that must exist afterwards, or ""

    QTest::newRow("help") << QStringList{"--help"} << 0 << "--export-pdf КАРТА.svk ФАЙЛ.pdf" << "" << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "ЗИВ Веленор 1.0" << "" << "";
    QTest::newRow("missing output") << QStringList{"--export-pdf", "%D/урок.svk"} << 2 << ""
                                    << "Не указан файл, в который нужно сохранить результат." << "";
    QTest::newRow("broken card") << QStringList{"--export-pdf", "%D/сломанная.svk", "%D/сломанная.pdf"} << 1 << ""
                                 << "Не удалось прочитать технологическую карту" << "";
    QTest::newRow("missing card") << QStringList{"--export-docx", "%D/нет.svk", "%D/нет.docx"} << 1 << ""
                                  << "Открываемый файл технологической карты не найден." << "";
    QTest::newRow("unwritable output") << QStringList{"--export-pdf", "%D/урок.svk", "%D/нет папки/урок.pdf"} << 3
                                       << "" << "Не удалось сохранить" << "";
    QTest::newRow("output is the card") << QStringList{"--export-docx", "%D/урок.svk", "%D/урок.svk"} << 2 << ""
                                        << "совпадает с файлом технологической карты" << "";
    QTest::newRow("pdf") << QStringList{"--export-pdf", "%D/урок.svk", "%D/урок.pdf"} << 0 << "" << ""
                         << "%D/урок.pdf";
    QTest::newRow("docx") << QStringList{"--export-docx", "%D/урок.svk", "%D/урок.docx"} << 0 << "" << ""
                          << "%D/урок.docx";
}

void TestBatchExport::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, written);
    for (QString& a : arguments)
        a.replace(QStringLiteral("%D"), m_dir.path());
    written.replace(QStringLiteral("%D"), m_dir.path());
    const QByteArray card = TestEnv::readFile(m_card);

    const Outcome o = sovarel(arguments);
    QVERIFY2(o.code == code, qPrintable(QStringLiteral("exit %1, stderr: %2").arg(o.code).arg(o.err)));
    QVERIFY2(o.out.contains(out), qPrintable(o.out));
    if (err.isEmpty())
        QVERIFY2(o.err.trimmed().isEmpty(), qPrintable(o.err));
    else
        QVERIFY2(o.err.contains(err), qPrintable(o.err));
    if (!written.isEmpty())
        QVERIFY(QFileInfo(written).size() > 1000);
    // Nothing else was touched: the card, the settings (no crash flag).
    QCOMPARE(TestEnv::readFile(m_card), card);
    QCOMPARE(TestEnv::readFile(m_env.dataDir() + QStringLiteral("setting.ini")), m_settings);
}

void TestBatchExport::pdfOfCard()
{
    OUTFIX_REQUIRE("pdfinfo", "poppler-utils");
    const QString pdf = m_dir.filePath(QStringLiteral("проверка.pdf"));
    const Outcome o = sovarel({QStringLiteral("--export-pdf"), m_card, pdf});
    QVERIFY2(o.code == 0, qPrintable(o.err));
    const outfix::PdfInfo info = outfix::pdfInfo(pdf);
    QVERIFY(info.pages >= 3); // the title page and the table's pages
    QVERIFY(info.sizePt.width() > info.sizePt.height());
    QVERIFY(qAbs(info.sizePt.width() - 841.89) < 1);
    const QString first = outfix::pdfPageText(pdf, 1).simplified();
    QVERIFY2(first.contains(cardfix::kTopic), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("Математика")), qPrintable(first));
    // Page 2 starts the lesson table and carries its number.
    const QStringList second = outfix::pdfPageLines(pdf, 2);
    QVERIFY(second.contains(QStringLiteral("2")));
    QVERIFY(!second.filter(QStringLiteral("Этап урока")).isEmpty());
}

void TestBatchExport::docxOfCard()
{
    const QString docx = m_dir.filePath(QStringLiteral("проверка.docx"));
    const Outcome o = sovarel({QStringLiteral("--export-docx"), m_card, docx});
    QVERIFY2(o.code == 0, qPrintable(o.err));

    // Read back by python-docx.
    OUTFIX_REQUIRE("/usr/bin/python3", "python3");
    int code = -1;
    QString errors;
    outfix::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import docx")}, &code);
    if (code != 0) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("python-docx is not installed (Debian package python3-docx)");
        QSKIP("python-docx is not installed (Debian package python3-docx)");
    }
    const QString json = outfix::run(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(SOVAREL_SOURCE_DIR "/tests/richtext/docx/describe_docx.py"), docx}, &code, &errors);
    QVERIFY2(code == 0, qPrintable(errors));
    const QJsonObject d = QJsonDocument::fromJson(json.toUtf8()).array().at(0).toObject();
    QVERIFY(d.value(QStringLiteral("zipBadEntry")).isNull());
    const QJsonObject section = d.value(QStringLiteral("sections")).toArray().at(0).toObject();
    QCOMPARE(section.value(QStringLiteral("orientation")).toString(), QStringLiteral("landscape"));
    QVERIFY(qAbs(section.value(QStringLiteral("pageWidth")).toDouble() - 841.89) < 1);
    QVERIFY(section.value(QStringLiteral("footerField")).toString().contains(QStringLiteral("PAGE")));

    QString text;
    QJsonObject table;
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
    const rt::Table& lesson = card.table.body.front().table();
    QCOMPARE(table.value(QStringLiteral("cols")).toInt(), 11);
    QCOMPARE(table.value(QStringLiteral("rows")).toInt(), lesson.rows);
    const QJsonArray rows = table.value(QStringLiteral("rowInfo")).toArray();
    int merged = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonObject row = rows.at(r).toObject();
        QCOMPARE(row.value(QStringLiteral("header")).toBool(), r < 3);
        for (const QJsonValue& cell : row.value(QStringLiteral("cells")).toArray())
            merged += cell.toObject().value(QStringLiteral("gridSpan")).toInt() > 1 ||
                      cell.toObject().value(QStringLiteral("vMerge")).toString() == QStringLiteral("continue");
    }
    QVERIFY(merged > 0);

    // Laid out by LibreOffice: the same sheet, within a page of ours.
    OUTFIX_REQUIRE("soffice", "libreoffice-writer-nogui");
    OUTFIX_REQUIRE("pdfinfo", "poppler-utils");
    const QString ours = m_dir.filePath(QStringLiteral("наша.pdf"));
    QCOMPARE(sovarel({QStringLiteral("--export-pdf"), m_card, ours}).code, 0);
    const QString outDir = m_dir.filePath(QStringLiteral("lo"));
    outfix::run(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=") +
                     QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("lo-profile"))).toString(QUrl::FullyEncoded),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                 QStringLiteral("--outdir"), outDir, docx},
                &code, &errors);
    const QString theirs = outDir + QStringLiteral("/проверка.pdf");
    QVERIFY2(QFileInfo::exists(theirs), qPrintable(errors));
    const outfix::PdfInfo a = outfix::pdfInfo(ours);
    const outfix::PdfInfo b = outfix::pdfInfo(theirs);
    QVERIFY(qAbs(a.sizePt.width() - b.sizePt.width()) < 2 && qAbs(a.sizePt.height() - b.sizePt.height()) < 2);
    QVERIFY2(qAbs(a.pages - b.pages) <= 1, qPrintable(QStringLiteral("ours %1, LibreOffice %2").arg(a.pages).arg(b.pages)));
}

QTEST_MAIN(TestBatchExport)
#include "tst_batchexport.moc"
