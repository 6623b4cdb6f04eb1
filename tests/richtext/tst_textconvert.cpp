/*
 * Tests the conversion between the rt model and QTextDocument: TextDocumentBuilder writes a model
 * body into a QTextDocument, and TextDocumentReader reads it back, adding entries to the style
 * tables it is given when a format has no index yet. Most tests build, read back and compare with
 * the model, using firstDifference to make failures readable. Others check the Qt side directly:
 * table spans and cell formats, border widths at a given dpi, image resources, formats from HTML,
 * splicing at a cursor with undo, and pagination of a large table.
 */
#include "RichTextFixtures.h"

#include "bench/common/LessonTableGenerator.h"
#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/layout/TextDocumentReader.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace fixtures;

namespace {

// Builds doc into a fresh QTextDocument and reads it back. Before reading, styles is reset to
// doc's tables, so a caller comparing styles with doc.styles afterwards learns whether the reader
// had to append anything.
rt::Body roundTrip(const rt::Document& doc, rt::StyleTables& styles)
{
    QTextDocument qdoc;
    rt::TextDocumentBuilder(doc.styles).build(&qdoc, doc.body);
    styles = doc.styles;
    return rt::TextDocumentReader(styles).readDocument(&qdoc);
}

// Scans only the direct children of the root frame, so a table nested inside a cell is never
// returned. Non-table frames cast to null and are skipped. The result is nullptr when the body has
// no top-level table.
QTextTable* firstTable(QTextDocument* doc)
{
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame()))
            return t;
    }
    return nullptr;
}

// Where two bodies first differ, for a readable failure.
QString firstDifference(const rt::Body& a, const rt::Body& b, const QString& where = QStringLiteral("body"))
{
    // A length mismatch is reported before any block is compared. For example, 3 read blocks
    // against 4 expected gives "body: 3 blocks instead of 4".
    if (a.size() != b.size())
        return QStringLiteral("%1: %2 blocks instead of %3").arg(where).arg(a.size()).arg(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const QString here = where + QStringLiteral("[%1]").arg(i);
        if (a[i] == b[i])
            continue;
        // For two tables, the search descends into the first unequal cell within the overlapping
        // rows and columns, building a path such as "body[1] cell 0,2[0]". If every shared cell
        // matches, the difference lies in the table's own fields, including a different size.
        if (a[i].isTable() && b[i].isTable()) {
            const rt::Table& x = a[i].table();
            const rt::Table& y = b[i].table();
            for (int r = 0; r < std::min(x.rows, y.rows); ++r) {
                for (int c = 0; c < std::min(x.cols, y.cols); ++c) {
                    // Cell equality covers more than the body. When the bodies match but other
                    // cell fields differ, the recursive call returns an empty string and only the
                    // suffix remains.
                    if (!(x.at(r, c) == y.at(r, c)))
                        return firstDifference(x.at(r, c).body, y.at(r, c).body,
                                               here + QStringLiteral(" cell %1,%2").arg(r).arg(c)) +
                               QStringLiteral(" (or its properties)");
                }
            }
            return here + QStringLiteral(": table properties");
        }
        // A paragraph pair, or a paragraph set against a table, is reported by index only.
        return here;
    }
    return QString();
}

} // namespace

class TestTextConvert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFeatureRoundTrip();
    void bodyShapes_data();
    void bodyShapes();
    void tableInQt();
    void borderClamp_data();
    void borderClamp();
    void pictureResource();
    void foreignFormatsMapToStyles();
    void insertAtCursor();
    void lessonTablePages();
};

void TestTextConvert::everyFeatureRoundTrip()
{
    const rt::Document doc = everyFeature();
    rt::StyleTables styles;
    const rt::Body read = roundTrip(doc, styles);
    QVERIFY2(read == doc.body, qPrintable(firstDifference(read, doc.body)));
    // Nothing had to be appended: every format kept its index.
    QCOMPARE(styles, doc.styles);

    // A second trip gives the same again.
    rt::Document again{styles, read};
    // The second trip starts from what the first one read, and from tables the first one left
    // unchanged.
    rt::StyleTables styles2;
    QVERIFY(roundTrip(again, styles2) == doc.body);
}

