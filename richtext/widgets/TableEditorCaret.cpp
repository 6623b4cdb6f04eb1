/*
 * Starts and ends the in-place editing of one cell, moves the caret between cells, and turns mouse
 * presses, drags and keys into caret moves or cell selections. Every way into a cell (EditCell,
 * selectInCell, clicks, arrow keys) goes through startEditing or moveCaret, which first ask the
 * cell-editing handler through askToEdit; openEditor then puts the cell's document into the single
 * in-place editor, and placeCaret or placeCaretAt sets the cursor. Points hit on a cell's shown
 * copy are mapped back with documentPosition before a cursor is set. A press resets the drag state
 * (m_dragAnchor, m_dragSelecting, m_textDrag), moves update it and a release clears it. While a
 * cell is edited, keys are forwarded to the editor, and m_forwardingKey stops keys it passes back
 * from looping.
 */
#include "richtext/widgets/TableEditor.h"

#include "richtext/widgets/CellEditor.h"
#include "richtext/widgets/SmartPopupButton.h"
#include "richtext/widgets/UndoHistory.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QScrollBar>
#include <QTextBlock>

// The table editor's caret: starting and ending the editing of a cell,
// moving between cells, and the mouse and keys that drive both.

namespace rt {

// ---------------------------------------------------------------------------
// Editing.

bool TableEditor::askToEdit(const TableCell* cell)
{
    // Starts true, so with no handler every cell may be edited; a handler can only veto.
    bool allow = true;
    if (m_editingHandler)
        m_editingHandler(cell->row, cell->col, allow);
    return allow;
}

bool TableEditor::EditCell(int row, int col)
{
    // Null outside the table, which makes the call return false without asking the handler.
    TableCell* cell = m_grid.at(row, col);
    return cell && startEditing(cell, Caret::Start);
}

bool TableEditor::startEditing(TableCell* cell, Caret caret, qreal x)
{
    if (!askToEdit(cell))
        return false;
    // Taken before openEditor replaces m_editCell: editing the cell already being edited keeps its
    // caret instead of moving it to Caret::Start.
    const bool same = cell == m_editCell.get();
    openEditor(cell);
    if (!same)
        placeCaret(caret, x);
    // With Keep the caller sets its own cursor afterwards and scrolls to it then.
    if (caret != Caret::Keep)
        ensureCaretVisible();
    return true;
}

void TableEditor::openEditor(TableCell* cell)
{
    if (cell == m_editCell.get())
        return;
    // Read before anything changes. Focus is handed to the editor only when it already lay inside
    // the table, so a program call never takes focus from another widget.
    const bool focusInside = hasFocus() || m_editor->hasFocus() ||
                             (QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget()));
    // The history is sealed at every change of cell, as in closeEditor, so a step does not reach
    // across two cells.
    m_history->seal();
    clearCellSelection();
    hideSmartPopup();
    TableCell* old = m_editCell.get();
    // m_editCell shares ownership of the cell, so a cell taken out of the grid while being edited
    // stays alive; that is why `old` is checked with holds before it is touched below.
    m_editCell = m_grid.shared(cell->row, cell->col);
    // Kept after the editor closes, for navigation keys pressed while no cell is edited.
    m_lastCell = CellPos{cell->row, cell->col};
    // The caret is placed by the caller; the new document's start must not
    // scroll the view.
    m_openingEditor = true;
    // The editor shows the document itself, not the hyphenated copy, so its lines may break
    // elsewhere than the copy's.
    m_editor->setDocument(cell->document());
    // The editor wraps at the cell's text width, so its lines match the cell's layout.
    m_editor->setLineWrapColumnOrWidth(cell->textWidth);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, cellBackground(cell));
    pal.setColor(QPalette::Text, Qt::black);
    m_editor->setPalette(pal);
    // The in-place editor needs room for the document as well as its copy.
    if (cell->displayStale && cell->textWidth > 0)
        refreshDisplay(cell);
    // Both cells may change height: the new one now shows its document and the old one its copy
    // again. Then the table is laid out once.
    bool heights = updateCellHeight(cell);
    if (old && m_grid.holds(old)) {
        if (old->displayStale)
            refreshDisplay(old);
        // updateCellHeight(old) comes first, so it runs even when `heights` is already true.
        heights = updateCellHeight(old) || heights;
    }
    if (heights)
        requestRelayout();
    // Placed after the heights are taken, so the editor covers the cell's final rectangle.
    updateEditorGeometry();
    m_editor->show();
    // Cleared only after show, so neither setDocument nor show scrolls the view to the new
    // document's start.
    m_openingEditor = false;
    if (focusInside)
        m_editor->setFocus();
    // Repainted so the old cell draws its hyphenated copy again.
    if (old && m_grid.holds(old))
        invalidateCell(old);
    Q_EMIT currentCellChanged(cell->row, cell->col);
    Q_EMIT caretMoved();
}

