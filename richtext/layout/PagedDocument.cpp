/*
 * Lays out a Document into pages at kLayoutDpi and paints, measures or reads them back. Setters
 * mark the layout stale through touch() and bump the revision; every query calls ensureLayout(),
 * which rebuilds only what is stale. Consecutive paragraphs become one TextFlow at the text width.
 * Each well-formed table becomes a TableLayout of cell flows, reused from a cache keyed by body
 * and width. The Paginator then cuts flows and tables into Pages of boxes (cell backgrounds and
 * borders) and pieces (bands of flows placed on the page), which paintPage, cellRectsPt and
 * pageText read.
 */
#include "richtext/layout/PagedDocument.h"

#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/layout/TextFlow.h"

#include <QHashFunctions>
#include <QPainter>

#include <algorithm>
#include <unordered_map>
#include <variant>

namespace rt {

namespace {

// Tolerance for positions in layout units, so a rounding difference does not send content to the
// next page.
constexpr double kEpsilon = 1e-6;

struct Side
{
    // A width of 0 means the side is not drawn.
    double width = 0; // layout units
    QColor color;
};

// A cell's part on a page.
struct Box
{
    // The cell's outer rectangle on this page, in page layout units; a cell split over pages has
    // one box per page.
    QRectF rect;
    QColor background; // invalid: none
    Side left, top, right, bottom;
};

// A band [top, bottom) of a flow drawn with its top-left at `at`, clipped to
// [left, right) of the flow's x range.
struct Piece
{
    // Not owned; the flows live in Layout::blocks and pages are rebuilt whenever blocks are.
    const TextFlow* flow = nullptr;
    double top = 0;
    double bottom = 0;
    QPointF at;
    // left and right are relative to at.x: a body piece spans the whole page width, a cell piece
    // its box less the padding.
    double left = 0;
    double right = 0;
};

struct Page
{
    // Boxes are painted before pieces for backgrounds, and after them for borders.
    std::vector<Box> boxes;
    std::vector<Piece> pieces;
};

struct CellLayout
{
    // Row and column bounds, all inclusive and clamped to the table.
    int row = 0, col = 0, lastRow = 0, lastCol = 0;
    double x = 0;     // from the table's left edge
    double width = 0; // the cell's outer width
    // The cell's content laid out at its width less both paddings; it may be shared with the cell
    // cache.
    std::shared_ptr<TextFlow> flow;
    VAlign valign = VAlign::Default;
    QColor background;
    Side left, top, right, bottom;
};

struct TableLayout
{
    const Table* table = nullptr;
    double padding = 0;
    std::vector<CellLayout> cells;
    // Both lists hold indexes into cells.
    std::vector<std::vector<int>> startsAt; // cells by first row
    std::vector<std::vector<int>> endsAt;   // cells by last row
    std::vector<double> naturalTop;         // row tops when nothing breaks; rows + 1 entries
    // Clamped to rows - 1, so at least one body row follows the header.
    int headerRows = 0;
};

struct FlowBlock
{
    // One run of consecutive paragraphs between tables.
    std::shared_ptr<TextFlow> flow;
};

using LayoutBlock = std::variant<FlowBlock, TableLayout>;

std::size_t hashBody(const Body& body, std::size_t seed);

// The alternative's index is mixed in first, so items of different kinds with equal fields do not
// collide.
std::size_t hashItem(const Item& item, std::size_t seed)
{
    seed = qHashMulti(seed, item.index());
    if (const auto* t = std::get_if<TextItem>(&item))
        return qHashMulti(seed, t->styleNo, t->text, t->href, t->protect);
    if (const auto* p = std::get_if<PictureItem>(&item))
        return qHashMulti(seed, p->data, p->format, p->widthPt, p->heightPt, p->styleNo);
    // Any item that is neither text nor picture is read as a LineBreakItem.
    return qHashMulti(seed, std::get<LineBreakItem>(item).styleNo);
}

// Only a key for the cell cache: it need not cover every field, because a hit is confirmed by
// comparing the whole body.
std::size_t hashBody(const Body& body, std::size_t seed)
{
    for (const Block& block : body) {
        if (block.isParagraph()) {
            const Paragraph& p = block.paragraph();
            seed = qHashMulti(seed, p.paraNo, p.listNo, p.listLevel, p.pageBreakBefore);
            for (const Item& item : p.items)
                seed = hashItem(item, seed);
            continue;
        }
        const Table& t = block.table();
        seed = qHashMulti(seed, t.rows, t.cols, t.headerRows, t.cellPaddingPt);
        for (double w : t.columnWidthsPt)
            seed = qHashMulti(seed, w);
        for (const Cell& cell : t.cells)
            seed = hashBody(cell.body, qHashMulti(seed, cell.rowSpan, cell.colSpan, cell.covered));
    }
    return seed;
}

Side sideOf(const BorderSide& b, double pxPerPt)
{
    // Points become layout units; a width of 0 or less gives an undrawn side, and an invalid
    // colour black.
    return Side{b.widthPt > 0 ? b.widthPt * pxPerPt : 0, b.color.isValid() ? b.color : QColor(Qt::black)};
}

// The share of a cell's spare height put above its content: none for top and default, half for
// middle, all of it for bottom.
double valignFactor(VAlign v)
{
    switch (v) {
    case VAlign::Middle:
        return 0.5;
    case VAlign::Bottom:
        return 1.0;
    default:
        return 0.0;
    }
}

// Breaks the laid-out blocks into pages.
class Paginator
{
public:
    // m_bottom is the page y of the bottom margin; the first page is opened at once, so even an
    // empty document yields one page.
    Paginator(std::vector<Page>& pages, QSizeF pageSize, QMarginsF margins)
        : m_pages(pages), m_pageSize(pageSize), m_left(margins.left()), m_top(margins.top()),
          m_bottom(pageSize.height() - margins.bottom())
    {
        newPage();
    }

