/*
 * Displays a paged document in a scroll area in three layouts: Print shows whole pages with gaps
 * and shadows, Draft stacks only the text areas without gaps, and Web shows one unpaged
 * QTextDocument reflowed to the viewport width. Content and page setup setters go through
 * changed(), which can be held back between beginUpdate and endUpdate, then relayouts and emits
 * the matching signals. relayout derives scroll ranges from zoom, box size and page count, and
 * painting, hit testing and the current page all compute from the same stride and scroll values.
 * Painted pages are cached as images, evicted oldest first within a byte and count budget, with
 * freed buffers kept for reuse.
 */
#include "richtext/widgets/PagedView.h"

#include "richtext/layout/TextDocumentBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace rt {

namespace {

// Byte budget for cached page images: 64 MiB.
constexpr qint64 kCacheBytes = 64LL * 1024 * 1024;
// Pages kept painted beyond those on screen: few enough that their buffers
// are soon reused rather than new memory taken for every page.
constexpr int kCachePages = 16;
// Percentage points added or taken per zoom step.
constexpr double kZoomStep = 10;
const QColor kDesk(0x8c, 0x8c, 0x8c);
const QColor kShadow(0x50, 0x50, 0x50);

QString pageTip(int page)
{
    // The tip gives the page number counted from 1.
    return QStringLiteral("Страница %1").arg(page + 1);
}

} // namespace

PagedView::PagedView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The view takes no typed text, so input methods are turned off.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // Dragging the slider updates the current page at once and shows the page number by the
    // cursor, except in the Web layout, which has no pages.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this] {
        emitCurrentPage();
        if (m_layoutMode != LayoutMode::Web)
            showPageTip(QCursor::pos(), currentPage());
    });
    // Sets the scroll ranges before the first paint.
    relayout();
}

PagedView::~PagedView() = default;

// ---- Content and page setup -------------------------------------------

void PagedView::setDocument(Document doc)
{
    m_pages.setDocument(std::move(doc));
    changed(PendingPages);
}

bool PagedView::setPageSetup(const PageSetup& setup)
{
    // Margins that do not fit are refused with false and nothing changes; an equal setup counts as
    // success but neither relayouts nor signals.
    if (!setup.fitsMargins(setup.marginsPt))
        return false;
    if (setup == m_pages.pageSetup())
        return true;
    m_pages.setPageSetup(setup);
    changed(PendingSetup);
    return true;
}

void PagedView::setOrientation(QPageLayout::Orientation orientation)
{
    PageSetup setup = pageSetup();
    setup.orientation = orientation;
    // Margins stay; should they no longer fit the turned page, the page
    // keeps its orientation rather than lose its text area.
    setPageSetup(setup);
}

void PagedView::setPaperSize(const QPageSize& size)
{
    // An invalid paper size is ignored.
    if (!size.isValid())
        return;
    PageSetup setup = pageSetup();
    setup.paper = size;
    setPageSetup(setup);
}

bool PagedView::setMargins(const QMarginsF& m)
{
    // Each side is converted from the view's unit to points; the result is setPageSetup's answer.
    return setMarginsPt(QMarginsF(toPoints(m.left(), m_unit), toPoints(m.top(), m_unit),
                                  toPoints(m.right(), m_unit), toPoints(m.bottom(), m_unit)));
}

bool PagedView::setMarginsPt(const QMarginsF& margins)
{
    PageSetup setup = pageSetup();
    setup.marginsPt = margins;
    return setPageSetup(setup);
}

QMarginsF PagedView::margins() const
{
    const QMarginsF m = pageSetup().marginsPt;
    // Reports the stored point margins in the current unit.
    return QMarginsF(fromPoints(m.left(), m_unit), fromPoints(m.top(), m_unit), fromPoints(m.right(), m_unit),
                     fromPoints(m.bottom(), m_unit));
}

void PagedView::setMeasureUnit(MeasureUnit unit)
{
    if (unit == m_unit)
        return;
    // Only a signal follows: geometry is kept in points, so the layout does not change with the
    // unit.
    m_unit = unit;
    Q_EMIT measureUnitChanged(unit);
}

