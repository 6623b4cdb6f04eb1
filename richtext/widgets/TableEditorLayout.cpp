/*
 * Lays out and paints the table editor's grid of cells. Each cell shows either its own document
 * or, when the hyphenator finds break points, a copy with soft hyphens added, whose document
 * positions are kept in softHyphens so marks and lines can be mapped onto it. Column pixels follow
 * the viewport width, text widths and content heights follow the columns, and relayout then has
 * the grid place the rows before it sets the scroll ranges and the in-place editor's geometry.
 * Painting draws each cell's text from a cached pixmap, then border or grid lines, then the
 * selection shade; invalidateCell and dropPixmapsOutside keep the cache's count in step.
 */
#include "richtext/widgets/TableEditor.h"

#include "richtext/layout/Hyphenator.h"
#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/widgets/CellEditor.h"
#include "richtext/widgets/SmartPopupButton.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

// The table editor's layout: the hyphenated copies the cells show, column
// and row geometry, the cache of rendered cells and painting.

namespace rt {

namespace {

constexpr int kMargin = 6;     // around the table
constexpr int kRoomBelow = 40; // empty area below the table
// Narrower than this the table is not made: the editor scrolls sideways.
constexpr int kMinTableWidth = 640;
constexpr int kPixmapBudget = 600; // rendered cells kept
// Pixel width of a border side: zero means no line, and any positive point width rounds to at
// least one pixel, so a hairline still shows.
int linePx(const BorderSide& side)
{
    return side.widthPt > 0 ? std::max(1, int(std::lround(ptToPx(side.widthPt)))) : 0;
}

// A side without a valid colour is drawn black.
QColor lineColor(const BorderSide& side)
{
    return side.color.isValid() ? side.color : QColor(Qt::black);
}

} // namespace

// ---------------------------------------------------------------------------
// Hyphenated copies.

void TableEditor::setHyphenator(std::shared_ptr<const Hyphenator> hyphenator)
{
    // The same hyphenator changes nothing, so no cell is marked stale.
    if (hyphenator == m_hyphenator)
        return;
    m_hyphenator = std::move(hyphenator);
    // Every cell's copy is marked stale and its pixmap dropped; the relayout flagged below
    // rebuilds the copies of cells that already have a text width.
    BeginItemModify();
    for (TableCell* cell : m_grid.cellsInOrder()) {
        cell->displayStale = true;
        invalidateCell(cell);
    }
    m_relayoutPending = true;
    EndItemModify();
}

QTextDocument* TableEditor::shownDocument(const TableCell* cell) const
{
    // The hyphenated copy when one exists, otherwise the cell's live document.
    return cell->display ? cell->display.get() : cell->document();
}

// Builds the copy from body with the given builder rather than cloning, then finds the added soft
// hyphens by walking the copy and the document side by side.
void TableEditor::buildDisplay(TableCell* cell, TextDocumentBuilder& builder, const Body& body)
{
    auto copy = std::make_unique<QTextDocument>();
    copy->setUndoRedoEnabled(false);
    copy->setDocumentMargin(cell->document()->documentMargin());
    builder.build(copy.get(), body);
    // Where the copy has a soft hyphen the document lacks, block by block.
    cell->softHyphens.clear();
    QTextBlock a = cell->document()->begin();
    QTextBlock b = copy->begin();
    // Index i runs through the document's block and advances only on characters the two share. A
    // soft hyphen in the copy that the document lacks at i is recorded at the document position of
    // the character it precedes. For example, with a document block 'abcd' at position 10 and a
    // copy of 'ab', a soft hyphen, then 'cd', the hyphen meets 'c' at i = 2 and 12 is recorded.
    for (; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
        const QString own = a.text();
        const QString shown = b.text();
        qsizetype i = 0;
        for (QChar ch : shown) {
            if (ch == QChar(Hyphenator::kSoftHyphen) && (i >= own.size() || own.at(i) != ch))
                cell->softHyphens.push_back(a.position() + int(i));
            else
                ++i;
        }
    }
    cell->displayStale = false;
    // No hyphen was added, so the copy is dropped and the cell shows its own document.
    if (cell->softHyphens.empty()) {
        cell->display.reset();
        return;
    }
    syncTextOptions(copy.get());
    cell->display = std::move(copy);
}

// Rebuilds a stale cell's copy by cloning its document and letting the hyphenator insert soft
// hyphens. A copy is made only if at least one block has a break point; otherwise the document
// itself is shown at the cell's width.
void TableEditor::refreshDisplay(TableCell* cell)
{
    cell->displayStale = false;
    cell->display.reset();
    cell->softHyphens.clear();
    QTextDocument* d = cell->document();
    bool breakable = false;
    // Stops at the first block with a break point. With no hyphenator no block is checked, and the
    // cell stays on its document.
    for (QTextBlock b = d->begin(); m_hyphenator && b.isValid() && !breakable; b = b.next())
        breakable = !m_hyphenator->points(b.text()).isEmpty();
    if (!breakable) {
        // The cell shows its document: laid out at the cell's width.
        if (cell->textWidth > 0 && d->textWidth() != cell->textWidth)
            d->setTextWidth(cell->textWidth);
        return;
    }
    std::unique_ptr<QTextDocument> copy(d->clone());
    copy->setUndoRedoEnabled(false);
    copy->setPageSize(QSizeF(0, 0)); // laid out once, at the end
    const std::vector<int> placed = m_hyphenator->hyphenate(copy.get());
    cell->softHyphens.reserve(placed.size());
    // Subtracting k takes off the k hyphens listed before each one, so copy positions 3 and 7
    // become document positions 3 and 6.
    for (std::size_t k = 0; k < placed.size(); ++k)
        cell->softHyphens.push_back(placed[k] - int(k));
    syncTextOptions(copy.get());
    if (cell->textWidth > 0)
        copy->setTextWidth(cell->textWidth);
    cell->display = std::move(copy);
}

// Copies the formats set on each live block's layout onto the matching block of the copy. Start
// and length are moved through shownPosition so that ranges after a soft hyphen cover the same
// characters. Does nothing while the cell shows its own document.
void TableEditor::mirrorSpelling(TableCell* cell)
{
    QTextDocument* copy = cell->display.get();
    if (!copy)
        return;
    QTextBlock live = cell->document()->begin();
    QTextBlock shown = copy->begin();
    for (; live.isValid() && shown.isValid(); live = live.next(), shown = shown.next()) {
        const QList<QTextLayout::FormatRange> marks =
            live.layout() ? live.layout()->formats() : QList<QTextLayout::FormatRange>();
        QList<QTextLayout::FormatRange> mapped;
        mapped.reserve(marks.size());
        for (const QTextLayout::FormatRange& r : marks) {
            QTextLayout::FormatRange m = r;
            const int start = cell->shownPosition(live.position() + r.start);
            m.start = start - shown.position();
            m.length = cell->shownPosition(live.position() + r.start + r.length) - start;
            mapped.append(m);
        }
        QTextLayout* layout = shown.layout();
        // Comparing first keeps unchanged blocks from being laid out again on every render.
        if (layout && layout->formats() != mapped) {
            // New formats drop the block's lines: it is laid out again.
            layout->setFormats(mapped);
            copy->markContentsDirty(shown.position(), shown.length());
        }
    }
}

// Lists the text of every laid-out line of what the cell shows, block by block, as
// Hyphenator::shownText gives it. A position with no cell gives an empty list.
QStringList TableEditor::shownLines(int row, int col)
{
    QStringList lines;
    TableCell* cell = m_grid.at(row, col);
    if (!cell)
        return lines;
    // A stale copy is rebuilt first so that the lines match the current text.
    if (cell->displayStale)
        refreshDisplay(cell);
    const QTextDocument* d = shownDocument(cell);
    (void)d->size(); // laid out
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i)
            lines.append(Hyphenator::shownText(b, layout->lineAt(i)));
    }
    return lines;
}

