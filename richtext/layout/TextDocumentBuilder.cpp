/*
 * Builds QTextDocument content from the model Body. insertBody walks the blocks, passing
 * paragraphs to insertParagraph and tables to insertTable, which calls insertBody again for each
 * cell's body. Text formats are resolved once per style index and cached in m_textFormats. Decoded
 * pictures are kept in m_images by resource name, so content built in a scratch document can bring
 * its image resources to the target document. build() replaces a whole document while layout and
 * undo are off; insert() works at a cursor, either building in place, adding runs to the current
 * block or splicing in a fragment.
 */
#include "richtext/layout/TextDocumentBuilder.h"

#include "richtext/layout/Hyphenator.h"
#include "richtext/layout/StyleFormats.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>

namespace rt {

namespace {

// Model text never holds breaks; a hostile file might. Breaks and object
// markers inside a run become blanks rather than new structure.
QString sanitized(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        // Each listed code point is replaced one for one by a blank, so the string keeps its
        // length and hyphenation offsets computed on the sanitized paragraph text still line up
        // with the sanitized run.
        if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 ||
            u == QChar::ObjectReplacementCharacter || u == 0xFDD0 || u == 0xFDD1 || u == 0xFDEF)
            ch = QLatin1Char(' ');
    }
    return out;
}

// The reader drops a block with this flag only while it is still empty, so marking the spare block
// that Qt keeps next to a table costs nothing once text is typed into it.
void markFiller(QTextCursor& cursor)
{
    QTextBlockFormat f;
    f.setProperty(FillerBlockProperty, true);
    cursor.mergeBlockFormat(f);
}

// Sides are numbered 0 left, 1 top, 2 right, and any other value means bottom. A width of zero or
// less sets the side's style to none, and an invalid color falls back to black.
void setSide(QTextTableCellFormat& f, int side, const BorderSide& b, double dpi)
{
    const double w = borderPx(b.widthPt, dpi);
    const QBrush brush(b.color.isValid() ? b.color : QColor(Qt::black));
    const auto style = w > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
    switch (side) {
    case 0:
        f.setLeftBorder(w);
        f.setLeftBorderBrush(brush);
        f.setLeftBorderStyle(style);
        break;
    case 1:
        f.setTopBorder(w);
        f.setTopBorderBrush(brush);
        f.setTopBorderStyle(style);
        break;
    case 2:
        f.setRightBorder(w);
        f.setRightBorderBrush(brush);
        f.setRightBorderStyle(style);
        break;
    default:
        f.setBottomBorder(w);
        f.setBottomBorderBrush(brush);
        f.setBottomBorderStyle(style);
        break;
    }
}

} // namespace

// Uses default Options: 96 dpi and no hyphenator.
TextDocumentBuilder::TextDocumentBuilder(const StyleTables& styles) : TextDocumentBuilder(styles, Options())
{}

// Only a reference to the style tables is kept, so they must outlive the builder.
TextDocumentBuilder::TextDocumentBuilder(const StyleTables& styles, Options options)
    : m_styles(styles), m_options(options)
{}

QFont TextDocumentBuilder::defaultFont() const
{
    // Text style 0 gives the default font, or a default TextStyle when there are no text styles; a
    // size of zero or less becomes 10 points.
    const TextStyle s = m_styles.text.empty() ? TextStyle() : m_styles.text.front();
    QFont f(s.family);
    f.setPointSizeF(s.sizePt > 0 ? s.sizePt : 10);
    return f;
}

void TextDocumentBuilder::build(QTextDocument* doc, const Body& body)
{
    // Undo state and page size are saved and restored afterwards, so clearing and all insertions
    // leave no undo step.
    const bool undo = doc->isUndoRedoEnabled();
    // With a null page size Qt does not lay out: a document shown by an
    // editor would otherwise be laid out again after every insertion.
    const QSizeF page = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    doc->setUndoRedoEnabled(false);
    doc->clear();
    doc->setDefaultFont(defaultFont());
    // The cursor of a cleared document stands in its single empty block, which insertBody reuses
    // for the first paragraph.
    QTextCursor cursor(doc);
    insertBody(cursor, body);
    doc->setUndoRedoEnabled(undo);
    doc->setPageSize(page);
}

