#pragma once

#include <QObject>

class Dialogs;
class LessonTable;
class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace rt {
class EditActions;
class FormatActions;
class SpellChecker;
class TableEditorTarget;
} // namespace rt

// The tools of the "Таблица" tab around the lesson table: the editing bar
// `ToolBar2` and the formatting bar `ToolBar3`, the editing actions that the
// main window's "Правка" and "Вставка" menus share, the table settings
// commands (`N180` borders and background, `N181` table font), the editor's
// context menu and live spelling of every cell with `RVHunSpell1`.
//
// Commands change only what the lesson table's cell guard lets the user
// edit: find and replace skip the header and the stage numbers, "delete
// selected rows" is the table's own row command (it keeps the header rows
// and renumbers the stages).
class LessonTableTools : public QObject
{
    Q_OBJECT

public:
    // The bars are created as children of `barParent` (the tab); the caller
    // lays them out.
    LessonTableTools(LessonTable& table, Dialogs& dialogs, QWidget* barParent, QObject* parent = nullptr);
    ~LessonTableTools() override;

    QToolBar* ToolBar2 = nullptr;
    QToolBar* ToolBar3 = nullptr;
    QAction* N180 = nullptr; // "Настройка границ и фона"
    QAction* N181 = nullptr; // "Настройка шрифта"
    rt::SpellChecker* RVHunSpell1 = nullptr;

    rt::EditActions& edit() const { return *m_edit; }
    rt::FormatActions& format() const { return *m_format; }
    rt::TableEditorTarget& target() const { return *m_target; }

    // Starts loading every dictionary of `folder` and the user dictionary
    // (in the background; until then, and without dictionaries, nothing is
    // underlined).
    void loadDictionaries(const QString& folder, const QString& userDictionary);

    // Fills the main window's "Правка" and "Вставка" menus with the table's
    // editing actions (whatever they held before is dropped).
    void fillMainMenus(QMenu* editMenu, QMenu* insertMenu);

    // The table font: the font dialog initialised from the style of header
    // cell (0, 0)'s first item; the choice goes into that style and into
    // "AutoTableStyle" together. Nothing while no cell is being edited.
    void chooseTableFont();
    // "§" at the caret as one undo step; nothing while no cell is edited.
    void ToolButton51Click();

    // The text style of the first item of header cell (0, 0); -1 without one.
    int headerTextStyle() const;
    // "AutoTableStyle" of the current table: found by name (an opened card
    // keeps its own style indexes), else the one of the fresh table.
    int autoTableStyle() const;

private:
    void buildBars(QWidget* barParent);
    void buildTableMenu();
    void buildContextMenu();
    void startLiveSpelling();

    LessonTable& m_table;
    Dialogs& m_dialogs;
    rt::TableEditorTarget* m_target = nullptr;
    rt::EditActions* m_edit = nullptr;
    rt::FormatActions* m_format = nullptr;
    QAction* m_addRow = nullptr;
    QAction* m_deleteRow = nullptr;
};