// The width the columns are fitted to: the viewport less both margins and one pixel for the
// closing right line, never under kMinTableWidth. A 1000 px viewport gives 987.
int TableEditor::tableWidthPx() const
{
    return std::max(kMinTableWidth, viewport()->width() - 2 * kMargin - 1);
}

void TableEditor::updateColumnPixels()
{
    const int total = tableWidthPx();
    // Recorded so that resizeEvent refits only when this width changes.
    m_columnsForWidth = total;
    std::vector<double> widths;
    widths.reserve(m_props.columnWidthsPt.size());
    for (double w : m_props.columnWidthsPt)
        widths.push_back(ptToPx(w));
    std::vector<int> px;
    double sum = 0;
    int x = 0;
    // Point widths become pixels and are fitted into total, with a floor per column. For example,
    // fitted widths of 100.4, 100.4 and 100.2 give running sums of 100.4, 200.8 and 301, which
    // round to 100, 201 and 301, so the columns are 100, 101 and 100 and add up to 301.
    for (double w : fitColumnWidths(widths, total, ptToPx(kMinFittedColumnPt))) {
        // Rounded on the running sum so that the columns fill the width exactly.
        sum += w;
        const int next = int(std::lround(sum));
        px.push_back(next - x);
        x = next;
    }
    m_grid.setColumnWidths(px);
}