    void placeFlow(const TextFlow& flow);
    void placeTable(const TableLayout& table);

private:
    // A cell's progress through the pages. While open, a part of it starts at fragTop and is not
    // yet emitted; consumed is how far down its flow earlier parts reached.
    struct CellState
    {
        bool open = false;
        double fragTop = 0;      // page y where the open part starts
        double contentStart = 0; // flow y the open part starts with
        double consumed = 0;     // flow y up to which the content is placed
        struct Part
        {
            // Indexes of the page and of the box and piece on it, so alignment can be applied once
            // the table is done.
            int page, box, piece;
        };
        std::vector<Part> parts;
    };

    void newPage();
    void emitPiece(const TextFlow& flow, double top, double bottom, double at);

    // Table steps.
    void placeRow(int row);
    void openCell(int index);
    void closeCell(int index, double atY, bool force);
    void closeOpenCells(double atY);
    void newTablePage();
    void emitHeader();
    double rowStartNeed(int row) const;
    bool covers(const CellLayout& c, int row) const { return c.row <= row && row <= c.lastRow; }

    std::vector<Page>& m_pages;
    QSizeF m_pageSize;
    double m_left, m_top, m_bottom;
    // Page y where the next content goes, in layout units.
    double m_y = 0;
    // On an empty page the first unit is placed even if it overflows, so content taller than a
    // page cannot loop forever.
    bool m_pageHasContent = false;

