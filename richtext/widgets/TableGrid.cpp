/*
 * Holds the table layout as a row-major array of shared cell pointers, one per grid position,
 * where a spanning cell appears at every position it covers. A cell's row, column and spans are
 * derived from that array. refreshSpans recomputes them after each state change, using an epoch
 * counter to tell a cell's first sighting from later ones. Edits either build a new State or
 * rewrite positions, then rederive spans through setState or refreshSpans. Row offsets from
 * layoutRows and column offsets from setColumnWidths map pixels to rows, columns and cell
 * rectangles.
 */
#include "richtext/widgets/TableGrid.h"

#include <algorithm>

namespace rt {

namespace {
// Returned by shared for positions outside the grid, so a reference can still be handed out.
const CellPtr kNoCell;
}

TableCell* TableGrid::at(int row, int col) const
{
    // Slot index is row * cols + col, computed in size_t. For example, row 2, col 1 of a 4-column
    // grid is slot 9.
    return contains(row, col)
               ? m_state.positions[std::size_t(row) * std::size_t(cols()) + std::size_t(col)].get()
               : nullptr;
}

const CellPtr& TableGrid::shared(int row, int col) const
{
    return contains(row, col) ? m_state.positions[std::size_t(row) * std::size_t(cols()) + std::size_t(col)]
                              : kNoCell;
}

CellPos TableGrid::mainOf(int row, int col) const
{
    const TableCell* c = at(row, col);
    // Positions outside the grid give a default CellPos.
    return c ? CellPos{c->row, c->col} : CellPos{};
}

bool TableGrid::isMain(int row, int col) const
{
    const TableCell* c = at(row, col);
    return c && c->row == row && c->col == col;
}

bool TableGrid::holds(const TableCell* cell) const
{
    // A cell is held only if its own main position still points at it, so a cell dropped from the
    // state fails even when its old coordinates are in range.
    return cell && contains(cell->row, cell->col) && at(cell->row, cell->col) == cell;
}

void TableGrid::setState(State state)
{
    m_state = std::move(state);
    refreshSpans();
    // Column offsets keep their values unless the column count changed. In that case they reset to
    // zero until setColumnWidths runs.
    if (m_colX.size() != std::size_t(cols()) + 1)
        m_colX.assign(std::size_t(cols()) + 1, 0);
}

void TableGrid::reset(int rows, int cols, int headerRows, const std::function<CellPtr(int, int)>& cellAt)
{
    State s;
    // Negative sizes become 0, and the header row count is clamped into 0..rows.
    s.rows = std::max(0, rows);
    s.cols = std::max(0, cols);
    s.headerRows = std::clamp(headerRows, 0, s.rows);
    s.positions.reserve(std::size_t(s.rows) * std::size_t(s.cols));
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.cols; ++c)
            s.positions.push_back(cellAt(r, c));
    }
    setState(std::move(s));
}

void TableGrid::refreshSpans()
{
    // A new epoch makes every cell unseen. A cell's first sighting in row-major order sets its
    // main position; later sightings grow its spans. For example, a cell found at (1,2), (1,3),
    // (2,2) and (2,3) ends with row 1, col 2 and spans 2 by 2.
    ++m_epoch;
    for (int r = 0; r < rows(); ++r) {
        for (int c = 0; c < cols(); ++c) {
            TableCell* cell = at(r, c);
            if (cell->spanEpoch != m_epoch) {
                cell->spanEpoch = m_epoch;
                cell->row = r;
                cell->col = c;
                cell->rowSpan = 1;
                cell->colSpan = 1;
            } else {
                cell->rowSpan = std::max(cell->rowSpan, r - cell->row + 1);
                cell->colSpan = std::max(cell->colSpan, c - cell->col + 1);
            }
        }
    }
    // Added row offsets repeat the last known offset, so new rows have zero height until
    // layoutRows runs.
    if (m_rowY.size() != std::size_t(rows()) + 1)
        m_rowY.resize(std::size_t(rows()) + 1, m_rowY.empty() ? 0 : m_rowY.back());
}

