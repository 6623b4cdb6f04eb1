/*
 * Derives the page's size, text area and QPageLayout in points from PageSetup's paper, orientation
 * and margins.
 */
#include "richtext/layout/PageSetup.h"

#include <cmath>

namespace rt {

QSizeF PageSetup::pageSizePt() const
{
    const QSizeF size = paper.size(QPageSize::Point);
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

QRectF PageSetup::textRectPt() const
{
    return QRectF(QPointF(0, 0), pageSizePt()).marginsRemoved(marginsPt);
}

// Negative, infinite or NaN margins fail. On A4 portrait, about 595 pt wide, left and right
// margins of 280 pt each leave about 35 pt, under the 36 pt kept, and fail.
bool PageSetup::fitsMargins(const QMarginsF& m) const
{
    const auto finite = [](double v) { return std::isfinite(v) && v >= 0; };
    if (!finite(m.left()) || !finite(m.top()) || !finite(m.right()) || !finite(m.bottom()))
        return false;
    const QSizeF page = pageSizePt();
    return page.width() - m.left() - m.right() >= kMinTextExtentPt &&
           page.height() - m.top() - m.bottom() >= kMinTextExtentPt;
}

// Full-page mode is set before the margins so setMargins does not hold them to the paper's minimum
// printable margins.
QPageLayout PageSetup::toPageLayout() const
{
    QPageLayout layout(paper, orientation, QMarginsF(), QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(marginsPt);
    return layout;
}

} // namespace rt
