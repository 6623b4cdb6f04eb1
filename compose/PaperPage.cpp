/*
 * Applies a card's paper setting to a page setup in two stages. Paper and orientation are set on a
 * copy first; then the four margins are converted from `unit` to points. Only a result whose
 * margins leave a text area is committed. The caller's setup is assigned at most once, and the
 * flag reports whether every margin was read and fitted.
 */
#include "PaperPage.h"

#include "formats/PaperSetting.h"

bool PaperPage::applyTo(const TPaperSetting& setting, rt::PageSetup& setup, rt::MeasureUnit unit)
{
    rt::PageSetup page = setup;
    page.orientation = setting.OrientationPaper == QLatin1String("Landscape") ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait;
    if (const auto paper = PaperSetting::paperSize(setting.PaperFormat))
        page.paper = *paper;

    bool ok = true;
    const QMarginsF current = setup.marginsPt;
    // An unreadable margin keeps its current point value and clears ok. A readable one is
    // converted, e.g. "2" in centimetres gives about 56.7 pt.
    const auto margin = [&](const QString& text, double previousPt) {
        const std::optional<double> value = PaperSetting::parseMargin(text);
        if (!value)
            ok = false;
        return value ? rt::toPoints(*value, unit) : previousPt;
    };
    rt::PageSetup withMargins = page;
    withMargins.marginsPt = QMarginsF(
        margin(setting.PMarginLeft, current.left()), margin(setting.PMarginTop, current.top()),
        margin(setting.PMarginRight, current.right()), margin(setting.PMarginBottom, current.bottom()));
    if (withMargins.fitsMargins(withMargins.marginsPt)) {
        setup = withMargins;
    } else {
        ok = false;
        // The paper and orientation with the margins as they were, unless
        // those leave no text area on the new page either.
        if (page.fitsMargins(page.marginsPt))
            setup = page;
    }
    return ok;
}
