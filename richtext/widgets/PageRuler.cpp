/*
 * A ruler beside a PagedView in print layout. It draws the current page's extent, the margin
 * bands, ticks measured from the text edge, and two grips for the start and end margins. All
 * positions come from span(), which scales the page rectangle and the margins (points times
 * pixelsPerPoint) and shifts them by offset() into ruler coordinates. A press on a grip sets
 * m_dragging; mouse moves then update m_dragPos, show a guide in the view and show a tool tip with
 * the margin in the current unit. Release writes the new margin through setMarginsPt. The view's
 * change signals trigger repaints.
 */
#include "richtext/widgets/PageRuler.h"

#include "richtext/widgets/PagedView.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <array>
#include <cmath>

namespace rt {

namespace {

constexpr double kGrip = 4; // pixels either side of a margin edge that grab it

// Tick steps in units: the smallest one at least `minPixels` apart.
double niceStep(double unitPixels, double minPixels)
{
    // The steps are ascending, so the first that is wide enough is the smallest. For example,
    // unitPixels 10 gives 1 for minPixels 6 and 5 for minPixels 40; when no step is wide enough,
    // 1000 is used.
    static constexpr std::array<double, 15> steps = {0.1, 0.125, 0.25, 0.5, 1,   2,   5,   10,
                                                     20,  25,    50,   100, 200, 500, 1000};
    for (double s : steps) {
        if (s * unitPixels >= minPixels)
            return s;
    }
    return steps.back();
}

} // namespace

PageRuler::PageRuler(Qt::Orientation orientation, PagedView* view, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_view(view)
{
    setMouseTracking(true);
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed)
                                                : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding));
    const auto refresh = [this] { update(); };
    connect(view, &PagedView::viewChanged, this, refresh);
    connect(view, &PagedView::pageSetupChanged, this, refresh);
    connect(view, &PagedView::measureUnitChanged, this, refresh);
    connect(view, &PagedView::currentPageChanged, this, refresh);
    connect(view, &PagedView::layoutModeChanged, this, refresh);
}

QSize PageRuler::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(100, kThickness) : QSize(kThickness, 100);
}

double PageRuler::offset() const
{
    if (!m_view)
        return 0;
    // Gives the viewport's origin in ruler coordinates. For example, a viewport at window x 30 and
    // a ruler at window x 10 give an offset of 20.
    const QPoint origin = m_view->viewport()->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    return m_orientation == Qt::Horizontal ? origin.x() : origin.y();
}

double PageRuler::along(const QPoint& pos) const
{
    return m_orientation == Qt::Horizontal ? pos.x() : pos.y();
}

PageRuler::Span PageRuler::span() const
{
    Span s;
    // The span stays invalid outside print layout or with no pages; then no bands, ticks or grips
    // are drawn and edgeAt finds no edge.
    if (!m_view || m_view->layoutMode() != PagedView::LayoutMode::Print || m_view->pageCount() <= 0)
        return s;
    const QRectF page = m_view->pageRect(m_view->currentPage());
    // Multiplying QMarginsF by a double scales all four sides, turning points into pixels.
    const QMarginsF margins = m_view->pageSetup().marginsPt * m_view->pixelsPerPoint();
    const double o = offset();
    if (m_orientation == Qt::Horizontal) {
        s.pageStart = page.left() + o;
        s.pageEnd = page.right() + o;
        s.textStart = s.pageStart + margins.left();
        s.textEnd = s.pageEnd - margins.right();
    } else {
        s.pageStart = page.top() + o;
        s.pageEnd = page.bottom() + o;
        s.textStart = s.pageStart + margins.top();
        s.textEnd = s.pageEnd - margins.bottom();
    }
    s.valid = true;
    return s;
}

PageRuler::Edge PageRuler::edgeAt(double pos) const
{
    const Span s = span();
    if (!s.valid)
        return Edge::None;
    // Start is tested first, so when the two text edges are within 2 * kGrip of each other, the
    // start grip wins.
    if (std::abs(pos - s.textStart) <= kGrip)
        return Edge::Start;
    if (std::abs(pos - s.textEnd) <= kGrip)
        return Edge::End;
    return Edge::None;
}

double PageRuler::marginFor(Edge edge, double pos) const
{
    const Span s = span();
    const double ppp = m_view->pixelsPerPoint();
    const double clamped = std::clamp(pos, s.pageStart, s.pageEnd);
    // Clamps the position to the page, then measures back to points. For example, pageStart 100,
    // pageEnd 700 and ppp 2 give 30 pt both for Start at 160 and for End at 640.
    return edge == Edge::Start ? (clamped - s.pageStart) / ppp : (s.pageEnd - clamped) / ppp;
}

QString PageRuler::marginText(double points) const
{
    const MeasureUnit unit = m_view->measureUnit();
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // Pixels and points show no decimals; other units show two, with a comma, for example "2,50".
    return russian.toString(fromPoints(points, unit), 'f',
                            unit == MeasureUnit::Pixels || unit == MeasureUnit::Points ? 0 : 2) +
           QLatin1Char(' ') + measureUnitName(unit);
}

void PageRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool horizontal = m_orientation == Qt::Horizontal;
    // The background is filled first, so a ruler with an invalid span still shows a plain strip.
    p.fillRect(rect(), palette().color(QPalette::Window).darker(108));
    const Span s = span();
    if (!s.valid || !m_view)
        return;
    const double thickness = horizontal ? height() : width();
    const auto band = [&](double from, double to, double inset) {
        return horizontal ? QRectF(from, inset, to - from, thickness - 2 * inset)
                          : QRectF(inset, from, thickness - 2 * inset, to - from);
    };
    // The white text band is drawn over the grey page band, so only the margins stay grey.
    p.fillRect(band(s.pageStart, s.pageEnd, 3), QColor(0xc8, 0xc8, 0xc8)); // margins
    p.fillRect(band(s.textStart, s.textEnd, 3), Qt::white);

    // Ticks counted from the text's edge in both directions.
    const double unitPx = pointsPerUnit(m_view->measureUnit()) * m_view->pixelsPerPoint();
    const double minor = niceStep(unitPx, 6);
    double major = niceStep(unitPx, 40);
    if (major < minor)
        major = minor;
    // Number of minor steps per labelled step. For example, minor 1 and major 5 give 5; the max
    // keeps it at least 1.
    const int perMajor = std::max(1, int(std::lround(major / minor)));
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(palette().color(QPalette::WindowText));
    // Clipping to the page band keeps labels near the page edges from spilling into the area
    // beyond the page.
    p.setClipRect(band(s.pageStart, s.pageEnd, 0));
    const double stepPx = minor * unitPx;
    // Counts whole minor steps from the text start back to the page start and forward to the page
    // end. For example, 75 px with 10 px steps gives 7.
    const int before = int(std::floor((s.textStart - s.pageStart) / stepPx));
    const int after = int(std::floor((s.pageEnd - s.textStart) / stepPx));
    for (int i = -before; i <= after; ++i) {
        const double at = s.textStart + i * stepPx;
        // With C++ remainder, negative multiples of perMajor also give 0, so labels fall
        // symmetrically on both sides. Index 0, the text edge, gets a tick and not a label.
        const bool labelled = i % perMajor == 0;
        if (labelled && i != 0) {
            // The absolute value makes the numbers count up from the text edge in both directions.
            const QString label = russian.toString(std::abs(i) * minor);
            const QRectF box =
                horizontal ? QRectF(at - 20, 0, 40, thickness) : QRectF(0, at - 10, thickness, 20);
            p.drawText(box, Qt::AlignCenter, label);
            continue;
        }
        const double length = i % std::max(1, perMajor / 2) == 0 ? thickness * 0.35 : thickness * 0.18;
        const double from = (thickness - length) / 2;
        if (horizontal)
            p.drawLine(QPointF(at, from), QPointF(at, from + length));
        else
            p.drawLine(QPointF(from, at), QPointF(from + length, at));
    }
    p.setClipping(false);

    // Margin edges: grips that can be dragged.
    const auto grip = [&](double at, bool active) {
        const QRectF r =
            horizontal ? QRectF(at - 3, thickness - 8, 6, 7) : QRectF(thickness - 8, at - 3, 7, 6);
        p.fillRect(r, active ? palette().color(QPalette::Highlight) : QColor(0x60, 0x60, 0x60));
    };
    // During a drag the grip follows m_dragPos in the highlight colour; the other grip stays at
    // its margin.
    grip(m_dragging == Edge::Start ? m_dragPos : s.textStart, m_dragging == Edge::Start);
    grip(m_dragging == Edge::End ? m_dragPos : s.textEnd, m_dragging == Edge::End);
}

void PageRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_view)
        return;
    const double pos = along(event->position().toPoint());
    m_dragging = edgeAt(pos);
    if (m_dragging == Edge::None)
        return;
    m_dragPos = pos;
    // The guide takes viewport coordinates, so the ruler's offset is subtracted.
    m_view->showGuide(m_orientation, pos - offset());
    update();
}

void PageRuler::mouseMoveEvent(QMouseEvent* event)
{
    const double pos = along(event->position().toPoint());
    if (m_dragging == Edge::None) {
        const Edge edge = edgeAt(pos);
        // Hovering within kGrip of a text edge shows the split cursor to signal that the edge can
        // be dragged.
        setCursor(edge == Edge::None
                      ? Qt::ArrowCursor
                      : (m_orientation == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor));
        return;
    }
    const Span s = span();
    // The drag is clamped to the page, so neither the grip nor the guide leaves it.
    m_dragPos = std::clamp(pos, s.pageStart, s.pageEnd);
    m_view->showGuide(m_orientation, m_dragPos - offset());
    QToolTip::showText(event->globalPosition().toPoint(), marginText(marginFor(m_dragging, m_dragPos)), this);
    update();
}

void PageRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging == Edge::None || event->button() != Qt::LeftButton || !m_view)
        return;
    const Edge edge = m_dragging;
    // m_dragging is cleared before update, so the repaint draws both grips at the stored margins.
    m_dragging = Edge::None;
    m_view->showGuide(m_orientation, -1);
    QToolTip::hideText();
    // The margin comes from the release position; marginFor clamps it to the page just as the drag
    // does.
    const double margin = marginFor(edge, along(event->position().toPoint()));
    // Only the dragged side changes; the other three margins are copied from the current page
    // setup.
    QMarginsF margins = m_view->pageSetup().marginsPt;
    if (m_orientation == Qt::Horizontal)
        (edge == Edge::Start ? margins.setLeft(margin) : margins.setRight(margin));
    else
        (edge == Edge::Start ? margins.setTop(margin) : margins.setBottom(margin));
    m_view->setMarginsPt(margins);
    update();
}

void PageRuler::leaveEvent(QEvent*)
{
    // The cursor is kept while dragging, so the split cursor stays if the pointer leaves the ruler
    // mid-drag.
    if (m_dragging == Edge::None)
        unsetCursor();
}

} // namespace rt
