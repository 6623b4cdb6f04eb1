#pragma once

#include "richtext/layout/MeasureUnit.h"
#include "richtext/layout/PageSetup.h"

struct TPaperSetting;

// The card's page settings applied to a page setup alone, as the general
// view applies them: orientation ("Landscape" exactly, else portrait), paper
// (one of the nine names, else unchanged), margins read in `unit`. A margin
// text that is no number keeps that margin; margins that would leave no text
// area keep all four, and a page that cannot take even those stays as it
// was. False when a margin could not be applied. Page numbers are not part
// of a page setup.
class PaperPage
{
public:
    static bool applyTo(const TPaperSetting& setting, rt::PageSetup& setup, rt::MeasureUnit unit);
};
