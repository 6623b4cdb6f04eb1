#pragma once

#include "richtext/model/Document.h"

#include <optional>
#include <vector>

// Operations on the document model that the composition of the general view
// needs: placeholder search and replacement, removal of blank paragraphs,
// appending one document behind another and page breaks. They work on plain
// rt::Document / rt::Body values, without any editor.
namespace rt {

// One step down into a table: the table block of the current body and the
// cell (its main cell) whose body the path continues in.
struct CellStep
{
    int block = 0;
    int row = 0;
    int col = 0;

    friend bool operator==(const CellStep&, const CellStep&) = default;
};

// A place in a body: the tables entered from the outer body (outermost
// first), then a paragraph of the innermost body, an item of it and a
// character offset inside that item. The default is the very start.
struct TextPosition
{
    std::vector<CellStep> cells;
    int block = 0;
    int item = 0;
    int offset = 0;

    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// A found piece of text: it always lies inside one text item.
struct TextRange
{
    TextPosition start;
    int length = 0;

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// Finds `text` at or after `from`, in document order: paragraphs and their
// items in turn, the main cells of a table row by row and column by column
// (nested tables likewise). Letter case is ignored (Unicode case folding);
// an occurrence must lie inside one text item, so a text split across items
// of different formatting is not found. An empty `text` is never found.
std::optional<TextRange> findText(const Body& body, const QString& text, const TextPosition& from = {});

// Replaces the found range by `replacement` (plain text without line breaks)
// in the same item, so the new text keeps that item's formatting. A text item
// left empty is removed unless it is the only item of its paragraph or is
// delete-protected. Returns the position just after the inserted text, where
// a search for the next occurrence continues.
TextPosition replaceText(Body& body, const TextRange& range, const QString& replacement);

// Replaces every occurrence of `text` from the start of the body, continuing
// each time after the inserted text (so a replacement containing `text` is
// not searched again); an empty replacement deletes the occurrences. Adjacent
// items of identical formatting are joined first (mergeTextRuns), as they form
// one run of text. Returns the number of replacements.
int replaceAll(Body& body, const QString& text, const QString& replacement);

// Joins adjacent text items of one paragraph that have the same text style
// and link and are not delete-protected, in the body and all table cells.
void mergeTextRuns(Body& body);

// Removes blank paragraphs from the body and from every main cell of every
// table in it, at any depth. Walking the items from the last to the first,
// an empty text item that starts a paragraph is removed while its body holds
// more than one item (a table counts as one item and is never removed); a
// paragraph losing its first item keeps the rest. A body or cell keeps at
// least one item.
void removeBlankParagraphs(Body& body);

// Appends `source` behind `target`: each text, paragraph and list style of
// `source` is mapped to an equal style of `target`, appended when `target`
// has none, and every index of the copied body (table cells included) is
// rewritten. With `pageBreakBefore` the first appended block starts a page.
void appendDocument(Document& target, const Document& source, bool pageBreakBefore = false);

// Appends an empty paragraph that starts a new page, in the paragraph style
// of the body's last paragraph and the text style of its last item, so that
// whatever is appended next starts on a new page.
void appendPageBreak(Body& body);

} // namespace rt