void TextDocumentBuilder::insert(QTextCursor& cursor, const Body& body)
{
    // An empty body changes nothing, not even a selection at the cursor.
    if (body.empty())
        return;
    // Removing the selection and inserting form a single undo step.
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // A count of 1 is only the final paragraph separator, which is also the case when the whole
    // text was selected and removed above.
    if (cursor.document()->characterCount() <= 1) {
        // An empty document: built in place, as build() does.
        insertBody(cursor, body);
    } else if (body.size() == 1 && body.front().isParagraph()) {
        // The Lists map is new here, so a list paragraph starts a new list. If the block is not
        // empty, keepBlockFormat is true: no block format and no list are applied, and only the
        // runs are added at the cursor.
        Lists lists;
        const bool empty = cursor.block().length() == 1;
        insertParagraph(cursor, body.front().paragraph(), true, !empty, lists);
    } else {
        // Tables and several paragraphs: build them apart and let Qt splice
        // the structure in at the cursor.
        QTextDocument scratch;
        QTextCursor sc(&scratch);
        insertBody(sc, body);
        cursor.insertFragment(QTextDocumentFragment(&scratch));
        // Every image this builder has decoded so far is added as a resource, so the target
        // document can resolve the image names the fragment refers to.
        for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
            cursor.document()->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    }
    cursor.endEditBlock();
}

int TextDocumentBuilder::textIndex(int styleNo) const
{
    // Negative or too-large style numbers fall back to 0; with 3 text styles, both 5 and -1 map to
    // 0.
    return styleNo >= 0 && std::size_t(styleNo) < m_styles.text.size() ? styleNo : 0;
}

QTextCharFormat TextDocumentBuilder::textFormat(int styleNo)
{
    const int i = textIndex(styleNo);
    // The cache is sized once, on first use, to the number of text styles.
    if (m_textFormats.empty())
        m_textFormats.resize(m_styles.text.size());
    // With no text styles there is nothing to cache, and each call resolves a default TextStyle at
    // index 0.
    if (m_styles.text.empty())
        return charFormatFor(TextStyle(), 0);
    QTextCharFormat& f = m_textFormats[std::size_t(i)];
    // A default-constructed slot has no TextStyleIndexProperty, so that property shows whether the
    // slot has been resolved yet.
    if (!f.hasProperty(TextStyleIndexProperty))
        f = charFormatFor(m_styles.text[std::size_t(i)], i);
    return f;
}

