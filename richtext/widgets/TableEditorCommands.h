#pragma once

#include "richtext/widgets/TableEditor.h"
#include "richtext/widgets/UndoHistory.h"

#include <functional>

namespace rt {

// The steps the table editor puts on its history besides the cells' own
// document steps: grid changes, cell and table properties, styles.

class TableEditor::GridCommand : public UndoHistory::Command
{
public:
    GridCommand(TableEditor* editor, TableGrid::State before, TableGrid::State after)
        : m_editor(editor), m_before(std::move(before)), m_after(std::move(after))
    {}
    void undo() override { m_editor->applyGridState(m_before); }
    void redo() override { m_editor->applyGridState(m_after); }

private:
    TableEditor* m_editor;
    TableGrid::State m_before;
    TableGrid::State m_after;
};

class TableEditor::CellPropsCommand : public UndoHistory::Command
{
public:
    CellPropsCommand(TableEditor* editor, CellPtr cell, CellProperties before, CellProperties after)
        : m_editor(editor), m_cell(std::move(cell)), m_before(std::move(before)), m_after(std::move(after))
    {}
    void undo() override { m_editor->applyCellProps(m_cell.get(), m_before); }
    void redo() override { m_editor->applyCellProps(m_cell.get(), m_after); }

private:
    TableEditor* m_editor;
    CellPtr m_cell;
    CellProperties m_before;
    CellProperties m_after;
};

class TableEditor::TablePropsCommand : public UndoHistory::Command
{
public:
    TablePropsCommand(TableEditor* editor, TableProperties before, TableProperties after)
        : m_editor(editor), m_before(std::move(before)), m_after(std::move(after))
    {}
    void undo() override { m_editor->applyTableProps(m_before); }
    void redo() override { m_editor->applyTableProps(m_after); }

private:
    TableEditor* m_editor;
    TableProperties m_before;
    TableProperties m_after;
};

// A style changed in place. The runs using it change with their own
// document steps (grouped with this one); this puts the style itself back.
class TableEditor::StyleCommand : public UndoHistory::Command
{
public:
    StyleCommand(std::function<void()> undo, std::function<void()> redo)
        : m_undo(std::move(undo)), m_redo(std::move(redo))
    {}
    void undo() override { m_undo(); }
    void redo() override { m_redo(); }

private:
    std::function<void()> m_undo;
    std::function<void()> m_redo;
};

} // namespace rt