int TableEditor::popupRoom(const TableCell* cell) const
{
    // Extra height kept below the text of the cell being edited while the popup button is shown:
    // the button's hint height plus 2. It is zero for every other cell.
    return cell == m_editCell.get() && !m_popup->isHidden() ? m_popup->sizeHint().height() + 2 : 0;
}

// Recomputes contentHeight from what the cell shows and reports whether it changed.
bool TableEditor::updateCellHeight(TableCell* cell)
{
    int h = int(std::ceil(shownDocument(cell)->size().height()));
    // The in-place editor holds the document itself as well, which must
    // never need scrolling.
    if (cell == m_editCell.get())
        h = std::max(h, int(std::ceil(cell->document()->size().height())));
    h += popupRoom(cell);
    if (h == cell->contentHeight)
        return false;
    cell->contentHeight = h;
    return true;
}

// ---------------------------------------------------------------------------
// Geometry and painting.

int TableEditor::paddingPx() const
{
    return int(std::lround(ptToPx(m_props.cellPaddingPt)));
}

QPoint TableEditor::tableOrigin() const
{
    // The table's top-left corner in viewport pixels: the margin less the scroll offsets.
    return QPoint(kMargin - horizontalScrollBar()->value(), kMargin - verticalScrollBar()->value());
}

// Where the cell's text sits inside its grid rectangle: inset by the padding plus one pixel for
// the line, and moved down for middle or bottom alignment. For example, a 60 px cell with 4 px
// padding has inner 51, so 31 px of text is offset 10 at Middle and 20 at Bottom. Text taller than
// the room keeps offset 0.
QRect TableEditor::contentRect(const TableCell* cell) const
{
    const QRect r = m_grid.cellRect(cell);
    const int pad = paddingPx();
    const int inner = r.height() - 2 * pad - 1;
    int offset = 0;
    if (cell->props.valign == VAlign::Middle)
        offset = std::max(0, (inner - cell->contentHeight) / 2);
    else if (cell->props.valign == VAlign::Bottom)
        offset = std::max(0, inner - cell->contentHeight);
    return QRect(r.left() + pad + 1, r.top() + pad + 1 + offset, std::max(1, cell->textWidth),
                 std::max(1, cell->contentHeight));
}

QRect TableEditor::cellViewportRect(int row, int col) const
{
    const TableCell* cell = m_grid.at(row, col);
    // An empty rectangle when no cell is there.
    return cell ? m_grid.cellRect(cell).translated(tableOrigin()) : QRect();
}

// Gives each cell the width of the columns it spans, less padding on both sides and one pixel, and
// at least 1. Cells whose width is unchanged are skipped entirely.
void TableEditor::updateTextWidths()
{
    const int pad = paddingPx();
    for (TableCell* cell : m_grid.cellsInOrder()) {
        const int w =
            std::max(1, m_grid.columnX(cell->col + cell->colSpan) - m_grid.columnX(cell->col) - 2 * pad - 1);
        if (cell->textWidth == w)
            continue;
        cell->textWidth = w;
        // Only what the cell shows is laid out: a document shown through its
        // copy is laid out when it is edited, or when it shows itself again.
        shownDocument(cell)->setTextWidth(w);
        // A stale cell that is not being edited gets its height from relayout, once its copy is
        // rebuilt.
        if (!cell->displayStale || cell == m_editCell.get())
            updateCellHeight(cell);
        invalidateCell(cell);
        if (cell == m_editCell.get())
            m_editor->setLineWrapColumnOrWidth(w);
    }
}

void TableEditor::requestRelayout()
{
    // While modifications are bracketed, only the flag is set; otherwise the layout is redone at
    // once.
    if (m_modifyDepth > 0) {
        m_relayoutPending = true;
        return;
    }
    relayout();
}