void PagedView::setPageNumbersVisible(bool visible)
{
    if (visible == m_pages.pageNumbersVisible())
        return;
    m_pages.setPageNumbersVisible(visible);
    // PendingNumbers so that pageNumbersVisibleChanged is emitted as well as pagesChanged.
    changed(PendingNumbers);
}

void PagedView::setPageNumberFont(const QFont& font)
{
    if (font == m_pages.pageNumberFont())
        return;
    m_pages.setPageNumberFont(font);
    changed(PendingPages);
}

void PagedView::beginUpdate()
{
    // Calls nest; each beginUpdate needs one endUpdate.
    ++m_updateDepth;
}

void PagedView::endUpdate()
{
    // An unmatched endUpdate is ignored, and only the outermost one flushes; e.g. begin,
    // setPageSetup, setPageNumbersVisible, end gives a single relayout with pagesChanged,
    // pageSetupChanged and pageNumbersVisibleChanged once each.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    // The flags are taken and reset before changed runs, so its listeners start from an empty set.
    const int pending = m_pending;
    m_pending = 0;
    if (pending)
        changed(pending);
}

void PagedView::changed(int what)
{
    if (m_updateDepth > 0) {
        // Inside an update only the kinds of change are collected.
        m_pending |= what;
        return;
    }
    // Relayout comes first so that listeners of the signals see the new ranges and current page.
    relayout();
    Q_EMIT pagesChanged();
    if (what & PendingSetup)
        Q_EMIT pageSetupChanged();
    if (what & PendingNumbers)
        Q_EMIT pageNumbersVisibleChanged(m_pages.pageNumbersVisible());
}

// ---- Presentation -----------------------------------------------------

