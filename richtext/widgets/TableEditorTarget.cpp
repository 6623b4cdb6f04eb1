/*
 * Adapts the table editor to the generic editing-target interface used by the editing actions.
 * Each query answers from the editor's current mode. While a cell is open, caret, typing and text
 * selection come from the in-place cell editor; otherwise the cell selection decides. Signals from
 * the editor, its cell editor and the clipboard are all turned into stateChanged so that action
 * states can be refreshed. Search addresses cells by an index into a cached list of main cells.
 * documentChanged and documentLoaded invalidate that list, and refreshCells rebuilds it on the
 * next search call.
 */
#include "richtext/widgets/TableEditorTarget.h"

#include "richtext/widgets/RichTextEdit.h"
#include "richtext/widgets/TableEditor.h"
#include "richtext/widgets/TableSpellingTarget.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextDocument>

namespace rt {

TableEditorTarget::TableEditorTarget(TableEditor* editor, QObject* parent)
    : EditorTarget(parent), m_editor(editor)
{
    // Each signal that can change which actions are enabled re-emits stateChanged. documentChanged
    // only invalidates the cell cache, while documentLoaded does both.
    auto changed = [this] { Q_EMIT stateChanged(); };
    connect(editor, &TableEditor::caretMoved, this, changed);
    connect(editor, &TableEditor::cellSelectionChanged, this, changed);
    connect(editor, &TableEditor::currentCellChanged, this, changed);
    connect(editor, &TableEditor::undoAvailable, this, changed);
    connect(editor, &TableEditor::redoAvailable, this, changed);
    connect(editor, &TableEditor::documentChanged, this, [this] { m_cellsValid = false; });
    connect(editor, &TableEditor::documentLoaded, this, [this] {
        m_cellsValid = false;
        Q_EMIT stateChanged();
    });
    connect(editor->cellEditor(), &QTextEdit::selectionChanged, this, changed);
    connect(editor->cellEditor(), &QTextEdit::currentCharFormatChanged, this, changed);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, changed);
}

bool TableEditorTarget::mayChangeCell(int row, int col) const
{
    // With no filter set, every cell may change.
    return !m_filter || m_filter(row, col);
}

QWidget* TableEditorTarget::widget() const
{
    return m_editor;
}

StyleSheet* TableEditorTarget::styles() const
{
    // m_editor is a QPointer and reads null once the editor is destroyed, which is why each method
    // checks it.
    return m_editor ? m_editor->styles() : nullptr;
}

RichTextEdit* TableEditorTarget::typingEditor() const
{
    // Typing goes where the caret is: into the cell editor, and only while a cell is open.
    return caretEditor();
}

RichTextEdit* TableEditorTarget::caretEditor() const
{
    return m_editor && m_editor->isEditing() ? m_editor->cellEditor() : nullptr;
}

bool TableEditorTarget::canFormat() const
{
    // Formatting needs an open cell or selected cells to act on.
    return m_editor && (m_editor->isEditing() || m_editor->hasCellSelection());
}

bool TableEditorTarget::hasSelection() const
{
    if (!m_editor)
        return false;
    if (m_editor->hasCellSelection())
        return true;
    // Without a cell selection, only a text selection inside the open cell counts.
    return m_editor->isEditing() && m_editor->textCursor().hasSelection();
}

bool TableEditorTarget::canCut() const
{
    if (!m_editor)
        return false;
    // Clearing selected cells keeps their protected runs.
    if (m_editor->hasCellSelection())
        return true;
    // Inside a cell, a text selection that contains protected text cannot be cut.
    const RichTextEdit* e = caretEditor();
    return e && e->textCursor().hasSelection() && !e->selectionHasProtected();
}

bool TableEditorTarget::canPaste() const
{
    if (!m_editor || !(m_editor->isEditing() || m_editor->hasCellSelection()))
        return false;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Any text, HTML or image on the clipboard is enough to enable paste.
    return data && (data->hasText() || data->hasHtml() || data->hasImage());
}

bool TableEditorTarget::canUndo() const
{
    return m_editor && m_editor->canUndo();
}

bool TableEditorTarget::canRedo() const
{
    return m_editor && m_editor->canRedo();
}

bool TableEditorTarget::canChangeText() const
{
    // Text may change as soon as a table exists, in either mode.
    return m_editor && m_editor->hasTable();
}

void TableEditorTarget::undo()
{
    // This and the following commands forward to the editor and do nothing once it is gone.
    if (m_editor)
        m_editor->undo();
}

void TableEditorTarget::redo()
{
    if (m_editor)
        m_editor->redo();
}

void TableEditorTarget::cut()
{
    if (m_editor)
        m_editor->cut();
}

void TableEditorTarget::copy()
{
    if (m_editor)
        m_editor->copy();
}

void TableEditorTarget::paste()
{
    if (m_editor)
        m_editor->paste();
}

void TableEditorTarget::selectAll()
{
    if (m_editor)
        m_editor->selectAll();
}

