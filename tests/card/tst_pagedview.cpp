/*
 * Tests how a rich-text document is cut into pages and how the widgets show those pages.
 * PagedDocument lays a document out for a page setup, reports each page's text and paints each
 * page. PagedView shows the pages with zoom, measure units, margins and read-only key and mouse
 * handling. GeneralView links toolbar controls, rulers and thumbnails to its PagedView. Most
 * layout checks render a page to an image and count dark or red pixels in a rectangle, so the
 * tests judge what is painted rather than internal geometry, and each test builds its own document
 * and view.
 */
#include "bench/common/LessonTableGenerator.h"
#include "card/GeneralView.h"
#include "richtext/layout/PagedDocument.h"
#include "richtext/widgets/PageRuler.h"
#include "richtext/widgets/PageThumbnails.h"
#include "richtext/widgets/PagedView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// Points per centimetre: 72 points per inch over 2.54 cm per inch, about 28.35, so a 2 cm margin
// is about 56.69 pt.
const double kCm = 72 / 2.54;

// Builds a paragraph with one text run; `style` goes into the TextItem's first field, the index
// that findOrAppendText returns in paragraphIndentsAreHonoured, and the default 0 is the first
// text style.
rt::Paragraph para(const QString& text, int style = 0)
{
    rt::Paragraph p;
    p.items.push_back(rt::TextItem{style, text, QString(), false});
    return p;
}

// One paragraph per line, "Строка 1" to "Строка count", so page texts can be compared with the
// exact expected sequence.
rt::Document lines(int count)
{
    rt::Document doc;
    for (int i = 0; i < count; ++i)
        doc.body.push_back(para(QStringLiteral("Строка %1").arg(i + 1)));
    return doc;
}

// The same margin on all four sides; the paper is left at the PageSetup default.
rt::PageSetup setup(QPageLayout::Orientation orientation, double marginCm)
{
    rt::PageSetup s;
    s.orientation = orientation;
    s.marginsPt = QMarginsF(marginCm * kCm, marginCm * kCm, marginCm * kCm, marginCm * kCm);
    return s;
}

// Landscape with 0.21 cm side margins and 1 cm top and bottom margins; the margin and header-band
// pixel checks below rely on that 1 cm top and bottom.
rt::PageSetup cardSetup()
{
    rt::PageSetup s;
    s.orientation = QPageLayout::Landscape;
    s.marginsPt = QMarginsF(0.21 * kCm, kCm, 0.21 * kCm, kCm);
    return s;
}

// The image is the page size in points times pixelsPerPoint: 0.75 matches 96 screen pixels per 72
// points, and 1.0 makes one pixel one point, which paragraphIndentsAreHonoured uses to read
// indents straight off pixel columns.
QImage render(const rt::PagedDocument& doc, int page, double pixelsPerPoint = 0.75)
{
    const QSizeF size = doc.pageSizePt() * pixelsPerPoint;
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.paintPage(&painter, page, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}

// Pixels of `rect` that `match` accepts.
int pixelsIn(const QImage& image, const QRect& rect, bool (*match)(QRgb))
{
    int count = 0;
    // Clamping to the image lets callers pass rectangles that run past its edges, such as the
    // bottom margin strip, without reading out-of-range pixels.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (match(image.pixel(x, y)))
                ++count;
        }
    }
    return count;
}

int inkIn(const QImage& image, const QRect& rect)
{
    // Grey below 200 counts anti-aliased glyph edges as ink while the white fill does not count.
    return pixelsIn(image, rect, [](QRgb c) { return qGray(c) < 200; });
}

int redIn(const QImage& image, const QRect& rect)
{
    // Strong red with little green or blue: matches the red cell backgrounds of
    // headerRowsArePainted but not black text.
    return pixelsIn(image, rect, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; });
}

// pageText separates lines with newlines; SkipEmptyParts drops blank lines so empty cells or
// paragraphs add no entries to compare.
QStringList allLines(const rt::PagedDocument& doc)
{
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p)
        out += doc.pageText(p).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return out;
}

