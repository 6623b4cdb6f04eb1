/*
 * Prepares documents for editing by running them through the same QTextDocument conversion the
 * editor uses. flowEditorDocument converts the whole body in one pass. tableEditorDocument accepts
 * only a document whose first element is a well-formed table. It plans which block owns each grid
 * position, builds a fresh frame with every position covered, and fills each block's top-left cell
 * from its own round trip. Style tables are completed first and may grow while text is read back.
 */
#include "richtext/layout/EditorRoundTrip.h"

#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/layout/TextDocumentReader.h"

#include <QTextDocument>

#include <algorithm>

namespace rt {

namespace {

// A table with more positions than this is refused: no lesson comes near
// it, and a hostile file must not make the editor allocate without bound.
constexpr std::size_t kMaxPositions = 200000;

// The width given to columns whose stored width is missing or not positive; 72 pt is one inch.
constexpr double kDefaultColumnWidthPt = 72.0;

} // namespace

StyleTables completedStyles(StyleTables tables)
{
    // Guarantees each style table holds at least one entry before anything is built from it.
    if (tables.text.empty())
        tables.text.push_back(TextStyle());
    if (tables.para.empty())
        tables.para.push_back(ParaStyle());
    return tables;
}

bool isLoadableTable(const Document& doc)
{
    if (doc.body.empty() || !doc.body.front().isTable())
        return false;
    const Table& t = doc.body.front().table();
    // The cell vector must match the grid exactly, and the grid is capped: 500 × 400 = 200000
    // positions loads, 500 × 401 does not.
    return t.rows > 0 && t.cols > 0 && t.cells.size() == std::size_t(t.rows) * std::size_t(t.cols) &&
           std::size_t(t.rows) * std::size_t(t.cols) <= kMaxPositions;
}

TableCellPlan planTableCells(const Table& t)
{
    const int rows = t.rows, cols = t.cols;
    // Marks a grid position that no block owns yet.
    constexpr std::size_t kNone = std::size_t(-1);
    TableCellPlan plan;
    plan.owner.assign(std::size_t(rows) * std::size_t(cols), kNone);
    const auto at = [cols](int r, int c) { return std::size_t(r) * std::size_t(cols) + std::size_t(c); };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const Cell& mc = t.at(r, c);
            // Covered cells never start a block, and a position already inside an earlier block is
            // skipped.
            if (mc.covered || plan.owner[at(r, c)] != kNone)
                continue;
            // Spans are clamped to the grid: in a 3-column table, a cell at column 1 with colSpan
            // 5 gets 2.
            int rs = std::clamp(mc.rowSpan, 1, rows - r);
            int cs = std::clamp(mc.colSpan, 1, cols - c);
            for (int rr = r; rr < r + rs; ++rr) {
                for (int cc = c; cc < c + cs; ++cc) {
                    // Every position of the block other than its origin must be covered and
                    // unowned; otherwise both spans drop to 1 × 1, which also ends both loops.
                    if ((rr != r || cc != c) && (!t.at(rr, cc).covered || plan.owner[at(rr, cc)] != kNone))
                        rs = cs = 1; // the block overlaps another: keep the cell alone
                }
            }
            const std::size_t index = plan.blocks.size();
            // Blocks from the file come in row-major order of their origins, and owner stores
            // their indexes.
            plan.blocks.push_back({r, c, rs, cs, true});
            for (int rr = r; rr < r + rs; ++rr) {
                for (int cc = c; cc < c + cs; ++cc)
                    plan.owner[at(rr, cc)] = index;
            }
        }
    }
    // Covered positions left without an owner get a 1 × 1 block each, marked as not from the file,
    // so every position belongs to exactly one block; e.g. a covered cell with no spanning cell
    // over it becomes an empty cell.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (plan.owner[at(r, c)] == kNone) {
                plan.owner[at(r, c)] = plan.blocks.size();
                plan.blocks.push_back({r, c, 1, 1, false});
            }
        }
    }
    return plan;
}

Table tableFrame(const Table& t)
{
    Table table;
    table.rows = t.rows;
    table.cols = t.cols;
    table.headerRows = std::clamp(t.headerRows, 0, t.rows);
    table.columnWidthsPt.assign(std::size_t(t.cols), kDefaultColumnWidthPt);
    // Only stored widths that exist and are positive replace the default; stored widths beyond
    // cols are ignored.
    for (int c = 0; c < t.cols && std::size_t(c) < t.columnWidthsPt.size(); ++c) {
        if (t.columnWidthsPt[std::size_t(c)] > 0)
            table.columnWidthsPt[std::size_t(c)] = t.columnWidthsPt[std::size_t(c)];
    }
    table.outerBorder = t.outerBorder;
    table.cellBorder = t.cellBorder;
    table.cellPaddingPt = std::max(0.0, t.cellPaddingPt);
    table.background = t.background;
    table.pageBreakBefore = t.pageBreakBefore;
    table.cells.resize(std::size_t(t.rows) * std::size_t(t.cols));
    // Every position starts covered with zero spans; tableEditorDocument uncovers only the origin
    // of each block.
    for (Cell& cell : table.cells) {
        cell.covered = true;
        cell.rowSpan = cell.colSpan = 0;
    }
    return table;
}

Document flowEditorDocument(const Document& doc)
{
    Document out;
    out.styles = completedStyles(doc.styles);
    QTextDocument text;
    TextDocumentBuilder(out.styles).build(&text, doc.body);
    // The reader may add styles, so it works on a copy that then replaces the completed tables.
    StyleTables read = out.styles;
    out.body = TextDocumentReader(read).readDocument(&text);
    out.styles = std::move(read);
    return out;
}

std::optional<Document> tableEditorDocument(const Document& doc)
{
    if (!isLoadableTable(doc))
        return std::nullopt;
    const Table& t = doc.body.front().table();
    const TableCellPlan plan = planTableCells(t);

    Document out;
    out.styles = completedStyles(doc.styles);
    Table table = tableFrame(t);

    // Every cell is built with the styles as loaded before any is read back,
    // as the editor does; reading may add styles.
    const StyleTables loaded = out.styles;
    TextDocumentBuilder builder(loaded);
    TextDocumentReader reader(out.styles);
    for (const TableCellPlan::Block& block : plan.blocks) {
        Cell& cell = table.at(block.row, block.col);
        QTextDocument text;
        if (block.fromFile) {
            const Cell& source = t.at(block.row, block.col);
            builder.build(&text, source.body);
            cell.valign = source.valign;
            cell.background = source.background;
            cell.hasBorders = source.hasBorders;
            cell.borders = source.borders;
        } else {
            // A block not from the file gets one empty paragraph, round-tripped like the others so
            // its body takes the editor's form.
            builder.build(&text, {emptyParagraph()});
        }
        cell.covered = false;
        cell.rowSpan = block.rowSpan;
        cell.colSpan = block.colSpan;
        // Spans come from the plan, not the file, so overlapping or out-of-range spans never reach
        // the editor.
        cell.body = reader.readDocument(&text);
    }
    out.body.push_back(std::move(table));
    // Only the first element is edited as a table; everything after it is kept unchanged.
    out.body.insert(out.body.end(), doc.body.begin() + 1, doc.body.end());
    return out;
}

} // namespace rt
