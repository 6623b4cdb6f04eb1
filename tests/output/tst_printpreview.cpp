// The print preview window: initialization, previous/next and page number
// entry, as the buttons, the field and the caption show them.

#include "OutputFixtures.h"
#include "output/PagePreview.h"
#include "output/PrintPreview.h"
#include "richtext/layout/PagedDocument.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

class TestPrintPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void navigation_data();
    void navigation();
    void reopenStartsAtFirstPage();
    void pageShownIsPainted();
};

// Each row opens a preview of count pages and plays the steps in order. It then expects the
// 1-based page shown, the text in the number field, and whether the previous and next buttons are
// enabled.
void TestPrintPreview::navigation_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("steps"); // "next", "prev", "enter:TEXT"
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");

    QTest::newRow("one page, opened") << 1 << QStringList{} << 1 << "1" << false << false;
    QTest::newRow("one page, 1 entered") << 1 << QStringList{"enter:1"} << 1 << "1" << false << false;
    QTest::newRow("five pages, opened") << 5 << QStringList{} << 1 << "1" << false << true;
    QTest::newRow("last page entered") << 5 << QStringList{"enter:5"} << 5 << "5" << true << false;
    QTest::newRow("last, then 1 entered")
        << 5 << QStringList{"enter:5", "enter:1"} << 1 << "1" << false << true;
    QTest::newRow("middle page entered") << 5 << QStringList{"enter:3"} << 3 << "3" << true << true;
    // Entering 0 after moving to page 2 leaves page 2 shown and puts "2" back in the field. The
    // rows for a number above the count, an empty field and a non-numeric entry likewise keep the
    // current page.
    QTest::newRow("0 refused") << 5 << QStringList{"next", "enter:0"} << 2 << "2" << true << true;
    QTest::newRow("above the count refused")
        << 5 << QStringList{"enter:4", "enter:6"} << 4 << "4" << true << true;
    QTest::newRow("empty field refused") << 5 << QStringList{"next", "enter:"} << 2 << "2" << true << true;
    QTest::newRow("not a number refused") << 5 << QStringList{"enter:три"} << 1 << "1" << false << true;
    // Blanks around the number are expected to be ignored: " 2 " moves to page 2 and the field
    // then shows "2".
    QTest::newRow("blanks around a number") << 5 << QStringList{"enter: 2 "} << 2 << "2" << true << true;
    QTest::newRow("next to the end") << 3 << QStringList{"next", "next"} << 3 << "3" << true << false;
    QTest::newRow("back from 2 to 1") << 3 << QStringList{"next", "prev"} << 1 << "1" << false << true;
}

void TestPrintPreview::navigation()
{
    QFETCH(int, count);
    QFETCH(QStringList, steps);
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(bool, previous);
    QFETCH(bool, next);

    rt::PagedDocument doc;
    doc.setDocument(outfix::numberedPages(count));
    TForm5 preview;
    preview.setPages(&doc);
    preview.show();
    // Right after show, CountPages must equal the document's page count.
    QCOMPARE(preview.CountPages, count);

    for (const QString& step : steps) {
        if (step == QLatin1String("next")) {
            // The button must be enabled before the click. A click on a disabled button does
            // nothing, so the row would otherwise pass without testing navigation.
            QVERIFY(preview.ToolButton5->isEnabled());
            QTest::mouseClick(preview.ToolButton5, Qt::LeftButton);
        } else if (step == QLatin1String("prev")) {
            QVERIFY(preview.ToolButton4->isEnabled());
            QTest::mouseClick(preview.ToolButton4, Qt::LeftButton);
        } else {
            // Drops the six-character "enter:" prefix, so "enter:3" types "3" and a bare "enter:"
            // leaves the field empty before Return.
            preview.KNumberEdit1->setText(step.mid(6));
            QTest::keyClick(preview.KNumberEdit1, Qt::Key_Return);
        }
    }
    QCOMPARE(preview.currentPage(), page);
    // The picture widget counts pages from 0 while the form counts from 1. Page 3 on the form is
    // therefore index 2 there.
    QCOMPARE(preview.SRVPreview1->currentPage(), page - 1);
    QCOMPARE(preview.KNumberEdit1->text(), field);
    QCOMPARE(preview.ToolButton4->isEnabled(), previous);
    QCOMPARE(preview.ToolButton5->isEnabled(), next);
    // The caption carries the current page and the page count; for the middle-page row these are 3
    // and 5.
    QCOMPARE(preview.windowTitle(),
             QStringLiteral("Предварительный просмотр (%1 страницы из %2)").arg(page).arg(count));
}

// The preview is closed on page 3, and the document then grows to 6 pages. Showing it again must
// start at page 1, with the new count in the field and the caption.
void TestPrintPreview::reopenStartsAtFirstPage()
{
    rt::PagedDocument doc;
    doc.setDocument(outfix::numberedPages(4));
    TForm5 preview;
    preview.setPages(&doc);
    preview.show();
    preview.KNumberEdit1->setText(QStringLiteral("3"));
    QTest::keyClick(preview.KNumberEdit1, Qt::Key_Return);
    QCOMPARE(preview.currentPage(), 3);
    preview.close();
    QVERIFY(!preview.isVisible());
    QCOMPARE(preview.CountPages, 4); // kept while hidden

    doc.setDocument(outfix::numberedPages(6));
    preview.show();
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(preview.CountPages, 6);
    QCOMPARE(preview.KNumberEdit1->text(), QStringLiteral("1"));
    QCOMPARE(preview.windowTitle(), QStringLiteral("Предварительный просмотр (1 страницы из 6)"));
}

void TestPrintPreview::pageShownIsPainted()
{
    // A page with a black block at its top left: the preview's picture has
    // it on page 1 and not on page 2 (a blank page).
    rt::PagedDocument doc;
    rt::Document d = outfix::numberedPages(2);
    // Forty full-block characters make a dark bar at the top of page 1. Page 2 gets only a space,
    // so nothing dark should be painted on it.
    d.body[0].paragraph().items = {rt::TextItem{0, QString(40, QChar(0x2588)), QString(), false}};
    d.body[1].paragraph().items = {rt::TextItem{0, QStringLiteral(" "), QString(), false}};
    doc.setDocument(d);
    TForm5 preview;
    preview.setPages(&doc);
    preview.resize(600, 500);
    preview.show();
    // Counts pixels with a gray value below 100 in the top quarter of the page rectangle. The
    // rectangle is shrunk by 2 pixels on each side so the page's border is not counted.
    const auto darkShare = [&preview] {
        const QImage shot = preview.SRVPreview1->grab().toImage();
        const QRect page = preview.SRVPreview1->pageRect().toAlignedRect().adjusted(2, 2, -2, -2);
        int dark = 0;
        for (int y = page.top(); y < page.top() + page.height() / 4; ++y)
            for (int x = page.left(); x < page.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 100;
        return dark;
    };
    // Page 1 must show more than 50 dark pixels, and none may remain after next shows page 2. This
    // proves the painted picture follows the page switch, not only the counters.
    QVERIFY(darkShare() > 50);
    QTest::mouseClick(preview.ToolButton5, Qt::LeftButton);
    QCOMPARE(darkShare(), 0);
}

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