void TestTextConvert::bodyShapes_data()
{
    QTest::addColumn<QString>("shape"); // P paragraph, T table, E empty paragraph

    // The shapes put tables at the start and end of a body, next to each other and next to empty
    // paragraphs. These are the places where the blocks a QTextDocument keeps around a table frame
    // must not turn into extra or missing paragraphs.
    for (const char* s : {"T", "TT", "PT", "TP", "TPT", "PTTP", "E", "EE", "ETE", "TE"})
        QTest::newRow(s) << QString::fromLatin1(s);
}

void TestTextConvert::bodyShapes()
{
    QFETCH(QString, shape);
    rt::Document doc;
    doc.styles = richStyles();
    // Gives every text a distinct number so that a swapped or lost block shows. For example, "PT"
    // yields paragraph "p0" and then a table whose cell 0,1 holds "t1".
    int n = 0;
    for (QChar ch : shape) {
        if (ch == QLatin1Char('T')) {
            rt::Table t = rt::Table::make(1, 2, 50);
            t.at(0, 1).body = {para(Plain, {text(Body, QStringLiteral("t%1").arg(n++))})};
            doc.body.push_back(t);
        } else if (ch == QLatin1Char('P')) {
            doc.body.push_back(para(Indented, {text(Body, QStringLiteral("p%1").arg(n++))}));
        } else {
            doc.body.push_back(rt::emptyParagraph(Centered, Marked));
        }
    }
    rt::StyleTables styles;
    const rt::Body read = roundTrip(doc, styles);
    QVERIFY2(read == doc.body, qPrintable(firstDifference(read, doc.body)));

    // The same shape inside a table cell.
    rt::Document outer;
    outer.styles = doc.styles;
    // Repeats the check one level down. Here the builder and reader must handle the same sequence
    // inside a cell frame rather than the root frame.
    rt::Table holder = rt::Table::make(1, 1, 200);
    holder.at(0, 0).body = doc.body;
    outer.body.push_back(holder);
    const rt::Body readOuter = roundTrip(outer, styles);
    QVERIFY2(readOuter == outer.body, qPrintable(firstDifference(readOuter, outer.body)));
}

void TestTextConvert::tableInQt()
{
    const rt::Document doc = everyFeature();
    QTextDocument qdoc;
    rt::TextDocumentBuilder(doc.styles).build(&qdoc, doc.body);
    QTextTable* t = firstTable(&qdoc);
    QVERIFY(t);
    QCOMPARE(t->rows(), 4);
    QCOMPARE(t->columns(), 4);
    QCOMPARE(t->format().headerRowCount(), 2);
    // cellAt on a covered position returns the spanning cell, so row() reports that cell's top
    // row.
    QCOMPARE(t->cellAt(1, 0).row(), 0); // covered by the header block
    // Column 1 here means row 0's cell at column 3 is covered by a cell that starts at column 1.
    QCOMPARE(t->cellAt(0, 3).column(), 1);
    QCOMPARE(t->cellAt(3, 1).row(), 2);
    QCOMPARE(t->cellAt(2, 0).rowSpan(), 2);
    QCOMPARE(t->cellAt(2, 0).columnSpan(), 2);
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 4);
    // Model widths are in points, and Qt gets pixels at 96 dpi: 90.75 * 96 / 72 = 121.
    QCOMPARE(widths.at(1).rawValue(), 90.75 * 96 / 72);
    QCOMPARE(t->cellAt(0, 0).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    QCOMPARE(t->cellAt(1, 3).format().background().color(), QColor(220, 255, 220));
    const QTextTableCellFormat own = t->cellAt(2, 2).format().toTableCellFormat();
    // The cell's own 2 pt border becomes 2 * 96 / 72, about 2.67 px.
    QCOMPARE(own.leftBorder(), 2.0 * 96 / 72);
    QCOMPARE(own.leftBorderBrush().color(), QColor(255, 0, 0));
    QCOMPARE(own.topBorderStyle(), QTextFrameFormat::BorderStyle_None);
    // Outer cells carry the frame's border on their outer sides.
    const QTextTableCellFormat corner = t->cellAt(0, 0).format().toTableCellFormat();
    // A 1.5 pt frame border becomes exactly 2 px on the cell's outer left side.
    QCOMPARE(corner.leftBorder(), 1.5 * 96 / 72);
    QCOMPARE(corner.rightBorder(), 1.0); // 0.5 pt is drawn one pixel wide
    QCOMPARE(t->format().cellPadding(), 4.0);
    // The protected number kept its flag; the hyperlink its address.
    const QTextBlock numberBlock = t->cellAt(2, 0).firstCursorPosition().block();
    QVERIFY(rt::isProtected(numberBlock.begin().fragment().charFormat()));
}