    const TableLayout* m_table = nullptr;
    std::vector<CellState> m_cells;
    std::vector<int> m_active; // cells covering the current row
    // Header rows to repeat on later pages; 0 when the table has none or its header is too tall.
    int m_repeatRows = 0;
    double m_headerHeight = 0;
    // Set once the header rows themselves have been placed, so only pages after them repeat the
    // header.
    bool m_headerDone = false;
    // Page y at which a row counts as starting at the top of its page; a row starting there is
    // broken rather than moved, since the next page would offer no more room.
    double m_moveThreshold = 0;
};

void Paginator::newPage()
{
    m_pages.emplace_back();
    m_y = m_top;
    m_pageHasContent = false;
}

// Empty bands are skipped; a body piece starts at the left margin.
void Paginator::emitPiece(const TextFlow& flow, double top, double bottom, double at)
{
    if (bottom <= top)
        return;
    m_pages.back().pieces.push_back(
        Piece{&flow, top, bottom, QPointF(m_left, at), -m_left, m_pageSize.width() - m_left});
}

// start is the flow y of the first unit not yet emitted, at the page y it goes to. With m_bottom
// 1000, at 900 and a unit from 50 to 200, 900 + 200 overflows: the band 0 to 50 is emitted at 900
// and the flow continues from 50 on a new page. A unit never leaves a page that holds nothing
// else.
void Paginator::placeFlow(const TextFlow& flow)
{
    double start = 0;
    double at = m_y;
    bool placed = false; // units of this flow on the current page
    for (const TextFlow::Unit& u : flow.units()) {
        const bool occupied = m_pageHasContent || placed;
        const bool overflows = at + (u.bottom - start) > m_bottom + kEpsilon;
        if (occupied && (u.breakBefore || overflows)) {
            emitPiece(flow, start, u.top, at);
            // Only units of this flow make the page occupied; an empty band emitted before a
            // forced break does not.
            if (placed)
                m_pageHasContent = true;
            newPage();
            start = u.top;
            at = m_y;
            placed = false;
        }
        placed = true;
    }
    emitPiece(flow, start, flow.height(), at);
    // The rest of the flow, from start to its end, lies below at.
    m_y = at + (flow.height() - start);
    m_pageHasContent = m_pageHasContent || placed;
}

double Paginator::rowStartNeed(int row) const
{
    // Room for the first line of every cell that starts in the row.
    double need = 0;
    for (int index : m_table->startsAt[std::size_t(row)]) {
        const TextFlow& flow = *m_table->cells[std::size_t(index)].flow;
        // A flow with no units counts with its whole height.
        const double first = flow.units().empty() ? flow.height() : flow.units().front().bottom;
        need = std::max(need, first);
    }
    return need + 2 * m_table->padding;
}

// Lays the table out row by row through placeRow, then moves single-part cells for vertical
// alignment. A table with no cells places nothing and leaves the page state as it was.
void Paginator::placeTable(const TableLayout& table)
{
    if (table.cells.empty())
        return;
    m_table = &table;
    const Table& t = *table.table;
    // A page break before the table opens no blank page when the page is still empty.
    if (t.pageBreakBefore && m_pageHasContent)
        newPage();

    m_repeatRows = table.headerRows;
    // naturalTop at the first body row is the header's height.
    m_headerHeight = table.naturalTop[std::size_t(m_repeatRows)];
    // A header that would leave too little room for the body is not repeated.
    if (m_headerHeight > (m_bottom - m_top) / 2) {
        m_repeatRows = 0;
        m_headerHeight = 0;
    }
    // The header and the start of the first body row stay together.
    const int firstBody = table.headerRows;
    // With a 40-unit header and a first body row needing 30, the table moves to a new page when
    // fewer than 70 units are left, unless the page is still empty.
    const double together =
        table.naturalTop[std::size_t(firstBody)] + (firstBody < t.rows ? rowStartNeed(firstBody) : 0);
    if (m_pageHasContent && m_y + together > m_bottom + kEpsilon)
        newPage();

    m_cells.assign(table.cells.size(), CellState());
    m_active.clear();
    // With nothing to repeat the header counts as done, and newTablePage emits none.
    m_headerDone = m_repeatRows == 0;
    // On the table's first page a row just below the header starts as high as it ever could.
    m_moveThreshold = m_top + m_headerHeight;
    for (int r = 0; r < t.rows; ++r) {
        // Cells whose last row is behind stop being active; cells starting in this row join.
        m_active.erase(std::remove_if(m_active.begin(), m_active.end(),
                                      [&](int i) { return table.cells[std::size_t(i)].lastRow < r; }),
                       m_active.end());
        for (int index : table.startsAt[std::size_t(r)])
            m_active.push_back(index);
        placeRow(r);
        if (r + 1 == m_repeatRows)
            m_headerDone = true;
    }
    // Closes any part still open at the table's end.
    closeOpenCells(m_y);

    // Cells that stayed in one piece keep their vertical alignment.
    for (std::size_t i = 0; i < table.cells.size(); ++i) {
        const CellLayout& c = table.cells[i];
        const CellState& s = m_cells[i];
        const double factor = valignFactor(c.valign);
        // A cell split over pages, or aligned to the top, keeps its content at the top of its box.
        if (s.parts.size() != 1 || factor == 0)
            continue;
        Page& page = m_pages[std::size_t(s.parts.front().page)];
        Piece& piece = page.pieces[std::size_t(s.parts.front().piece)];
        const Box& box = page.boxes[std::size_t(s.parts.front().box)];
        // Spare height in the box after both paddings and the content.
        const double room = box.rect.height() - 2 * table.padding - c.flow->height();
        if (room > 0)
            piece.at.ry() += room * factor;
    }
    // Even a table ending exactly at the page bottom leaves the page occupied.
    m_pageHasContent = true;
    m_table = nullptr;
}

// Does nothing for an open cell; otherwise its new part starts at the current page y with the
// content not yet placed.
void Paginator::openCell(int index)
{
    CellState& s = m_cells[std::size_t(index)];
    if (s.open)
        return;
    s.open = true;
    s.fragTop = m_y;
    s.contentStart = s.consumed;
}

// Emits the open part of a cell as a box from fragTop to atY, holding the content that fits inside
// it. With padding 4, fragTop 100 and atY 300 the room is 192, and when more remains the content
// is cut at the last break at or before contentStart + 192. With force, a part that would hold
// nothing takes at least the unit at contentStart, clipped by its box.
void Paginator::closeCell(int index, double atY, bool force)
{
    CellState& s = m_cells[std::size_t(index)];
    if (!s.open)
        return;
    const CellLayout& c = m_table->cells[std::size_t(index)];
    const TextFlow& flow = *c.flow;
    const double pad = m_table->padding;
    const double room = (atY - pad) - (s.fragTop + pad);
    double end = flow.height();
    if (s.contentStart + room < flow.height() - kEpsilon) {
        end = std::max(s.contentStart, flow.cutAtOrBefore(s.contentStart + room));
        if (force && end <= s.contentStart + kEpsilon) {
            const std::size_t unit = flow.unitAt(s.contentStart);
            end = unit < flow.units().size() ? flow.units()[unit].bottom : flow.height();
        }
    }
    const double x = m_left + c.x;
    Page& page = m_pages.back();
    page.boxes.push_back(
        Box{QRectF(x, s.fragTop, c.width, atY - s.fragTop), c.background, c.left, c.top, c.right, c.bottom});
    page.pieces.push_back(
        Piece{&flow, s.contentStart, end, QPointF(x + pad, s.fragTop + pad), -pad, c.width - pad});
    // Recorded for the alignment pass in placeTable.
    s.parts.push_back({int(m_pages.size()) - 1, int(page.boxes.size()) - 1, int(page.pieces.size()) - 1});
    s.consumed = end;
    s.open = false;
}

void Paginator::closeOpenCells(double atY)
{
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        closeCell(int(i), atY, false);
}

// Header cells are drawn whole at their natural positions below m_y, with their own alignment
// offset, and are not recorded in any cell's parts.
void Paginator::emitHeader()
{
    const TableLayout& t = *m_table;
    Page& page = m_pages.back();
    for (const CellLayout& c : t.cells) {
        if (c.lastRow >= m_repeatRows)
            continue;
        const double top = m_y + t.naturalTop[std::size_t(c.row)];
        const double height = t.naturalTop[std::size_t(c.lastRow) + 1] - t.naturalTop[std::size_t(c.row)];
        const double x = m_left + c.x;
        const double room = height - 2 * t.padding - c.flow->height();
        const double offset = room > 0 ? room * valignFactor(c.valign) : 0;
        page.boxes.push_back(
            Box{QRectF(x, top, c.width, height), c.background, c.left, c.top, c.right, c.bottom});
        page.pieces.push_back(Piece{c.flow.get(), 0, c.flow->height(),
                                    QPointF(x + t.padding, top + t.padding + offset), -t.padding,
                                    c.width - t.padding});
    }
    m_y += m_headerHeight;
}

// The move threshold follows any repeated header, so a row starting right under it is broken, not
// moved.
void Paginator::newTablePage()
{
    newPage();
    if (m_headerDone && m_repeatRows > 0)
        emitHeader();
    m_moveThreshold = m_y;
}

// Places one row, breaking it over as many pages as its cells need; each pass either finishes the
// row or emits parts and opens a new page.
void Paginator::placeRow(int row)
{
    const TableLayout& t = *m_table;
    const double pad = t.padding;
    for (;;) {
        // Height below m_y that finishes every cell ending in this row.
        double need = 0;
        for (int index : t.endsAt[std::size_t(row)]) {
            const CellState& s = m_cells[std::size_t(index)];
            const double fragTop = s.open ? s.fragTop : m_y;
            const double start = s.open ? s.contentStart : s.consumed;
            const double flowHeight = t.cells[std::size_t(index)].flow->height();
            need = std::max(need, fragTop + 2 * pad + (flowHeight - start) - m_y);
        }
        // Opens every cell and closes those ending in this row `need` below m_y.
        const auto finishRow = [&] {
            for (int index : m_active)
                openCell(index);
            m_y += need;
            for (int index : t.endsAt[std::size_t(row)])
                closeCell(index, m_y, false);
            m_pageHasContent = true;
        };
        // The whole rest of the row fits on this page.
        if (m_y + need <= m_bottom + kEpsilon) {
            finishRow();
            return;
        }

        // The row does not fit: break it at the page bottom when that places
        // some of its content here, else carry it to the next page.
        bool progress = false;
        bool contentLeft = false;
        // progress: some active cell could place more lines here; contentLeft: some active cell
        // has content left at all.
        for (int index : m_active) {
            const CellState& s = m_cells[std::size_t(index)];
            const TextFlow& flow = *t.cells[std::size_t(index)].flow;
            const double fragTop = s.open ? s.fragTop : m_y;
            const double start = s.open ? s.contentStart : s.consumed;
            if (start >= flow.height() - kEpsilon)
                continue;
            contentLeft = true;
            const double room = (m_bottom - pad) - (fragTop + pad);
            if (flow.cutAtOrBefore(start + room) > start + kEpsilon)
                progress = true;
        }
        // A row that starts lower than the top of its page may move down whole rather than be
        // split with no content on this page.
        const bool canMove = m_y > m_moveThreshold + kEpsilon;
        if (!progress && canMove) {
            closeOpenCells(m_y);
            newTablePage();
            continue;
        }
        if (!progress && !contentLeft) {
            // Only padding is left and even a fresh page has no room for
            // it: let it run into the margin rather than loop.
            finishRow();
            return;
        }
        // Every active cell is cut at the page bottom; cells that finish here close, and those
        // ending later reopen on the next page.
        for (int index : m_active)
            openCell(index);
        // With no progress possible on a fresh page (a line taller than the
        // page) each cell places at least its next unit, clipped.
        for (int index : m_active)
            closeCell(index, m_bottom, !progress);
        m_pageHasContent = true;
        newTablePage();
    }
}

} // namespace

// Everything ensureLayout builds, kept behind a pointer so const queries can rebuild it.
struct PagedDocument::Layout
{
    struct CachedCell
    {
        // The body is kept so a hash match can be checked against the real cell.
        Body body;
        double width = 0;
        std::shared_ptr<TextFlow> flow;
    };