void PagedView::setZoomPercent(double percent)
{
    // An explicit percentage leaves any fit mode; zoom keeps the viewport's centre in place.
    m_zoomMode = ZoomMode::Percent;
    applyZoom(percent, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void PagedView::setZoomMode(ZoomMode mode)
{
    const int page = currentPage();
    m_zoomMode = mode;
    if (mode != ZoomMode::Percent)
        applyZoom(fittedZoom(), QPointF(viewport()->width() / 2.0, 0));
    // A whole page is shown from its top, the page that was in the middle.
    if (mode == ZoomMode::WholePage && m_layoutMode != LayoutMode::Web)
        scrollToPage(page);
}

void PagedView::zoomIn()
{
    // Out-of-range values are clamped in applyZoom.
    setZoomPercent(m_zoom + kZoomStep);
}

void PagedView::zoomOut()
{
    setZoomPercent(m_zoom - kZoomStep);
}

double PagedView::fittedZoom() const
{
    // Draft fits the text area, the other layouts the whole paper.
    const QSizeF page =
        m_layoutMode == LayoutMode::Draft ? pageSetup().textRectPt().size() : pageSetup().pageSizePt();
    // 96 pixels per inch at 100% and 72 points per inch make 1 pt about 1.333 px.
    const double pxPerPt100 = 96.0 / 72.0;
    // Room for the vertical scroll bar, which a fitted page brings along.
    const double width =
        viewport()->width() - 2.0 * kPageGap -
        (verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // E.g. a 595 pt wide page is 793.3 px at 100%, so about 793 px of usable width fits it at
    // 100%; when the scroll bar is still hidden its width is taken off ahead of time.
    double zoom = width / (page.width() * pxPerPt100) * 100;
    if (m_zoomMode == ZoomMode::WholePage)
        zoom = std::min(zoom, (viewport()->height() - 2.0 * kPageGap) / (page.height() * pxPerPt100) * 100);
    return zoom;
}

void PagedView::applyZoom(double percent, const QPointF& anchor)
{
    // Clamped first; a change below 1e-9 does nothing, saving a relayout and signals.
    percent = std::clamp(percent, kMinZoomPercent, kMaxZoomPercent);
    if (std::abs(percent - m_zoom) < 1e-9)
        return;
    // Keep the point under the anchor where it is.
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Fraction of the content length under the anchor, e.g. anchor x 400, scroll 200 and content
    // 1600 give 0.375; at double zoom the content is 3200, so the new scroll is 0.375·3200 − 400 =
    // 800.
    const double fx = (anchor.x() + h->value()) / std::max(1.0, h->maximum() + double(viewport()->width()));
    const double fy = (anchor.y() + v->value()) / std::max(1.0, v->maximum() + double(viewport()->height()));
    m_zoom = percent;
    // Relayout first so the maxima match the new zoom before the scroll values are set.
    relayout();
    h->setValue(qRound(fx * (h->maximum() + viewport()->width()) - anchor.x()));
    v->setValue(qRound(fy * (v->maximum() + viewport()->height()) - anchor.y()));
    Q_EMIT zoomChanged(m_zoom);
    Q_EMIT viewChanged();
}

void PagedView::setDisplayMode(DisplayMode mode)
{
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    // The display mode only changes painting, so no relayout.
    viewport()->update();
    Q_EMIT displayModeChanged(mode);
}

void PagedView::toggleDisplayMode()
{
    setDisplayMode(m_displayMode == DisplayMode::PagePreview ? DisplayMode::Editing
                                                             : DisplayMode::PagePreview);
}

void PagedView::setLayoutMode(LayoutMode mode)
{
    if (mode == m_layoutMode)
        return;
    m_layoutMode = mode;
    if (m_zoomMode != ZoomMode::Percent)
        m_zoom = std::clamp(fittedZoom(), kMinZoomPercent, kMaxZoomPercent);
    relayout();
    Q_EMIT layoutModeChanged(mode);
    Q_EMIT viewChanged();
}

void PagedView::setMarginFrameVisible(bool visible)
{
    if (visible == m_marginFrame)
        return;
    m_marginFrame = visible;
    viewport()->update();
}

void PagedView::showGuide(Qt::Orientation orientation, double viewportPos)
{
    // Horizontal puts a vertical line at viewport x, the other orientation a horizontal line at y;
    // a negative position hides the guide.
    m_guideOrientation = orientation;
    m_guide = viewportPos;
    viewport()->update();
}

// ---- Geometry -----------------------------------------------------------

double PagedView::pixelsPerPoint() const
{
    // At 100% this is 1.333 pixels per point.
    return m_zoom / 100.0 * 96.0 / 72.0;
}

QSizeF PagedView::boxSize() const
{
    const QSizeF pt =
        m_layoutMode == LayoutMode::Draft ? pageSetup().textRectPt().size() : pageSetup().pageSizePt();
    return pt * pixelsPerPoint();
}

double PagedView::boxStride() const
{
    // Draft stacks its boxes with no gap between them.
    return boxSize().height() + (m_layoutMode == LayoutMode::Draft ? 0 : kPageGap);
}

QRectF PagedView::pageRect(int page) const
{
    const QSizeF box = boxSize();
    const double contentWidth = box.width() + 2.0 * kPageGap;
    // Centred to a whole pixel when the box and both gaps fit; otherwise it starts one gap in and
    // scrolls horizontally.
    const double x = contentWidth <= viewport()->width() ? std::floor((viewport()->width() - box.width()) / 2)
                                                         : kPageGap - horizontalScrollBar()->value();
    // One gap above the first page, then one stride per page, less the scroll.
    const double y = kPageGap + page * boxStride() - verticalScrollBar()->value();
    return QRectF(x, y, box.width(), box.height());
}

int PagedView::pageAt(const QPoint& pos) const
{
    if (m_layoutMode == LayoutMode::Web)
        return -1;
    // Inverts pageRect's arithmetic; the rectangle check then rejects gaps and the space beside
    // the page.
    const double y = pos.y() + verticalScrollBar()->value() - kPageGap;
    if (y < 0)
        return -1;
    const int page = int(y / boxStride());
    if (page >= pageCount() || !pageRect(page).contains(pos))
        return -1;
    return page;
}

int PagedView::currentPage() const
{
    if (m_layoutMode == LayoutMode::Web)
        return 0;
    const double y = viewport()->height() / 2.0 + verticalScrollBar()->value() - kPageGap;
    // The current page is the row holding the viewport's middle, e.g. with a 1100 px stride a
    // middle 1650 px below the first page's top gives floor(1.5) = page 1.
    return std::clamp(int(std::floor(y / boxStride())), 0, pageCount() - 1);
}

void PagedView::scrollToPage(int page)
{
    if (m_layoutMode == LayoutMode::Web)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    // This scroll value puts the page's top one gap below the viewport's top, matching pageRect.
    verticalScrollBar()->setValue(qRound(page * boxStride()));
}

void PagedView::relayout()
{
    if (m_zoomMode != ZoomMode::Percent) {
        // Fit modes refit on every relayout, so a resize changes the zoom.
        const double fitted = std::clamp(fittedZoom(), kMinZoomPercent, kMaxZoomPercent);
        if (std::abs(fitted - m_zoom) > 1e-9) {
            m_zoom = fitted;
            Q_EMIT zoomChanged(m_zoom);
        }
    }
    QSizeF content;
    if (m_layoutMode == LayoutMode::Web) {
        // Web size is the laid-out document scaled, plus a gap on every side.
        ensureWebDocument();
        const double scale = m_zoom / 100.0;
        content = m_web->documentLayout()->documentSize() * scale + QSizeF(2.0 * kPageGap, 2.0 * kPageGap);
    } else {
        const QSizeF box = boxSize();
        const int n = pageCount();
        // Each Print stride already holds the gap below its page, so only the top gap is added;
        // Draft strides have none, so a gap is added at both ends.
        content = QSizeF(box.width() + 2.0 * kPageGap,
                         n * boxStride() + (m_layoutMode == LayoutMode::Draft ? 2.0 * kPageGap : kPageGap));
    }
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, std::max(0, int(std::ceil(content.width())) - viewport()->width()));
    h->setPageStep(viewport()->width());
    v->setRange(0, std::max(0, int(std::ceil(content.height())) - viewport()->height()));
    v->setPageStep(viewport()->height());
    // Single step is a twentieth of the height, at least 20 px.
    v->setSingleStep(std::max(20, viewport()->height() / 20));
    viewport()->update();
    // A new layout can move the page at the viewport's middle.
    emitCurrentPage();
    Q_EMIT viewChanged();
}

void PagedView::emitCurrentPage()
{
    const int page = currentPage();
    // The signal fires only when the page differs.
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    Q_EMIT currentPageChanged(page);
}

// ---- Painting -------------------------------------------------------------

void PagedView::dropCache()
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        m_spare.push_back(std::move(it.value()));
    m_cache.clear();
    m_cacheOrder.clear();
    m_cacheBytes = 0;
    // Spares of another size than the pages now have are of no use.
    const QSize size = (pageSetup().pageSizePt() * m_cacheScale).toSize();
    // Only spares of the current size survive, and at most four are kept.
    std::erase_if(m_spare, [&](const QImage& image) { return image.size() != size; });
    if (m_spare.size() > 4)
        m_spare.resize(4);
}

QImage PagedView::pageImage(int page)
{
    const double dpr = devicePixelRatioF();
    const double scale = pixelsPerPoint() * dpr;
    // The cache is keyed by document revision and device scale; a change in either drops every
    // page.
    if (m_cacheRevision != m_pages.revision() || std::abs(m_cacheScale - scale) > 1e-9) {
        m_cacheScale = scale;
        m_cacheRevision = m_pages.revision();
        dropCache();
    }
    if (auto it = m_cache.constFind(page); it != m_cache.constEnd()) {
        // A hit moves the page to the back of the use order, so it is evicted last.
        m_cacheOrder.remove(page);
        m_cacheOrder.push_back(page);
        return it.value();
    }
    const QSizeF size = pageSetup().pageSizePt() * scale;
    const QSize pixels(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))));
    // RGB32 takes 4 bytes per pixel.
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    // Pages that fit the viewport plus one; e.g. a 900 px viewport and 400 px stride give
    // ceil(2.25) + 1 = 4, so at most max(16, 8) = 16 pages are kept.
    const int visible = int(std::ceil(viewport()->height() / std::max(1.0, boxStride()))) + 1;
    const int most = std::max(kCachePages, 2 * visible);
    // Oldest pages go until both budgets allow the new one; the loop stops when empty, so a page
    // larger than the byte budget is still painted.
    while ((m_cacheBytes + bytes > kCacheBytes || int(m_cacheOrder.size()) >= most) &&
           !m_cacheOrder.empty()) {
        const int oldest = m_cacheOrder.front();
        m_cacheOrder.pop_front();
        QImage old = m_cache.take(oldest);
        m_cacheBytes -= qint64(old.width()) * old.height() * 4;
        m_spare.push_back(std::move(old));
    }
    QImage image;
    // A spare of exactly the right pixel size is reused instead of a new buffer.
    for (auto it = m_spare.begin(); it != m_spare.end(); ++it) {
        if (it->size() == pixels) {
            image = std::move(*it);
            m_spare.erase(it);
            break;
        }
    }
    if (image.isNull())
        image = QImage(pixels, QImage::Format_RGB32);
    // Ratio 1 while painting so the page is drawn in device pixels over the fractional size; the
    // real ratio is set afterwards so drawImage shows it at logical size.
    image.setDevicePixelRatio(1);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        m_pages.paintPage(&painter, page, QRectF(QPointF(0, 0), size));
    }
    image.setDevicePixelRatio(dpr);
    m_cache.insert(page, image);
    m_cacheOrder.push_back(page);
    m_cacheBytes += bytes;
    return image;
}

