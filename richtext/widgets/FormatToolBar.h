#pragma once

class QMenu;
class QToolBar;

namespace rt {

class EditActions;
class FormatActions;

// Fills tool bars with the editing and formatting actions in the order the
// program's windows show them, naming the buttons and boxes as the windows'
// code and tests find them. The hints are set on the actions, which belong
// to one editor each.
class FormatToolBar
{
public:
    // The lesson table's editing bar: undo, redo, clipboard, insertions,
    // find and replace, vertical alignment of cells, special characters and
    // spelling ("§" is ToolButton51, spelling ToolButton61).
    static void fillTableEditBar(QToolBar* bar, EditActions& edit);
    // The lesson table's formatting bar: font face and size boxes
    // (RVFontComboBox1, RVFontSizeComboBox1), size up and down, colours,
    // character styles, lists and alignment.
    static void fillTableFormatBar(QToolBar* bar, FormatActions& format);
    // The title template editor's bar, ToolButton1 … ToolButton42 with that
    // window's own hints; the list settings item of the lists' drop-down is
    // N179 ("&Настроить список").
    static void fillTemplateBar(QToolBar* bar, EditActions& edit, FormatActions& format);
    // The main window's "Правка" menu (undo, redo; cut, copy, paste; select
    // all; find, find next, replace) and "Вставка" menu (picture,
    // hyperlink, file, symbol).
    static void fillEditMenu(QMenu* menu, EditActions& edit);
    static void fillInsertMenu(QMenu* menu, EditActions& edit);
};

} // namespace rt