    std::vector<LayoutBlock> blocks;
    double blocksWidth = -1; // the text width the paragraph flows were laid out for
    // blocksStale: the document or hyphenator changed, so flows must be rebuilt; pagesStale: only
    // the cut into pages must be redone.
    bool blocksStale = true;
    bool pagesStale = true;
    std::vector<Page> pages;
    // Keyed by the hash of body and width; a multimap, since different cells may share a key.
    std::unordered_multimap<std::size_t, CachedCell> cellCache;
    // The styles the cached flows were built with; other styles empty the cache.
    StyleTables cacheStyles;
    bool cacheValid = false;
};

namespace {

// A 1 by 1 image whose resolution is kLayoutDpi, so text is measured the same on any screen; 96
// dpi, for example, gives 3780 dots per metre.
QImage layoutDevice()
{
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(PagedDocument::kLayoutDpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

} // namespace

PagedDocument::PagedDocument()
    : m_pageNumberFont(QStringLiteral("Times New Roman")), m_hyphenator(Hyphenator::system()),
      m_device(layoutDevice()), m_layout(std::make_unique<Layout>())
{
    m_pageNumberFont.setPointSizeF(12);
}

PagedDocument::~PagedDocument() = default;

// Every new document counts as a content change; no comparison is made.
void PagedDocument::setDocument(Document doc)
{
    m_doc = std::move(doc);
    touch(true);
}

// Margins or paper may change the text width, and ensureLayout rebuilds the flows only then.
void PagedDocument::setPageSetup(const PageSetup& setup)
{
    if (setup == m_setup)
        return;
    m_setup = setup;
    touch(false);
}

void PagedDocument::setHyphenator(std::shared_ptr<const Hyphenator> hyphenator)
{
    if (hyphenator == m_hyphenator)
        return;
    m_hyphenator = std::move(hyphenator);
    m_layout->cacheValid = false; // the cached cells were broken by the old one
    touch(true);
}

void PagedDocument::setPageNumbersVisible(bool visible)
{
    if (visible == m_pageNumbers)
        return;
    m_pageNumbers = visible;
    ++m_revision; // the text stays where it is
}

void PagedDocument::setPageNumberFont(const QFont& font)
{
    if (font == m_pageNumberFont)
        return;
    m_pageNumberFont = font;
    ++m_revision;
}

// Content changes mark the blocks stale; every change marks the pages stale and bumps the
// revision.
void PagedDocument::touch(bool content)
{
    if (content)
        m_layout->blocksStale = true;
    m_layout->pagesStale = true;
    ++m_revision;
}

// Rebuilds on demand: the blocks when content or text width changed, then the pages every time
// anything is stale.
void PagedDocument::ensureLayout() const
{
    Layout& l = *m_layout;
    const double pxPerPt = kLayoutDpi / 72.0;
    const QRectF text = m_setup.textRectPt();
    // At least 1 layout unit, even when margins swallow the page.
    const double textWidth = std::max(1.0, text.width() * pxPerPt);
    if (!l.pagesStale && !l.blocksStale)
        return;

    if (l.blocksStale || std::abs(l.blocksWidth - textWidth) > kEpsilon) {
        // Cached cells are reused only under the styles they were built with and with the current
        // hyphenator.
        if (!l.cacheValid || !(l.cacheStyles == m_doc.styles)) {
            l.cellCache.clear();
            l.cacheStyles = m_doc.styles;
            l.cacheValid = true;
        }
        TextDocumentBuilder::Options options;
        options.deviceDpi = kLayoutDpi;
        options.hyphenator = m_hyphenator.get();
        TextDocumentBuilder builder(m_doc.styles, options);
        // Only flows used by this pass survive it. A hit is moved out of cellCache, so two
        // identical cells in one pass share nothing: the second builds its own flow.
        std::unordered_multimap<std::size_t, Layout::CachedCell> used;
        // TextFlow takes a writable paint device, while ensureLayout is const.
        auto device = const_cast<QImage*>(&m_device);

        const auto cellFlow = [&](const Body& body, double width) {
            // The width enters the key, so a cell at another width does not match.
            const std::size_t key = qHashMulti(hashBody(body, 0), width);
            auto range = l.cellCache.equal_range(key);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second.width == width && it->second.body == body) {
                    std::shared_ptr<TextFlow> flow = it->second.flow;
                    used.emplace(key, std::move(it->second));
                    l.cellCache.erase(it);
                    return flow;
                }
            }
            auto flow = std::make_shared<TextFlow>(builder, body, width, device);
            used.emplace(key, Layout::CachedCell{body, width, flow});
            return flow;
        };

        l.blocks.clear();
        Body run;
        const auto flushRun = [&] {
            if (run.empty())
                return;
            l.blocks.emplace_back(FlowBlock{std::make_shared<TextFlow>(builder, run, textWidth, device)});
            run.clear();
        };
        for (const Block& block : m_doc.body) {
            if (block.isParagraph()) {
                run.push_back(block);
                continue;
            }
            flushRun();
            const Table& t = block.table();
            // A table whose cell count does not match rows times columns is skipped and leaves
            // nothing on the page.
            if (t.rows <= 0 || t.cols <= 0 || t.cells.size() != std::size_t(t.rows) * std::size_t(t.cols))
                continue;
            TableLayout tl;
            tl.table = &t;
            // Negative padding counts as none.
            tl.padding = std::max(0.0, t.cellPaddingPt) * pxPerPt;
            // Column widths come in points and are summed into left edges in layout units: widths
            // 100 and 200 give edges at 0, 100 and 300 points.
            const std::vector<double> widths = t.layoutWidths(text.width());
            std::vector<double> columnX(std::size_t(t.cols) + 1, 0);
            for (int c = 0; c < t.cols; ++c)
                columnX[std::size_t(c) + 1] = columnX[std::size_t(c)] + widths[std::size_t(c)] * pxPerPt;
            tl.startsAt.resize(std::size_t(t.rows));
            tl.endsAt.resize(std::size_t(t.rows));
            for (int r = 0; r < t.rows; ++r) {
                for (int c = 0; c < t.cols; ++c) {
                    const Cell& cell = t.at(r, c);
                    // A covered position belongs to a cell spanning over it and gets no layout of
                    // its own.
                    if (cell.covered)
                        continue;
                    CellLayout cl;
                    cl.row = r;
                    cl.col = c;
                    // A span of 0 or less counts as 1; a span past the table's edge ends at its
                    // last row or column.
                    cl.lastRow = std::clamp(r + std::max(1, cell.rowSpan) - 1, r, t.rows - 1);
                    cl.lastCol = std::clamp(c + std::max(1, cell.colSpan) - 1, c, t.cols - 1);
                    cl.x = columnX[std::size_t(c)];
                    cl.width = columnX[std::size_t(cl.lastCol) + 1] - cl.x;
                    cl.flow = cellFlow(cell.body, std::max(1.0, cl.width - 2 * tl.padding));
                    cl.valign = cell.valign;
                    // A cell without its own background takes the table's.
                    cl.background = cell.background.isValid() ? cell.background : t.background;
                    if (cell.hasBorders) {
                        cl.left = sideOf(cell.borders.left, pxPerPt);
                        cl.top = sideOf(cell.borders.top, pxPerPt);
                        cl.right = sideOf(cell.borders.right, pxPerPt);
                        cl.bottom = sideOf(cell.borders.bottom, pxPerPt);
                    } else {
                        // Without borders of its own, a cell takes the outer border on the table's
                        // edges and the cell border inside.
                        cl.left = sideOf(c == 0 ? t.outerBorder : t.cellBorder, pxPerPt);
                        cl.top = sideOf(r == 0 ? t.outerBorder : t.cellBorder, pxPerPt);
                        cl.right = sideOf(cl.lastCol == t.cols - 1 ? t.outerBorder : t.cellBorder, pxPerPt);
                        cl.bottom = sideOf(cl.lastRow == t.rows - 1 ? t.outerBorder : t.cellBorder, pxPerPt);
                    }
                    // The index is taken before the push, so it is the new cell's.
                    tl.startsAt[std::size_t(r)].push_back(int(tl.cells.size()));
                    tl.endsAt[std::size_t(cl.lastRow)].push_back(int(tl.cells.size()));
                    tl.cells.push_back(std::move(cl));
                }
            }
            // Row tops when nothing breaks: a cell spanning rows gives what
            // its rows lack to its last row.
            tl.naturalTop.assign(std::size_t(t.rows) + 1, 0);
            for (int r = 0; r < t.rows; ++r) {
                double need = 0;
                for (int index : tl.endsAt[std::size_t(r)]) {
                    const CellLayout& c = tl.cells[std::size_t(index)];
                    // A single-row cell 30 high in row 0 and a cell 80 high spanning rows 0 and 1,
                    // with no padding, give tops 0, 30 and 80: row 1 gets the 50 the spanning cell
                    // still lacks.
                    need = std::max(need, tl.naturalTop[std::size_t(c.row)] + 2 * tl.padding +
                                              c.flow->height() - tl.naturalTop[std::size_t(r)]);
                }
                tl.naturalTop[std::size_t(r) + 1] = tl.naturalTop[std::size_t(r)] + need;
            }
            // A one-row table gets no header rows.
            tl.headerRows = std::clamp(t.headerRows, 0, t.rows - 1);
            l.blocks.emplace_back(std::move(tl));
        }
        flushRun();
        // Cells not seen in this pass leave the cache.
        l.cellCache = std::move(used);
        l.blocksWidth = textWidth;
        l.blocksStale = false;
    }

