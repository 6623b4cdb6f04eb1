#pragma once

#include "richtext/model/Document.h"

#include <QHash>
#include <QImage>
#include <QTextCharFormat>

#include <map>

class QTextCursor;
class QTextDocument;
class QTextList;

namespace rt {

class Hyphenator;

// Turns document model content into QTextDocument content: paragraphs and
// runs with their styles resolved into formats (carrying their indexes),
// hyperlinks, pictures as image resources, line breaks, lists, page breaks,
// and tables as QTextTable with merged cells, header rows, column widths,
// cell alignment, backgrounds and borders. It serves the flow editor, the
// cells of the table grid editor, and the paged view, printing and export.
class TextDocumentBuilder
{
public:
    struct Options
    {
        // Borders are drawn at least one pixel wide on a device of this
        // resolution (96 for the screen, the printer's for printing).
        double deviceDpi = 96;
        // Text handed to a layout only: soft hyphens at the hyphenation
        // points of its words. Never for documents that are edited or read
        // back.
        const Hyphenator* hyphenator = nullptr;
    };

    explicit TextDocumentBuilder(const StyleTables& styles);
    TextDocumentBuilder(const StyleTables& styles, Options options);

    // Replaces the content of `doc` by `body` (no undo step). The document's
    // default font becomes text style 0's.
    void build(QTextDocument* doc, const Body& body);
    // Inserts `body` at the cursor. When the cursor stands in an empty
    // paragraph, the first paragraph of `body` takes over its paragraph
    // format; otherwise the first paragraph's runs join the paragraph at the
    // cursor. The cursor ends after the inserted content.
    void insert(QTextCursor& cursor, const Body& body);

    // The default font of documents built from these styles.
    QFont defaultFont() const;

private:
    using ListKey = std::pair<int, int>; // list style, level
    using Lists = std::map<ListKey, QTextList*>;

    void insertBody(QTextCursor& cursor, const Body& body);
    void insertParagraph(QTextCursor& cursor, const Paragraph& p, bool reuseBlock, bool keepBlockFormat,
                         Lists& lists);
    void insertTable(QTextCursor& cursor, const Table& t);
    void insertPicture(QTextCursor& cursor, const PictureItem& pic);
    QTextCharFormat textFormat(int styleNo);
    QTextBlockFormat paraFormat(const Paragraph& p) const;
    int textIndex(int styleNo) const;

    const StyleTables& m_styles;
    Options m_options;
    std::vector<QTextCharFormat> m_textFormats; // resolved formats by index, built on demand
    QHash<QString, QImage> m_images;            // decoded pictures by resource name
};

} // namespace rt
