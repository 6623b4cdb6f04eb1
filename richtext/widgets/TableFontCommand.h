#pragma once

class Dialogs;
class QWidget;

namespace rt {

class TableEditor;

// The table font command: the font dialog (without effects), initialised
// from the text style `first`, writes the chosen face, size, bold and
// italic into the styles `first` and `second` in place, so that every text
// using either changes at once; colour, underline, strike-out and character
// set of each style stay as they were. One undo step; a cancelled dialog
// changes nothing.
class TableFontCommand
{
public:
    // True when the styles were changed.
    static bool run(TableEditor& table, Dialogs& dialogs, int first, int second, QWidget* parent = nullptr);
};

} // namespace rt