void TableGrid::insertRows(int at, int count, const std::function<CellPtr()>& make)
{
    if (count <= 0 || cols() == 0)
        return;
    at = std::clamp(at, 0, rows());
    State s;
    s.rows = rows() + count;
    s.cols = cols();
    // Inserting inside the header grows it. With 1 header row, inserting at 0 gives 1+count header
    // rows, while inserting at 1 leaves 1.
    s.headerRows = at < headerRows() ? headerRows() + count : headerRows();
    s.positions.reserve(std::size_t(s.rows) * std::size_t(s.cols));
    auto old = m_state.positions.begin();
    s.positions.insert(s.positions.end(), old, old + std::ptrdiff_t(at) * cols());
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < cols(); ++c) {
            // These still read the old state. Row -1 or a row past the end gives kNoCell, so rows
            // inserted at the table's edges always get new cells.
            const CellPtr& above = shared(at - 1, c);
            const CellPtr& below = shared(at, c);
            if (above && above == below)
                s.positions.push_back(above); // the block spans the insertion point
            else
                s.positions.push_back(make());
        }
    }
    s.positions.insert(s.positions.end(), old + std::ptrdiff_t(at) * cols(), m_state.positions.end());
    setState(std::move(s));
}

std::vector<CellPtr> TableGrid::deleteRows(const std::vector<int>& rowsToDelete)
{
    std::vector<char> gone(std::size_t(rows()), 0);
    int removed = 0;
    int removedHeader = 0;
    for (int r : rowsToDelete) {
        // gone flags each row once, so duplicate or out-of-range entries are not counted.
        if (r >= 0 && r < rows() && !gone[std::size_t(r)]) {
            gone[std::size_t(r)] = 1;
            ++removed;
            if (r < headerRows())
                ++removedHeader;
        }
    }
    if (removed == 0)
        return {};
    State s;
    s.rows = rows() - removed;
    s.cols = cols();
    s.headerRows = headerRows() - removedHeader;
    s.positions.reserve(std::size_t(s.rows) * std::size_t(s.cols));
    std::vector<CellPtr> dropped;
    // spanEpoch is reused as a mark. Each cell with a surviving position is stamped, so in the
    // second pass an unstamped cell lies only in deleted rows.
    ++m_epoch;
    for (int r = 0; r < rows(); ++r) {
        for (int c = 0; c < cols(); ++c) {
            const CellPtr& cell = shared(r, c);
            if (!gone[std::size_t(r)]) {
                s.positions.push_back(cell);
                cell->spanEpoch = m_epoch; // still in the grid
            }
        }
    }
    for (int r = 0; r < rows(); ++r) {
        if (!gone[std::size_t(r)])
            continue;
        for (int c = 0; c < cols(); ++c) {
            const CellPtr& cell = shared(r, c);
            // The back() check cheaply skips a spanning cell repeated along a row before the full
            // search.
            if (cell->spanEpoch != m_epoch && (dropped.empty() || dropped.back() != cell) &&
                std::find(dropped.begin(), dropped.end(), cell) == dropped.end())
                dropped.push_back(cell);
        }
    }
    // setState starts a new epoch, so these marks do not last.
    setState(std::move(s));
    return dropped;
}

bool TableGrid::canMerge(int row, int col, int rowSpan, int colSpan) const
{
    // Requires a rectangle of at least two positions inside the grid, and every cell it touches
    // must lie wholly within it. For example, a two-row cell starting above the rectangle blocks
    // the merge.
    if (rowSpan < 1 || colSpan < 1 || (rowSpan == 1 && colSpan == 1) || !contains(row, col) ||
        !contains(row + rowSpan - 1, col + colSpan - 1))
        return false;
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c) {
            const TableCell* cell = at(r, c);
            if (cell->row < row || cell->col < col || cell->row + cell->rowSpan > row + rowSpan ||
                cell->col + cell->colSpan > col + colSpan)
                return false;
        }
    }
    return true;
}

std::vector<CellPtr> TableGrid::merge(int row, int col, int rowSpan, int colSpan)
{
    std::vector<CellPtr> absorbed;
    if (!canMerge(row, col, rowSpan, colSpan))
        return absorbed;
    // main is a copy of the pointer, so it stays valid while the positions are overwritten.
    const CellPtr main = shared(row, col);
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c) {
            const CellPtr& cell = shared(r, c);
            // Each absorbed cell is listed once, at its own main position.
            if (cell != main && cell->row == r && cell->col == c)
                absorbed.push_back(cell);
        }
    }
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c)
            m_state.positions[std::size_t(r) * std::size_t(cols()) + std::size_t(c)] = main;
    }
    refreshSpans();
    return absorbed;
}

std::vector<TableCell*> TableGrid::cellsInOrder() const
{
    std::vector<TableCell*> out;
    for (int r = 0; r < rows(); ++r) {
        for (int c = 0; c < cols(); ++c) {
            TableCell* cell = at(r, c);
            // Only main positions are kept, so each spanning cell appears once.
            if (cell->row == r && cell->col == c)
                out.push_back(cell);
        }
    }
    return out;
}