void PagedView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kDesk);
    if (m_layoutMode == LayoutMode::Web) {
        paintWeb(painter);
        return;
    }
    const int n = pageCount();
    const double stride = boxStride();
    const double top = kPageGap - verticalScrollBar()->value();
    // Only rows meeting the dirty rectangle are painted; with no pages last is −1 and nothing is
    // drawn.
    const int first = std::max(0, int(std::floor((event->rect().top() - top) / stride)));
    const int last = std::min(n - 1, int(std::floor((event->rect().bottom() - top) / stride)));
    const double ppp = pixelsPerPoint();
    const PageSetup& setup = pageSetup();
    for (int page = first; page <= last; ++page) {
        const QRectF r = pageRect(page);
        // Whole-pixel positions keep the cached image sharp.
        const QPointF at(std::round(r.left()), std::round(r.top()));
        const QImage image = pageImage(page);
        if (m_layoutMode == LayoutMode::Print) {
            // The shadow is offset by 3 px under the white page.
            painter.fillRect(QRectF(at + QPointF(3, 3), r.size()), kShadow);
            painter.fillRect(QRectF(at, r.size()), Qt::white);
            painter.drawImage(at, image);
            if (m_displayMode == DisplayMode::Editing && m_marginFrame) {
                QPen pen(QColor(0xa0, 0xa0, 0xa0), 0, Qt::DashLine);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                // The dashed margin frame shows only while editing, scaled from points to pixels.
                painter.drawRect(QRectF(at, r.size()).marginsRemoved(setup.marginsPt * ppp));
            }
        } else {
            // Draft: the text areas one under the other, page ends dashed.
            const QRectF text = setup.textRectPt();
            const double dpr = image.devicePixelRatio();
            // Draft cuts the text area out of the full-page image, in the image's device pixels,
            // and draws only that part.
            const QRectF source(text.topLeft() * ppp * dpr, text.size() * ppp * dpr);
            painter.fillRect(QRectF(at, r.size()), Qt::white);
            painter.drawImage(QRectF(at, r.size()), image, source);
            // No dashed line after the last page.
            if (page + 1 < n) {
                painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 0, Qt::DashLine));
                painter.drawLine(QPointF(at.x(), at.y() + r.height() - 0.5),
                                 QPointF(at.x() + r.width(), at.y() + r.height() - 0.5));
            }
        }
    }
    if (m_guide >= 0) {
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        if (m_guideOrientation == Qt::Horizontal)
            painter.drawLine(QPointF(m_guide, 0), QPointF(m_guide, viewport()->height()));
        else
            painter.drawLine(QPointF(0, m_guide), QPointF(viewport()->width(), m_guide));
    }
}

