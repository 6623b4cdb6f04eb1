/*
 * Edits the cells' contents and the table's grid for the table editor. Content edits use a
 * QTextCursor on the cell's own document. Grid edits (row insertion, row deletion, merging) follow
 * one order: snapshot the grid state, change the grid, push a GridCommand holding both states,
 * then call structureChanged to bring the editor back in line. applyGridState sets a stored state
 * and runs the same resynchronisation. Merging first moves the text of absorbed cells into the
 * main cell and only then changes the grid, all inside one undo group.
 */
#include "richtext/widgets/TableEditor.h"

#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/widgets/CellEditor.h"
#include "richtext/widgets/TableEditorCommands.h"
#include "richtext/widgets/UndoHistory.h"

#include <QImage>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QUrl>

// The table editor's edits of cell content and of the grid: rows inserted
// and deleted, cells merged, each one step of the history.

namespace rt {

namespace {

bool isBlank(const QTextDocument* doc)
{
    // A QTextDocument always keeps its final paragraph separator, so a count of 1 means the
    // document has no text.
    return doc->characterCount() <= 1;
}

// Pictures carry their encoded data; a document receiving them needs the
// decoded image as a resource of its own.
void addPictureResources(QTextDocument* doc)
{
    // Visits every fragment of every block. For each image fragment whose name is not yet a
    // resource here, it decodes the bytes stored under ImageDataProperty and registers the image
    // under that name, so a picture already present is not decoded again.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            if (doc->resource(QTextDocument::ImageResource, QUrl(name)).isNull())
                doc->addResource(QTextDocument::ImageResource, QUrl(name),
                                 QImage::fromData(f.property(ImageDataProperty).toByteArray()));
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Cell content.

void TableEditor::setCellContent(int row, int col, const Body& body)
{
    // Positions outside the grid are ignored. The whole document is replaced inside one edit
    // block. An empty body is written as one empty paragraph, so the cell keeps a paragraph built
    // with the table styles.
    TableCell* cell = m_grid.at(row, col);
    if (!cell)
        return;
    QTextCursor c(cell->document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    TextDocumentBuilder(m_styles->tables()).insert(c, body.empty() ? Body{emptyParagraph()} : body);
    c.endEditBlock();
    // If this cell is open in the in-place editor, the editor takes the cursor that now sits after
    // the inserted content.
    if (cell == m_editCell.get())
        m_editor->setTextCursor(c);
}

void TableEditor::clearCell(int row, int col)
{
    TableCell* cell = m_grid.at(row, col);
    // Blank cells are skipped, so clearing an empty cell makes no edit. Unlike setCellContent, no
    // replacement paragraph is inserted.
    if (!cell || isBlank(cell->document()))
        return;
    QTextCursor c(cell->document());
    c.select(QTextCursor::Document);
    c.removeSelectedText();
}

void TableEditor::protectLastItem(int row, int col)
{
    TableCell* cell = m_grid.at(row, col);
    if (!cell)
        return;
    // Marks the last item of the cell with DeleteProtectProperty. An empty last paragraph (length
    // 1, its separator only) has no run, so the mark goes on the block's char format. Otherwise
    // the loop leaves lastRun at the final fragment. For example, a last block of plain "ab" and
    // bold "cd" marks only "cd".
    QTextDocument* d = cell->document();
    const QTextBlock last = d->lastBlock();
    QTextCharFormat mark;
    mark.setProperty(DeleteProtectProperty, true);
    QTextCursor c(d);
    c.beginEditBlock();
    if (last.length() == 1) {
        c.setPosition(last.position());
        c.mergeBlockCharFormat(mark);
    } else {
        QTextFragment lastRun;
        for (auto it = last.begin(); !it.atEnd(); ++it)
            lastRun = it.fragment();
        c.setPosition(lastRun.position());
        c.setPosition(lastRun.position() + lastRun.length(), QTextCursor::KeepAnchor);
        c.mergeCharFormat(mark);
    }
    c.endEditBlock();
    if (cell == m_editCell.get()) {
        // Setting the editor's cursor again at its own position collapses any selection to the
        // caret after the format change.
        QTextCursor ec = m_editor->textCursor();
        ec.setPosition(ec.position());
        m_editor->setTextCursor(ec);
    }
}

// ---------------------------------------------------------------------------
// Structure.

void TableEditor::pushGridChange(const TableGrid::State& before)
{
    // `before` must be taken before the grid is changed, and this is called after the change, as
    // insertRows and mergeCells do.
    m_history->push(std::make_unique<GridCommand>(this, before, m_grid.state()));
}

void TableEditor::applyGridState(const TableGrid::State& state)
{
    // Restores a stored state without pushing any history.
    m_grid.setState(state);
    structureChanged();
}

void TableEditor::structureChanged()
{
    // Runs after every grid change. Cells restored as snapshots get their text options synced, and
    // each main cell is visited once.
    BeginItemModify();
    // Cells brought back by the history may have missed an option change.
    for (TableCell* cell : m_grid.cellsInOrder())
        syncTextOptions(cell->document());
    // holds checks identity, so the editor closes when its cell was replaced or removed, even if
    // that position still exists.
    if (m_editCell && !m_grid.holds(m_editCell.get()))
        closeEditor();
    // A selection whose anchor or extent is now outside the grid is dropped.
    if (hasCellSelection() && (!m_grid.contains(m_selAnchor.row, m_selAnchor.col) ||
                               !m_grid.contains(m_selExtent.row, m_selExtent.col)))
        clearCellSelection();
    updateTextWidths();
    m_relayoutPending = true;
    markChanged();
    EndItemModify();
}

void TableEditor::insertRows(int at, int count)
{
    if (!hasTable() || count <= 0)
        return;
    const TableGrid::State before = m_grid.state();
    // Positions inside a block that straddles the insertion point reuse that spanning cell. Every
    // other position gets a fresh cell holding one empty paragraph.
    m_grid.insertRows(at, count, [this] { return makeCell({emptyParagraph()}); });
    pushGridChange(before);
    structureChanged();
}

void TableEditor::insertRowsBelow(int row, int col, int count)
{
    const TableCell* cell = m_grid.at(row, col);
    // Inserts below the cell's whole block. For example, a cell at row 2 spanning 3 rows inserts
    // at row 5.
    if (cell)
        insertRows(cell->row + cell->rowSpan, count);
}

bool TableEditor::mergeCells(int row, int col, int rowSpan, int colSpan)
{
    // Fails with no change unless the rectangle covers whole cells. The UndoGroup makes the text
    // moves and the grid change one undo step.
    if (!m_grid.canMerge(row, col, rowSpan, colSpan))
        return false;
    UndoGroup group(this);
    BeginItemModify();
    TableCell* main = m_grid.at(row, col);
    std::vector<TableCell*> absorbed;
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c) {
            TableCell* cell = m_grid.at(r, c);
            // Only the main positions of other cells that hold text are gathered, so a spanning
            // cell is taken once and blank cells add no empty paragraphs.
            if (cell != main && cell->row == r && cell->col == c && !isBlank(cell->document()))
                absorbed.push_back(cell);
        }
    }
    if (!absorbed.empty()) {
        QTextCursor c(main->document());
        c.beginEditBlock();
        // While the main cell is blank, the first absorbed cell's formats go onto the existing
        // paragraph instead of a new one, so the merged text does not start with an empty line.
        bool empty = isBlank(main->document());
        for (TableCell* cell : absorbed) {
            // A fragment's first paragraph joins the paragraph it lands in:
            // that paragraph gets the first one's formats beforehand.
            const QTextBlock first = cell->document()->begin();
            QTextBlockFormat bf = first.blockFormat();
            // The object index is cleared so the copied block format is not tied to an object of
            // the source document.
            bf.clearProperty(QTextFormat::ObjectIndex);
            c.movePosition(QTextCursor::End);
            if (empty) {
                c.setBlockFormat(bf);
                c.setBlockCharFormat(first.charFormat());
            } else {
                c.insertBlock(bf, first.charFormat());
            }
            c.insertFragment(QTextDocumentFragment(cell->document()));
            empty = false;
        }
        c.endEditBlock();
        // Pictures arrive as image formats carrying data but not as resources of this document, so
        // they are decoded here.
        addPictureResources(main->document());
    }
    // The snapshot is taken only after the text moves, which change the cell documents rather than
    // the grid.
    const TableGrid::State before = m_grid.state();
    m_grid.merge(row, col, rowSpan, colSpan);
    pushGridChange(before);
    structureChanged();
    EndItemModify();
    return true;
}

void TableEditor::deleteRows(int first, int count)
{
    QList<int> rows;
    // Expands first..first+count-1. A count of zero or less gives an empty list, which the other
    // overload ignores.
    for (int r = first; r < first + count; ++r)
        rows.append(r);
    deleteRows(rows);
}

void TableEditor::deleteRows(const QList<int>& rows)
{
    if (!hasTable())
        return;
    std::vector<int> list(rows.begin(), rows.end());
    // Rows out of range are dropped. Duplicates remain, and TableGrid::deleteRows counts each row
    // once.
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](int r) { return r < 0 || r >= m_grid.rows(); }),
        list.end());
    if (list.empty())
        return;
    const TableGrid::State before = m_grid.state();
    // Only cells left with no position in the grid are invalidated. A spanning cell that still
    // covers a surviving row is kept.
    for (const CellPtr& gone : m_grid.deleteRows(list))
        invalidateCell(gone.get());
    pushGridChange(before);
    // Row numbers shift after deletion, so the old selection no longer means the same cells.
    clearCellSelection();
    structureChanged();
}

void TableEditor::deleteSelectedRows()
{
    if (!hasCellSelection())
        return;
    const QRect range = selectedRange();
    QList<int> rows;
    // Every row the selected range touches, top to bottom inclusive, is deleted.
    for (int r = range.top(); r <= range.bottom(); ++r)
        rows.append(r);
    deleteRows(rows);
}

} // namespace rt
