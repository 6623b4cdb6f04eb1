/*
 * Keeps a rectangular selection of whole cells as an anchor and an extent, each the main cell of
 * its span, and turns it into ranges, cell lists and clipboard actions. Cut, copy and paste go to
 * the in-place editor while a cell is edited and to the cell selection otherwise. Selecting cells
 * closes the editor, and pasting onto a selection opens the editor on its top-left cell. Copying
 * puts tab-separated text and an HTML table on the clipboard; clearing empties each selected cell
 * except its protected runs, as one undo group.
 */
#include "richtext/widgets/TableEditor.h"

#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/layout/TextDocumentReader.h"
#include "richtext/widgets/CellEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>

// The table editor's selection of whole cells and the clipboard commands.

namespace rt {

// ---------------------------------------------------------------------------
// Cell selection.

bool TableEditor::hasCellSelection() const
{
    return m_selAnchor.isValid() && m_selExtent.isValid();
}

void TableEditor::selectCells(int row1, int col1, int row2, int col2)
{
    // Either corner outside the grid leaves the selection as it was.
    if (!m_grid.contains(row1, col1) || !m_grid.contains(row2, col2))
        return;
    if (m_editCell)
        closeEditor();
    // Positions inside a span are stored as the span's main cell.
    m_selAnchor = m_grid.mainOf(row1, col1);
    m_selExtent = m_grid.mainOf(row2, col2);
    viewport()->update();
    Q_EMIT cellSelectionChanged();
}

void TableEditor::clearCellSelection()
{
    if (!hasCellSelection())
        return;
    m_selAnchor = m_selExtent = CellPos();
    viewport()->update();
    Q_EMIT cellSelectionChanged();
}

QRect TableEditor::selectedRange() const
{
    // blockAround turns the two cells into one rectangle, with columns as x and rows as y, which
    // is how selectedCells and paintEvent read it.
    return hasCellSelection() ? m_grid.blockAround(m_selAnchor, m_selExtent) : QRect();
}

QList<CellPos> TableEditor::selectedCells() const
{
    QList<CellPos> out;
    const QRect range = selectedRange();
    // Only main cells are listed, so a span appears once. An invalid range gives an empty list.
    for (int r = range.top(); r <= range.bottom() && range.isValid(); ++r) {
        for (int c = range.left(); c <= range.right(); ++c) {
            if (m_grid.isMain(r, c))
                out.append(CellPos{r, c});
        }
    }
    return out;
}

void TableEditor::clearSelectedCells()
{
    const QList<CellPos> cells = selectedCells();
    // The edits to all the cells undo as a single step.
    UndoGroup group(this);
    BeginItemModify();
    for (const CellPos& pos : cells) {
        QTextDocument* d = m_grid.at(pos.row, pos.col)->document();
        // Protected runs stay; everything around them goes.
        std::vector<std::pair<int, int>> keep;
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (isProtected(f.charFormat()))
                    keep.emplace_back(f.position(), f.position() + f.length());
            }
        }
        // Fragments come in document order, so the gaps before, between and after the protected
        // runs are what is removed. The last gap stops before the final paragraph separator. For
        // example, a protected run from 5 to 8 in 12 characters drops 0 to 5 and 8 to 12.
        std::vector<std::pair<int, int>> drop;
        int at = 0;
        for (const auto& [s, e] : keep) {
            if (s > at)
                drop.emplace_back(at, s);
            at = e;
        }
        if (d->characterCount() - 1 > at)
            drop.emplace_back(at, d->characterCount() - 1);
        if (drop.empty())
            continue;
        QTextCursor c(d);
        c.beginEditBlock();
        // Ranges are removed from last to first, so earlier ranges keep their positions.
        for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
            c.setPosition(it->first);
            c.setPosition(it->second, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        c.endEditBlock();
    }
    EndItemModify();
}

void TableEditor::copySelectedCells()
{
    const QRect range = selectedRange();
    if (!range.isValid())
        return;
    Table t;
    t.rows = range.height();
    t.cols = range.width();
    // Only the selected columns' widths are copied, along with the table's borders and padding.
    t.columnWidthsPt.assign(m_props.columnWidthsPt.begin() + range.left(),
                            m_props.columnWidthsPt.begin() + range.left() + range.width());
    t.outerBorder = m_props.outerBorder;
    t.cellBorder = m_props.cellBorder;
    t.cellPaddingPt = m_props.cellPaddingPt;
    t.cells.resize(std::size_t(t.rows) * std::size_t(t.cols));
    StyleTables tables = m_styles->tables();
    TextDocumentReader reader(tables);
    QStringList lines;
    for (int r = 0; r < t.rows; ++r) {
        QStringList fields;
        for (int c = 0; c < t.cols; ++c) {
            const TableCell* cell = m_grid.at(range.top() + r, range.left() + c);
            Cell& out = t.at(r, c);
            // A slot covered by a span that starts elsewhere is marked covered, with zero spans
            // and an empty text field.
            if (cell->row != range.top() + r || cell->col != range.left() + c) {
                out.covered = true;
                out.rowSpan = out.colSpan = 0;
                fields.append(QString());
                continue;
            }
            out.rowSpan = cell->rowSpan;
            out.colSpan = cell->colSpan;
            out.body = reader.readDocument(cell->document());
            out.valign = cell->props.valign;
            out.background = cell->props.background;
            // Line breaks inside a cell become spaces, so each row stays on one tab-separated
            // line.
            fields.append(cell->document()->toPlainText().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
        lines.append(fields.join(QLatin1Char('\t')));
    }
    QTextDocument scratch;
    // The HTML comes from building the clipped table into a scratch document.
    TextDocumentBuilder(tables).build(&scratch, {t});
    auto* mime = new QMimeData;
    mime->setText(lines.join(QLatin1Char('\n')));
    mime->setHtml(scratch.toHtml());
    // The clipboard takes ownership of mime.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TableEditor::cut()
{
    if (m_editCell) {
        m_editor->cut();
    } else if (hasCellSelection()) {
        copySelectedCells();
        clearSelectedCells();
    }
}

void TableEditor::copy()
{
    if (m_editCell)
        m_editor->copy();
    else if (hasCellSelection())
        copySelectedCells();
}

void TableEditor::paste()
{
    // With cells selected but none being edited, the top-left selected cell is opened at its start
    // and receives the paste. If it cannot be edited, nothing happens.
    if (!m_editCell && hasCellSelection()) {
        const QRect range = selectedRange();
        TableCell* first = m_grid.at(range.top(), range.left());
        if (!first || !startEditing(first, Caret::Start))
            return;
    }
    if (m_editCell)
        m_editor->paste();
}

void TableEditor::selectAll()
{
    if (m_editCell)
        m_editor->selectAll();
    else if (hasTable())
        selectCells(0, 0, m_grid.rows() - 1, m_grid.cols() - 1);
}

} // namespace rt