void TableEditorTarget::beginUndoGroup()
{
    if (m_editor)
        m_editor->beginUndoGroup();
}

void TableEditorTarget::endUndoGroup()
{
    if (m_editor)
        m_editor->endUndoGroup();
}

void TableEditorTarget::formatSelection(const std::function<void(StyleSheet&, QTextCursor&)>& apply)
{
    if (m_editor)
        m_editor->formatSelection(apply);
}

QTextCursor TableEditorTarget::formatCursor() const
{
    if (!m_editor)
        return QTextCursor();
    // While editing, this is the live caret cursor. Otherwise it is a cursor at the start of the
    // first selected cell's document, or an empty cursor when no cell is selected.
    if (m_editor->isEditing())
        return m_editor->textCursor();
    const QList<CellPos> cells = m_editor->selectedCells();
    if (cells.isEmpty())
        return QTextCursor();
    return QTextCursor(m_editor->cellDocument(cells.first().row, cells.first().col));
}

QList<CellPos> TableEditorTarget::targetCells() const
{
    if (!m_editor)
        return {};
    // A cell selection takes priority over the open cell. With neither, the list is empty.
    if (m_editor->hasCellSelection())
        return m_editor->selectedCells();
    if (m_editor->isEditing())
        return {m_editor->currentCell()};
    return {};
}

void TableEditorTarget::refreshCells() const
{
    // The method is const but fills the mutable cache. The main cells are listed only after an
    // invalidation, so a run of search calls shares one listing.
    if (m_cellsValid)
        return;
    m_cells = m_editor ? m_editor->cellsInOrder() : std::vector<CellPos>();
    m_cellsValid = true;
}

int TableEditorTarget::searchDocumentCount() const
{
    refreshCells();
    return int(m_cells.size());
}

QTextDocument* TableEditorTarget::searchDocument(int index) const
{
    refreshCells();
    // Indices outside the cache give null.
    if (!m_editor || index < 0 || index >= int(m_cells.size()))
        return nullptr;
    const CellPos& p = m_cells[std::size_t(index)];
    return m_editor->cellDocument(p.row, p.col);
}

std::pair<int, int> TableEditorTarget::searchStart() const
{
    refreshCells();
    if (!m_editor)
        return {0, 0};
    // Linear lookup of a cell in the cache. A cell that is not found maps to index 0, the first
    // cell.
    auto indexOf = [this](const CellPos& p) {
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i].row == p.row && m_cells[i].col == p.col)
                return int(i);
        }
        return 0;
    };
    if (m_editor->isEditing())
        return {indexOf(m_editor->currentCell()), m_editor->textCursor().selectionEnd()};
    const QList<CellPos> cells = m_editor->selectedCells();
    // Otherwise search starts at offset 0 of the first selected cell, or else at the very
    // beginning.
    if (!cells.isEmpty())
        return {indexOf(cells.first()), 0};
    return {0, 0};
}

bool TableEditorTarget::mayChange(int index) const
{
    refreshCells();
    if (index < 0 || index >= int(m_cells.size()))
        return false;
    const CellPos& p = m_cells[std::size_t(index)];
    // Maps the search index to its cell and asks the caller's filter.
    return mayChangeCell(p.row, p.col);
}

bool TableEditorTarget::selectFound(int index, int from, int to)
{
    refreshCells();
    if (!m_editor || index < 0 || index >= int(m_cells.size()))
        return false;
    const CellPos& p = m_cells[std::size_t(index)];
    return m_editor->selectInCell(p.row, p.col, from, to);
}

std::unique_ptr<SpellingTarget> TableEditorTarget::spellingTarget()
{
    if (!m_editor)
        return nullptr;
    // The lambda asks this object, so a filter set later through setCellFilter also applies to the
    // spelling target.
    return std::make_unique<TableSpellingTarget>(
        m_editor, [this](int row, int col) { return mayChangeCell(row, col); });
}

void TableEditorTarget::setShowSpecialCharacters(bool show)
{
    if (m_editor)
        m_editor->setShowSpecialCharacters(show);
}

bool TableEditorTarget::showsSpecialCharacters() const
{
    return m_editor && m_editor->showsSpecialCharacters();
}

QString TableEditorTarget::anchorAt(QWidget* w, const QPoint& pos) const
{
    if (!m_editor || !w)
        return QString();
    QWidget* viewport = m_editor->viewport();
    // Points from the cell editor's viewport or any other widget are mapped into the table
    // viewport's coordinates before the lookup.
    const QPoint at = w == viewport ? pos : w->mapTo(viewport, pos);
    return m_editor->anchorAt(at);
}

QList<QWidget*> TableEditorTarget::linkSurfaces() const
{
    if (!m_editor)
        return {};
    // Links may be under the pointer in the table viewport or in the in-place cell editor.
    return {m_editor->viewport(), m_editor->cellEditor()->viewport()};
}

} // namespace rt
