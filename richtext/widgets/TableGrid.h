#pragma once

#include "richtext/widgets/TableCell.h"

#include <QRect>

#include <functional>
#include <vector>

namespace rt {

struct CellPos
{
    int row = -1;
    int col = -1;

    bool isValid() const { return row >= 0 && col >= 0; }
    friend bool operator==(const CellPos&, const CellPos&) = default;
};

// The structure and geometry of the table grid editor's table: a grid of
// positions, each pointing at the cell that covers it (a merged block is one
// cell at all of its positions), row offsets and column offsets in screen
// pixels. Rows are inserted and deleted on the grid alone, so the cost does
// not depend on the text; spans and main positions follow from the grid.
class TableGrid
{
public:
    // Everything the structural commands change, cheap to copy (pointers).
    struct State
    {
        int rows = 0;
        int cols = 0;
        int headerRows = 0;
        std::vector<CellPtr> positions; // rows * cols
    };

    int rows() const { return m_state.rows; }
    int cols() const { return m_state.cols; }
    int headerRows() const { return m_state.headerRows; }
    bool isEmpty() const { return m_state.rows == 0 || m_state.cols == 0; }
    bool contains(int row, int col) const { return row >= 0 && col >= 0 && row < rows() && col < cols(); }

    // The cell covering a position (null outside the grid).
    TableCell* at(int row, int col) const;
    const CellPtr& shared(int row, int col) const;
    CellPos mainOf(int row, int col) const;
    bool isMain(int row, int col) const;
    bool holds(const TableCell* cell) const;

    const State& state() const { return m_state; }
    void setState(State state);
    // A grid of `rows` x `cols` positions whose cells come from `cellAt`
    // (the same cell at several positions forms a block).
    void reset(int rows, int cols, int headerRows, const std::function<CellPtr(int row, int col)>& cellAt);

    // New rows at `at`; a block spanning across the insertion point grows,
    // every other position gets a new cell.
    void insertRows(int at, int count, const std::function<CellPtr()>& make);
    // Removes the given rows. A block keeps the rows it has left and its
    // content (its first remaining row becomes its main row). Returns the
    // cells that no longer cover any position.
    std::vector<CellPtr> deleteRows(const std::vector<int>& rows);
    // Whether the block can be merged: inside the grid, more than one
    // position, and every cell touching it lies wholly inside it.
    bool canMerge(int row, int col, int rowSpan, int colSpan) const;
    // Merges the block into its top-left cell; returns the absorbed cells in
    // row-major order.
    std::vector<CellPtr> merge(int row, int col, int rowSpan, int colSpan);

    // Main cells in row-major order.
    std::vector<TableCell*> cellsInOrder() const;

    // The smallest block holding both cells' positions and every cell it
    // touches: (left, top) = (col, row) of the first, size in positions.
    QRect blockAround(const CellPos& a, const CellPos& b) const;

    // Geometry, in screen pixels.
    void setColumnWidths(const std::vector<int>& widths);
    int columnX(int col) const { return m_colX[std::size_t(col)]; }
    int rowY(int row) const { return m_rowY[std::size_t(row)]; }
    int width() const { return m_colX.empty() ? 0 : m_colX.back(); }
    int height() const { return m_rowY.empty() ? 0 : m_rowY.back(); }
    // Rows from the cells' content heights: a row is as high as its highest
    // single-row cell; a taller block adds the difference to its last row.
    // Returns the first row whose offset or height changed (rows() if none).
    int layoutRows(int extra, int minimum);
    // Row and column at a table coordinate (-1 outside).
    int rowAt(int y) const;
    int columnAt(int x) const;
    QRect cellRect(const TableCell* cell) const;

private:
    void refreshSpans();

    State m_state;
    std::vector<int> m_colX{0}; // cols + 1 offsets
    std::vector<int> m_rowY{0}; // rows + 1 offsets
    unsigned m_epoch = 0;
};

} // namespace rt
