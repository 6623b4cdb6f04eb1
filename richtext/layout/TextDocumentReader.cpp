/*
 * Reads a QTextDocument back into the model. appendChildren walks a frame's blocks and child
 * frames: tables go through readTable, other frames are flattened into the same body, and
 * non-filler blocks go through readBlock. readTable reads each cell through readCell, which uses
 * the same walk. Style indexes come from the resolve functions, which get the shared StyleTables.
 * Point widths, padding, dpi and image bytes stored next to pixel values are preferred while the
 * pixel value still matches them.
 */
#include "richtext/layout/TextDocumentReader.h"

#include "richtext/layout/StyleFormats.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace rt {

namespace {

bool isFiller(const QTextBlock& block)
{
    // Length 1 means only the block's separator, so a filler block that has gained text is read as
    // a paragraph.
    return block.length() == 1 && block.blockFormat().boolProperty(FillerBlockProperty);
}

// A stored point width when the layout still shows it, else the layout's.
double widthPt(const QTextFormat& f, int ptProperty, double px, double dpi)
{
    // For example, a stored 0.5 pt is returned if borderPx(0.5, dpi) still equals the current
    // pixel width; once the width differs, the pixel width is converted to points instead.
    if (f.hasProperty(ptProperty)) {
        const double pt = f.doubleProperty(ptProperty);
        if (std::abs(borderPx(pt, dpi) - px) < 1e-6)
            return pt;
    }
    return pxToPt(px);
}

QColor brushColor(const QBrush& b)
{
    // A side with no brush reads as black, the same fallback the builder uses for invalid colors.
    return b.style() == Qt::NoBrush ? QColor(Qt::black) : b.color();
}

} // namespace

TextDocumentReader::TextDocumentReader(StyleTables& styles) : m_styles(styles)
{
    // Both tables end up with at least one style, so style index 0 exists in each.
    if (m_styles.text.empty())
        m_styles.text.push_back(TextStyle());
    if (m_styles.para.empty())
        m_styles.para.push_back(ParaStyle());
}

Body TextDocumentReader::readDocument(const QTextDocument* doc)
{
    // The document is kept for looking up image resources in readBlock.
    m_doc = doc;
    return readFrame(doc->rootFrame());
}

Body TextDocumentReader::readFrame(const QTextFrame* frame)
{
    // When readDocument was not called first, the frame's document is used for image lookups.
    if (!m_doc)
        m_doc = frame->document();
    Body body;
    appendFrameContent(body, frame);
    return body;
}

void TextDocumentReader::appendFrameContent(Body& body, const QTextFrame* frame)
{
    appendChildren(body, frame->begin());
}

void TextDocumentReader::appendChildren(Body& body, QTextFrame::iterator it)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            // Frames other than tables add no structure; their blocks and tables join this body in
            // order.
            if (auto* table = qobject_cast<QTextTable*>(child))
                body.push_back(readTable(table));
            else
                appendFrameContent(body, child);
        } else {
            const QTextBlock block = it.currentBlock();
            if (!isFiller(block))
                body.push_back(readBlock(block));
        }
    }
}

Body TextDocumentReader::readCell(const QTextTableCell& cell)
{
    Body body;
    appendChildren(body, cell.begin());
    // A cell always yields at least one paragraph, even when all its blocks were filler.
    if (body.empty())
        body.push_back(emptyParagraph());
    return body;
}

