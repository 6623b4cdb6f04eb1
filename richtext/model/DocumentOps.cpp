/*
 * Implements placeholder search and replacement, run merging, blank-paragraph removal and document
 * appending on plain model values. A search is a recursive walk (findIn) over a body and the main
 * cells of its tables, building a CellStep path as it descends. bodyAt follows such a path back to
 * the body it names, which is how replaceText reaches the paragraph a found range lies in.
 * forEachParagraph gives mergeTextRuns and remapBody the same depth-first walk. replaceAll merges
 * runs once, then alternates findText and replaceText, each search starting at the position the
 * last replacement returned.
 */
#include "richtext/model/DocumentOps.h"

namespace rt {

namespace {

// Pictures and line breaks never count as empty, so a paragraph that starts with one is not blank.
bool isEmptyText(const Item& item)
{
    const auto* t = std::get_if<TextItem>(&item);
    return t && t->text.isEmpty();
}

// Every alternative of Item has a styleNo, so the generic lambda compiles for each one.
int itemStyle(const Item& item)
{
    return std::visit([](const auto& i) { return i.styleNo; }, item);
}

// Searches one body from `from` when `useFrom` is set, else from its start.
// `level` is how many tables deep this body lies; `path` collects the cells
// entered so far.
bool findIn(const Body& body, const QString& text, const TextPosition& from, bool useFrom, std::size_t level,
            std::vector<CellStep>& path, TextRange& found)
{
    // fromDeeper means `from` lies inside a table of this body, so the start block comes from the
    // cell step at this level. E.g. from.cells = [{2, 1, 0}]: level 0 starts at block 2 and enters
    // that table; at level 1 the steps are used up, so from.block applies.
    const bool fromDeeper = useFrom && level < from.cells.size();
    const int startBlock = !useFrom ? 0 : fromDeeper ? from.cells[level].block : from.block;
    for (std::size_t b = std::size_t(qMax(0, startBlock)); b < body.size(); ++b) {
        const bool atFrom = useFrom && int(b) == startBlock;
        if (body[b].isParagraph()) {
            // A path that expected a table here does not fit: go on after it.
            if (atFrom && fromDeeper)
                continue;
            const Paragraph& p = body[b].paragraph();
            const bool exact = atFrom;
            const int startItem = exact ? qMax(0, from.item) : 0;
            for (std::size_t i = std::size_t(startItem); i < p.items.size(); ++i) {
                const auto* t = std::get_if<TextItem>(&p.items[i]);
                if (!t)
                    continue;
                const int offset = (exact && int(i) == startItem) ? qMax(0, from.offset) : 0;
                // An offset past the item's end skips that item; the search goes on with the next
                // item from its start.
                if (offset > t->text.size())
                    continue;
                const qsizetype at = t->text.indexOf(text, offset, Qt::CaseInsensitive);
                if (at >= 0) {
                    found.start.cells = path;
                    found.start.block = int(b);
                    found.start.item = int(i);
                    found.start.offset = int(at);
                    found.length = int(text.size());
                    return true;
                }
            }
            continue;
        }
        const Table& t = body[b].table();
        if (t.cols <= 0)
            continue;
        int startCell = 0;
        const bool enter = atFrom && fromDeeper;
        if (enter) {
            const CellStep& step = from.cells[level];
            if (step.row < 0 || step.row >= t.rows || step.col < 0 || step.col >= t.cols)
                continue; // no such cell: go on after the table
            const auto main = t.mainCellOf(step.row, step.col);
            // The row-major index of the main cell, so a start inside a spanned position begins at
            // the cell that owns it. E.g. with 3 columns, main cell (1, 0) gives index 3.
            startCell = main.first * t.cols + main.second;
        }
        // Only the start cell continues from `from`; every later cell, and every later block of
        // this body, is searched from its beginning.
        for (int index = startCell; index < int(t.cells.size()); ++index) {
            const Cell& cell = t.cells[std::size_t(index)];
            if (cell.covered)
                continue;
            path.push_back(CellStep{int(b), index / t.cols, index % t.cols});
            const bool hit =
                findIn(cell.body, text, from, enter && index == startCell, level + 1, path, found);
            // Popped after each cell so the path holds only the cells around the current body; on
            // a hit, `found` already holds its own copy.
            path.pop_back();
            if (hit)
                return true;
        }
    }
    return false;
}

// The body a path leads to, or null when the path does not fit the body.
Body* bodyAt(Body& body, const std::vector<CellStep>& cells)
{
    // Each step must name a table block and an uncovered cell of it. Any mismatch yields null
    // instead of a guess.
    Body* current = &body;
    for (const CellStep& step : cells) {
        if (step.block < 0 || std::size_t(step.block) >= current->size() || !(*current)[step.block].isTable())
            return nullptr;
        Table& t = (*current)[step.block].table();
        if (step.row < 0 || step.row >= t.rows || step.col < 0 || step.col >= t.cols ||
            t.at(step.row, step.col).covered)
            return nullptr;
        current = &t.at(step.row, step.col).body;
    }
    return current;
}

// Visits paragraphs depth-first in document order; covered cells are skipped.
template <typename Fn> void forEachParagraph(Body& body, const Fn& fn)
{
    for (Block& b : body) {
        if (b.isParagraph()) {
            fn(b.paragraph());
            continue;
        }
        for (Cell& cell : b.table().cells) {
            if (!cell.covered)
                forEachParagraph(cell.body, fn);
        }
    }
}

// For each source index, the target index that appendDocument found or appended.
struct StyleMap
{
    std::vector<int> text, para, lists;
};

void remapBody(Body& body, const StyleMap& map)
{
    // An index outside the map falls back to 0, which exists in both the text and paragraph
    // tables.
    auto mapIndex = [](const std::vector<int>& m, int i) {
        return (i >= 0 && std::size_t(i) < m.size()) ? m[std::size_t(i)] : 0;
    };
    forEachParagraph(body, [&](Paragraph& p) {
        p.paraNo = mapIndex(map.para, p.paraNo);
        if (p.listNo >= 0)
            p.listNo = (std::size_t(p.listNo) < map.lists.size()) ? map.lists[std::size_t(p.listNo)] : -1;
        for (Item& item : p.items)
            std::visit([&](auto& i) { i.styleNo = mapIndex(map.text, i.styleNo); }, item);
    });
}

} // namespace

// The walk starts with useFrom set at level 0, so `from` applies at every level of its path.
std::optional<TextRange> findText(const Body& body, const QString& text, const TextPosition& from)
{
    if (text.isEmpty())
        return std::nullopt;
    std::vector<CellStep> path;
    TextRange found;
    if (findIn(body, text, from, true, 0, path, found))
        return found;
    return std::nullopt;
}

TextPosition replaceText(Body& body, const TextRange& range, const QString& replacement)
{
    // When the path, block, item or range does not fit the body, nothing changes and the start is
    // returned.
    TextPosition after = range.start;
    Body* target = bodyAt(body, range.start.cells);
    if (!target || range.start.block < 0 || std::size_t(range.start.block) >= target->size() ||
        !(*target)[range.start.block].isParagraph())
        return after;
    Paragraph& p = (*target)[range.start.block].paragraph();
    if (range.start.item < 0 || std::size_t(range.start.item) >= p.items.size())
        return after;
    auto* t = std::get_if<TextItem>(&p.items[std::size_t(range.start.item)]);
    if (!t || range.start.offset < 0 || range.length < 0 ||
        range.start.offset + range.length > t->text.size())
        return after;
    // E.g. "Hello {name}!" with offset 6, length 6 and "Ann" becomes "Hello Ann!", and
    // after.offset is 9.
    t->text.replace(range.start.offset, range.length, replacement);
    if (t->text.isEmpty() && p.items.size() > 1 && !t->protect) {
        // Deleting all of a run deletes the run, as in the editors; only a
        // paragraph's sole item stays as its empty line (which blank-line
        // removal can then take). The next item now stands where this was.
        p.items.erase(p.items.begin() + range.start.item);
        // The item index is kept and now names the following item, so offset 0 resumes at its
        // start. Past the last item, the search moves on to the next block.
        after.offset = 0;
        return after;
    }
    after.offset = range.start.offset + int(replacement.size());
    return after;
}

int replaceAll(Body& body, const QString& text, const QString& replacement)
{
    if (text.isEmpty())
        return 0;
    // A placeholder typed across two runs of the same style becomes findable only after this
    // merge.
    mergeTextRuns(body);
    int count = 0;
    TextPosition pos;
    while (const std::optional<TextRange> range = findText(body, text, pos)) {
        pos = replaceText(body, *range, replacement);
        ++count;
    }
    return count;
}

void mergeTextRuns(Body& body)
{
    // Items are moved into `merged`, and each equal run extends the last kept text item, so three
    // equal runs collapse into one. A picture or line break ends a run.
    forEachParagraph(body, [](Paragraph& p) {
        std::vector<Item> merged;
        merged.reserve(p.items.size());
        for (Item& item : p.items) {
            auto* t = std::get_if<TextItem>(&item);
            auto* last = merged.empty() ? nullptr : std::get_if<TextItem>(&merged.back());
            if (t && last && !t->protect && !last->protect && t->styleNo == last->styleNo &&
                t->href == last->href) {
                last->text += t->text;
                continue;
            }
            merged.push_back(std::move(item));
        }
        p.items = std::move(merged);
    });
}

void removeBlankParagraphs(Body& body)
{
    // `count` is the number of items in this body, a table counting as one; it stops removal
    // before the last item goes. E.g. [empty paragraph, "A"] has count 2: "A" is kept, then the
    // empty item is removed (count 1) and its block erased, leaving ["A"]. A body of one empty
    // paragraph keeps it.
    std::size_t count = 0;
    for (const Block& b : body)
        count += b.isParagraph() ? b.paragraph().items.size() : 1;
    // Walking backwards lets a block be erased without shifting the blocks still to visit.
    for (std::size_t b = body.size(); b-- > 0;) {
        if (body[b].isTable()) {
            for (Cell& cell : body[b].table().cells) {
                if (!cell.covered)
                    removeBlankParagraphs(cell.body);
            }
            continue;
        }
        // Only the first item of a paragraph starts it, so only that one can
        // be removed; the items after it were passed over already.
        Paragraph& p = body[b].paragraph();
        if (count <= 1 || p.items.empty() || !isEmptyText(p.items.front()))
            continue;
        // Only the first item is taken, so a paragraph of two empty items loses one and keeps the
        // other.
        p.items.erase(p.items.begin());
        --count;
        if (p.items.empty())
            body.erase(body.begin() + std::ptrdiff_t(b));
    }
}

void appendDocument(Document& target, const Document& source, bool pageBreakBefore)
{
    StyleMap map;
    // Equality includes the name, so a style that looks the same under another name is appended
    // rather than shared.
    for (const TextStyle& s : source.styles.text)
        map.text.push_back(target.styles.findOrAppendText(s));
    for (const ParaStyle& s : source.styles.para)
        map.para.push_back(target.styles.findOrAppendPara(s));
    for (const ListStyle& s : source.styles.lists)
        map.lists.push_back(target.styles.findOrAppendList(s));
    // The copy is remapped so its indices point into the target's tables. The target's tables grow
    // even when the source body is empty.
    Body copy = source.body;
    remapBody(copy, map);
    if (pageBreakBefore && !copy.empty()) {
        Block& first = copy.front();
        if (first.isParagraph())
            first.paragraph().pageBreakBefore = true;
        else
            first.table().pageBreakBefore = true;
    }
    target.body.insert(target.body.end(), std::make_move_iterator(copy.begin()),
                       std::make_move_iterator(copy.end()));
}

void appendPageBreak(Body& body)
{
    int paraNo = 0;
    int styleNo = 0;
    // With an empty body, or a table as the last block, the break paragraph uses paragraph style 0
    // and text style 0.
    if (!body.empty() && body.back().isParagraph()) {
        const Paragraph& last = body.back().paragraph();
        paraNo = last.paraNo;
        if (!last.items.empty())
            styleNo = itemStyle(last.items.back());
    }
    Paragraph p = emptyParagraph(paraNo, styleNo);
    p.pageBreakBefore = true;
    body.push_back(std::move(p));
}

} // namespace rt