void PagedView::ensureWebDocument()
{
    const double scale = m_zoom / 100.0;
    // Text width in document units: the viewport less both gaps, divided by the zoom scale, at
    // least 50, so text reflows with width and zoom.
    const double width = std::max(50.0, (viewport()->width() - 2.0 * kPageGap) / scale);
    // Rebuilt only when there is none yet or the document revision changed.
    if (!m_web || m_webRevision != m_pages.revision()) {
        m_web = std::make_unique<QTextDocument>();
        m_web->setUndoRedoEnabled(false);
        m_web->setDocumentMargin(0);
        m_web->setPageSize(QSizeF(0, 0));
        TextDocumentBuilder::Options options;
        options.hyphenator = m_pages.hyphenator().get();
        TextDocumentBuilder(document().styles, options).build(m_web.get(), document().body);
        m_webRevision = m_pages.revision();
    }
    // Widths within half a unit are left alone, avoiding a new layout on every call.
    if (std::abs(m_web->textWidth() - width) > 0.5)
        m_web->setTextWidth(width);
}

void PagedView::paintWeb(QPainter& painter)
{
    ensureWebDocument();
    const double scale = m_zoom / 100.0;
    const QSizeF size = m_web->documentLayout()->documentSize() * scale;
    const QPointF at(kPageGap - horizontalScrollBar()->value(), kPageGap - verticalScrollBar()->value());
    // The white sheet reaches half a gap past the text on each side.
    painter.fillRect(
        QRectF(at, size).adjusted(-kPageGap / 2.0, -kPageGap / 2.0, kPageGap / 2.0, kPageGap / 2.0),
        Qt::white);
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(at);
    painter.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    // The clip is the viewport taken back into document units, so the layout draws only what can
    // be seen.
    context.clip = QRectF(-at / scale, QSizeF(viewport()->size()) / scale);
    // Text is drawn black whatever the widget palette is.
    context.palette.setColor(QPalette::Text, Qt::black);
    m_web->documentLayout()->draw(&painter, context);
    painter.restore();
}

