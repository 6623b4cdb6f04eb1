#pragma once

#include "richtext/model/Document.h"

#include <optional>
#include <vector>

namespace rt {

// What the editors make of a document they load, computed on the model
// alone (no widget), so that a card composed without windows is the card
// the editor would show. The editors themselves use the same steps.

// The style tables as an editor holds them: at least one text style and one
// paragraph style.
StyleTables completedStyles(StyleTables tables);

// How the table grid editor cuts a table into main cells. Every position of
// the grid belongs to exactly one block; blocks that came from the file keep
// their cell (clamped to the table and refused where they overlap another),
// positions that no cell claims get an empty block of their own.
struct TableCellPlan
{
    struct Block
    {
        int row = 0;
        int col = 0;
        int rowSpan = 1;
        int colSpan = 1;
        bool fromFile = true; // false: an empty cell filling a gap
    };
    std::vector<Block> blocks;
    std::vector<std::size_t> owner; // per position (row-major): index into blocks
};

// Whether the table grid editor takes the document: its first block is a
// table of sane size with one cell per position.
bool isLoadableTable(const Document& doc);
// Only for tables that isLoadableTable accepts.
TableCellPlan planTableCells(const Table& table);
// The table-wide properties the editor keeps (column widths completed,
// header rows and padding within bounds), every position covered and empty.
Table tableFrame(const Table& table);

// The document a flow editor gives back after loading `doc`.
Document flowEditorDocument(const Document& doc);
// The document the table grid editor gives back after loading `doc`;
// nothing when it would refuse it.
std::optional<Document> tableEditorDocument(const Document& doc);

} // namespace rt