QTextBlockFormat TextDocumentBuilder::paraFormat(const Paragraph& p) const
{
    // An unknown paragraph style number falls back to style 0; with no paragraph styles, a default
    // ParaStyle is used.
    const bool known = p.paraNo >= 0 && std::size_t(p.paraNo) < m_styles.para.size();
    const int i = known ? p.paraNo : 0;
    QTextBlockFormat f = m_styles.para.empty() ? blockFormatFor(ParaStyle(), 0)
                                               : blockFormatFor(m_styles.para[std::size_t(i)], i);
    // The page break is set per paragraph, on top of the style's format.
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

void TextDocumentBuilder::insertBody(QTextCursor& cursor, const Body& body)
{
    // Each insertBody call has its own Lists, so a list inside a table cell's body never continues
    // a list outside it.
    Lists lists;
    // The block at the cursor is empty and not yet used by any paragraph.
    bool fresh = true;
    // fresh tells whether the block at the cursor is still unused. For a body [table, paragraph],
    // the first block is marked as filler and the table goes after it. insertTable then leaves the
    // cursor in the block after the table, and fresh lets the paragraph reuse that block.
    for (const Block& block : body) {
        if (block.isParagraph()) {
            insertParagraph(cursor, block.paragraph(), fresh, false, lists);
            fresh = false;
        } else {
            // The block before the table was not used by any paragraph, so it is marked for the
            // reader to drop.
            if (fresh)
                markFiller(cursor);
            insertTable(cursor, block.table());
            fresh = true;
        }
    }
    // When the body ends with a table, the block after it is marked too. An empty body leaves its
    // one block unmarked.
    if (fresh && !body.empty())
        markFiller(cursor);
}

void TextDocumentBuilder::insertParagraph(QTextCursor& cursor, const Paragraph& p, bool reuseBlock,
                                          bool keepBlockFormat, Lists& lists)
{
    // The first item's style gives the block's character format; a paragraph with no items uses
    // style 0.
    int firstStyle = 0;
    if (!p.items.empty()) {
        std::visit([&](const auto& item) { firstStyle = item.styleNo; }, p.items.front());
    }
    const QTextCharFormat blockChar = textFormat(firstStyle);
    // Either a new block is started with the paragraph's formats, or the current block is reused
    // and restyled; when keepBlockFormat is set, the current block keeps its formats unchanged.
    if (!reuseBlock) {
        cursor.insertBlock(paraFormat(p), blockChar);
    } else if (!keepBlockFormat) {
        cursor.setBlockFormat(paraFormat(p));
        // The character format of a cell's first block is the cell's own
        // format (spans, borders): restyle it rather than replace it.
        cursor.setBlockCharFormat(restyled(cursor.blockCharFormat(), blockChar));
    }
    // A list index outside the list table leaves a plain paragraph. Paragraphs with the same list
    // style and level (negative levels count as 0) join the QTextList created by the first of
    // them, and createList puts that first block into the new list.
    if (p.listNo >= 0 && std::size_t(p.listNo) < m_styles.lists.size() && !keepBlockFormat) {
        const ListKey key{p.listNo, std::max(0, p.listLevel)};
        auto it = lists.find(key);
        if (it != lists.end() && it->second) {
            it->second->add(cursor.block());
        } else {
            lists[key] =
                cursor.createList(listFormatFor(m_styles.lists[std::size_t(p.listNo)], p.listNo, key.second));
        }
    }
    // Hyphenation points are found in the paragraph's whole text, so that a
    // word split into differently formatted runs breaks as one word; a soft
    // hyphen belongs to the run of the letter before it.
    QList<int> points;
    // Each non-text item counts as one character here, matching the ++runStart below, so
    // hyphenation offsets and runStart index the same positions.
    if (m_options.hyphenator) {
        QString text;
        for (const Item& item : p.items) {
            if (const auto* t = std::get_if<TextItem>(&item))
                text += sanitized(t->text);
            else
                text += QChar(QChar::ObjectReplacementCharacter);
        }
        points = m_options.hyphenator->points(text);
    }
    // runStart is the offset of the current item in the paragraph text; nextPoint indexes the
    // first hyphenation point not yet placed, and points are used in order.
    int runStart = 0;
    qsizetype nextPoint = 0;
    for (const Item& item : p.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            // Empty runs are skipped without advancing runStart; they added nothing to the
            // hyphenation text either.
            if (t->text.isEmpty())
                continue;
            QTextCharFormat f = textFormat(t->styleNo);
            if (!t->href.isEmpty()) {
                f.setAnchor(true);
                f.setAnchorHref(t->href);
            }
            if (t->protect)
                f.setProperty(DeleteProtectProperty, true);
            QString text = sanitized(t->text);
            const int runEnd = runStart + int(text.size());
            // A point equal to runEnd ends this run, so its soft hyphen goes after this run's last
            // letter. For example, with runs "hy" and "phen" and a point at 2, runEnd is 2, so
            // "hy" gets the hyphen and "phen" gets none.
            if (nextPoint < points.size() && points[nextPoint] <= runEnd) {
                QString hyphenated;
                hyphenated.reserve(text.size() + 8);
                int from = 0;
                for (; nextPoint < points.size() && points[nextPoint] <= runEnd; ++nextPoint) {
                    // at is relative to the run's start; the letters from 'from' up to 'at' are
                    // copied before each soft hyphen.
                    const int at = points[nextPoint] - runStart;
                    hyphenated += QStringView(text).mid(from, at - from);
                    hyphenated += QChar(Hyphenator::kSoftHyphen);
                    from = at;
                }
                hyphenated += QStringView(text).mid(from);
                text = std::move(hyphenated);
            }
            runStart = runEnd;
            cursor.insertText(text, f);
            continue;
        }
        // Pictures, line breaks and any other item each take one position in the hyphenation text.
        ++runStart;
        if (const auto* pic = std::get_if<PictureItem>(&item))
            insertPicture(cursor, *pic);
        else if (const auto* br = std::get_if<LineBreakItem>(&item))
            cursor.insertText(QString(QChar::LineSeparator), textFormat(br->styleNo));
    }
}

