#pragma once

#include <QList>
#include <QObject>
#include <QPair>

#include <array>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;

namespace rt {
class EditActions;
}

// The commands of the main window: the main menu `MainMenu1` with its menus,
// submenus and items, and the toolbar `ToolBar1`, kept by role. Every item
// carries its component name as object name (`N4` is Save; docs/NAMES.md maps
// each name to its role), so that `findChild` finds it. A toolbar button
// shares the action of its menu item, so enabling and connecting the item
// serves both.
//
// Items whose work is not wired yet are created disabled; the subsystem that
// brings the work enables the item and connects its `triggered` signal.
class MainCommands : public QObject
{
    Q_OBJECT
public:
    // The items, by role; the comment names each one's object name.
    enum Id {
        // "Файл"
        New,        // N2 "Создать"
        Open,       // N3 "Открыть"
        Save,       // N4 "Сохранить"
        SaveAs,     // N5 "Сохранить как..."
        ExportWord, // MicrosoftOfficeWord1 "&Документ Microsoft Word"
        ExportPdf,  // PDF2 "Документ PDF"
        Preview,    // N8 "Предварительный просмотр"
        PageSetup,  // N23 "Параметры страницы..."
        Print,      // N9 "Печать..."
        Exit,       // N11 "Выход"
        // "Правка" and "Вставка": the lesson table's editing actions once
        // useEditActions has run.
        Undo,            // EditUndo1
        Redo,            // EditRedo1
        Cut,             // EditCut1
        Copy,            // EditCopy1
        Paste,           // EditPaste1
        SelectAll,       // EditSelectAll1
        Find,            // EditFind1
        FindNext,        // EditFindNext1
        Replace,         // EditReplace1
        InsertPicture,   // InsertPicture1
        InsertHyperlink, // InsertHyperlink1
        InsertFile,      // InsertFile1
        InsertSymbol,    // InsertSymbol1
        // "Сервис"
        TableBorders, // N187 "Настройка границ и фона"
        TableFont,    // N188 "Шрифт и начертание"
        // N190 … N196: the phrase menu editor on phrase list 0 … 6, in this
        // order (phraseListEditor).
        EditStagePhrases,         // N190 "Этапы урока"
        EditTeacherPhrases,       // N191 "Деятельность учителя"
        EditPupilPhrases,         // N192 "Деятельность учащихся"
        EditPersonalPhrases,      // N193 "Личностные результаты"
        EditRegulativePhrases,    // N194 "Регулятивные результаты"
        EditCognitivePhrases,     // N195 "Познавательные результаты"
        EditCommunicativePhrases, // N196 "Коммуникативные результаты"
        TitleTemplate,            // N22 "Настройка шаблона титульного листа"
        StagesByLessonType,       // StagesByLessonType1 "Этапы по типу урока…"
        CheckCard,                // CheckCard1 "Проверить карту…"
        CheckUpdatesOnStart, // N24 "Проверять обновления при загрузке" (check item)
        AutoSave5,           // N51 "Каждые 5 минут"
        AutoSave10,          // N101 "Каждые 10 минут"
        AutoSave15,          // N151 "Каждые 15 минут"
        AutoSave30,          // N301 "Каждые 30 минут"
        AutoSaveNever,       // N26 "Никогда"
        // "Справка"
        Help,  // N20 "Вызов справки"
        About, // N21 "О программе"
        // The toolbar's export button (ToolButton5): its own action and the
        // items of its drop-down menu.
        ExportButton,     // ExportButtonAction "Экспорт"
        ExportWordButton, // ExportWord1 "Экспортировать в Word"
        ExportPdfButton,  // ExportPdf1 "Экспортировать в PDF"
        IdCount
    };

    // The menus and submenus, by role.
    enum MenuId {
        FileMenu,         // N1 "Файл"
        ExportMenu,       // N6 "Экспорт в..."
        EditMenu,         // N12 "Правка"
        InsertMenu,       // N182 "Вставка"
        ServiceMenu,      // N184 "Сервис"
        TableMenu,        // N186 "Настройка таблицы"
        PhraseListsMenu,  // N189 "Настройка меню заполнения"
        AutoSaveMenu,     // N25 "Выполнять периодические автосохранения"
        HelpMenu,         // N19 "Справка"
        ExportButtonMenu, // MenuButtonExport, the drop-down of the export button
        MenuCount
    };

    explicit MainCommands(QMainWindow* window);

    QAction* action(Id id) const { return m_actions[std::size_t(id)]; }
    QMenu* menu(MenuId id) const { return m_menus[std::size_t(id)]; }
    QMenuBar* menuBar() const { return m_menuBar; }              // MainMenu1
    QToolBar* toolBar() const { return m_toolBar; }              // ToolBar1
    QToolButton* exportButton() const { return m_exportButton; } // ToolButton5
    // At most one of the autosave interval items is checked.
    QActionGroup* autoSaveIntervals() const { return m_autoSaveIntervals; } // AutoSaveIntervals

    // The item that opens the phrase menu editor on phrase list `list` (0 … 6).
    static Id phraseListEditor(int list) { return Id(EditStagePhrases + list); }
    static constexpr int kPhraseLists = EditCommunicativePhrases - EditStagePhrases + 1;

    // The items of "Правка" and "Вставка" become the editor's own actions
    // (the menus already hold them), named as the items they replace.
    void useEditActions(rt::EditActions& edit);

    // The interval items with their minutes ("Никогда" is 0).
    QList<QPair<QAction*, int>> autoSaveItems() const;

private:
    QAction*& slot(Id id) { return m_actions[std::size_t(id)]; }
    QMenu*& slot(MenuId id) { return m_menus[std::size_t(id)]; }
    void buildFileMenu();
    void buildEditMenus();
    void buildServiceMenu();
    void buildHelpMenu();
    void buildToolBar(QMainWindow* window);

    std::array<QAction*, IdCount> m_actions{};
    std::array<QMenu*, MenuCount> m_menus{};
    QMenuBar* m_menuBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolButton* m_exportButton = nullptr;
    QActionGroup* m_autoSaveIntervals = nullptr;
};
