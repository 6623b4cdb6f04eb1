#pragma once

#include "richtext/spelling/SpellingTarget.h"

#include "richtext/widgets/TableGrid.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace rt {

class TableEditor;

// The spelling dialog's view of the table grid editor: one range per main
// cell, row by row, its paragraphs joined by line feeds so that an offset is
// a position of the cell's document. Words are shown by editing their cell
// (which the cell-editing handler may refuse); a replacement never touches
// protected text or a cell the caller's rule keeps unchanged, and "replace
// all" is one undo step of the table.
class TableSpellingTarget : public SpellingTarget
{
public:
    using CellFilter = std::function<bool(int row, int col)>;

    explicit TableSpellingTarget(TableEditor* editor, CellFilter mayChange = {});

    int rangeCount() const override;
    QString rangeText(int range) const override;
    Position startPosition() const override;
    void select(int range, int offset, int length) override;
    bool replace(int range, int offset, int length, const QString& text) override;
    void beginBatch() override;
    void endBatch() override;

private:
    QTextDocument* document(int range) const;

    QPointer<TableEditor> m_editor;
    CellFilter m_mayChange;
    std::vector<CellPos> m_cells; // taken at the start: replacing words changes no structure
    bool m_inBatch = false;
};

} // namespace rt
