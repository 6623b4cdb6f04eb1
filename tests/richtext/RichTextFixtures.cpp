/*
 * Builds rich text test data in memory: PNG bytes, a style table set, helpers for paragraphs, runs
 * and cell bodies, and everyFeature, a full sample document. richStyles appends its entries after
 * the default tables, and the trailing comments name the constant each entry pairs with, so
 * reordering the pushes would shift those indexes. everyFeature places tables, merged cells,
 * nested tables, styled runs, a link, a line break, a picture, page breaks and lists in the body,
 * with tables at the start, in the middle and at the end.
 */
#include "RichTextFixtures.h"

#include "bench/common/LessonTableGenerator.h"

#include <QBuffer>
#include <QImage>

namespace fixtures {

// Fills a w by h RGB32 image with one colour and returns its PNG bytes written through an
// in-memory buffer; everyFeature uses 8 by 6 green.
QByteArray pngBytes(int w, int h, QRgb color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Every text style after Body starts as a copy of it, so only the changed fields differ: Marked
// clears its name and sets every decoration and both colours, Super also drops to 9.5 pt, and
// Cyrillic sets charset 204.
rt::StyleTables richStyles()
{
    rt::StyleTables t = rt::StyleTables::defaults();
    rt::TextStyle body;
    body.name = QStringLiteral("Body");
    body.family = QStringLiteral("Times New Roman");
    body.sizePt = 12;
    t.text.push_back(body); // Body
    rt::TextStyle bold = body;
    bold.bold = true;
    t.text.push_back(bold); // BodyBold
    rt::TextStyle marked = body;
    marked.name.clear();
    marked.italic = true;
    marked.underline = true;
    marked.strikeOut = true;
    marked.color = QColor(200, 10, 30);
    marked.background = QColor(250, 240, 100);
    t.text.push_back(marked); // Marked
    rt::TextStyle sub = body;
    sub.script = rt::ScriptPosition::Subscript;
    t.text.push_back(sub); // Sub
    rt::TextStyle super = body;
    super.script = rt::ScriptPosition::Superscript;
    super.sizePt = 9.5;
    t.text.push_back(super); // Super
    rt::TextStyle cyr = body;
    cyr.name = QStringLiteral("Кириллица");
    cyr.family = QStringLiteral("Arial");
    cyr.charset = 204;
    t.text.push_back(cyr); // Cyrillic

    // Fractional values such as 6.5 and 12.25 check that point sizes are not rounded to whole
    // numbers.
    rt::ParaStyle indented;
    indented.name = QStringLiteral("Indented");
    indented.align = rt::HAlign::Justify;
    indented.leftIndentPt = 18;
    indented.rightIndentPt = 6.5;
    indented.firstIndentPt = 12.25;
    indented.spaceBeforePt = 3;
    indented.spaceAfterPt = 4.5;
    t.para.push_back(indented);
    rt::ParaStyle right;
    right.align = rt::HAlign::Right;
    right.lineSpacingPercent = 150;
    t.para.push_back(right);

    rt::ListStyle bullets;
    bullets.kind = rt::ListKind::Bullet;
    bullets.name = QStringLiteral("Маркеры");
    t.lists.push_back(bullets);
    // The numbered list starts at 3 and uses ) as its suffix.
    rt::ListStyle numbers;
    numbers.kind = rt::ListKind::Decimal;
    numbers.startFrom = 3;
    numbers.suffix = QStringLiteral(")");
    t.lists.push_back(numbers);
    return t;
}

// Only the style number and items are set; every other paragraph field keeps its default.
rt::Paragraph para(int paraNo, std::initializer_list<rt::Item> items)
{
    rt::Paragraph p;
    p.paraNo = paraNo;
    p.items = items;
    return p;
}

// Fields are given in the aggregate's order: style, text, link target, protection flag.
rt::TextItem text(int style, const QString& s, const QString& href, bool protect)
{
    return rt::TextItem{style, s, href, protect};
}

namespace {

// Merges a rowSpan by colSpan block whose top-left cell is at row, col, using the benchmark
// generator's mergeBlock.
void merge(rt::Table& t, int row, int col, int rowSpan, int colSpan)
{
    benchgen::mergeBlock(t, row, col, rowSpan, colSpan);
}

// One run in one paragraph as a cell body; the defaults give a plain Body paragraph.
rt::Body cellText(const QString& s, int style = Body, int paraNo = Plain)
{
    return rt::Body{para(paraNo, {text(style, s)})};
}

} // namespace

rt::Document everyFeature()
{
    rt::Document doc;
    doc.styles = richStyles();

    // A table first: the body starts with it.
    rt::Table first = rt::Table::make(4, 4, 60);
    // Rows 0 and 1 are header rows, matching the header merges below.
    first.headerRows = 2;
    first.columnWidthsPt = {30, 90.75, 45, 120};
    first.cellPaddingPt = 3;
    first.outerBorder = {1.5, QColor(0, 0, 128)};
    first.cellBorder = {0.5, QColor(90, 90, 90)};
    first.background = QColor(245, 245, 255);
    // The merges cover rows 0 and 1 of column 0, columns 1 to 3 of row 0, and rows 2 and 3 of
    // columns 0 and 1, so text goes only into each block's top-left cell: (0,0), (0,1) and (2,0).
    merge(first, 0, 0, 2, 1); // header column block
    merge(first, 0, 1, 1, 3); // header row block
    merge(first, 2, 0, 2, 2); // body block of 2x2
    first.at(0, 0).body = cellText(QStringLiteral("№"), BodyBold, Centered);
    first.at(0, 0).valign = rt::VAlign::Middle;
    first.at(0, 1).body = cellText(QStringLiteral("Заголовок"), BodyBold, Centered);
    first.at(1, 1).body = cellText(QStringLiteral("a"));
    first.at(1, 1).valign = rt::VAlign::Bottom;
    first.at(1, 2).body = cellText(QStringLiteral("b"));
    first.at(1, 2).valign = rt::VAlign::Top;
    first.at(1, 3).background = QColor(220, 255, 220);
    // The body block's cell holds two paragraphs, the first with a protected run.
    first.at(2, 0).body = rt::Body{para(Plain, {text(Body, QStringLiteral("1"), {}, true)}),
                                   para(Indented, {text(Body, QStringLiteral("Второй абзац"))})};
    // Each side gets its own width and colour, including a zero-width top.
    first.at(2, 2).hasBorders = true;
    first.at(2, 2).borders.left = {2, QColor(255, 0, 0)};
    first.at(2, 2).borders.top = {0, QColor(Qt::black)};
    first.at(2, 2).borders.right = {0.25, QColor(0, 128, 0)};
    first.at(2, 2).borders.bottom = {3, QColor(Qt::blue)};
    // A nested table first in its cell, followed by text.
    rt::Table nested = rt::Table::make(1, 2, 40);
    // The nested 1 by 2 table has text only in its first cell.
    nested.at(0, 0).body = cellText(QStringLiteral("вложенная"));
    first.at(3, 2).body = rt::Body{nested, para(Plain, {text(Marked, QStringLiteral("после"))})};
    // A cell ending with a table.
    first.at(3, 3).body =
        rt::Body{para(Plain, {text(Body, QStringLiteral("до"))}), rt::Table::make(1, 1, 30)};
    doc.body.push_back(first);

    // One paragraph using every text style in turn, with one run as a link and the last protected.
    rt::Paragraph runs = para(
        Indented, {text(Body, QStringLiteral("Обычный ")), text(BodyBold, QStringLiteral("жирный")),
                   text(Marked, QStringLiteral(" отмеченный")), text(Sub, QStringLiteral("2")),
                   text(Super, QStringLiteral("3")),
                   text(Cyrillic, QStringLiteral(" ссылка"), QStringLiteral("https://example.org/a?b=1")),
                   text(Body, QStringLiteral(" защищённый"), {}, true)});
    doc.body.push_back(runs);
    // The line break item splits the line inside one paragraph, between two runs.
    doc.body.push_back(para(RightSpaced, {text(Body, QStringLiteral("строка")), rt::LineBreakItem{Body},
                                          text(Body, QStringLiteral("после разрыва"))}));
    rt::PictureItem pic;
    pic.data = pngBytes(8, 6, qRgb(10, 200, 30));
    pic.format = QStringLiteral("png");
    pic.widthPt = 24;
    pic.heightPt = 18;
    pic.styleNo = Body;
    doc.body.push_back(
        para(Centered, {text(Body, QStringLiteral("рисунок: ")), pic, text(Body, QStringLiteral(" конец"))}));
    // An empty paragraph carrying only its paragraph and text style.
    doc.body.push_back(rt::emptyParagraph(Plain, BodyBold));

    rt::Paragraph broken = para(Plain, {text(Body, QStringLiteral("С новой страницы"))});
    broken.pageBreakBefore = true;
    doc.body.push_back(broken);
    // Three numbered items with the middle one at level 1, then a bullet item.
    for (int i = 0; i < 3; ++i) {
        rt::Paragraph item = para(Plain, {text(Body, QStringLiteral("пункт %1").arg(i))});
        item.listNo = Numbers;
        item.listLevel = i == 1 ? 1 : 0;
        doc.body.push_back(item);
    }
    rt::Paragraph bullet = para(Plain, {text(Body, QStringLiteral("маркер"))});
    bullet.listNo = Bullets;
    doc.body.push_back(bullet);

    // Two tables in a row, the last one ending the body.
    rt::Table a = rt::Table::make(2, 2, 50);
    // Table a starts a new page.
    a.pageBreakBefore = true;
    a.at(0, 0).body = cellText(QStringLiteral("A"));
    doc.body.push_back(a);
    rt::Table b = rt::Table::make(1, 3, 40);
    // Table b has zero border widths, text only in its last cell, and ends the body.
    b.outerBorder.widthPt = 0;
    b.cellBorder.widthPt = 0;
    b.at(0, 2).body = cellText(QStringLiteral("B"));
    doc.body.push_back(b);
    return doc;
}

} // namespace fixtures
