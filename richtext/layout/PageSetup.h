#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>

// The page of a paged document: paper size, orientation and margins, all
// lengths in points. The paged view, the print preview, printing and PDF
// output share it.
namespace rt {

struct PageSetup
{
    QPageSize paper = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsPt = QMarginsF(36, 36, 36, 36);

    // Smallest width and height of the text area that a page keeps.
    static constexpr double kMinTextExtentPt = 36;

    // The page as it lies (width and height swapped for landscape).
    QSizeF pageSizePt() const;
    // The area inside the margins.
    QRectF textRectPt() const;
    // Whether margins of these values leave a text area on this page.
    bool fitsMargins(const QMarginsF& margins) const;

    QPageLayout toPageLayout() const;

    friend bool operator==(const PageSetup& a, const PageSetup& b)
    {
        return a.paper.isEquivalentTo(b.paper) && a.orientation == b.orientation &&
               a.marginsPt == b.marginsPt;
    }
};

} // namespace rt