void TableEditor::relayout()
{
    m_relayoutPending = false;
    // Cells whose text changed while not being edited get their copies anew.
    for (TableCell* cell : m_grid.cellsInOrder()) {
        if (!cell->displayStale || cell->textWidth <= 0)
            continue;
        refreshDisplay(cell);
        updateCellHeight(cell);
        invalidateCell(cell);
    }
    // Padding above and below plus one line pixel, the same amount contentRect insets by, goes to
    // layoutRows. The row it returns is where repainting starts.
    const int extra = 2 * paddingPx() + 1;
    const int first = m_grid.layoutRows(extra, extra + 4);
    updateScrollBars();
    updateEditorGeometry();
    updateSmartPopup();
    // Everything from that row's top to the viewport's bottom is repainted; a value at or past the
    // row count leaves nothing to repaint here.
    if (first < m_grid.rows()) {
        const int top = tableOrigin().y() + m_grid.rowY(first);
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
    }
}

void TableEditor::updateScrollBars()
{
    const QSize area = viewport()->size();
    // The scrollable size is the grid plus both margins, with one pixel across for the right line
    // and kRoomBelow empty pixels downward. The ranges never go negative.
    const int w = m_grid.width() + 2 * kMargin + 1;
    const int h = m_grid.height() + 2 * kMargin + kRoomBelow;
    horizontalScrollBar()->setRange(0, std::max(0, w - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, h - area.height()));
    verticalScrollBar()->setPageStep(area.height());
}

void TableEditor::updateEditorGeometry()
{
    // Keeps the in-place editor over the edited cell's content rectangle, calling setGeometry only
    // when it changes.
    if (!m_editCell)
        return;
    const QRect r = contentRect(m_editCell.get()).translated(tableOrigin());
    if (m_editor->geometry() != r)
        m_editor->setGeometry(r);
}

void TableEditor::updateSmartPopup()
{
    if (m_popup->isHidden() || !m_editCell)
        return;
    // In the room kept for it below the cell's text, at the right: it covers
    // no text and stays where the phrases it offers are added.
    const QRect content = contentRect(m_editCell.get()).translated(tableOrigin());
    m_popup->placeBelowText(content, popupRoom(m_editCell.get()));
}

// Scrolls by the least amount that brings the caret, widened by 2 px sideways and 4 px up and
// down, inside the viewport. A caret bottom 15 px below the viewport moves the vertical bar down
// 15.
void TableEditor::ensureCaretVisible()
{
    if (!m_editCell)
        return;
    // The caret rectangle is in editor coordinates; adding the editor's position puts it in
    // viewport coordinates.
    const QRect caret = m_editor->caretRect().translated(m_editor->pos()).adjusted(-2, -4, 2, 4);
    QScrollBar* v = verticalScrollBar();
    if (caret.top() < 0)
        v->setValue(v->value() + caret.top());
    else if (caret.bottom() > viewport()->height())
        v->setValue(v->value() + caret.bottom() - viewport()->height());
    QScrollBar* h = horizontalScrollBar();
    if (caret.left() < 0)
        h->setValue(h->value() + caret.left());
    else if (caret.right() > viewport()->width())
        h->setValue(h->value() + caret.right() - viewport()->width());
}

// The cell's own background, else the table's, else white.
QColor TableEditor::cellBackground(const TableCell* cell) const
{
    if (cell->props.background.isValid())
        return cell->props.background;
    if (m_props.background.isValid())
        return m_props.background;
    return QColor(Qt::white);
}

// Drops the cell's cached pixmap and keeps m_cachedPixmaps in step. The cell's area is repainted
// only outside a modify bracket and only while the grid still holds the cell.
void TableEditor::invalidateCell(TableCell* cell)
{
    if (cell->pixmapValid) {
        cell->pixmapValid = false;
        cell->pixmap = QPixmap();
        --m_cachedPixmaps;
    }
    // The area is widened so that lines centred on the cell's edges are repainted too.
    if (m_modifyDepth == 0 && m_grid.holds(cell))
        viewport()->update(m_grid.cellRect(cell).translated(tableOrigin()).adjusted(-2, -2, 3, 3));
}