void TableEditor::closeEditor()
{
    if (!m_editCell)
        return;
    m_history->seal();
    // Read before hide, since hiding the focused editor moves focus elsewhere.
    const bool hadFocus = m_editor->hasFocus();
    TableCell* old = m_editCell.get();
    m_editCell.reset();
    m_editor->hide();
    // The editor drops the cell's document for the parked one, so edits typed after closing cannot
    // reach the cell.
    m_editor->setDocument(m_parkedDoc);
    // Focus goes back to the table, so keyPressEvent still gets keys and can resume editing
    // m_lastCell.
    if (hadFocus)
        setFocus();
    hideSmartPopup();
    // The cell may have left the grid while it was edited (deleted rows); then it is neither
    // refreshed nor repainted.
    if (m_grid.holds(old)) {
        if (old->displayStale)
            refreshDisplay(old);
        if (updateCellHeight(old))
            requestRelayout();
        invalidateCell(old);
    }
    Q_EMIT currentCellChanged(-1, -1);
    Q_EMIT caretMoved();
}

bool TableEditor::isEditing() const
{
    return m_editCell != nullptr;
}

CellPos TableEditor::currentCell() const
{
    return m_editCell ? CellPos{m_editCell->row, m_editCell->col} : CellPos();
}

RichTextEdit* TableEditor::cellEditor() const
{
    return m_editor;
}

QTextCursor TableEditor::textCursor() const
{
    // A null cursor while no cell is edited, instead of a cursor on the parked document.
    return m_editCell ? m_editor->textCursor() : QTextCursor();
}

void TableEditor::setTextCursor(const QTextCursor& cursor)
{
    // A cursor on another document is ignored, so this never switches the editor to another cell.
    if (m_editCell && cursor.document() == m_editCell->document())
        m_editor->setTextCursor(cursor);
}