void TextDocumentBuilder::insertPicture(QTextCursor& cursor, const PictureItem& pic)
{
    // Pictures with the same data share one resource name and are decoded only once per builder.
    // The resource goes to the cursor's document, which during insert() is the scratch one.
    const QString name = imageResourceName(pic.data);
    auto it = m_images.find(name);
    if (it == m_images.end())
        it = m_images.insert(name, QImage::fromData(pic.data));
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), it.value());
    // The text style is merged first, so the name and size set after it take precedence.
    QTextImageFormat f;
    f.merge(textFormat(pic.styleNo));
    f.setName(name);
    // A size of zero or less uses the decoded image's pixel size, which is 0 for data that fails
    // to decode.
    f.setWidth(pic.widthPt > 0 ? ptToPx(pic.widthPt) : it.value().width());
    f.setHeight(pic.heightPt > 0 ? ptToPx(pic.heightPt) : it.value().height());
    // The original bytes and format are kept on the format, so the reader returns them instead of
    // re-encoding the decoded image.
    f.setProperty(ImageDataProperty, pic.data);
    f.setProperty(ImageFormatProperty, pic.format);
    cursor.insertImage(f);
}

void TextDocumentBuilder::insertTable(QTextCursor& cursor, const Table& t)
{
    // A table with no rows or columns, or whose cells don't number exactly rows × cols, inserts
    // nothing and leaves the cursor where it was.
    if (t.rows <= 0 || t.cols <= 0 || t.cells.size() != std::size_t(t.rows) * std::size_t(t.cols))
        return;
    const double dpi = m_options.deviceDpi;
    QTextTableFormat tf;
    // Collapsed borders drawn by the cells alone: the frame's own border
    // would only take room without being drawn.
    tf.setBorderCollapse(true);
    tf.setBorder(0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    tf.setCellSpacing(0);
    tf.setMargin(0);
    tf.setCellPadding(ptToPx(t.cellPaddingPt));
    tf.setAlignment(Qt::AlignLeft);
    QList<QTextLength> widths;
    const std::vector<double> columns = t.columnWidths();
    // Columns of 100 and 300 points become 25% and 75%. The point widths are stored as a property
    // because percentages alone cannot give them back.
    if (t.fitToWidth) {
        // As wide as the frame it stands in, in the stored proportions.
        double sum = 0;
        for (double w : columns)
            sum += w;
        for (double w : columns)
            widths.append(QTextLength(QTextLength::PercentageLength, 100.0 * w / sum));
        QVariantList stored;
        for (double w : t.columnWidthsPt)
            stored.append(w);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        tf.setProperty(TableFitWidthProperty, true);
        tf.setProperty(TableColumnWidthsPtProperty, stored);
    } else {
        for (double w : columns)
            widths.append(QTextLength(QTextLength::FixedLength, ptToPx(w)));
    }
    tf.setColumnWidthConstraints(widths);
    tf.setHeaderRowCount(std::clamp(t.headerRows, 0, t.rows));
    if (t.background.isValid())
        tf.setBackground(t.background);
    if (t.pageBreakBefore)
        tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // The model's point values and the dpi are stored next to the pixel widths that borderPx
    // derives from them, so the reader can return the points while the pixels still match.
    tf.setProperty(TableOuterBorderWidthProperty, t.outerBorder.widthPt);
    tf.setProperty(TableOuterBorderColorProperty, t.outerBorder.color);
    tf.setProperty(TableCellBorderWidthProperty, t.cellBorder.widthPt);
    tf.setProperty(TableCellBorderColorProperty, t.cellBorder.color);
    tf.setProperty(TablePaddingPtProperty, t.cellPaddingPt);
    tf.setProperty(TableDeviceDpiProperty, dpi);

    QTextTable* table = cursor.insertTable(t.rows, t.cols, tf);
    // All merges are done first, so the second pass knows which cell starts each span. Spans are
    // clamped to the table's edge: a rowSpan of 5 at row 3 of 4 becomes 1.
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.cols; ++c) {
            const Cell& cell = t.at(r, c);
            if (cell.covered || (cell.rowSpan <= 1 && cell.colSpan <= 1))
                continue;
            table->mergeCells(r, c, std::clamp(cell.rowSpan, 1, t.rows - r),
                              std::clamp(cell.colSpan, 1, t.cols - c));
        }
    }
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.cols; ++c) {
            QTextTableCell qcell = table->cellAt(r, c);
            // After merging, cellAt gives the spanning cell for covered positions; only the cell
            // that starts at (r, c) is formatted and filled.
            if (qcell.row() != r || qcell.column() != c)
                continue;
            const Cell& cell = t.at(r, c);
            QTextTableCellFormat cf = qcell.format().toTableCellFormat();
            switch (cell.valign) {
            case VAlign::Default:
                break;
            case VAlign::Top:
                cf.setVerticalAlignment(QTextCharFormat::AlignTop);
                break;
            case VAlign::Middle:
                cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
                break;
            case VAlign::Bottom:
                cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
                break;
            }
            if (cell.background.isValid())
                cf.setBackground(cell.background);
            // lastRow and lastCol are one past the span. For example, in 3 columns, a cell at
            // column 1 spanning 2 has lastCol 3, so it gets the outer border on its right.
            const int lastRow = r + qcell.rowSpan();
            const int lastCol = c + qcell.columnSpan();
            if (cell.hasBorders) {
                setSide(cf, 0, cell.borders.left, dpi);
                setSide(cf, 1, cell.borders.top, dpi);
                setSide(cf, 2, cell.borders.right, dpi);
                setSide(cf, 3, cell.borders.bottom, dpi);
                cf.setProperty(CellOwnBordersProperty, true);
                cf.setProperty(CellBorderLeftPtProperty, cell.borders.left.widthPt);
                cf.setProperty(CellBorderTopPtProperty, cell.borders.top.widthPt);
                cf.setProperty(CellBorderRightPtProperty, cell.borders.right.widthPt);
                cf.setProperty(CellBorderBottomPtProperty, cell.borders.bottom.widthPt);
            } else {
                // Without their own borders, sides on the table edge take the outer border and
                // inner sides take the cell border.
                setSide(cf, 0, c == 0 ? t.outerBorder : t.cellBorder, dpi);
                setSide(cf, 1, r == 0 ? t.outerBorder : t.cellBorder, dpi);
                setSide(cf, 2, lastCol >= t.cols ? t.outerBorder : t.cellBorder, dpi);
                setSide(cf, 3, lastRow >= t.rows ? t.outerBorder : t.cellBorder, dpi);
            }
            qcell.setFormat(cf);
            // The cell's first block is reused for the first paragraph of its body.
            QTextCursor cc = qcell.firstCursorPosition();
            insertBody(cc, cell.body);
        }
    }
    // The cursor ends in the block after the table, which the calling insertBody treats as fresh.
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
}

} // namespace rt