const QPixmap& TableEditor::renderCell(TableCell* cell)
{
    // Only the text area is cached: rows growing or shrinking around a cell
    // (typing elsewhere in its row) then cost no new rendering.
    const QSize size(std::max(1, cell->textWidth), std::max(1, cell->contentHeight));
    // The pixmap is sized in device pixels so text stays sharp on dense screens; 100x40 at ratio
    // 1.5 becomes 150x60. A cached pixmap is reused only while that size matches, so any change of
    // text width, height or ratio renders it again.
    const qreal dpr = viewport()->devicePixelRatioF();
    const QSize device(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (cell->pixmapValid && cell->pixmap.size() == device)
        return cell->pixmap;
    QPixmap pm(device);
    pm.setDevicePixelRatio(dpr);
    pm.fill(cellBackground(cell));
    // Marks are carried onto the copy before it is drawn.
    mirrorSpelling(cell);
    {
        QPainter p(&pm);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = palette();
        // Text is always drawn black, on the background colour chosen above.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        ctx.clip = QRectF(QPointF(0, 0), QSizeF(size));
        shownDocument(cell)->documentLayout()->draw(&p, ctx);
    }
    // The count grows only when a new entry appears, not when an existing one is redrawn.
    if (!cell->pixmapValid)
        ++m_cachedPixmaps;
    cell->pixmap = pm;
    cell->pixmapValid = true;
    return cell->pixmap;
}

// Under kPixmapBudget nothing is freed. Over it, cells lying more than margin rows outside the
// painted rows lose their pixmaps, where margin is the painted row count but at least 10. Painting
// rows 20 to 49 gives a margin of 30, so cells that start after row 79 lose theirs.
void TableEditor::dropPixmapsOutside(int firstRow, int lastRow)
{
    if (m_cachedPixmaps <= kPixmapBudget)
        return;
    const int margin = std::max(10, lastRow - firstRow + 1);
    int kept = 0;
    for (TableCell* cell : m_grid.cellsInOrder()) {
        if (!cell->pixmapValid)
            continue;
        if (cell->row + cell->rowSpan < firstRow - margin || cell->row > lastRow + margin) {
            cell->pixmapValid = false;
            cell->pixmap = QPixmap();
        } else {
            ++kept;
        }
    }
    // Cells taken out of the table (kept by the history) count no more.
    m_cachedPixmaps = kept;
}

void TableEditor::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const QRect clip = e->rect();
    p.fillRect(clip, palette().color(QPalette::Base));
    if (!hasTable())
        return;
    const QPoint origin = tableOrigin();
    // The clip in table coordinates, limited to the grid plus one pixel for the closing right and
    // bottom lines.
    const QRect area =
        clip.translated(-origin).intersected(QRect(0, 0, m_grid.width() + 1, m_grid.height() + 1));
    if (area.isEmpty())
        return;
    // One pixel above the clip is looked up so that the row whose bottom line touches the clip is
    // drawn too. A negative result for the last row or column falls back to the grid's last one.
    const int r0 = std::max(0, m_grid.rowAt(std::max(0, area.top() - 1)));
    int r1 = m_grid.rowAt(std::min(m_grid.height() - 1, area.bottom()));
    if (r1 < 0)
        r1 = m_grid.rows() - 1;
    const int c0 = std::max(0, m_grid.columnAt(std::max(0, area.left() - 1)));
    int c1 = m_grid.columnAt(std::min(m_grid.width() - 1, area.right()));
    if (c1 < 0)
        c1 = m_grid.cols() - 1;

    std::vector<TableCell*> cells;
    cells.reserve(std::size_t(r1 - r0 + 1) * std::size_t(c1 - c0 + 1));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c)
            cells.push_back(m_grid.at(r, c));
    }
    // A spanning cell appears once for each slot it covers; sorting and unique leave each cell
    // only once.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());

    // Backgrounds and text.
    for (TableCell* cell : cells) {
        const QRect r = m_grid.cellRect(cell).translated(origin);
        if (!r.intersects(clip))
            continue;
        p.fillRect(r, cellBackground(cell));
        if (cell != m_editCell.get()) { // the in-place editor draws its own text
            p.save();
            p.setClipRect(r);
            // Clipped to the cell rectangle, so a pixmap larger than the room left does not spill
            // into its neighbours.
            p.drawPixmap(contentRect(cell).translated(origin).topLeft(), renderCell(cell));
            p.restore();
        }
    }

    // Lines: the table's first, then cells with borders of their own on top.
    const QColor gridColor(190, 190, 190);
    // A side with a width draws a filled band centred on the grid line; 3 px runs from one pixel
    // before the line to one after it. A side without a width draws a 1 px dotted grey line, and
    // only when grid lines are shown.
    auto drawSide = [&](const BorderSide& side, const QRect& line, bool vertical) {
        const int w = linePx(side);
        if (w > 0) {
            QRect r = line;
            if (vertical) {
                r.setLeft(line.left() - w / 2);
                r.setWidth(w);
            } else {
                r.setTop(line.top() - w / 2);
                r.setHeight(w);
            }
            p.fillRect(r, lineColor(side));
        } else if (m_showGridLines) {
            p.setPen(QPen(gridColor, 1, Qt::DotLine));
            if (vertical)
                p.drawLine(line.left(), line.top(), line.left(), line.bottom());
            else
                p.drawLine(line.left(), line.top(), line.right(), line.top());
        }
    };
    // Pass 0 draws cells that use the table's borders and pass 1 those with borders of their own.
    for (int pass = 0; pass < 2; ++pass) {
        for (const TableCell* cell : cells) {
            if (cell->props.hasBorders != (pass == 1))
                continue;
            const QRect r = m_grid.cellRect(cell).translated(origin);
            const bool lastCol = cell->col + cell->colSpan >= m_grid.cols();
            const bool lastRow = cell->row + cell->rowSpan >= m_grid.rows();
            // With the table's borders, sides at the grid's edge use the outer border and inner
            // sides use the cell border.
            const CellBorders b = cell->props.hasBorders
                                      ? cell->props.borders
                                      : CellBorders{cell->col == 0 ? m_props.outerBorder : m_props.cellBorder,
                                                    cell->row == 0 ? m_props.outerBorder : m_props.cellBorder,
                                                    lastCol ? m_props.outerBorder : m_props.cellBorder,
                                                    lastRow ? m_props.outerBorder : m_props.cellBorder};
            // The right and bottom lines sit one pixel past the rectangle, on the next cell's left
            // and top edges.
            const int right = r.right() + 1;
            const int bottom = r.bottom() + 1;
            drawSide(b.left, QRect(QPoint(r.left(), r.top()), QPoint(r.left(), bottom)), true);
            drawSide(b.right, QRect(QPoint(right, r.top()), QPoint(right, bottom)), true);
            drawSide(b.top, QRect(QPoint(r.left(), r.top()), QPoint(right, r.top())), false);
            drawSide(b.bottom, QRect(QPoint(r.left(), bottom), QPoint(right, bottom)), false);
        }
    }

    if (hasCellSelection()) {
        QColor shade = palette().color(QPalette::Highlight);
        shade.setAlpha(90);
        const QRect range = selectedRange();
        for (const TableCell* cell : cells) {
            // Shaded from one pixel inside the top-left corner, so the cell's left and top lines
            // stay visible under the shade.
            if (range.contains(cell->col, cell->row))
                p.fillRect(m_grid.cellRect(cell).translated(origin).adjusted(1, 1, 0, 0), shade);
        }
    }
    // Runs after painting, with the rows just painted as the ones to keep.
    dropPixmapsOutside(r0, r1);
}

void TableEditor::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Columns are refitted only when the fitted width changes, so a height-only resize, or one
    // that stays below kMinTableWidth, leaves the cells alone.
    if (hasTable() && tableWidthPx() != m_columnsForWidth) {
        BeginItemModify();
        updateColumnPixels();
        updateTextWidths();
        m_relayoutPending = true;
        EndItemModify();
    }
    updateScrollBars();
    updateEditorGeometry();
    updateSmartPopup();
}

void TableEditor::scrollContentsBy(int dx, int dy)
{
    // Moves the pixels and the child widgets (editor, popup button) alike.
    viewport()->scroll(dx, dy);
}

void TableEditor::changeEvent(QEvent* e)
{
    // Cached pixmaps hold drawn colours and fonts, so a palette, style or font change drops them
    // all and repaints the viewport.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange ||
        e->type() == QEvent::FontChange) {
        for (TableCell* cell : m_grid.cellsInOrder())
            invalidateCell(cell);
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(e);
}

} // namespace rt