bool TableEditor::selectInCell(int row, int col, int from, int to)
{
    TableCell* cell = m_grid.at(row, col);
    // Keep: startEditing places no caret, and the selection below replaces any caret it had.
    if (!cell || !startEditing(cell, Caret::Keep))
        return false;
    // The last cursor position: characterCount counts the final paragraph separator. For the text
    // "abc" it is 4, so end is 3, and from 1, to 10 selects [1, 3).
    const int end = cell->document()->characterCount() - 1;
    QTextCursor c(cell->document());
    c.setPosition(std::clamp(from, 0, end));
    c.setPosition(std::clamp(to, 0, end), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(c);
    // Needed here because startEditing skips scrolling for Keep.
    ensureCaretVisible();
    return true;
}

void TableEditor::placeCaret(Caret caret, qreal x)
{
    if (!m_editCell)
        return;
    QTextDocument* d = m_editCell->document();
    QTextCursor c(d);
    switch (caret) {
    case Caret::Keep:
        return;
    case Caret::Start:
        break;
    case Caret::End:
        c.movePosition(QTextCursor::End);
        break;
    case Caret::FirstLine:
    case Caret::LastLine: {
        // x is in table coordinates; subtracting the content's left edge gives the x inside the
        // document.
        const QRect content = contentRect(m_editCell.get());
        const QTextDocument* shown = shownDocument(m_editCell.get());
        // Just inside the top line, or 2 px above the bottom of the laid-out text (never above 1),
        // to hit the first or last line.
        const qreal y = caret == Caret::FirstLine ? 1.0 : std::max(1.0, shown->size().height() - 2);
        const int pos = shown->documentLayout()->hitTest(QPointF(x - content.left(), y), Qt::FuzzyHit);
        // The hit is on the shown document, so it is mapped back to a document position and
        // clamped into [0, characterCount - 1].
        if (pos >= 0)
            c.setPosition(std::clamp(m_editCell->documentPosition(pos), 0, d->characterCount() - 1));
        else if (caret == Caret::LastLine)
            c.movePosition(QTextCursor::End);
        break;
    }
    }
    m_editor->setTextCursor(c);
}

void TableEditor::placeCaretAt(const QPoint& viewportPos, bool keepAnchor)
{
    if (!m_editCell)
        return;
    // Moved into viewport coordinates, the same as viewportPos.
    const QRect content = contentRect(m_editCell.get()).translated(tableOrigin());
    QTextDocument* d = m_editCell->document();
    const int shown = shownDocument(m_editCell.get())
                          ->documentLayout()
                          ->hitTest(QPointF(viewportPos - content.topLeft()), Qt::FuzzyHit);
    // A point the layout does not hit goes to the start when it is above the content and to the
    // end otherwise.
    int pos = shown < 0 ? (viewportPos.y() < content.top() ? 0 : d->characterCount() - 1)
                        : std::clamp(m_editCell->documentPosition(shown), 0, d->characterCount() - 1);
    QTextCursor c = m_editor->textCursor();
    // With keepAnchor the editor's current anchor stays, so the selection grows or shrinks to the
    // point.
    c.setPosition(pos, keepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    m_editor->setTextCursor(c);
}

TableCell* TableEditor::neighbour(const TableCell* from, Move move, qreal x) const
{
    const int cols = m_grid.cols();
    // The column under x, kept inside the columns of `from`; if x lies outside the table, the
    // cell's first column. From a cell covering columns 2 to 3, an x over column 5 gives 3.
    auto columnUnder = [&](const TableCell* cell) {
        const int c = m_grid.columnAt(int(x));
        return std::clamp(c < 0 ? cell->col : c, cell->col, cell->col + cell->colSpan - 1);
    };
    switch (move) {
    case Move::Next:
    case Move::Right:
        // Positions run row-major as p = row * cols + col: with 4 columns, from (1, 3) the scan
        // starts at p = 8, that is (2, 0). Non-main positions and those covered by `from` itself
        // are passed over.
        for (int p = from->row * cols + from->col + 1; p < m_grid.rows() * cols; ++p) {
            if (m_grid.isMain(p / cols, p % cols) && m_grid.at(p / cols, p % cols) != from)
                return m_grid.at(p / cols, p % cols);
        }
        return nullptr;
    case Move::Prev:
    case Move::Left:
        for (int p = from->row * cols + from->col - 1; p >= 0; --p) {
            if (m_grid.isMain(p / cols, p % cols) && m_grid.at(p / cols, p % cols) != from)
                return m_grid.at(p / cols, p % cols);
        }
        return nullptr;
    case Move::Up:
        // Up looks at the row above the cell's top row; Down looks at the row below its bottom
        // row.
        return from->row > 0 ? m_grid.at(from->row - 1, columnUnder(from)) : nullptr;
    case Move::Down: {
        const int r = from->row + from->rowSpan;
        return r < m_grid.rows() ? m_grid.at(r, columnUnder(from)) : nullptr;
    }
    case Move::PageDown: {
        // The row a viewport height below the cell's top. Past the table's end this is the last
        // row, and it is at least the row just below the cell.
        int r = m_grid.rowAt(m_grid.rowY(from->row) + viewport()->height());
        if (r < 0)
            r = m_grid.rows() - 1;
        r = std::max(r, from->row + from->rowSpan);
        return r < m_grid.rows() ? m_grid.at(r, columnUnder(from)) : nullptr;
    }
    case Move::PageUp: {
        // The row a viewport height above, at most the row above the cell; from the top row this
        // is -1 and there is no neighbour.
        int r = m_grid.rowAt(std::max(0, m_grid.rowY(from->row) - viewport()->height()));
        r = std::min(r, from->row - 1);
        return r >= 0 ? m_grid.at(r, columnUnder(from)) : nullptr;
    }
    }
    return nullptr;
}

TableCell* TableEditor::besideCell(const TableCell* from, Move dir) const
{
    switch (dir) {
    case Move::Left:
        return m_grid.at(from->row, from->col - 1);
    case Move::Right:
        // Right and Down step over the cell's span; Left and Up take the position just before its
        // first column or row. Any other direction counts as Down.
        return m_grid.at(from->row, from->col + from->colSpan);
    case Move::Up:
        return m_grid.at(from->row - 1, from->col);
    default:
        return m_grid.at(from->row + from->rowSpan, from->col);
    }
}

bool TableEditor::moveCaret(Move move)
{
    TableCell* from = m_editCell.get();
    if (!from)
        return false;
    const QRect content = contentRect(from);
    // The caret's x in table coordinates, so vertical moves land at the same x in the next cell.
    const qreal x = content.left() + m_editor->caretRect().center().x();
    Caret caret = Caret::Start;
    // Moving forward lands at the start, moving back at the end, moving up on the last line and
    // moving down on the first line.
    switch (move) {
    case Move::Next:
    case Move::Right:
        caret = Caret::Start;
        break;
    case Move::Prev:
    case Move::Left:
        caret = Caret::End;
        break;
    case Move::Up:
    case Move::PageUp:
        caret = Caret::LastLine;
        break;
    case Move::Down:
    case Move::PageDown:
        caret = Caret::FirstLine;
        break;
    }
    // Refused cells are passed over in the direction of the move.
    for (TableCell* to = neighbour(from, move, x); to; to = neighbour(to, move, x)) {
        if (askToEdit(to)) {
            // The handler has already agreed in the loop, so openEditor is called directly rather
            // than startEditing.
            openEditor(to);
            placeCaret(caret, x);
            ensureCaretVisible();
            return true;
        }
    }
    // Nowhere to go: the cell-editing handler hears again of the cell that
    // keeps the caret, so that whoever remembers cells follows the caret.
    if (m_editCell && !askToEdit(m_editCell.get()))
        closeEditor();
    return false;
}

// Returns true when the key is used here to leave the cell or start a cell selection, false to let
// the editor handle it.
bool TableEditor::handleEditorKey(QKeyEvent* e)
{
    // Keypad arrows count the same as plain arrows.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const QTextCursor c = m_editor->textCursor();
    auto startSelection = [&](Move dir) {
        const TableCell* from = m_editCell.get();
        if (const TableCell* to = besideCell(from, dir))
            selectCells(from->row, from->col, to->row, to->col);
        // True even when no cell lies beside, so Shift+arrow at the table's edge is swallowed.
        return true;
    };
    switch (e->key()) {
    case Qt::Key_Tab:
        // Ctrl+Tab and Alt+Tab are left to the editor.
        if (mods & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        moveCaret(mods & Qt::ShiftModifier ? Move::Prev : Move::Next);
        return true;
    case Qt::Key_Backtab:
        moveCaret(Move::Prev);
        return true;
    case Qt::Key_Left:
        // Only a plain Left at the very start with no selection leaves the cell; Shift+Left there
        // starts a cell selection instead.
        if (c.atStart() && !c.hasSelection() && mods == Qt::NoModifier)
            return moveCaret(Move::Left), true;
        if (c.atStart() && mods == Qt::ShiftModifier)
            return startSelection(Move::Left);
        return false;
    case Qt::Key_Right:
        if (c.atEnd() && !c.hasSelection() && mods == Qt::NoModifier)
            return moveCaret(Move::Right), true;
        if (c.atEnd() && mods == Qt::ShiftModifier)
            return startSelection(Move::Right);
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
            return false;
        const bool up = e->key() == Qt::Key_Up;
        // While the caret can still move a line within the cell, the editor handles the key.
        if (m_editor->canMoveLine(up))
            return false;
        if (mods == Qt::ShiftModifier)
            return startSelection(up ? Move::Up : Move::Down);
        moveCaret(up ? Move::Up : Move::Down);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (mods != Qt::NoModifier)
            return false;
        moveCaret(e->key() == Qt::Key_PageUp ? Move::PageUp : Move::PageDown);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Mouse and keyboard.

TableCell* TableEditor::cellAtViewport(const QPoint& pos, bool clampToTable) const
{
    if (!hasTable())
        return nullptr;
    QPoint p = pos - tableOrigin();
    // Points beside or beyond the table are moved to the nearest edge cell, so drags past the
    // table still hit a cell.
    if (clampToTable) {
        p.setX(std::clamp(p.x(), 0, m_grid.width() - 1));
        p.setY(std::clamp(p.y(), 0, m_grid.height() - 1));
    }
    const int r = m_grid.rowAt(p.y());
    const int c = m_grid.columnAt(p.x());
    return r >= 0 && c >= 0 ? m_grid.at(r, c) : nullptr;
}

void TableEditor::mousePressEvent(QMouseEvent* e)
{
    TableCell* cell = cellAtViewport(e->position().toPoint());
    // Emitted for every button, before any state changes.
    Q_EMIT mouseDown(e, cell != nullptr, cell ? cell->row : -1, cell ? cell->col : -1);
    m_dragAnchor = CellPos();
    m_dragSelecting = false;
    m_textDrag = false;
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // Focus is taken even when no cell is hit, so keys reach keyPressEvent.
    setFocus();
    if (!cell)
        return;
    // Shift-click inside the edited cell extends its text selection.
    if ((e->modifiers() & Qt::ShiftModifier) && cell == m_editCell.get()) {
        placeCaretAt(e->position().toPoint(), true); // extends the text selection
        m_dragAnchor = CellPos{cell->row, cell->col};
        m_textDrag = true;
        return;
    }
    if (e->modifiers() & Qt::ShiftModifier) {
        // Shift-click elsewhere selects cells from the edited cell or, with none edited, from the
        // selection anchor.
        const CellPos from = m_editCell ? CellPos{m_editCell->row, m_editCell->col} : m_selAnchor;
        if (from.isValid()) {
            selectCells(from.row, from.col, cell->row, cell->col);
            m_dragAnchor = from;
            m_dragSelecting = true;
            return;
        }
    }
    clearCellSelection();
    m_dragAnchor = CellPos{cell->row, cell->col};
    // A cell showing its hyphenated copy is hit where the click is on the
    // copy: its lines may break elsewhere than the document's.
    const bool opening = cell != m_editCell.get();
    int clicked = -1;
    if (opening && cell->display) {
        const QRect content = contentRect(cell).translated(tableOrigin());
        const int at = cell->display->documentLayout()->hitTest(e->position() - QPointF(content.topLeft()),
                                                                Qt::FuzzyHit);
        if (at >= 0)
            clicked = cell->documentPosition(at);
    }
    // A click in the cell already being edited does not ask the handler again; it only moves the
    // caret.
    if (!opening || startEditing(cell, Caret::Keep)) {
        if (clicked >= 0) {
            QTextCursor c = m_editor->textCursor();
            c.setPosition(std::clamp(clicked, 0, cell->document()->characterCount() - 1));
            m_editor->setTextCursor(c);
        } else {
            placeCaretAt(e->position().toPoint(), false);
        }
        m_textDrag = true;
    } else {
        // Refused: the caret does not enter the cell.
        closeEditor();
    }
}

void TableEditor::mouseMoveEvent(QMouseEvent* e)
{
    // Only left-button drags that began on a cell.
    if (!(e->buttons() & Qt::LeftButton) || !m_dragAnchor.isValid())
        return;
    const QPoint pos = e->position().toPoint();
    // Dragging past the edges scrolls.
    if (pos.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + pos.y());
    else if (pos.y() > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + pos.y() - viewport()->height());
    TableCell* target = cellAtViewport(pos, true);
    const TableCell* anchor = m_grid.at(m_dragAnchor.row, m_dragAnchor.col);
    if (target && target != anchor) {
        m_dragSelecting = true;
        selectCells(m_dragAnchor.row, m_dragAnchor.col, target->row, target->col);
    } else if (target == anchor && m_dragSelecting) {
        selectCells(m_dragAnchor.row, m_dragAnchor.col, m_dragAnchor.row, m_dragAnchor.col);
    } else if (m_textDrag && m_editCell) {
        placeCaretAt(pos, true);
    }
}

void TableEditor::mouseReleaseEvent(QMouseEvent* e)
{
    m_dragAnchor = CellPos();
    m_dragSelecting = false;
    m_textDrag = false;
    // The release is not passed to the base class.
    e->accept();
}

// A drag that began in the edited cell becomes a cell selection once it reaches another cell.
void TableEditor::onEditorDragOutside(const QPoint& viewportPos)
{
    if (!m_editCell)
        return;
    TableCell* target = cellAtViewport(viewportPos, true);
    if (!target || target == m_editCell.get())
        return;
    m_dragAnchor = CellPos{m_editCell->row, m_editCell->col};
    m_dragSelecting = true;
    selectCells(m_dragAnchor.row, m_dragAnchor.col, target->row, target->col);
}

void TableEditor::onEditorDragReleased()
{
    m_dragAnchor = CellPos();
    m_dragSelecting = false;
}

void TableEditor::keyPressEvent(QKeyEvent* e)
{
    Q_EMIT keyDown(e);
    // Undo and redo are taken here, before forwarding, so they work on the table's whole history
    // and not only the edited cell.
    if (e->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    if (m_editCell) {
        // Keys the editor does not take come back here through its parent:
        // they stop then.
        if (!m_forwardingKey) {
            m_forwardingKey = true;
            QApplication::sendEvent(m_editor, e);
            m_forwardingKey = false;
        }
        return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    // With a cell selection, commands act on the selected cells; Escape returns to the anchor cell
    // with the caret at its end.
    if (hasCellSelection()) {
        if (e->matches(QKeySequence::Copy)) {
            copy();
        } else if (e->matches(QKeySequence::Cut)) {
            cut();
        } else if (e->matches(QKeySequence::Paste)) {
            paste();
        } else if (e->matches(QKeySequence::SelectAll)) {
            selectAll();
        } else if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
            clearSelectedCells();
        } else if (e->key() == Qt::Key_Escape) {
            const CellPos back = m_selAnchor;
            clearCellSelection();
            if (TableCell* cell = m_grid.at(back.row, back.col))
                startEditing(cell, Caret::End);
        } else if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Up ||
                   e->key() == Qt::Key_Down) {
            const TableCell* ext = m_grid.at(m_selExtent.row, m_selExtent.col);
            const Move dir = e->key() == Qt::Key_Left    ? Move::Left
                             : e->key() == Qt::Key_Right ? Move::Right
                             : e->key() == Qt::Key_Up    ? Move::Up
                                                         : Move::Down;
            const TableCell* to = besideCell(ext, dir);
            // Shift+arrow extends the selection from its extent; a plain arrow edits the cell
            // beside the extent, or the extent itself at the table's edge.
            if (mods == Qt::ShiftModifier) {
                if (to)
                    selectCells(m_selAnchor.row, m_selAnchor.col, to->row, to->col);
            } else {
                TableCell* target = const_cast<TableCell*>(to ? to : ext);
                clearCellSelection();
                startEditing(target, Caret::Start);
            }
        }
        return;
    }
    // Nothing edited: navigation keys go back to the cell edited last.
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (TableCell* cell = m_grid.at(m_lastCell.row, m_lastCell.col))
            startEditing(cell, Caret::Start);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
    }
}

void TableEditor::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // Focus passes on to the in-place editor while a cell is edited, so typing reaches it.
    if (m_editCell)
        m_editor->setFocus();
}

bool TableEditor::focusNextPrevChild(bool)
{
    // Tab moves between cells, never out of the table.
    return false;
}

void TableEditor::contextMenuEvent(QContextMenuEvent* e)
{
    // A connected receiver replaces the built-in menu completely.
    if (isSignalConnected(QMetaMethod::fromSignal(&TableEditor::contextMenuRequested))) {
        Q_EMIT contextMenuRequested(e->globalPos());
        return;
    }
    // The built-in menu is offered only with a cell selection.
    if (!hasCellSelection())
        return;
    auto* menu = new QMenu(this);
    // popup does not block; the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Вырезать")), &QAction::triggered, this, &TableEditor::cut);
    connect(menu->addAction(tr("Копировать")), &QAction::triggered, this, &TableEditor::copy);
    connect(menu->addAction(tr("Вставить")), &QAction::triggered, this, &TableEditor::paste);
    menu->addSeparator();
    connect(menu->addAction(tr("Удалить выделенные строки")), &QAction::triggered, this,
            &TableEditor::deleteSelectedRows);
    menu->popup(e->globalPos());
}

} // namespace rt
