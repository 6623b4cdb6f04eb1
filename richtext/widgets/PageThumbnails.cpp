/*
 * Shows a scrolling column of page pictures beside a PagedView, each as wide as the viewport
 * allows and shaped like the page. Every page takes one fixed row (picture, caption, margin), so
 * layout, hit testing and painting all work out positions from the page index and the scroll value
 * instead of storing rectangles. The view's pagesChanged signal leads to relayout, and its
 * currentPageChanged scrolls the marked picture into sight. A click goes back to the view through
 * scrollToPage. Pictures are painted only in paintEvent and cached per page until the document
 * revision or the picture size changes.
 */
#include "richtext/widgets/PageThumbnails.h"

#include "richtext/widgets/PagedView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace rt {

PageThumbnails::PageThumbnails(PagedView* view, QWidget* parent) : QAbstractScrollArea(parent), m_view(view)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(view, &PagedView::pagesChanged, this, &PageThumbnails::relayout);
    connect(view, &PagedView::currentPageChanged, this, &PageThumbnails::followCurrentPage);
    // Sets the scroll range for the current page count before any signal from the view arrives.
    relayout();
}

QSize PageThumbnails::thumbnailSize() const
{
    if (!m_view)
        return QSize();
    const QSizeF page = m_view->pageSetup().pageSizePt();
    // Width is the viewport less a margin on each side, at least 16; height keeps the page's
    // shape, e.g. a 170 px viewport gives width 150, and a 595×842 pt page gives 150·842/595 ≈
    // 212.
    const int width = std::max(16, viewport()->width() - 2 * kMargin);
    return QSize(width, std::max(16, int(std::lround(width * page.height() / page.width()))));
}

int PageThumbnails::stride() const
{
    // One row per page: picture, caption under it, then the margin before the next picture.
    return thumbnailSize().height() + kCaption + kMargin;
}

QRect PageThumbnails::thumbnailRect(int page) const
{
    return QRect(QPoint(kMargin, kMargin + page * stride() - verticalScrollBar()->value()), thumbnailSize());
}

int PageThumbnails::thumbnailAt(const QPoint& pos) const
{
    if (!m_view)
        return -1;
    // Turns the point into content y below the top margin, divides by the row height to get a
    // candidate page, then checks the rectangle, because the point may lie on a caption or a gap;
    // e.g. with rows of 238, y 250 at scroll 0 gives 240/238 = page 1, whose picture starts at
    // 248.
    const int y = pos.y() + verticalScrollBar()->value() - kMargin;
    if (y < 0)
        return -1;
    const int page = y / stride();
    if (page >= m_view->pageCount() || !thumbnailRect(page).contains(pos))
        return -1;
    return page;
}

void PageThumbnails::relayout()
{
    if (!m_view)
        return;
    // Top margin plus one row per page; the scroll range is whatever exceeds the viewport, never
    // negative.
    const int total = kMargin + m_view->pageCount() * stride();
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(stride() / 4);
    viewport()->update();
}

void PageThumbnails::followCurrentPage(int page)
{
    // The margin above and the caption and margin below are added so they come into sight too; the
    // bar then moves only as far as needed, up if the top is hidden, down if the bottom is.
    const QRect r = thumbnailRect(page).adjusted(0, -kMargin, 0, kCaption + kMargin);
    QScrollBar* v = verticalScrollBar();
    if (r.top() < 0)
        v->setValue(v->value() + r.top());
    else if (r.bottom() > viewport()->height())
        v->setValue(v->value() + r.bottom() - viewport()->height());
    viewport()->update();
}

QPixmap PageThumbnails::thumbnail(int page)
{
    const QSize size = thumbnailSize();
    // The whole cache is keyed by document revision and picture size, and a change in either
    // clears every picture.
    if (m_cacheRevision != m_view->pagedDocument().revision() || m_cacheSize != size) {
        m_cache.clear();
        m_cacheRevision = m_view->pagedDocument().revision();
        m_cacheSize = size;
    }
    if (auto it = m_cache.constFind(page); it != m_cache.constEnd())
        return it.value();
    // Painted at the device pixel ratio and tagged with it, so the picture is sharp yet drawn at
    // its logical size.
    const double dpr = devicePixelRatioF();
    QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        m_view->pagedDocument().paintPage(&painter, page, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    // The painter's scope has closed, so painting has ended before the image becomes a pixmap.
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    m_cache.insert(page, pixmap);
    return pixmap;
}

void PageThumbnails::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().color(QPalette::Window).darker(110));
    if (!m_view)
        return;
    const int n = m_view->pageCount();
    const int current = m_view->currentPage();
    // Rows meeting the dirty rectangle; the last one is worked out without taking off the margin,
    // so it may reach one row further, never fewer, and with no pages the loop does not run.
    const int first = std::max(0, (event->rect().top() + verticalScrollBar()->value() - kMargin) / stride());
    const int last = std::min(n - 1, (event->rect().bottom() + verticalScrollBar()->value()) / stride());
    for (int page = first; page <= last; ++page) {
        const QRect r = thumbnailRect(page);
        // The shadow is drawn first and offset by 2 px, so only its right and bottom strips show
        // past the picture.
        p.fillRect(r.translated(2, 2), QColor(0x70, 0x70, 0x70));
        p.drawPixmap(r.topLeft(), thumbnail(page));
        if (page == current) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(-2, -2, 1, 1));
        }
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(r.left(), r.bottom() + 1, r.width(), kCaption), Qt::AlignCenter,
                   QString::number(page + 1));
    }
}

void PageThumbnails::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes picture size and row height, so the scroll range is recomputed; the
    // cache clears on the next paint through its size check.
    relayout();
}

void PageThumbnails::mousePressEvent(QMouseEvent* event)
{
    // Only a left click on a picture moves the view; a change of the view's current page then
    // comes back here through currentPageChanged.
    const int page = thumbnailAt(event->position().toPoint());
    if (page >= 0 && m_view && event->button() == Qt::LeftButton)
        m_view->scrollToPage(page);
}

} // namespace rt
