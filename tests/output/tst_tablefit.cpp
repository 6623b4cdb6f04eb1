// The lesson table inside the page in the outputs: every word of the PDF,
// and of the DOCX as LibreOffice lays it out, lies within the page's text
// area on portrait and small paper, with the right-hand columns present
// (their headers may break at syllables: their first letters are looked for).

#include "OutputFixtures.h"
#include "common/TestEnv.h"

#include "bench/common/BenchTitlePage.h"
#include "bench/common/LessonTableGenerator.h"
#include "compose/CardComposer.h"
#include "compose/DocxExport.h"
#include "compose/PdfExporter.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/layout/PagedDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Builds the general view from the title template in the source tree's data directory, the filled
// title values and a generated lesson table. If the template cannot be opened, the title stays an
// empty document and the table is still built.
rt::Document generalView()
{
    rt::Document title;
    QFile file(TestEnv::sourceDir() + QStringLiteral("/data/Title.tmp"));
    if (file.open(QIODevice::ReadOnly))
        rt::DocumentReader().read(&file, title);
    return CardComposer::GeneralViewDocument(CardComposer::TitlePart(title, benchgen::filledTitle()),
                                             benchgen::makeLessonTable({5, 2, 3}));
}

// Every word inside [left, right] of its page (a point of slack for glyph
// overhang); the words outside, for the message.
QStringList wordsOutside(const QList<outfix::PdfPage>& pages, double leftPt, double rightPt)
{
    QStringList outside;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // The right bound is measured from each page's own width. For example, A4 portrait is
        // about 595.3 pt wide; with a 2 cm margin (about 56.7 pt), a word must end by about 538.6
        // pt, plus the one point of slack.
        const double right = pages[p].sizePt.width() - rightPt;
        for (const outfix::PdfWord& w : pages[p].words) {
            if (w.box.left() < leftPt - 1 || w.box.right() > right + 1)
                outside << QStringLiteral("p%1 %2 [%3..%4]")
                               .arg(p + 1)
                               .arg(w.text)
                               .arg(w.box.left())
                               .arg(w.box.right());
        }
    }
    return outside;
}

QString allText(const QList<outfix::PdfPage>& pages)
{
    // Joins the words of every page into one string, so each header check searches the whole
    // output at once.
    QStringList words;
    for (const outfix::PdfPage& page : pages) {
        for (const outfix::PdfWord& w : page.words)
            words << w.text;
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestTableFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pdfAndDocx_data();
    void pdfAndDocx();

private:
    // Holds every file the rows produce for the whole run. It is removed at the end unless the
    // keep-files variable is set.
    QTemporaryDir m_dir;
};

void TestTableFit::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // With SOVAREL_KEEP_TEST_FILES set, the PDFs, DOCX files and LibreOffice output stay on disk,
    // and their directory is logged.
    if (qEnvironmentVariableIsSet("SOVAREL_KEEP_TEST_FILES")) {
        m_dir.setAutoRemove(false);
        qInfo() << "files kept in" << m_dir.path();
    }
}

void TestTableFit::pdfAndDocx_data()
{
    QTest::addColumn<int>("paper"); // QPageSize::PageSizeId
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("marginCm");
    QTest::newRow("A4 portrait 2 cm") << int(QPageSize::A4) << false << 2.0;
    QTest::newRow("A5 portrait 1 cm") << int(QPageSize::A5) << false << 1.0;
    // The tightest row: 0.21 cm is about 5.95 pt of margin on each side of a landscape A4 page.
    QTest::newRow("A4 landscape 0.21 cm") << int(QPageSize::A4) << true << 0.21;
}

void TestTableFit::pdfAndDocx()
{
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    QFETCH(double, marginCm);
    OUTFIX_REQUIRE("pdftotext", "poppler-utils");
    // Converts centimetres to points at 72 points per 2.54 cm: 2 cm gives about 56.7 pt and 1 cm
    // about 28.3 pt. The same value serves as both margins in the horizontal check.
    const double margin = marginCm * 72 / 2.54;
    rt::PageSetup setup;
    setup.paper = QPageSize(QPageSize::PageSizeId(paper));
    setup.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    setup.marginsPt = QMarginsF(margin, margin, margin, margin);
    rt::PagedDocument pages;
    pages.setPageSetup(setup);
    pages.setDocument(generalView());
    // Page numbers are turned on, so their text is among the words that must stay between the
    // margins.
    pages.setPageNumbersVisible(true);
    // The data tag, with blanks replaced by underscores, names the files; for example "A5 portrait
    // 1 cm" becomes A5_portrait_1_cm.pdf.
    const QString name =
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));

    const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
    PdfExporter exporter;
    QVERIFY2(exporter.writeFile(pages, pdf), qPrintable(exporter.errorString()));
    const QList<outfix::PdfPage> printed = outfix::pdfWords(pdf);
    // The PDF must have exactly one page for each page of the layout.
    QCOMPARE(printed.size(), pages.pageCount());
    QStringList outside = wordsOutside(printed, margin, margin);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1String("; "))));
    for (const QString& header : {QStringLiteral("Рег"), QStringLiteral("Поз"), QStringLiteral("Ком")})
        QVERIFY2(allText(printed).contains(header), qPrintable(header));

    // Without soffice the DOCX half is skipped on a developer machine. When CI is set, a missing
    // soffice fails the test instead, so it cannot pass unnoticed.
    if (outfix::missing(QStringLiteral("soffice"))) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("soffice is not installed (Debian package libreoffice-writer-nogui)");
        QSKIP("soffice is not installed (Debian package libreoffice-writer-nogui)");
    }
    const QString docx = m_dir.filePath(name + QStringLiteral(".docx"));
    DocxExport writer;
    QVERIFY2(writer.writeFile(pages, docx), qPrintable(writer.errorString()));
    const QString outDir = m_dir.filePath(QStringLiteral("lo-") + name);
    int code = -1;
    QString errors;
    // Points LibreOffice at its own profile directory inside the temporary directory. The headless
    // conversion then neither reads nor changes the user's own profile.
    outfix::run(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=") +
                     QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("lo-profile"))).toString(),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                 QStringLiteral("--outdir"), outDir, docx},
                &code, &errors);
    // soffice names its output after the input file, with a .pdf suffix, inside the directory
    // given with --outdir.
    const QString rendered = outDir + QLatin1Char('/') + name + QStringLiteral(".pdf");
    QVERIFY2(code == 0 && QFile::exists(rendered), qPrintable(errors));
    const QList<outfix::PdfPage> office = outfix::pdfWords(rendered);
    QVERIFY(!office.isEmpty());
    // LibreOffice's page width must match the setup within one point. Otherwise the margin check
    // would measure against a different paper size.
    QVERIFY(std::abs(office.front().sizePt.width() - setup.pageSizePt().width()) < 1);
    outside = wordsOutside(office, margin, margin);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1String("; "))));
    for (const QString& header : {QStringLiteral("Рег"), QStringLiteral("Поз"), QStringLiteral("Ком")})
        QVERIFY2(allText(office).contains(header), qPrintable(header));
}

QTEST_MAIN(TestTableFit)
#include "tst_tablefit.moc"
