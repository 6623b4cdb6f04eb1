#pragma once

#include <QObject>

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
// submenus and items, and the toolbar `ToolBar1`. Every item carries its
// component name as object name. A toolbar button shares the action of its
// menu item, so enabling and connecting the item serves both.
//
// Items whose work is not wired yet are created disabled; the subsystem that
// brings the work enables the item and connects its `triggered` signal.
class MainCommands : public QObject
{
    Q_OBJECT
public:
    explicit MainCommands(QMainWindow* window);

    QMenuBar* MainMenu1 = nullptr;
    QToolBar* ToolBar1 = nullptr;

    // "Файл"
    QMenu* N1 = nullptr;
    QAction* N2 = nullptr; // "Создать"
    QAction* N3 = nullptr; // "Открыть"
    QAction* N4 = nullptr; // "Сохранить"
    QAction* N5 = nullptr; // "Сохранить как..."
    QMenu* N6 = nullptr;   // "Экспорт в..."
    QAction* MicrosoftOfficeWord1 = nullptr;
    QAction* PDF2 = nullptr;
    QAction* N8 = nullptr;  // "Предварительный просмотр"
    QAction* N23 = nullptr; // page setup
    QAction* N9 = nullptr;  // print
    QAction* N11 = nullptr; // "Выход"

    // "Правка", on the lesson table editor
    QMenu* N12 = nullptr;
    QAction* EditUndo1 = nullptr;
    QAction* EditRedo1 = nullptr;
    QAction* EditCut1 = nullptr;
    QAction* EditCopy1 = nullptr;
    QAction* EditPaste1 = nullptr;
    QAction* EditSelectAll1 = nullptr;
    QAction* EditFind1 = nullptr;
    QAction* EditFindNext1 = nullptr;
    QAction* EditReplace1 = nullptr;

    // "Вставка", on the lesson table editor
    QMenu* N182 = nullptr;
    QAction* InsertPicture1 = nullptr;
    QAction* InsertHyperlink1 = nullptr;
    QAction* InsertFile1 = nullptr;
    QAction* InsertSymbol1 = nullptr;

    // "Сервис"
    QMenu* N184 = nullptr;
    QMenu* N186 = nullptr;   // "Настройка таблицы"
    QAction* N187 = nullptr; // "Настройка границ и фона"
    QAction* N188 = nullptr; // "Шрифт и начертание"
    QMenu* N189 = nullptr;   // "Настройка меню заполнения"
    QAction* N190 = nullptr;
    QAction* N191 = nullptr;
    QAction* N192 = nullptr;
    QAction* N193 = nullptr;
    QAction* N194 = nullptr;
    QAction* N195 = nullptr;
    QAction* N196 = nullptr;
    QAction* N22 = nullptr; // "Настройка шаблона титульного листа"
    QAction* StagesByLessonType1 = nullptr; // "Этапы по типу урока…"
    QAction* CheckCard1 = nullptr;          // "Проверить карту…"
    QAction* N24 = nullptr; // "Проверять обновления при загрузке" (check item)
    QMenu* N25 = nullptr;   // "Выполнять периодические автосохранения"
    QAction* N51 = nullptr;
    QAction* N101 = nullptr;
    QAction* N151 = nullptr;
    QAction* N301 = nullptr;
    QAction* N26 = nullptr;
    QActionGroup* AutoSaveIntervals = nullptr; // at most one of N51..N26 checked

    // "Справка"
    QMenu* N19 = nullptr;
    QAction* N20 = nullptr; // "Вызов справки"
    QAction* N21 = nullptr; // "О программе"

    // Toolbar: the export button's own action and its drop-down menu.
    QAction* ExportButtonAction = nullptr;
    QMenu* MenuButtonExport = nullptr;
    QAction* ExportWord1 = nullptr; // "Экспортировать в Word"
    QAction* ExportPdf1 = nullptr;  // "Экспортировать в PDF"
    QToolButton* ToolButton5 = nullptr;

    // The items of "Правка" and "Вставка" become the editor's own actions
    // (the menus already hold them), named as the items they replace.
    void useEditActions(rt::EditActions& edit);

    // The interval items with their minutes (N26 "Никогда" is 0).
    QList<QPair<QAction*, int>> autoSaveItems() const;

private:
    void buildFileMenu();
    void buildEditMenus();
    void buildServiceMenu();
    void buildHelpMenu();
    void buildToolBar(QMainWindow* window);
};