QRect TableGrid::blockAround(const CellPos& a, const CellPos& b) const
{
    if (!contains(a.row, a.col) || !contains(b.row, b.col))
        return QRect();
    int top = std::min(a.row, b.row);
    int left = std::min(a.col, b.col);
    int bottom = std::max(a.row, b.row);
    int right = std::max(a.col, b.col);
    // Grow until no cell sticks out of the block.
    for (bool grown = true; grown;) {
        grown = false;
        for (int r = top; r <= bottom; ++r) {
            for (int c = left; c <= right; ++c) {
                const TableCell* cell = at(r, c);
                const int t = cell->row, l = cell->col;
                const int btm = t + cell->rowSpan - 1, rgt = l + cell->colSpan - 1;
                if (t < top || l < left || btm > bottom || rgt > right) {
                    top = std::min(top, t);
                    left = std::min(left, l);
                    bottom = std::max(bottom, btm);
                    right = std::max(right, rgt);
                    grown = true;
                }
            }
        }
    }
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

void TableGrid::setColumnWidths(const std::vector<int>& widths)
{
    m_colX.assign(std::size_t(cols()) + 1, 0);
    // Each column is at least 1 wide, and a missing width counts as 1. m_colX holds cumulative
    // offsets; for example, widths {30, 0} give {0, 30, 31}.
    for (int c = 0; c < cols(); ++c)
        m_colX[std::size_t(c) + 1] =
            m_colX[std::size_t(c)] + std::max(1, c < int(widths.size()) ? widths[std::size_t(c)] : 1);
}

int TableGrid::layoutRows(int extra, int minimum)
{
    const std::vector<int> oldY = m_rowY;
    // Each row starts at the minimum height, and a single-row cell raises its row to its content
    // height plus extra.
    std::vector<int> h(std::size_t(rows()), minimum);
    std::vector<const TableCell*> spanned;
    for (int r = 0; r < rows(); ++r) {
        for (int c = 0; c < cols(); ++c) {
            const TableCell* cell = at(r, c);
            if (cell->row != r || cell->col != c)
                continue;
            if (cell->rowSpan == 1)
                h[std::size_t(r)] = std::max(h[std::size_t(r)], cell->contentHeight + extra);
            else
                spanned.push_back(cell);
        }
    }
    // Spanning cells are handled shortest span first, and any shortfall is added to their last
    // row. For example, two rows of 20 under a two-row cell needing 50 make the second row 30.
    std::stable_sort(spanned.begin(), spanned.end(),
                     [](const TableCell* a, const TableCell* b) { return a->rowSpan < b->rowSpan; });
    for (const TableCell* cell : spanned) {
        int have = 0;
        for (int r = cell->row; r < cell->row + cell->rowSpan; ++r)
            have += h[std::size_t(r)];
        const int need = cell->contentHeight + extra;
        if (need > have)
            h[std::size_t(cell->row + cell->rowSpan - 1)] += need - have;
    }
    m_rowY.assign(std::size_t(rows()) + 1, 0);
    for (int r = 0; r < rows(); ++r)
        m_rowY[std::size_t(r) + 1] = m_rowY[std::size_t(r)] + h[std::size_t(r)];
    // Returns the first row whose top or bottom offset changed, or rows when none did.
    int first = 0;
    while (first < rows() && std::size_t(first + 1) < oldY.size() &&
           oldY[std::size_t(first)] == m_rowY[std::size_t(first)] &&
           oldY[std::size_t(first) + 1] == m_rowY[std::size_t(first) + 1])
        ++first;
    return first;
}

int TableGrid::rowAt(int y) const
{
    if (rows() == 0 || y < 0 || y >= height())
        return -1;
    // upper_bound finds the first offset past y, and the row is the one before it. For example,
    // offsets {0, 20, 50} and y 20 give row 1.
    const auto it = std::upper_bound(m_rowY.begin(), m_rowY.end(), y);
    return int(it - m_rowY.begin()) - 1;
}

int TableGrid::columnAt(int x) const
{
    if (cols() == 0 || x < 0 || x >= width())
        return -1;
    const auto it = std::upper_bound(m_colX.begin(), m_colX.end(), x);
    return int(it - m_colX.begin()) - 1;
}

QRect TableGrid::cellRect(const TableCell* cell) const
{
    // The corner point is inclusive, hence the -1 on the far offsets.
    return QRect(QPoint(columnX(cell->col), rowY(cell->row)),
                 QPoint(columnX(cell->col + cell->colSpan) - 1, rowY(cell->row + cell->rowSpan) - 1));
}

} // namespace rt
