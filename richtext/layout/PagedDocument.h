#pragma once

#include "richtext/layout/Hyphenator.h"
#include "richtext/layout/PageSetup.h"
#include "richtext/model/Document.h"

#include <QFont>
#include <QImage>

#include <memory>

class QPainter;

namespace rt {

// A document laid out in pages, and the one painter of those pages.
//
// The layout is made once, on a stand-in device of a fixed resolution
// (kLayoutDpi, the 1/96 inch in which the document's formats measure) that
// belongs to no screen or printer, with the fonts' design metrics; the
// screen, the print preview, printing and PDF output all paint the same
// pages by scaling, so they break pages identically whatever their
// resolution.
//
// Paragraphs break between lines. Tables break between rows and, like a
// word processor's rows that may break across pages, inside a row between
// the lines of its cells; a table's header rows are repeated at the top of
// every page the table continues on. Cells that stay whole keep their
// vertical alignment; a cell broken across pages is aligned to the top.
//
// A top-level table marked to fit the width (Table::fitToWidth) is exactly
// as wide as the page's text area: its column widths are proportions,
// scaled by fitColumnWidths, so it fits every paper, orientation and
// margins. Words break at their hyphenation points (Hyphenator) with a
// visible hyphen; the soft hyphens live only in the laid-out copies.
//
// Layout is lazy: setting content, page setup or page numbers only marks the
// layout stale, and the next question about pages lays it out once. Cells of
// tables with fixed widths do not depend on the page, so a change of paper,
// orientation or margins only breaks the pages anew (a fitted table's cells
// are laid out anew when the text width changes); laid-out cells are reused
// between documents as long as their content, width and styles stay the
// same.
class PagedDocument
{
public:
    static constexpr int kLayoutDpi = 96;

    PagedDocument();
    ~PagedDocument();
    PagedDocument(const PagedDocument&) = delete;
    PagedDocument& operator=(const PagedDocument&) = delete;

    // Replaces the content. The model is kept as given: it is what the
    // pages show and what a DOCX export writes.
    void setDocument(Document doc);
    const Document& document() const { return m_doc; }

    void setPageSetup(const PageSetup& setup);
    const PageSetup& pageSetup() const { return m_setup; }

    // Page numbers, centred in the bottom margin of every page.
    void setPageNumbersVisible(bool visible);
    bool pageNumbersVisible() const { return m_pageNumbers; }
    void setPageNumberFont(const QFont& font);
    QFont pageNumberFont() const { return m_pageNumberFont; }

    // Hyphenation of the laid-out text; the system's patterns unless set,
    // none with a null one.
    void setHyphenator(std::shared_ptr<const Hyphenator> hyphenator);
    const std::shared_ptr<const Hyphenator>& hyphenator() const { return m_hyphenator; }

    int pageCount() const;
    QSizeF pageSizePt() const { return m_setup.pageSizePt(); }

    // Paints page `page` (from 0) into `target`, a rectangle in the
    // painter's coordinates that the whole page is scaled to: the content
    // and the page number, no paper background. Lines are never thinner
    // than one pixel of the painter's device.
    void paintPage(QPainter* painter, int page, const QRectF& target) const;

    // The plain text a page shows, top to bottom, a line of text a row
    // (repeated table headers included); for search and for checks. A line
    // broken at a hyphenation point ends in "-".
    QString pageText(int page) const;

    // Where the content of a page lies: the rectangles (in points, on the
    // page) of the table cells it shows; for checks.
    std::vector<QRectF> cellRectsPt(int page) const;

    // Grows whenever what any page shows may have changed, so that caches
    // of painted pages know when to drop them.
    quint64 revision() const { return m_revision; }

private:
    struct Layout; // blocks, pages and the cell cache

    void ensureLayout() const;
    void touch(bool content);

    Document m_doc;
    PageSetup m_setup;
    bool m_pageNumbers = false;
    QFont m_pageNumberFont;
    std::shared_ptr<const Hyphenator> m_hyphenator;
    QImage m_device; // stands for a device of kLayoutDpi in the text layout
    quint64 m_revision = 1;
    std::unique_ptr<Layout> m_layout;
};

} // namespace rt
