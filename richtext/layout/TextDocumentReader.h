#pragma once

#include "richtext/model/Document.h"

#include <QTextFrame>

class QTextBlock;
class QTextDocument;
class QTextTable;
class QTextTableCell;

namespace rt {

// Turns QTextDocument content back into document model content. Formats map
// to the style indexes they carry when the style at that index looks as the
// format does; other formats get an equal style of the tables, appended when
// none exists, so what is shown is what is kept. Adjacent runs of equal
// attributes come back as one run; blocks that only separate a table from
// the edge of its frame are left out.
class TextDocumentReader
{
public:
    explicit TextDocumentReader(StyleTables& styles);

    Body readDocument(const QTextDocument* doc);
    Body readFrame(const QTextFrame* frame);
    Body readCell(const QTextTableCell& cell);
    Paragraph readBlock(const QTextBlock& block);
    Table readTable(const QTextTable* table);

private:
    void appendFrameContent(Body& body, const QTextFrame* frame);
    void appendChildren(Body& body, QTextFrame::iterator it);

    StyleTables& m_styles;
    const QTextDocument* m_doc = nullptr;
};

} // namespace rt
