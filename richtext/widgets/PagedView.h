#pragma once

#include "richtext/layout/MeasureUnit.h"
#include "richtext/layout/PageSetup.h"
#include "richtext/layout/PagedDocument.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>

#include <list>
#include <memory>
#include <vector>

class QTextDocument;

namespace rt {

// The paged view: shows a document laid out in pages (PagedDocument) on a
// grey desk, with zoom, page tips ("Страница N"), page numbers, a margin
// frame and three layouts (pages, draft, web). It is read-only: it has no
// caret and no selection, and typed keys are swallowed; the keyboard only
// scrolls and zooms.
//
// The view owns the page setup of what it shows (paper, orientation,
// margins) and a measuring unit in which it takes and gives margins; the
// rulers (PageRuler) and the page thumbnails (PageThumbnails) follow it.
// Painted pages are cached per zoom, so scrolling only copies pixels.
class PagedView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class ZoomMode { Percent, PageWidth, WholePage };
    // The page-preview display shows the pages as they print; the editing
    // display adds the margin frame.
    enum class DisplayMode { PagePreview, Editing };
    enum class LayoutMode { Print, Draft, Web };

    static constexpr double kMinZoomPercent = 10;
    static constexpr double kMaxZoomPercent = 500;
    static constexpr double kDefaultZoomPercent = 66;
    static constexpr int kPageGap = 16; // pixels around and between pages

    explicit PagedView(QWidget* parent = nullptr);
    ~PagedView() override;

    // ---- Content --------------------------------------------------------
    void setDocument(Document doc);
    const Document& document() const { return m_pages.document(); }
    const PagedDocument& pagedDocument() const { return m_pages; }
    int pageCount() const { return m_pages.pageCount(); }

    // ---- Page setup ----------------------------------------------------
    const PageSetup& pageSetup() const { return m_pages.pageSetup(); }
    // A setup whose margins leave no text area is refused (returns false).
    bool setPageSetup(const PageSetup& setup);
    void setOrientation(QPageLayout::Orientation orientation);
    QPageLayout::Orientation orientation() const { return pageSetup().orientation; }
    void setPaperSize(const QPageSize& size);
    QPageSize paperSize() const { return pageSetup().paper; }
    // Margins in the current measuring unit (left, top, right, bottom);
    // false, with nothing changed, when they do not fit the page.
    bool setMargins(const QMarginsF& margins);
    QMarginsF margins() const;
    bool setMarginsPt(const QMarginsF& margins);

    void setMeasureUnit(MeasureUnit unit);
    MeasureUnit measureUnit() const { return m_unit; }

    void setPageNumbersVisible(bool visible);
    bool pageNumbersVisible() const { return m_pages.pageNumbersVisible(); }
    void setPageNumberFont(const QFont& font);
    QFont pageNumberFont() const { return m_pages.pageNumberFont(); }

    // Holds layout, repaints and change signals until the matching
    // endUpdate(), so that a series of changes is laid out once.
    void beginUpdate();
    void endUpdate();

    // ---- Presentation ---------------------------------------------------
    void setZoomPercent(double percent); // also leaves the fitting modes
    double zoomPercent() const { return m_zoom; }
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return m_zoomMode; }
    void zoomIn();
    void zoomOut();

    void setDisplayMode(DisplayMode mode);
    DisplayMode displayMode() const { return m_displayMode; }
    void toggleDisplayMode();
    void setLayoutMode(LayoutMode mode);
    LayoutMode layoutMode() const { return m_layoutMode; }
    void setMarginFrameVisible(bool visible);
    bool marginFrameVisible() const { return m_marginFrame; }

    // ---- Geometry (viewport coordinates) ---------------------------------
    // The page's rectangle; in the draft layout only its text area shows.
    QRectF pageRect(int page) const;
    int pageAt(const QPoint& viewportPos) const; // -1 off the pages
    // The page at the middle of the viewport (the nearest one between pages).
    int currentPage() const;
    void scrollToPage(int page);
    double pixelsPerPoint() const;

    // A line across the pages where a ruler drags a margin; hidden with a
    // negative position.
    void showGuide(Qt::Orientation orientation, double viewportPos);

Q_SIGNALS:
    void pagesChanged(); // anything the pages show (content, setup, page numbers)
    void pageSetupChanged();
    void pageNumbersVisibleChanged(bool visible);
    void measureUnitChanged(rt::MeasureUnit unit);
    void zoomChanged(double percent);
    void displayModeChanged(rt::PagedView::DisplayMode mode);
    void layoutModeChanged(rt::PagedView::LayoutMode mode);
    void viewChanged(); // scrolled, zoomed or resized
    void currentPageChanged(int page);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    enum Pending { PendingPages = 1, PendingSetup = 2, PendingNumbers = 4 };

    void changed(int what);
    void relayout();
    void applyZoom(double percent, const QPointF& anchor);
    double fittedZoom() const;
    QSizeF boxSize() const; // a page's box at the current zoom (text area in draft)
    double boxStride() const;
    QImage pageImage(int page);
    void dropCache();
    void paintWeb(QPainter& painter);
    void ensureWebDocument();
    void emitCurrentPage();
    void showPageTip(const QPoint& globalPos, int page);

    PagedDocument m_pages;
    MeasureUnit m_unit = MeasureUnit::Centimeters;
    double m_zoom = kDefaultZoomPercent;
    ZoomMode m_zoomMode = ZoomMode::Percent;
    DisplayMode m_displayMode = DisplayMode::PagePreview;
    LayoutMode m_layoutMode = LayoutMode::Print;
    bool m_marginFrame = true;
    int m_updateDepth = 0;
    int m_pending = 0;
    int m_currentPage = -1;
    Qt::Orientation m_guideOrientation = Qt::Horizontal;
    double m_guide = -1;
    bool m_pressed = false;

    // Painted pages at the current zoom, least recently used first; the
    // buffers of dropped pages are painted over again, which spares the
    // allocation of a new one for every page.
    QHash<int, QImage> m_cache;
    std::list<int> m_cacheOrder;
    std::vector<QImage> m_spare;
    qint64 m_cacheBytes = 0;
    quint64 m_cacheRevision = 0;
    double m_cacheScale = 0;

    std::unique_ptr<QTextDocument> m_web; // the web layout's flowing copy
    quint64 m_webRevision = 0;
};

} // namespace rt
