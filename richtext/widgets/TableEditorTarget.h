#pragma once

#include "richtext/widgets/EditorTarget.h"
#include "richtext/widgets/TableGrid.h"

#include <QPointer>

namespace rt {

// The table grid editor as a target of the editing actions: text commands
// go to the in-place editor of the cell being edited, formatting to its
// selection or to every selected cell. Which cells commands such as
// "replace" may change is the caller's rule (the program's cell guard).
class TableEditorTarget : public EditorTarget
{
    Q_OBJECT

public:
    // Whether the cell (row, col) may be changed by commands; asked without
    // side effects, unlike the editor's cell-editing handler.
    using CellFilter = std::function<bool(int row, int col)>;

    explicit TableEditorTarget(TableEditor* editor, QObject* parent = nullptr);

    void setCellFilter(CellFilter filter) { m_filter = std::move(filter); }
    bool mayChangeCell(int row, int col) const;

    QWidget* widget() const override;
    StyleSheet* styles() const override;
    RichTextEdit* typingEditor() const override;
    RichTextEdit* caretEditor() const override;
    TableEditor* table() const override { return m_editor; }

    bool canFormat() const override;
    bool hasSelection() const override;
    bool canCut() const override;
    bool canPaste() const override;
    bool canUndo() const override;
    bool canRedo() const override;
    bool canChangeText() const override;

    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void beginUndoGroup() override;
    void endUndoGroup() override;

    void formatSelection(const std::function<void(StyleSheet&, QTextCursor&)>& apply) override;
    QTextCursor formatCursor() const override;

    int searchDocumentCount() const override;
    QTextDocument* searchDocument(int index) const override;
    std::pair<int, int> searchStart() const override;
    bool mayChange(int index) const override;
    bool selectFound(int index, int from, int to) override;

    std::unique_ptr<SpellingTarget> spellingTarget() override;
    void setShowSpecialCharacters(bool show) override;
    bool showsSpecialCharacters() const override;
    QString anchorAt(QWidget* w, const QPoint& pos) const override;
    QList<QWidget*> linkSurfaces() const override;

    // The main cells the cell commands act on: the selected cells, or the
    // cell being edited.
    QList<CellPos> targetCells() const;

private:
    void refreshCells() const;

    QPointer<TableEditor> m_editor;
    CellFilter m_filter;
    // The main cells in order, recomputed when the table's structure changed.
    mutable std::vector<CellPos> m_cells;
    mutable bool m_cellsValid = false;
};

} // namespace rt