// A table whose one body row is taller than two pages: 200 numbered lines
// in its second cell and a middle-aligned first cell.
rt::Document tallRow(int headerRows)
{
    rt::Document doc;
    rt::Table t = rt::Table::make(2, 2, 200);
    // With 1 the first row is a header row, which rowTallerThanAPageBreaksInsideIt expects at the
    // top of every page.
    t.headerRows = headerRows;
    t.at(0, 0).body = {para(QStringLiteral("Заголовок А"))};
    t.at(0, 1).body = {para(QStringLiteral("Заголовок Б"))};
    t.at(1, 0).body = {para(QStringLiteral("середина"))};
    // Middle alignment is what the test checks: a cell whose row breaks across pages must still
    // show its text on the first page.
    t.at(1, 0).valign = rt::VAlign::Middle;
    // Emptied first so the cell holds exactly the 200 lines the test expects, in order.
    t.at(1, 1).body.clear();
    for (int i = 1; i <= 200; ++i)
        t.at(1, 1).body.push_back(para(QStringLiteral("строка %1").arg(i)));
    doc.body.push_back(t);
    return doc;
}

} // namespace

class TestPagedView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Portrait with 1 cm margins is the baseline; landscape has a shorter text area and 5 cm
    // margins a smaller one, so both must need more pages for the same 300 lines.
    void pageCountFollowsThePage()
    {
        rt::PagedDocument doc;
        doc.setDocument(lines(300));
        doc.setPageSetup(setup(QPageLayout::Portrait, 1));
        const int portrait = doc.pageCount();
        doc.setPageSetup(setup(QPageLayout::Landscape, 1));
        const int landscape = doc.pageCount();
        doc.setPageSetup(setup(QPageLayout::Portrait, 5));
        const int wideMargins = doc.pageCount();
        QVERIFY(portrait >= 5);
        QVERIFY2(landscape > portrait, qPrintable(QStringLiteral("%1 %2").arg(landscape).arg(portrait)));
        QVERIFY2(wideMargins > portrait, qPrintable(QStringLiteral("%1 %2").arg(wideMargins).arg(portrait)));
        // Every line once, in order, whatever the page.
        QStringList expected;
        for (int i = 0; i < 300; ++i)
            expected << QStringLiteral("Строка %1").arg(i + 1);
        // Comparing the full ordered list shows no line is lost, repeated or moved at any page
        // break.
        QCOMPARE(allLines(doc), expected);
    }

    // Values are in points; with 36 pt page margins and rendering at one pixel per point, ink
    // starts at 36 plus the indent. Hanging: left 144 and first −72 put the first line at
    // 36+144−72=108 and the next at 36+144=180.
    void paragraphIndentsAreHonoured_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("right");
        QTest::addColumn<int>("firstInk");  // pixels (points) from the page's left edge
        QTest::addColumn<int>("secondInk"); // the paragraph's second line
        QTest::newRow("none") << 0.0 << 0.0 << 0.0 << 36 << 36;
        QTest::newRow("left indent") << 72.0 << 0.0 << 0.0 << 108 << 108;
        QTest::newRow("first line") << 0.0 << 72.0 << 0.0 << 108 << 36;
        QTest::newRow("hanging") << 144.0 << -72.0 << 0.0 << 108 << 180;
        QTest::newRow("right indent keeps the left") << 0.0 << 0.0 << 200.0 << 36 << 36;
    }

    void paragraphIndentsAreHonoured()
    {
        QFETCH(double, left);
        QFETCH(double, first);
        QFETCH(double, right);
        QFETCH(int, firstInk);
        QFETCH(int, secondInk);
        rt::Document d;
        rt::ParaStyle indented;
        indented.leftIndentPt = left;
        indented.firstIndentPt = first;
        indented.rightIndentPt = right;
        // findOrAppendPara returns the style's index, which the paragraph takes as paraNo.
        const int style = d.styles.findOrAppendPara(indented);
        rt::TextStyle big;
        // 20 pt text sets the line pitch that the probe bands at y 38 and 62 assume; 60 repeated
        // words make the paragraph wrap so a second line exists.
        big.sizePt = 20;
        const int text = d.styles.findOrAppendText(big);
        rt::Paragraph p =
            para(QStringLiteral("Широкий абзац ") + QString(QStringLiteral("слово ")).repeated(60), text);
        p.paraNo = style;
        d.body.push_back(p);
        rt::PagedDocument doc;
        // A zero margin is set first, then replaced with 36 pt on every side to match the expected
        // ink columns.
        rt::PageSetup s = setup(QPageLayout::Portrait, 0);
        s.marginsPt = QMarginsF(36, 36, 36, 36);
        doc.setPageSetup(s);
        doc.setDocument(d);
        const QImage image = render(doc, 0, 1.0);
        // Scans columns left to right and returns the first x with any ink in the band, or −1 if
        // the band is blank.
        const auto inkStart = [&](int top, int height) {
            for (int x = 0; x < image.width(); ++x) {
                if (inkIn(image, QRect(x, top, 1, height)) > 0)
                    return x;
            }
            return -1;
        };
        const int firstLine = inkStart(38, 20);
        const int secondLine = inkStart(62, 20);
        // Four pixels of slack cover the gap between a glyph's origin and its first inked pixel.
        QVERIFY2(firstLine >= firstInk && firstLine <= firstInk + 4, qPrintable(QString::number(firstLine)));
        QVERIFY2(secondLine >= secondInk && secondLine <= secondInk + 4,
                 qPrintable(QString::number(secondLine)));
        // Nothing beyond the right indent.
        const int rightEdge = image.width() - 36 - int(right);
        // Starts two pixels past the right text edge and covers 200 rows below the top margin;
        // with right 200 no ink may appear right of width−236+2.
        QCOMPARE(inkIn(image, QRect(rightEdge + 2, 36, image.width() - rightEdge - 2, 200)), 0);
    }

    // A document always has at least one page, both before any document is set and for an empty
    // one, and that page's text is empty.
    void emptyDocumentHasOnePage()
    {
        rt::PagedDocument doc;
        QCOMPARE(doc.pageCount(), 1);
        doc.setDocument(rt::Document());
        QCOMPARE(doc.pageCount(), 1);
        QCOMPARE(doc.pageText(0), QString());
    }

    void pageBreaks()
    {
        rt::Document d = lines(3);
        d.body[1].paragraph().pageBreakBefore = true;
        rt::Table t = rt::Table::make(1, 1);
        t.at(0, 0).body = {para(QStringLiteral("таблица"))};
        t.pageBreakBefore = true;
        d.body.push_back(t);
        rt::PagedDocument doc;
        doc.setDocument(d);
        QCOMPARE(doc.pageCount(), 3);
        QCOMPARE(doc.pageText(0), QStringLiteral("Строка 1"));
        QCOMPARE(doc.pageText(1), QStringLiteral("Строка 2\nСтрока 3"));
        QCOMPARE(doc.pageText(2), QStringLiteral("таблица"));

        // A break at the very start opens no empty page.
        rt::Document first;
        // The table keeps pageBreakBefore, but as the first block it must not open an empty page
        // ahead of itself.
        first.body.push_back(t);
        doc.setDocument(first);
        QCOMPARE(doc.pageCount(), 1);
    }

    void headerRowsRepeatOnEveryPage_data()
    {
        QTest::addColumn<int>("headerRows");
        QTest::newRow("three header rows") << 3;
        QTest::newRow("no header rows") << 0;
    }

    void headerRowsRepeatOnEveryPage()
    {
        QFETCH(int, headerRows);
        rt::Document table = benchgen::makeLessonTable({20, 3, 7});
        // Overrides the generated table's header row count so both cases run on the same table.
        table.body.front().table().headerRows = headerRows;
        rt::PagedDocument doc;
        doc.setPageSetup(cardSetup());
        doc.setDocument(table);
        const int pages = doc.pageCount();
        QVERIFY(pages >= 3);
        int headers = 0;
        for (int p = 0; p < pages; ++p) {
            const QString text = doc.pageText(p);
            // "Этап урока" is taken as the marker of the header row's text on a page.
            if (text.contains(QStringLiteral("Этап урока"))) {
                ++headers;
                // "Коммуни-" at a line's end: the word is broken at a syllable.
                QVERIFY(QString(text)
                            .replace(QStringLiteral("-\n"), QString())
                            .contains(QStringLiteral("Коммуник")));
            }
        }
        // The header is on the first page and, when repeated, on every page.
        QCOMPARE(headers, headerRows > 0 ? pages : 1);
        // Even without header rows, the first row still appears once, on the first page.
        QVERIFY(doc.pageText(0).contains(QStringLiteral("Этап урока")));
    }

    // Paints the first row red and looks at page 2 just below the 1 cm top margin:
    // qRound(28.35×0.75)=21, so rows 23 to 32. Red there means the header row was repeated; with
    // no header rows that band holds body rows, which are not red.
    void headerRowsArePainted()
    {
        rt::Document table = benchgen::makeLessonTable({20, 3, 7});
        rt::Table& t = table.body.front().table();
        for (int c = 0; c < t.cols; ++c)
            t.at(0, c).background = QColor(Qt::red);
        rt::PagedDocument doc;
        doc.setPageSetup(cardSetup());
        doc.setDocument(table);
        const double s = 0.75;
        const QRect belowTopMargin(0, qRound(kCm * s) + 2, qRound(doc.pageSizePt().width() * s), 10);
        QVERIFY(redIn(render(doc, 1, s), belowTopMargin) > 0);
        // `t` refers into `table`, so clearing its header rows and setting the document again lays
        // the changed table out anew.
        t.headerRows = 0;
        doc.setDocument(table);
        QCOMPARE(redIn(render(doc, 1, s), belowTopMargin), 0);
    }

    void paginationLosesAndRepeatsNothing()
    {
        // Header rows are set to 0 so no repeated header lines make the paged list longer than the
        // single-page one.
        rt::Document table = benchgen::makeLessonTable({25, 2, 3});
        table.body.front().table().headerRows = 0;
        rt::PagedDocument pages;
        pages.setPageSetup(cardSetup());
        pages.setDocument(table);
        QVERIFY(pages.pageCount() >= 4);
        // The same cells on one page tall enough for all of them.
        rt::PagedDocument tall;
        rt::PageSetup s = cardSetup();
        // A portrait page 842 pt wide and 19000 pt tall, meant to hold every row on one page,
        // which the next check asserts.
        s.paper = QPageSize(QSizeF(842, 19000), QPageSize::Point, QString(), QPageSize::ExactMatch);
        s.orientation = QPageLayout::Portrait;
        tall.setPageSetup(s);
        tall.setDocument(table);
        QCOMPARE(tall.pageCount(), 1);
        QStringList broken = allLines(pages);
        QStringList whole = allLines(tall);
        // Sorting compares the two lists as multisets: rows split across pages may reorder lines
        // between cells, but each line must occur equally often.
        std::sort(broken.begin(), broken.end());
        std::sort(whole.begin(), whole.end());
        QCOMPARE(broken, whole);
    }

    void rowTallerThanAPageBreaksInsideIt()
    {
        rt::PagedDocument doc;
        doc.setPageSetup(setup(QPageLayout::Portrait, 2));
        doc.setDocument(tallRow(1));
        // The single body row holds 200 lines and must split inside itself across at least three
        // pages.
        QVERIFY(doc.pageCount() >= 3);
        QStringList cell;
        for (const QString& line : allLines(doc)) {
            if (line.startsWith(QStringLiteral("строка ")))
                cell << line;
        }
        QStringList expected;
        for (int i = 1; i <= 200; ++i)
            expected << QStringLiteral("строка %1").arg(i);
        QCOMPARE(cell, expected);
        // With one header row, every page must begin with the header cells' text.
        for (int p = 0; p < doc.pageCount(); ++p)
            QVERIFY(doc.pageText(p).startsWith(QStringLiteral("Заголовок А\nЗаголовок Б")));
        // The broken middle-aligned cell stays at the top, on its page.
        QVERIFY(doc.pageText(0).contains(QStringLiteral("середина")));
    }

    void nothingIsDrawnInTheMargins()
    {
        rt::PagedDocument doc;
        doc.setPageSetup(cardSetup());
        doc.setDocument(benchgen::makeLessonTable({12, 2, 5}));
        const double s = 0.75;
        const QSize page = (doc.pageSizePt() * s).toSize();
        // int(28.35×0.75)−1 = 20 pixels: a strip one pixel inside the 1 cm margin, checked at the
        // top and bottom of every page.
        const int margin = int(kCm * s) - 1;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const QImage image = render(doc, p, s);
            QCOMPARE(inkIn(image, QRect(0, 0, page.width(), margin)), 0);
            QCOMPARE(inkIn(image, QRect(0, page.height() - margin, page.width(), margin)), 0);
        }
    }

    void pageNumbers()
    {
        rt::PagedDocument doc;
        doc.setPageSetup(setup(QPageLayout::Portrait, 2));
        doc.setDocument(lines(200));
        const double s = 0.75;
        const QSize page = (doc.pageSizePt() * s).toSize();
        // A band inside the 2 cm bottom margin, 2 pixels in from each edge: int(2×28.35×0.75)=42,
        // so it starts at height−40 and is 38 pixels tall.
        const QRect bottomBand(0, page.height() - int(2 * kCm * s) + 2, page.width(), int(2 * kCm * s) - 4);
        QCOMPARE(inkIn(render(doc, 1, s), bottomBand), 0);
        const quint64 before = doc.revision();
        doc.setPageNumbersVisible(true);
        // revision() must rise when page number display changes, so cached renders can be told to
        // repaint.
        QVERIFY(doc.revision() > before);
        QVERIFY(inkIn(render(doc, 1, s), bottomBand) > 0);
        // Centred: the number's ink lies in the middle third.
        const QImage image = render(doc, 1, s);
        // Ink in neither the left nor the right third means the page number is centred.
        QCOMPARE(inkIn(image, QRect(0, bottomBand.top(), page.width() / 3, bottomBand.height())), 0);
        QCOMPARE(inkIn(image,
                       QRect(2 * page.width() / 3, bottomBand.top(), page.width() / 3, bottomBand.height())),
                 0);
    }

    void samePagesAtAnyResolution()
    {
        // Screen, preview and print paint the same layout: the ink of a page
        // scaled down matches the ink of the page painted small.
        rt::PagedDocument doc;
        doc.setPageSetup(cardSetup());
        doc.setDocument(benchgen::makeLessonTable({6, 2, 9}));
        const QImage small = render(doc, 1, 0.5);
        const QImage large =
            render(doc, 1, 2.0).scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int differing = 0;
        // Compares 4-pixel strips only by whether they hold any ink, so anti-aliasing differences
        // between scales don't count; fewer than one strip in forty of the page height may differ.
        for (int y = 0; y < small.height(); y += 4) {
            const int a = inkIn(small, QRect(0, y, small.width(), 4));
            const int b = inkIn(large, QRect(0, y, large.width(), 4));
            if ((a == 0) != (b == 0))
                ++differing;
        }
        QVERIFY2(differing < small.height() / 40, qPrintable(QString::number(differing)));
    }

    void viewMarginsAndUnits()
    {
        rt::PagedView view;
        QVERIFY(view.setPageSetup(setup(QPageLayout::Portrait, 2)));
        QSignalSpy setupSpy(&view, &rt::PagedView::pageSetupChanged);
        // margins() reports in the current unit: 2 cm reads as 2/2.54, about 0.787 inch.
        view.setMeasureUnit(rt::MeasureUnit::Inches);
        QVERIFY(qAbs(view.margins().left() - 2 / 2.54) < 1e-9);
        QVERIFY(view.setMargins(QMarginsF(1, 0.5, 1, 0.5)));
        // One inch is 72 points, so a 1 inch margin is stored as 72 pt.
        QVERIFY(qAbs(view.pageSetup().marginsPt.left() - 72) < 1e-9);
        QCOMPARE(setupSpy.count(), 1);
        // No text area: refused, nothing changes.
        QVERIFY(!view.setMargins(QMarginsF(4, 0.5, 4.5, 0.5)));
        QVERIFY(qAbs(view.pageSetup().marginsPt.left() - 72) < 1e-9);
        QCOMPARE(setupSpy.count(), 1);
        view.setMeasureUnit(rt::MeasureUnit::Pixels);
        // In pixels one inch is 96, so the 1 inch margin reads 96.
        QVERIFY(qAbs(view.margins().left() - 96) < 1e-9);
    }

    void updatesAreHeldUntilTheEnd()
    {
        rt::PagedView view;
        QSignalSpy pages(&view, &rt::PagedView::pagesChanged);
        QSignalSpy setup(&view, &rt::PagedView::pageSetupChanged);
        // Between beginUpdate and endUpdate the changes are gathered: no pagesChanged fires until
        // the end, then one pagesChanged and one pageSetupChanged despite three setup changes.
        view.beginUpdate();
        view.setDocument(lines(50));
        view.setOrientation(QPageLayout::Landscape);
        view.setPaperSize(QPageSize(QPageSize::A5));
        view.setPageNumbersVisible(true);
        QCOMPARE(pages.count(), 0);
        view.endUpdate();
        QCOMPARE(pages.count(), 1);
        QCOMPARE(setup.count(), 1);
    }

    void zoom()
    {
        rt::PagedView view;
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setDocument(lines(400));
        QCOMPARE(view.zoomPercent(), rt::PagedView::kDefaultZoomPercent);
        QSignalSpy zoomed(&view, &rt::PagedView::zoomChanged);

        view.setZoomMode(rt::PagedView::ZoomMode::PageWidth);
        // Page width mode fits the page between two gaps; the second bound below allows for a
        // vertical scroll bar taking part of the viewport.
        const int room = view.viewport()->width() - 2 * rt::PagedView::kPageGap;
        QVERIFY2(qAbs(view.pageRect(0).width() - room) <= 1.5 ||
                     qAbs(view.pageRect(0).width() - (room - view.verticalScrollBar()->width())) <= 1.5,
                 qPrintable(QString::number(view.pageRect(0).width())));
        view.setZoomMode(rt::PagedView::ZoomMode::WholePage);
        QVERIFY(view.pageRect(0).height() <= view.viewport()->height() - 2 * rt::PagedView::kPageGap + 1);
        // The whole page must fit in height, and either fill the height or be limited by the
        // width, within 20 pixels.
        QVERIFY(view.pageRect(0).height() >= view.viewport()->height() - 2 * rt::PagedView::kPageGap - 2 ||
                view.pageRect(0).width() >= view.viewport()->width() - 2 * rt::PagedView::kPageGap - 20);

        view.setZoomPercent(100);
        QCOMPARE(view.zoomMode(), rt::PagedView::ZoomMode::Percent);
        // At 100 % a page is its width in points times 96/72 pixels.
        QVERIFY(qAbs(view.pageRect(0).width() - view.pageSetup().pageSizePt().width() * 96 / 72) < 0.01);

        // "Страница целиком" from the middle of a document shows the page
        // that was in the middle, all of it.
        QVERIFY(view.pageCount() >= 4);
        view.scrollToPage(2);
        // Scrolls 60 % of the way into page 2 so the current page is mid-document before switching
        // to whole-page zoom.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() +
                                           int(view.pageRect(2).height() * 0.6));
        const int middle = view.currentPage();
        view.setZoomMode(rt::PagedView::ZoomMode::WholePage);
        QCOMPARE(view.currentPage(), middle);
        const QRectF whole = view.pageRect(middle);
        QVERIFY2(QRectF(view.viewport()->rect()).contains(whole), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                                 .arg(whole.x())
                                                                                 .arg(whole.y())
                                                                                 .arg(whole.width())
                                                                                 .arg(whole.height())));
        view.setZoomPercent(100);
        // Ctrl+wheel: ten points a notch, within bounds.
        QWheelEvent up(QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 240),
                       Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        // An angle delta of 240 is two wheel notches of 120; the zoom goes from 100 to 120, ten
        // percent a notch.
        QApplication::sendEvent(view.viewport(), &up);
        QCOMPARE(view.zoomPercent(), 120.0);
        view.setZoomPercent(1000);
        QCOMPARE(view.zoomPercent(), rt::PagedView::kMaxZoomPercent);
        view.setZoomPercent(1);
        QCOMPARE(view.zoomPercent(), rt::PagedView::kMinZoomPercent);
        // Counts zoom signals from every mode or percent change above, including both clamped
        // settings.
        QVERIFY(zoomed.count() >= 5);
    }

    void readOnlyAndPageTips()
    {
        QWidget parent;
        int reachedParent = 0;
        // Counts key presses that reach the parent; returning false lets every event through, so
        // the count shows whether the view passed a key on.
        struct Counter : QObject
        {
            int* count;
            explicit Counter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress)
                    ++*count;
                return false;
            }
        } counter(&reachedParent);
        parent.installEventFilter(&counter);
        auto* view = new rt::PagedView(&parent);
        parent.resize(800, 600);
        view->resize(800, 600);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const rt::Document content = lines(400);
        view->setDocument(content);
        QSignalSpy pages(view, &rt::PagedView::pagesChanged);
        QSignalSpy clicks(view, &rt::PagedView::clicked);
        view->setFocus();
        QTest::keyClicks(view, QStringLiteral("text"));
        QKeyEvent cyrillic(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(view, &cyrillic);
        // The view accepts even a key with no key code, so typed text never reaches the parent.
        QVERIFY(cyrillic.isAccepted());
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClick(view, Qt::Key_Delete);
        QTest::keyClick(view, Qt::Key_Return);
        // Typing, deleting and Return leave the document unchanged and the pages not re-laid-out:
        // the view is read-only.
        QCOMPARE(view->document(), content);
        QCOMPARE(pages.count(), 0);
        QCOMPARE(reachedParent, 0);
        // Keys scroll.
        QTest::keyClick(view, Qt::Key_PageDown);
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        // A click is reported and selects nothing.
        const QPoint inPage = view->pageRect(0).center().toPoint();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, inPage);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(view->pageAt(inPage), 0);
        // (2, 2) lies in the gap around the pages, where pageAt returns −1.
        QCOMPARE(view->pageAt(QPoint(2, 2)), -1);
        view->scrollToPage(2);
        QCOMPARE(view->currentPage(), 2);
        QCOMPARE(view->pageAt(view->pageRect(2).center().toPoint()), 2);
    }

    void generalViewControls()
    {
        GeneralView general;
        general.resize(1200, 800);
        general.show();
        QVERIFY(QTest::qWaitForWindowExposed(&general));
        rt::PagedView* view = general.SRichViewEdit1;
        view->setDocument(lines(300));
        QVERIFY(view->setPageSetup(setup(QPageLayout::Portrait, 1)));

        // Units box: the list, the default and the view's unit.
        QCOMPARE(general.ComboBox24->count(), 6);
        QCOMPARE(general.ComboBox24->currentText(), QStringLiteral("см"));
        // Index 2 of the units box is millimetres, so the 1 cm top margin reads as 10.
        general.ComboBox24->setCurrentIndex(2);
        general.ComboBox24Click();
        QCOMPARE(view->measureUnit(), rt::MeasureUnit::Millimeters);
        QVERIFY(qAbs(view->margins().top() - 10) < 1e-9);

        // Thumbnails panel.
        QVERIFY(general.Panel24->isVisible());
        // CheckBox5 hides and shows the thumbnails panel Panel24.
        general.CheckBox5->click();
        QVERIFY(!general.Panel24->isVisible());
        general.CheckBox5->click();
        QVERIFY(general.Panel24->isVisible());

        // Page numbers button: changes the card, follows the view.
        view->setPageNumbersVisible(true);
        QVERIFY(general.ToolButton62->isChecked());
        QCOMPARE(general.ToolButton62->toolTip(), QStringLiteral("Отображать номера страниц"));
        QSignalSpy changed(&general, &GeneralView::changed);
        // Clicking the button toggles page numbers on the view and emits the card's changed signal
        // once per click.
        general.ToolButton62->click();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!view->pageNumbersVisible());
        QVERIFY(!general.ToolButton62->isChecked());
        QCOMPARE(view->pageNumberFont().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(view->pageNumberFont().pointSize(), 12);
        general.ToolButton62->click();
        QCOMPARE(changed.count(), 2);
        QVERIFY(view->pageNumbersVisible());
        QVERIFY(general.ToolButton62->isChecked());

        // Layout buttons.
        QCOMPARE(general.DraftLayoutButton->toolTip(), QStringLiteral("Отобразить как черновик"));
        QCOMPARE(general.WebLayoutButton->toolTip(), QStringLiteral("Отобразить как веб-страницу"));
        QCOMPARE(general.PrintLayoutButton->toolTip(),
                 QStringLiteral("Отобразить в режиме разметки страницы"));
        general.DraftLayoutButton->click();
        QCOMPARE(view->layoutMode(), rt::PagedView::LayoutMode::Draft);
        QVERIFY(!general.PrintLayoutButton->isChecked());
        // The draft shows text areas only: one page's box is its text area.
        QVERIFY(qAbs(view->pageRect(0).height() -
                     view->pageSetup().textRectPt().height() * view->pixelsPerPoint()) < 0.01);
        general.WebLayoutButton->click();
        QCOMPARE(view->layoutMode(), rt::PagedView::LayoutMode::Web);
        general.PrintLayoutButton->click();
        QCOMPARE(view->layoutMode(), rt::PagedView::LayoutMode::Print);
        QVERIFY(general.PrintLayoutButton->isChecked());

        // Zoom menu.
        QMenu* menu = general.ZoomButton->menu();
        QStringList items;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator())
                items << a->text();
        }
        QCOMPARE(items, (QStringList{"25%", "50%", "75%", "100%", "150%", "По ширине страницы",
                                     "Страница целиком"}));
        QCOMPARE(general.ZoomButton->text(), QStringLiteral("66%"));
        // Action 1 is "50%", the second entry of the list checked above.
        menu->actions().at(1)->trigger();
        QCOMPARE(view->zoomPercent(), 50.0);
        QCOMPARE(general.ZoomButton->text(), QStringLiteral("50%"));
        // The last action is "Страница целиком", the whole-page mode.
        menu->actions().last()->trigger();
        QCOMPARE(view->zoomMode(), rt::PagedView::ZoomMode::WholePage);

        // Thumbnails bring their page into the view.
        view->setZoomPercent(100);
        // Clicking the third thumbnail makes page index 2 current in the view.
        const QRect third = general.SRVPageScroll1->thumbnailRect(2);
        QTest::mouseClick(general.SRVPageScroll1->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(view->currentPage(), 2);
    }

    void rulerDragsAMargin()
    {
        GeneralView general;
        general.resize(1200, 800);
        general.show();
        QVERIFY(QTest::qWaitForWindowExposed(&general));
        rt::PagedView* view = general.SRichViewEdit1;
        view->setDocument(lines(40));
        QVERIFY(view->setPageSetup(setup(QPageLayout::Portrait, 2)));
        view->setZoomPercent(100);
        rt::PageRuler* ruler = general.SclRVRuler1;
        QCOMPARE(ruler->orientation(), Qt::Horizontal);
        const rt::PageRuler::Span span = ruler->span();
        QVERIFY(span.valid);
        // The ruler's text edge sits over the page's text edge in the view.
        const QPoint viewEdge =
            view->viewport()->mapTo(&general, QPoint(qRound(view->pageRect(view->currentPage()).left()), 0));
        const QPoint rulerPage = ruler->mapTo(&general, QPoint(qRound(span.pageStart), 0));
        QVERIFY(qAbs(viewEdge.x() - rulerPage.x()) <= 1);

        const int y = ruler->height() / 2;
        const QPoint grip(qRound(span.textStart), y);
        QTest::mousePress(ruler, Qt::LeftButton, {}, grip);
        QTest::mouseMove(ruler, grip + QPoint(48, 0));
        // While dragging, the margin is still 2 cm; only the release applies it.
        QCOMPARE(view->pageSetup().marginsPt.left(), 2 * kCm); // applied on release only
        QTest::mouseRelease(ruler, Qt::LeftButton, {}, grip + QPoint(48, 0));
        // 48 pixels at 100 % are half an inch.
        QVERIFY2(qAbs(view->pageSetup().marginsPt.left() - (2 * kCm + 36)) < 1.0,
                 qPrintable(QString::number(view->pageSetup().marginsPt.left())));
        QCOMPARE(view->pageSetup().marginsPt.right(), 2 * kCm);

        rt::PageRuler* vertical = general.SclRVRuler2;
        const rt::PageRuler::Span vspan = vertical->span();
        QVERIFY(vspan.valid);
        const QPoint bottom(vertical->width() / 2, qRound(vspan.textEnd));
        QTest::mousePress(vertical, Qt::LeftButton, {}, bottom);
        // Dragging the bottom text edge up 96 pixels at 100 % adds one inch, 72 pt, to the bottom
        // margin.
        QTest::mouseMove(vertical, bottom - QPoint(0, 96));
        QTest::mouseRelease(vertical, Qt::LeftButton, {}, bottom - QPoint(0, 96));
        QVERIFY(qAbs(view->pageSetup().marginsPt.bottom() - (2 * kCm + 72)) < 1.0);
    }

    void displayModes()
    {
        rt::PagedView view;
        // Page preview is the default; toggling switches between it and editing and signals each
        // change.
        QCOMPARE(view.displayMode(), rt::PagedView::DisplayMode::PagePreview);
        QSignalSpy spy(&view, &rt::PagedView::displayModeChanged);
        view.toggleDisplayMode();
        QCOMPARE(view.displayMode(), rt::PagedView::DisplayMode::Editing);
        view.toggleDisplayMode();
        QCOMPARE(view.displayMode(), rt::PagedView::DisplayMode::PagePreview);
        QCOMPARE(spy.count(), 2);
    }
};

// QTEST_MAIN rather than the GUI-less form, because these tests show widgets and send them input
// events.
QTEST_MAIN(TestPagedView)
#include "tst_pagedview.moc"
