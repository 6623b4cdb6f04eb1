// The PDF writer of the general view: pages, page size and orientation,
// text and embedded fonts as poppler reads them; the ".pdf" naming rule; a
// target that cannot be written.

#include "OutputFixtures.h"
#include "compose/PdfExporter.h"
#include "richtext/layout/PagedDocument.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestPdfExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void naming_data();
    void naming();
    void pages_data();
    void pages();
    void unwritableTarget_data();
    void unwritableTarget();
};

// A ".pdf" is appended unless the last name already ends in lowercase ".pdf". ".pdf" in a folder
// name or in the middle of a name does not count, so "plan.pdf.bak" gets ".pdf" added.
void TestPdfExport::naming_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/home/u/План урока"
                                  << "/home/u/План урока.pdf";
    QTest::newRow("pdf") << "/home/u/plan.pdf"
                         << "/home/u/plan.pdf";
    QTest::newRow("capitals") << "/home/u/plan.PDF"
                              << "/home/u/plan.PDF.pdf";
    QTest::newRow("mixed case") << "/home/u/plan.Pdf"
                                << "/home/u/plan.Pdf.pdf";
    QTest::newRow("other extension") << "/home/u/plan.docx"
                                     << "/home/u/plan.docx.pdf";
    QTest::newRow("dot in folder") << "/home/u/v1.pdf/plan"
                                   << "/home/u/v1.pdf/plan.pdf";
    QTest::newRow("pdf inside the name") << "/home/u/plan.pdf.bak"
                                         << "/home/u/plan.pdf.bak.pdf";
}

void TestPdfExport::naming()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QCOMPARE(PdfExporter::withPdfExtension(typed), written);
}

void TestPdfExport::pages_data()
{
    QTest::addColumn<int>("count");
    // Stored as int and cast back to QPageSize::PageSizeId in pages().
    QTest::addColumn<int>("paper"); // QPageSize::PageSizeId
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("numbers");
    QTest::newRow("A4 portrait, one page") << 1 << int(QPageSize::A4) << false << false;
    QTest::newRow("A4 landscape, numbered") << 3 << int(QPageSize::A4) << true << true;
    QTest::newRow("A5 landscape") << 2 << int(QPageSize::A5) << true << false;
    QTest::newRow("Legal portrait") << 4 << int(QPageSize::Legal) << false << true;
}

void TestPdfExport::pages()
{
    QFETCH(int, count);
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    QFETCH(bool, numbers);
    OUTFIX_REQUIRE("pdfinfo", "poppler-utils");

    rt::PagedDocument doc;
    doc.setDocument(outfix::numberedPages(count));
    rt::PageSetup setup;
    setup.paper = QPageSize(QPageSize::PageSizeId(paper));
    setup.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    // QMarginsF takes left, top, right, bottom, in points here.
    setup.marginsPt = QMarginsF(50, 40, 30, 60);
    doc.setPageSetup(setup);
    doc.setPageNumbersVisible(numbers);
    // The document has exactly count pages before writing, so the PDF checks below compare against
    // a known value.
    QCOMPARE(doc.pageCount(), count);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("карта.pdf"));
    PdfExporter pdf;
    QVERIFY2(pdf.writeFile(doc, path), qPrintable(pdf.errorString()));

    const outfix::PdfInfo info = outfix::pdfInfo(path);
    QCOMPARE(info.pages, count);
    QCOMPARE(info.version, QStringLiteral("1.4"));
    const QSizeF expected = setup.pageSizePt();
    // Each side of the page must match the setup's size within 1 point; A4 portrait, for example,
    // is about 595 by 842.
    QVERIFY2(qAbs(info.sizePt.width() - expected.width()) < 1 &&
                 qAbs(info.sizePt.height() - expected.height()) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(info.sizePt.width()).arg(info.sizePt.height())));
    QCOMPARE(info.sizePt.width() > info.sizePt.height(), landscape);

    QList<int> inOrder;
    for (int i = 1; i <= count; ++i)
        inOrder << i;
    QCOMPARE(outfix::sheetOrder(path), inOrder);
    for (int page = 1; page <= count; ++page) {
        // A page holds its own text only, none of its neighbours' (hidden by clipping).
        const QStringList lines = outfix::pdfPageLines(path, page);
        // Exactly one line holds "Лист", and it is this page's. Text from the neighbouring sheets
        // must not leak onto it.
        QCOMPARE(lines.filter(QStringLiteral("Лист")), QStringList{QStringLiteral("Лист %1").arg(page)});
        // The page number stands alone on the last line.
        if (numbers)
            QCOMPARE(lines.constLast(), QString::number(page));
    }
    // Text is text, with its fonts inside the file.
    const QStringList embedded = outfix::embeddedFlags(path);
    QVERIFY(!embedded.isEmpty());
    // Every font must be listed with an embedded flag other than "no".
    QVERIFY2(!embedded.contains(QStringLiteral("no")), qPrintable(embedded.join(u',')));
    // Nothing but the PDF is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("карта.pdf")});
}

void TestPdfExport::unwritableTarget_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("folder missing") << "нет такой папки/карта.pdf";
    QTest::newRow("parent is a file") << "файл/карта.pdf";
    QTest::newRow("target is a folder") << "папка";
}

void TestPdfExport::unwritableTarget()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    // An empty regular file makes "файл/карта.pdf" have a file as its parent. The "папка" folder
    // is the target in the last row.
    QFile file(dir.filePath(QStringLiteral("файл")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("папка")));
    // A snapshot of the folder, compared after the failed write.
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    rt::PagedDocument doc;
    doc.setDocument(outfix::numberedPages(2));
    PdfExporter pdf;
    QVERIFY(!pdf.writeFile(doc, dir.filePath(relative)));
    QVERIFY(pdf.errorString().startsWith(QStringLiteral("Не удалось")));
    // A failed write adds and removes nothing, leaving no partial or temporary file. The target
    // folder also stays empty.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QVERIFY(QDir(dir.filePath(QStringLiteral("папка"))).isEmpty());
}

QTEST_MAIN(TestPdfExport)
#include "tst_pdfexport.moc"