// ---- Events -------------------------------------------------------------

void PagedView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Relayout refits the zoom in fit modes and resets the ranges.
    relayout();
}

// Nothing is scrolled pixel by pixel; all positions derive from scroll values, so the whole
// viewport is repainted.
void PagedView::scrollContentsBy(int, int)
{
    viewport()->update();
    emitCurrentPage();
    Q_EMIT viewChanged();
}

void PagedView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl with the wheel zooms about the cursor; 120 units (one notch) are one step, and the
        // event is taken even at zero so the view does not scroll.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0) {
            m_zoomMode = ZoomMode::Percent;
            applyZoom(m_zoom + steps * kZoomStep, event->position());
        }
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PagedView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
        // The keys drive the scroll bars, so ranges and steps set in relayout apply.
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        v->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        v->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // Either key zooms in, only with Ctrl.
        if (ctrl)
            zoomIn();
        break;
    case Qt::Key_Minus:
        if (ctrl)
            zoomOut();
        break;
    default:
        // Shortcuts of the window (Ctrl or Alt with a key) go on; typing stops here.
        if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
            event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab ||
            event->key() == Qt::Key_Escape) {
            // Ignored events go on to the parent, so window shortcuts still work.
            event->ignore();
            return;
        }
        break;
    }
    // Every other key ends here and reaches no parent.
    event->accept();
}

void PagedView::inputMethodEvent(QInputMethodEvent* event)
{
    // Input method text is swallowed.
    event->accept();
}

void PagedView::mousePressEvent(QMouseEvent* event)
{
    // A click gives focus so the keys can scroll.
    setFocus(Qt::MouseFocusReason);
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PagedView::mouseReleaseEvent(QMouseEvent* event)
{
    // clicked fires only when the left button both pressed and released here.
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        Q_EMIT clicked();
    }
    event->accept();
}

bool PagedView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The tip names the page under the mouse and hides over gaps and in the Web layout.
        const int page = pageAt(help->pos());
        if (page >= 0)
            showPageTip(help->globalPos(), page);
        else
            QToolTip::hideText();
        // The tooltip event is always taken here, with or without a tip.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void PagedView::showPageTip(const QPoint& globalPos, int page)
{
    QToolTip::showText(globalPos, pageTip(page), this);
}

} // namespace rt