    // Pages are always rebuilt from the blocks, in layout units.
    l.pages.clear();
    const QSizeF page = m_setup.pageSizePt() * pxPerPt;
    const QMarginsF margins = m_setup.marginsPt * pxPerPt;
    Paginator paginator(l.pages, page, margins);
    for (const LayoutBlock& block : l.blocks) {
        if (const auto* flow = std::get_if<FlowBlock>(&block))
            paginator.placeFlow(*flow->flow);
        else
            paginator.placeTable(std::get<TableLayout>(block));
    }
    // A trailing page that only a page break opened stays: it is what the
    // document asks for. An empty document still has one page.
    l.pagesStale = false;
}

// At least 1, since the Paginator always opens a first page.
int PagedDocument::pageCount() const
{
    ensureLayout();
    return int(m_layout->pages.size());
}

// Scales the page to `target` and paints backgrounds, then text, then borders, so borders lie over
// text that runs into them. An invalid page or an empty target paints nothing.
void PagedDocument::paintPage(QPainter* painter, int page, const QRectF& target) const
{
    ensureLayout();
    if (page < 0 || page >= int(m_layout->pages.size()) || target.isEmpty())
        return;
    const Page& p = m_layout->pages[std::size_t(page)];
    const double pxPerPt = kLayoutDpi / 72.0;
    const QSizeF size = m_setup.pageSizePt() * pxPerPt;

    painter->save();
    painter->translate(target.topLeft());
    painter->scale(target.width() / size.width(), target.height() / size.height());
    painter->setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    // Layout units per device pixel: hairlines become one pixel wide.
    const double deviceScale = std::abs(painter->deviceTransform().m11());
    // A device that reports no scale gets no minimum width.
    const double minLine = deviceScale > 0 ? 1.0 / deviceScale : 0;

    for (const Box& box : p.boxes) {
        if (box.background.isValid())
            painter->fillRect(box.rect, box.background);
    }
    for (const Piece& piece : p.pieces)
        piece.flow->paint(painter, piece.top, piece.bottom, piece.at, piece.left, piece.right);

    // Without antialiasing the rectangles snap to device pixels, so borders stay sharp.
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const Box& box : p.boxes) {
        const QRectF& r = box.rect;
        const auto line = [&](const Side& side, const QRectF& along) {
            if (side.width > 0)
                painter->fillRect(along, side.color);
        };
        // Floored at one device pixel; the widths also stretch the neighbouring sides by half so
        // corners close. A side of width 0 is still not drawn.
        const double wl = std::max(box.left.width, minLine), wr = std::max(box.right.width, minLine);
        const double wt = std::max(box.top.width, minLine), wb = std::max(box.bottom.width, minLine);
        line(box.left, QRectF(r.left() - wl / 2, r.top() - wt / 2, wl, r.height() + (wt + wb) / 2));
        line(box.right, QRectF(r.right() - wr / 2, r.top() - wt / 2, wr, r.height() + (wt + wb) / 2));
        line(box.top, QRectF(r.left() - wl / 2, r.top() - wt / 2, r.width() + (wl + wr) / 2, wt));
        line(box.bottom, QRectF(r.left() - wl / 2, r.bottom() - wb / 2, r.width() + (wl + wr) / 2, wb));
    }