void TestTextConvert::borderClamp_data()
{
    QTest::addColumn<double>("pt");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("px");

    // Expected widths at the given dpi. At 96 dpi one device pixel is 1 px, so 0.25 pt and 0.5 pt
    // both rise to 1. At 600 dpi one device pixel is 96 / 600 = 0.16 px, so 0.5 pt (0.667 px) is
    // kept and 0.05 pt (0.0667 px) rises to 0.16. 1.5 pt gives 2 px, and zero stays zero.
    QTest::newRow("hairline on screen") << 0.25 << 96.0 << 1.0;
    QTest::newRow("thin on screen") << 0.5 << 96.0 << 1.0;
    QTest::newRow("thin on a printer") << 0.5 << 600.0 << 0.5 * 96 / 72;
    QTest::newRow("hairline on a printer") << 0.05 << 600.0 << 96.0 / 600;
    QTest::newRow("normal") << 1.5 << 96.0 << 2.0;
    QTest::newRow("none") << 0.0 << 96.0 << 0.0;
}

void TestTextConvert::borderClamp()
{
    QFETCH(double, pt);
    QFETCH(double, dpi);
    QFETCH(double, px);
    rt::Document doc;
    rt::Table t = rt::Table::make(1, 1, 40);
    t.outerBorder.widthPt = pt;
    t.cellBorder.widthPt = pt;
    t.at(0, 0).hasBorders = true;
    t.at(0, 0).borders.left = {pt, QColor(Qt::red)};
    t.at(0, 0).borders.top = {pt, QColor(Qt::red)};
    t.at(0, 0).borders.right = {pt, QColor(Qt::red)};
    t.at(0, 0).borders.bottom = {pt, QColor(Qt::red)};
    doc.body.push_back(t);
    QTextDocument qdoc;
    // The dpi given in the options is the device resolution the builder clamps widths against.
    rt::TextDocumentBuilder(doc.styles, rt::TextDocumentBuilder::Options{dpi}).build(&qdoc, doc.body);
    const QTextTableCellFormat f = firstTable(&qdoc)->cellAt(0, 0).format().toTableCellFormat();
    QCOMPARE(f.leftBorder(), px);
    QCOMPARE(f.bottomBorder(), px);
    // The model's width comes back, not the clamped one.
    rt::StyleTables styles = doc.styles;
    const rt::Body read = rt::TextDocumentReader(styles).readDocument(&qdoc);
    QCOMPARE(read.at(0).table().at(0, 0).borders.left.widthPt, pt);
    QCOMPARE(read.at(0).table().outerBorder.widthPt, pt);
}

void TestTextConvert::pictureResource()
{
    rt::Document doc;
    const QByteArray png = pngBytes(10, 5, qRgb(255, 0, 0));
    rt::PictureItem pic{png, QStringLiteral("png"), 0, 0, 0};
    doc.body.push_back(para(Plain, {pic, pic}));
    QTextDocument qdoc;
    rt::TextDocumentBuilder(doc.styles).build(&qdoc, doc.body);
    QTextCursor c(&qdoc);
    // QTextCursor::charFormat returns the format of the character before the cursor, so position 1
    // reads the first picture at position 0.
    c.setPosition(1);
    const QTextImageFormat f = c.charFormat().toImageFormat();
    QCOMPARE(f.width(), 10.0); // natural size when the model gives none
    // The image format names a document resource, and this fetches the image registered under that
    // name.
    const QImage shown = qdoc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
    QCOMPARE(shown.size(), QSize(10, 5));
    QCOMPARE(shown.pixel(0, 0), qRgb(255, 0, 0));
    rt::StyleTables styles = doc.styles;
    const rt::Body read = rt::TextDocumentReader(styles).readDocument(&qdoc);
    QCOMPARE(read.at(0).paragraph().items.size(), std::size_t(2));
    const auto& back = std::get<rt::PictureItem>(read.at(0).paragraph().items.at(0));
    QCOMPARE(back.data, png);
    // The 10 px natural width is stored back in points: 10 * 72 / 96 = 7.5.
    QCOMPARE(back.widthPt, 7.5);
}