Paragraph TextDocumentReader::readBlock(const QTextBlock& block)
{
    if (!m_doc)
        m_doc = block.document();
    Paragraph p;
    const QTextBlockFormat bf = block.blockFormat();
    p.paraNo = resolveParaIndex(m_styles, bf);
    p.pageBreakBefore = bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    if (QTextList* list = block.textList()) {
        p.listNo = resolveListIndex(m_styles, list->format());
        // The level is the list's indent minus 1, at least 0: indent 1 gives level 0 and indent 3
        // gives level 2.
        p.listLevel = std::max(0, list->format().indent() - 1);
    }

    // A run joins the previous text item when style, link and protection are equal, so fragments
    // Qt keeps apart but that resolve alike come back as one run.
    auto addText = [&](int styleNo, const QString& text, const QString& href, bool protect) {
        if (!p.items.empty()) {
            if (auto* last = std::get_if<TextItem>(&p.items.back())) {
                if (last->styleNo == styleNo && last->href == href && last->protect == protect) {
                    last->text += text;
                    return;
                }
            }
        }
        p.items.push_back(TextItem{styleNo, text, href, protect});
    };

    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat f = frag.charFormat();
        const int styleNo = resolveTextIndex(m_styles, f);
        const QString text = frag.text();
        if (f.isImageFormat()) {
            const QTextImageFormat img = f.toImageFormat();
            PictureItem pic;
            pic.styleNo = styleNo;
            pic.data = img.property(ImageDataProperty).toByteArray();
            pic.format = img.stringProperty(ImageFormatProperty);
            QImage decoded;
            // Without stored bytes, the document's image resource is re-encoded as PNG.
            if (pic.data.isEmpty() && m_doc) {
                decoded = imageFromResource(m_doc->resource(QTextDocument::ImageResource, QUrl(img.name())));
                if (!decoded.isNull()) {
                    QBuffer buffer(&pic.data);
                    buffer.open(QIODevice::WriteOnly);
                    decoded.save(&buffer, "PNG");
                    pic.format = QStringLiteral("png");
                }
            }
            // A picture with neither bytes nor a decodable resource is dropped.
            if (pic.data.isEmpty())
                continue;
            if (pic.format.isEmpty())
                pic.format = QStringLiteral("png");
            // The format's size is used when both dimensions are set; otherwise each missing
            // dimension comes from the decoded image, which is decoded from the bytes only if that
            // was not already done.
            if (img.width() > 0 && img.height() > 0) {
                pic.widthPt = pxToPt(img.width());
                pic.heightPt = pxToPt(img.height());
            } else {
                if (decoded.isNull())
                    decoded = QImage::fromData(pic.data);
                pic.widthPt = pxToPt(img.width() > 0 ? img.width() : decoded.width());
                pic.heightPt = pxToPt(img.height() > 0 ? img.height() : decoded.height());
            }
            // One picture is added per object replacement character in the fragment, so two uses
            // of the same image in one fragment give two items.
            for (int i = 0; i < text.size(); ++i)
                p.items.push_back(pic);
            continue;
        }
        const QString href = f.isAnchor() ? f.anchorHref() : QString();
        const bool protect = isProtected(f);
        QString run;
        // Line separators split the run into a LineBreakItem; object replacement and paragraph
        // separator characters are left out of the text.
        for (const QChar ch : text) {
            if (ch == QChar::LineSeparator) {
                if (!run.isEmpty())
                    addText(styleNo, run, href, protect);
                run.clear();
                p.items.push_back(LineBreakItem{styleNo});
            } else if (ch != QChar::ObjectReplacementCharacter && ch != QChar::ParagraphSeparator) {
                run.append(ch);
            }
        }
        if (!run.isEmpty())
            addText(styleNo, run, href, protect);
    }
    // An empty block becomes a single empty run with the style and protection of the block's
    // character format, so an empty paragraph keeps its text style.
    if (p.items.empty())
        p.items.push_back(TextItem{resolveTextIndex(m_styles, block.charFormat()), QString(), QString(),
                                   isProtected(block.charFormat())});
    return p;
}