    if (m_pageNumbers) {
        // The number is drawn sixteen times larger into a sixteenth of the
        // scale: a pixel size in layout units (a point size would be taken
        // for the painter's device) then keeps the size to 1/16 pixel.
        constexpr double fine = 16;
        QFont font = m_pageNumberFont;
        // A font set by pixel size has no point size and is drawn at 12.
        const double pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
        font.setPixelSize(std::max(1, qRound(pointSize * pxPerPt * fine)));
        // The number is centred in a band as tall as the bottom margin, or 1.3 times the font size
        // when that is larger: a 12 pt font under a 10 pt margin gets a 15.6 pt band.
        const double band = std::max(m_setup.marginsPt.bottom(), pointSize * 1.3) * pxPerPt;
        const QRectF numberRect(
            m_setup.marginsPt.left() * pxPerPt, size.height() - band,
            size.width() - (m_setup.marginsPt.left() + m_setup.marginsPt.right()) * pxPerPt, band);
        painter->scale(1 / fine, 1 / fine);
        painter->setFont(font);
        painter->setPen(Qt::black);
        painter->drawText(QRectF(numberRect.topLeft() * fine, numberRect.size() * fine), Qt::AlignCenter,
                          QString::number(page + 1));
    }
    painter->restore();
}

// The cell boxes of a page in points, repeated header cells included; an invalid page gives none.
std::vector<QRectF> PagedDocument::cellRectsPt(int page) const
{
    ensureLayout();
    std::vector<QRectF> rects;
    if (page < 0 || page >= int(m_layout->pages.size()))
        return rects;
    const double ptPerPx = 72.0 / kLayoutDpi;
    for (const Box& box : m_layout->pages[std::size_t(page)].boxes) {
        const QRectF& r = box.rect;
        rects.emplace_back(r.left() * ptPerPx, r.top() * ptPerPx, r.width() * ptPerPx, r.height() * ptPerPx);
    }
    return rects;
}

QString PagedDocument::pageText(int page) const
{
    ensureLayout();
    if (page < 0 || page >= int(m_layout->pages.size()))
        return QString();
    std::vector<const Piece*> pieces;
    for (const Piece& piece : m_layout->pages[std::size_t(page)].pieces)
        pieces.push_back(&piece);
    // Reading order: pieces by drawing position top to bottom, then left to right; the sort is
    // stable, so pieces at the same spot keep their order of emission.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece* a, const Piece* b) {
        if (std::abs(a->at.y() - b->at.y()) > kEpsilon)
            return a->at.y() < b->at.y();
        return a->at.x() < b->at.x();
    });
    QStringList parts;
    for (const Piece* piece : pieces) {
        const QString text = piece->flow->text(piece->top, piece->bottom);
        if (!text.isEmpty())
            parts.append(text);
    }
    // Pieces without text are left out, and the rest are joined by newlines.
    return parts.join(QLatin1Char('\n'));
}

} // namespace rt