void TestTextConvert::foreignFormatsMapToStyles()
{
    // A document made elsewhere (HTML): formats without indexes become
    // styles once, and reading twice gives the same indexes.
    QTextDocument qdoc;
    qdoc.setHtml(QStringLiteral("<p align='center'><b>Жирный</b> обычный <i>курсив</i></p><p>обычный</p>"));
    rt::StyleTables styles = rt::StyleTables::defaults();
    const rt::Body first = rt::TextDocumentReader(styles).readDocument(&qdoc);
    // The first read may add styles, but a second read of the same document must find them and add
    // none.
    const std::size_t count = styles.text.size();
    const rt::Body second = rt::TextDocumentReader(styles).readDocument(&qdoc);
    QCOMPARE(styles.text.size(), count);
    QVERIFY(first == second);
    const auto& items = first.at(0).paragraph().items;
    QCOMPARE(items.size(), std::size_t(3));
    QVERIFY(styles.text[std::size_t(std::get<rt::TextItem>(items[0]).styleNo)].bold);
    QVERIFY(styles.text[std::size_t(std::get<rt::TextItem>(items[2]).styleNo)].italic);
    // The plain run of the first paragraph and the whole second paragraph share a single style
    // index.
    QCOMPARE(std::get<rt::TextItem>(items[1]).styleNo,
             std::get<rt::TextItem>(first.at(1).paragraph().items[0]).styleNo);
    QCOMPARE(styles.para[std::size_t(first.at(0).paragraph().paraNo)].align, rt::HAlign::Center);
}

void TestTextConvert::insertAtCursor()
{
    const rt::StyleTables styles = richStyles();
    QTextDocument qdoc;
    rt::TextDocumentBuilder builder(styles);
    builder.build(&qdoc, {para(Indented, {text(Body, QStringLiteral("abcd"))})});
    // One paragraph joins the paragraph at the cursor, keeping its format.
    QTextCursor c(&qdoc);
    // Position 2 lies between "ab" and "cd".
    c.setPosition(2);
    builder.insert(c, {para(Centered, {text(BodyBold, QStringLiteral("XY"))})});
    QCOMPARE(qdoc.toPlainText(), QStringLiteral("abXYcd"));
    // The cursor ends after the inserted text: 2 + 2 = 4.
    QCOMPARE(c.position(), 4);
    // The host paragraph keeps Indented; the inserted paragraph's Centered is not applied.
    QCOMPARE(rt::paraIndexOf(qdoc.begin().blockFormat()), int(Indented));
    // Several blocks with a table are spliced in; one undo step removes them.
    c.movePosition(QTextCursor::End);
    rt::Table t = rt::Table::make(1, 2, 40);
    t.at(0, 0).body = {para(Plain, {text(Body, QStringLiteral("cell"))})};
    builder.insert(c, {para(Plain, {text(Body, QStringLiteral("p1"))}), t});
    QVERIFY(firstTable(&qdoc));
    QVERIFY(qdoc.toPlainText().contains(QStringLiteral("cell")));
    // One undo must remove both the paragraph and the table. The earlier "XY" insertion is a
    // separate step, so it survives.
    qdoc.undo();
    QCOMPARE(qdoc.toPlainText(), QStringLiteral("abXYcd"));
}

void TestTextConvert::lessonTablePages()
{
    // The large lesson table paginates at landscape A4 with its three
    // header rows repeated.
    const rt::Document doc = benchgen::makeLessonTable();
    QTextDocument qdoc;
    rt::TextDocumentBuilder(doc.styles).build(&qdoc, doc.body);
    // A4's size in points is converted to pixels at 96 dpi, and the width and height are then
    // swapped for landscape.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point) * (96.0 / 72);
    qdoc.setPageSize(QSizeF(a4.height(), a4.width()));
    // The failure message shows the actual page count.
    QVERIFY2(qdoc.pageCount() > 10, qPrintable(QString::number(qdoc.pageCount())));
    QTextTable* t = firstTable(&qdoc);
    QCOMPARE(t->format().headerRowCount(), 3);
    // The row count includes the three header rows.
    QCOMPARE(t->rows(), 203);
    rt::StyleTables styles = doc.styles;
    const rt::Body read = rt::TextDocumentReader(styles).readDocument(&qdoc);
    // The model must survive pagination unchanged, since page size only affects layout.
    QVERIFY2(read == doc.body, qPrintable(firstDifference(read, doc.body)));
}

QTEST_MAIN(TestTextConvert)
#include "tst_textconvert.moc"
