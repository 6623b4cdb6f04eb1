// Printing of the general view into a PDF file printer: page range, copies
// and collation done by the program, the dialog's preset and its copy count
// set back to 1, nothing after Cancel.

#include "OutputFixtures.h"
#include "common/FakeDialogs.h"
#include "output/PrintCommand.h"
#include "richtext/layout/PagedDocument.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes everything the printer paints go to a PDF file at path. The test can then read back which
// pages were printed and in what order.
void toPdf(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
}

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jobs_data();
    void jobs();
    void dialogAnswers_data();
    void dialogAnswers();
    void cancelled();
};

// Each row prints a document of count numbered pages with the range from..to, copies and
// collation. sheets lists the page numbers expected on the PDF's sheets in order. For example,
// three pages with two uncollated copies give each page twice before the next: 1, 1, 2, 2, 3, 3.
void TestPrint::jobs_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QList<int>>("sheets");
    QTest::newRow("all pages") << 3 << 1 << 3 << 1 << true << QList<int>{1, 2, 3};
    QTest::newRow("range") << 4 << 2 << 3 << 1 << true << QList<int>{2, 3};
    QTest::newRow("two copies collated") << 3 << 1 << 3 << 2 << true << QList<int>{1, 2, 3, 1, 2, 3};
    QTest::newRow("two copies uncollated") << 3 << 1 << 3 << 2 << false << QList<int>{1, 1, 2, 2, 3, 3};
    QTest::newRow("range, three copies uncollated")
        << 5 << 4 << 5 << 3 << false << QList<int>{4, 4, 4, 5, 5, 5};
    QTest::newRow("one page, copies") << 1 << 1 << 1 << 2 << true << QList<int>{1, 1};
    // The range ends at 9 but the document has 3 pages. The row expects printing to stop at the
    // last page rather than fail.
    QTest::newRow("range past the end") << 3 << 2 << 9 << 1 << true << QList<int>{2, 3};
}

void TestPrint::jobs()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, sheets);
    // sheetOrder reads page numbers back through pdftotext, so the row cannot run without it.
    OUTFIX_REQUIRE("pdftotext", "poppler-utils");

    rt::PagedDocument doc;
    doc.setDocument(outfix::numberedPages(count));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Calls the static print directly with the options as a brace list. No dialog is involved, so
    // only the range, copy and collation handling is exercised.
    QVERIFY(PrintCommand::print(doc, printer, {from, to, copies, collate}));
    QCOMPARE(outfix::sheetOrder(path), sheets);
}

void TestPrint::dialogAnswers_data()
{
    QTest::addColumn<bool>("range");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QList<int>>("sheets");
    QTest::newRow("as offered") << false << 1 << true << QList<int>{1, 2, 3};
    QTest::newRow("pages 2-3, two copies, collated") << true << 2 << true << QList<int>{2, 3, 2, 3};
    QTest::newRow("all, two copies, uncollated") << false << 2 << false << QList<int>{1, 1, 2, 2, 3, 3};
}

// A fake handler stands in for the user at the print dialog. It records what the dialog offers and
// answers with a range, copies and collation. The printed PDF and the printer's state are then
// compared.
void TestPrint::dialogAnswers()
{
    QFETCH(bool, range);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, sheets);
    OUTFIX_REQUIRE("pdftotext", "poppler-utils");

    rt::PagedDocument doc;
    doc.setDocument(outfix::numberedPages(3));
    rt::PageSetup setup;
    setup.orientation = QPageLayout::Landscape;
    // The landscape setup must already be on the printer when the dialog opens. The handler checks
    // this, and the PDF page being wider than tall checks it again.
    doc.setPageSetup(setup);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path);
    FakeDialogs dialogs;
    bool offered = false;
    dialogs.dialogHandlers.push_back([&](QDialog* dialog) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        // Any dialog other than the print dialog is rejected, which makes run return false.
        if (!print)
            return int(QDialog::Rejected);
        // What the dialog opens with: every page of the view, all chosen, collated.
        offered = print->minPage() == 1 && print->maxPage() == 3 &&
                  printer.printRange() == QPrinter::AllPages && printer.collateCopies() &&
                  print->testOption(QAbstractPrintDialog::PrintPageRange) &&
                  printer.pageLayout().orientation() == QPageLayout::Landscape;
        // Chooses pages 2 to 3 the way the dialog stores a choice: through the printer's print
        // range and from/to fields.
        if (range) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 3);
        }
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        return int(QDialog::Accepted);
    });
    PrintCommand command(dialogs, nullptr);
    QVERIFY(command.run(doc, printer));
    QVERIFY(offered);
    // Exactly one dialog must have been run, and it must be the print dialog.
    QCOMPARE(dialogs.execClasses, QList<QString>{QStringLiteral("QPrintDialog")});
    // The program lays out the copies itself as repeated sheets (two collated copies of pages 2-3
    // give 2, 3, 2, 3). The printer is therefore expected to be left asking for a single copy.
    QCOMPARE(printer.copyCount(), 1);
    QCOMPARE(outfix::sheetOrder(path), sheets);
    const outfix::PdfInfo info = outfix::pdfInfo(path);
    QVERIFY(info.sizePt.width() > info.sizePt.height());
}

// Cancelling the print dialog must make run return false and must leave no PDF file behind.
void TestPrint::cancelled()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path);

    FakeDialogs dialogs;
    PrintCommand command(dialogs, nullptr);
    rt::PagedDocument doc;
    doc.setDocument(outfix::numberedPages(2));
    // Answers every dialog with Rejected, as a press of Cancel would.
    dialogs.dialogHandlers.push_back([](QDialog*) { return int(QDialog::Rejected); });
    QVERIFY(!command.run(doc, printer));
    QCOMPARE(dialogs.execClasses.size(), 1);
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
