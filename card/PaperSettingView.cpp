// The page settings record and the general view: kept apart from the
// "PaperSet.ini" reading and writing, which needs no widgets.

#include "PaperSettingView.h"

#include "compose/PaperPage.h"

#include "richtext/widgets/PagedView.h"

namespace {

// Margins are kept in centimetres whatever unit the general view shows.
constexpr rt::MeasureUnit kMarginUnit = rt::MeasureUnit::Centimeters;

} // namespace

bool PaperSettingView::apply(const TPaperSetting& setting, rt::PagedView& view)
{
    view.beginUpdate();
    rt::PageSetup page = view.pageSetup();
    const bool ok = PaperPage::applyTo(setting, page, kMarginUnit);
    view.setPageSetup(page);
    view.setPageNumbersVisible(setting.NumPageNoVisible);
    view.endUpdate();
    return ok;
}

TPaperSetting PaperSettingView::capture(const rt::PagedView& view, const TPaperSetting& previous)
{
    TPaperSetting s = previous;
    s.OrientationPaper = view.orientation() == QPageLayout::Landscape ? QStringLiteral("Landscape")
                                                                      : QStringLiteral("Portrait");
    const QMarginsF m = view.pageSetup().marginsPt;
    s.PMarginLeft = PaperSetting::marginText(rt::fromPoints(m.left(), kMarginUnit));
    s.PMarginTop = PaperSetting::marginText(rt::fromPoints(m.top(), kMarginUnit));
    s.PMarginRight = PaperSetting::marginText(rt::fromPoints(m.right(), kMarginUnit));
    s.PMarginBottom = PaperSetting::marginText(rt::fromPoints(m.bottom(), kMarginUnit));
    const QString format = PaperSetting::formatName(view.paperSize());
    if (!format.isEmpty())
        s.PaperFormat = format;
    s.NumPageNoVisible = view.pageNumbersVisible();
    return s;
}