Table TextDocumentReader::readTable(const QTextTable* table)
{
    const QTextTableFormat tf = table->format();
    Table t;
    t.rows = table->rows();
    t.cols = table->columns();
    t.headerRows = std::clamp(tf.headerRowCount(), 0, t.rows);
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    const QVariantList stored = tf.property(TableColumnWidthsPtProperty).toList();
    t.fitToWidth = tf.boolProperty(TableFitWidthProperty);
    // Fitted tables use the stored point widths where there is one for the column; otherwise a
    // fixed width is converted from pixels, and any other kind of width becomes 72 points.
    for (int c = 0; c < t.cols; ++c) {
        const bool fixed = c < widths.size() && widths.at(c).type() == QTextLength::FixedLength;
        if (t.fitToWidth && c < stored.size())
            t.columnWidthsPt.push_back(stored.at(c).toDouble());
        else
            t.columnWidthsPt.push_back(fixed ? pxToPt(widths.at(c).rawValue()) : 72.0);
    }
    // Stored padding is used only if it still converts to within 0.01 px of the table's padding.
    t.cellPaddingPt =
        tf.hasProperty(TablePaddingPtProperty) &&
                std::abs(ptToPx(tf.doubleProperty(TablePaddingPtProperty)) - tf.cellPadding()) < 0.01
            ? tf.doubleProperty(TablePaddingPtProperty)
            : pxToPt(tf.cellPadding());
    if (tf.hasProperty(TableOuterBorderWidthProperty)) {
        t.outerBorder.widthPt = tf.doubleProperty(TableOuterBorderWidthProperty);
        t.outerBorder.color = tf.colorProperty(TableOuterBorderColorProperty);
    } else {
        t.outerBorder.widthPt = pxToPt(tf.border());
        t.outerBorder.color = brushColor(tf.borderBrush());
    }
    // Without the property, the cell border stays at the Table default.
    if (tf.hasProperty(TableCellBorderWidthProperty)) {
        t.cellBorder.widthPt = tf.doubleProperty(TableCellBorderWidthProperty);
        t.cellBorder.color = tf.colorProperty(TableCellBorderColorProperty);
    }
    if (tf.background().style() != Qt::NoBrush)
        t.background = tf.background().color();
    t.pageBreakBefore = tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    // The dpi the table was built for, or 96 if none was stored, is used to check the stored cell
    // border widths.
    const double dpi =
        tf.hasProperty(TableDeviceDpiProperty) ? tf.doubleProperty(TableDeviceDpiProperty) : 96.0;

    t.cells.resize(std::size_t(t.rows) * std::size_t(t.cols));
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.cols; ++c) {
            Cell& cell = t.at(r, c);
            const QTextTableCell qcell = table->cellAt(r, c);
            // Positions covered by another cell's span get spans of 0 and no body.
            if (qcell.row() != r || qcell.column() != c) {
                cell.covered = true;
                cell.rowSpan = 0;
                cell.colSpan = 0;
                continue;
            }
            cell.rowSpan = qcell.rowSpan();
            cell.colSpan = qcell.columnSpan();
            cell.body = readCell(qcell);
            const QTextTableCellFormat cf = qcell.format().toTableCellFormat();
            switch (cf.verticalAlignment()) {
            case QTextCharFormat::AlignTop:
                cell.valign = VAlign::Top;
                break;
            case QTextCharFormat::AlignMiddle:
                cell.valign = VAlign::Middle;
                break;
            case QTextCharFormat::AlignBottom:
                cell.valign = VAlign::Bottom;
                break;
            default:
                cell.valign = VAlign::Default;
                break;
            }
            if (cf.background().style() != Qt::NoBrush)
                cell.background = cf.background().color();
            // Only cells flagged with their own borders read per-side borders; other cells follow
            // the table's outer and cell borders.
            if (cf.boolProperty(CellOwnBordersProperty)) {
                cell.hasBorders = true;
                cell.borders.left = {widthPt(cf, CellBorderLeftPtProperty, cf.leftBorder(), dpi),
                                     brushColor(cf.leftBorderBrush())};
                cell.borders.top = {widthPt(cf, CellBorderTopPtProperty, cf.topBorder(), dpi),
                                    brushColor(cf.topBorderBrush())};
                cell.borders.right = {widthPt(cf, CellBorderRightPtProperty, cf.rightBorder(), dpi),
                                      brushColor(cf.rightBorderBrush())};
                cell.borders.bottom = {widthPt(cf, CellBorderBottomPtProperty, cf.bottomBorder(), dpi),
                                       brushColor(cf.bottomBorderBrush())};
            }
        }
    }
    return t;
}

} // namespace rt
