/*
 * Presents the table editor's cells to the spelling checker as numbered ranges, using the cell
 * positions taken at construction. Each range maps to a cell's document through document(), which
 * the other methods use as their guard against a destroyed editor or an out-of-range index. Each
 * replacement edits the cell document in its own edit block. beginBatch and endBatch bracket
 * replacements with the editor's undo group.
 */
#include "richtext/widgets/TableSpellingTarget.h"

#include "richtext/widgets/RichTextEdit.h"
#include "richtext/widgets/TableEditor.h"

#include <QTextBlock>
#include <QTextDocument>

namespace rt {

TableSpellingTarget::TableSpellingTarget(TableEditor* editor, CellFilter mayChange)
    : m_editor(editor), m_mayChange(std::move(mayChange))
{
    if (editor)
        m_cells = editor->cellsInOrder();
}

QTextDocument* TableSpellingTarget::document(int range) const
{
    if (!m_editor || range < 0 || range >= int(m_cells.size()))
        return nullptr;
    return m_editor->cellDocument(m_cells[std::size_t(range)].row, m_cells[std::size_t(range)].col);
}

int TableSpellingTarget::rangeCount() const
{
    return int(m_cells.size());
}

QString TableSpellingTarget::rangeText(int range) const
{
    const QTextDocument* doc = document(range);
    if (!doc)
        return QString();
    QString text;
    // Blocks are joined by one line feed each, matching the one position each block boundary takes
    // in the document. For blocks "ab" and "cd" the text is "ab\ncd", and 'c' is at 3 in both.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin())
            text += QLatin1Char('\n');
        text += b.text();
    }
    return text;
}

SpellingTarget::Position TableSpellingTarget::startPosition() const
{
    // The check starts inside the table only while a cell is being edited. Otherwise, or when the
    // current cell is not in the list, it starts at the default position.
    if (!m_editor || !m_editor->isEditing())
        return {};
    const CellPos cell = m_editor->currentCell();
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].row == cell.row && m_cells[i].col == cell.col)
            return {int(i), m_editor->textCursor().selectionStart()};
    }
    return {};
}

void TableSpellingTarget::select(int range, int offset, int length)
{
    if (document(range))
        m_editor->selectInCell(m_cells[std::size_t(range)].row, m_cells[std::size_t(range)].col, offset,
                               offset + length);
}

bool TableSpellingTarget::replace(int range, int offset, int length, const QString& text)
{
    QTextDocument* doc = document(range);
    // characterCount() includes the final paragraph separator, so the replaced range must end
    // before it.
    if (!doc || offset < 0 || length < 0 || offset + length > doc->characterCount() - 1)
        return false;
    const CellPos& cell = m_cells[std::size_t(range)];
    if (m_mayChange && !m_mayChange(cell.row, cell.col))
        return false;
    if (RichTextEdit::rangeHasProtected(doc, offset, offset + length))
        return false;
    // The replacement takes the format of the first replaced character.
    QTextCursor probe(doc);
    // charFormat() gives the format of the character before the cursor, so offset + 1 reads the
    // first replaced character. An insertion (length 0) takes the format of the character before
    // it.
    probe.setPosition(length > 0 ? offset + 1 : offset);
    const QTextCharFormat format = probe.charFormat();
    QTextCursor c(doc);
    c.setPosition(offset);
    c.setPosition(offset + length, QTextCursor::KeepAnchor);
    c.beginEditBlock();
    c.insertText(text, format);
    c.endEditBlock();
    return true;
}

void TableSpellingTarget::beginBatch()
{
    // m_inBatch keeps the calls paired: repeated calls open or close the editor's undo group only
    // once.
    if (m_editor && !m_inBatch) {
        m_editor->beginUndoGroup();
        m_inBatch = true;
    }
}

void TableSpellingTarget::endBatch()
{
    if (m_editor && m_inBatch) {
        m_editor->endUndoGroup();
        m_inBatch = false;
    }
}

} // namespace rt
