#pragma once

#include "richtext/model/Document.h"

#include <QPixmap>

#include <memory>
#include <vector>

class QTextDocument;

namespace rt {

// The look of a cell apart from its text.
struct CellProperties
{
    VAlign valign = VAlign::Default;
    QColor background;       // invalid: the table's
    bool hasBorders = false; // false: the table's lines apply
    CellBorders borders;

    friend bool operator==(const CellProperties& a, const CellProperties& b)
    {
        return a.valign == b.valign && a.background == b.background && a.hasBorders == b.hasBorders &&
               (!a.hasBorders || a.borders == b.borders);
    }
};

// One main cell of the table grid editor: its own small text document, its
// properties, where the grid has put it, and what the editor caches of its
// layout and rendering. Shared between the grid and the undo history, so
// that a removed cell comes back with its document (and that document's
// undo steps) intact.
class TableCell
{
public:
    TableCell();
    ~TableCell();
    TableCell(const TableCell&) = delete;
    TableCell& operator=(const TableCell&) = delete;

    QTextDocument* document() const { return m_doc.get(); }

    CellProperties props;

    // Kept by the grid: the main position and the spans.
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    unsigned spanEpoch = 0;

    // Kept by the editor.
    int textWidth = -1;    // the width the document is laid out at
    int contentHeight = 0; // the height of what the cell shows
    QPixmap pixmap;        // rendered background and text, when valid
    bool pixmapValid = false;
    // While the cell is not being edited it shows this copy of its document
    // with soft hyphens at the hyphenation points of its words (null when
    // no word can break: the document itself is shown). `softHyphens` are
    // the document positions the copy has a soft hyphen before, ascending.
    std::unique_ptr<QTextDocument> display;
    std::vector<int> softHyphens;
    bool displayStale = true;
    // Positions between the document and its copy. A document position at
    // a hyphenation point is shown after the soft hyphen (at the start of
    // the next line when the word breaks there).
    int shownPosition(int documentPosition) const;
    int documentPosition(int shownPosition) const;

private:
    std::unique_ptr<QTextDocument> m_doc;
};

using CellPtr = std::shared_ptr<TableCell>;

} // namespace rt
