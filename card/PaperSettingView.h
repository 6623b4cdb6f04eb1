#pragma once

#include "formats/PaperSetting.h"

namespace rt {
class PagedView;
}

// Moves the card's page settings between the record and the general view.
class PaperSettingView
{
public:
    // Applies the record to the view, in the order orientation ("Landscape"
    // exactly, else portrait), paper size (one of the nine names, else
    // unchanged), margins (in centimetres), page numbers. A
    // margin text that is no number keeps that margin as it was; margins
    // that would leave no text area keep all four as they were. Returns
    // false when a margin could not be applied.
    static bool apply(const TPaperSetting& setting, rt::PagedView& view);
    // The record as the view stands; a paper size outside the nine keeps
    // `previous.PaperFormat`.
    static TPaperSetting capture(const rt::PagedView& view, const TPaperSetting& previous);
};
