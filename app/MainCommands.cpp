/*
 * Builds the main window's menu bar and toolbar in a fixed order and files every menu and action
 * it creates into role-indexed arrays through slot(), so other code reaches them by Id or MenuId
 * instead of walking the menus. Each build step fills the slots of the menus it makes. The toolbar
 * is built last because its buttons reuse actions already stored by the File and Help menus. Most
 * items start disabled and are later enabled and connected by the code that does their work.
 * useEditActions afterwards swaps the Edit and Insert slots for the editor's own actions.
 */
#include "MainCommands.h"

#include "richtext/widgets/EditActions.h"
#include "services/Artwork.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <tuple>

namespace {

// Items are disabled until the subsystem that does their work enables them.
QAction* item(QMenu* menu, const char* name, const QString& text, const QKeySequence& shortcut = {},
              bool enabled = false)
{
    // QMenu::addAction makes the menu the action's parent. The name is read as Latin-1, so it must
    // be a plain ASCII identifier.
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    // Only a non-empty sequence is set, so with the default {} the item has no shortcut.
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Only Exit, Help and About pass true here. Save, for instance, stays greyed out until other
    // code calls setEnabled(true) on it.
    action->setEnabled(enabled);
    return action;
}

QMenu* submenu(QMenu* parent, const char* name, const QString& title)
{
    QMenu* menu = parent->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    // The entry that opens the submenu gets the menu's name with "Item" appended, for example "N6"
    // and "N6Item", so the submenu and its entry can be found separately.
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    return menu;
}

QMenu* topMenu(QMenuBar* bar, const char* name, const QString& title)
{
    // Same naming as submenu, but the menu is appended to the bar, so the order of calls decides
    // the left-to-right order of the top menus.
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    return menu;
}

} // namespace

// Parented to the window, so this object and everything parented to it live as long as the window.
MainCommands::MainCommands(QMainWindow* window) : QObject(window)
{
    setObjectName(QStringLiteral("MainCommands"));
    m_menuBar = new QMenuBar(window);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    // setMenuBar gives the window ownership of the new bar.
    window->setMenuBar(m_menuBar);

    // The call order fixes the bar: Файл, Правка, Вставка (added inside buildEditMenus), Сервис,
    // Справка. The toolbar must come last, because its buttons add actions read from slots that
    // these menus fill; built earlier, it would read null slots.
    buildFileMenu();
    buildEditMenus();
    buildServiceMenu();
    buildHelpMenu();
    buildToolBar(window);
}

void MainCommands::buildFileMenu()
{
    // slot returns a reference into m_menus, so the chained assignment both stores the menu under
    // its role and keeps it in a local for adding items.
    QMenu* N1 = slot(FileMenu) = topMenu(m_menuBar, "N1", QStringLiteral("Файл"));
    slot(New) = item(N1, "N2", QStringLiteral("Создать"), QKeySequence(QStringLiteral("Ctrl+N")));
    slot(Open) = item(N1, "N3", QStringLiteral("Открыть"), QKeySequence(QStringLiteral("Ctrl+O")));
    slot(Save) = item(N1, "N4", QStringLiteral("Сохранить"), QKeySequence(QStringLiteral("Ctrl+S")));
    slot(SaveAs) = item(N1, "N5", QStringLiteral("Сохранить как..."));
    N1->addSeparator();
    QMenu* N6 = slot(ExportMenu) = submenu(N1, "N6", QStringLiteral("Экспорт в..."));
    slot(ExportWord) = item(N6, "MicrosoftOfficeWord1", QStringLiteral("&Документ Microsoft Word"));
    slot(ExportPdf) = item(N6, "PDF2", QStringLiteral("Документ PDF"));
    N1->addSeparator();
    slot(Preview) = item(N1, "N8", QStringLiteral("Предварительный просмотр"));
    slot(PageSetup) = item(N1, "N23", QStringLiteral("Параметры страницы..."));
    slot(Print) = item(N1, "N9", QStringLiteral("Печать..."), QKeySequence(QStringLiteral("Ctrl+P")));
    N1->addSeparator();
    // Exit is the only File item enabled from the start.
    slot(Exit) = item(N1, "N11", QStringLiteral("Выход"), {}, true);

    // Icons and tooltips are put on the actions themselves, so the toolbar buttons that later
    // share these actions show them. File items that are not on the toolbar get none.
    const auto decorate = [this](Id id, const char* icon, const QString& toolTip) {
        action(id)->setIcon(Artwork::icon(QString::fromLatin1(icon)));
        action(id)->setToolTip(toolTip);
    };
    decorate(New, "document-new", QStringLiteral("Создать новую технологическую карту"));
    decorate(Open, "document-open", QStringLiteral("Открыть технологическую карту"));
    decorate(Save, "document-save", QStringLiteral("Сохранить технологическую карту"));
    decorate(Preview, "document-print-preview", QStringLiteral("Предварительный просмотр перед печатью"));
    decorate(Print, "document-print", QStringLiteral("Вывести технологичекую карту на печать"));
}

void MainCommands::buildEditMenus()
{
    QMenu* N12 = slot(EditMenu) = topMenu(m_menuBar, "N12", QStringLiteral("Правка"));
    // These slots hold provisional items. useEditActions later replaces each one with the editor's
    // action and reuses the names given here.
    slot(Undo) = item(N12, "EditUndo1", QStringLiteral("Отменить"), QKeySequence(QStringLiteral("Ctrl+Z")));
    slot(Redo) = item(N12, "EditRedo1", QStringLiteral("Повторить"), QKeySequence(QStringLiteral("Ctrl+Y")));
    N12->addSeparator();
    slot(Cut) = item(N12, "EditCut1", QStringLiteral("Вырезать"), QKeySequence(QStringLiteral("Ctrl+X")));
    slot(Copy) = item(N12, "EditCopy1", QStringLiteral("Копировать"), QKeySequence(QStringLiteral("Ctrl+C")));
    slot(Paste) = item(N12, "EditPaste1", QStringLiteral("Вставить"), QKeySequence(QStringLiteral("Ctrl+V")));
    N12->addSeparator();
    slot(SelectAll) =
        item(N12, "EditSelectAll1", QStringLiteral("Выделить всё"), QKeySequence(QStringLiteral("Ctrl+A")));
    N12->addSeparator();
    slot(Find) = item(N12, "EditFind1", QStringLiteral("Найти..."), QKeySequence(QStringLiteral("Ctrl+F")));
    slot(FindNext) =
        item(N12, "EditFindNext1", QStringLiteral("Найти далее"), QKeySequence(QStringLiteral("F3")));
    slot(Replace) =
        item(N12, "EditReplace1", QStringLiteral("Заменить..."), QKeySequence(QStringLiteral("Ctrl+H")));

    QMenu* N182 = slot(InsertMenu) = topMenu(m_menuBar, "N182", QStringLiteral("Вставка"));
    slot(InsertPicture) = item(N182, "InsertPicture1", QStringLiteral("Рисунок..."));
    slot(InsertHyperlink) = item(N182, "InsertHyperlink1", QStringLiteral("Гиперссылка..."));
    slot(InsertFile) = item(N182, "InsertFile1", QStringLiteral("Файл..."));
    slot(InsertSymbol) = item(N182, "InsertSymbol1", QStringLiteral("Символ..."));
}

void MainCommands::useEditActions(rt::EditActions& edit)
{
    // The menus' own items are gone by now (the menus were refilled with
    // the editor's actions), so the names come from this table.
    using E = rt::EditActions;
    // Each row ties a role to the editor's id and to the object name of the item it replaces. The
    // size 13 must be raised with any added row, or the initializer no longer compiles.
    const std::array<std::tuple<Id, E::Id, const char*>, 13> items = {{
        {Undo, E::Undo, "EditUndo1"},
        {Redo, E::Redo, "EditRedo1"},
        {Cut, E::Cut, "EditCut1"},
        {Copy, E::Copy, "EditCopy1"},
        {Paste, E::Paste, "EditPaste1"},
        {SelectAll, E::SelectAll, "EditSelectAll1"},
        {Find, E::Find, "EditFind1"},
        {FindNext, E::FindNext, "EditFindNext1"},
        {Replace, E::Replace, "EditReplace1"},
        {InsertPicture, E::InsertPicture, "InsertPicture1"},
        {InsertHyperlink, E::InsertHyperlink, "InsertHyperlink1"},
        {InsertFile, E::InsertFile, "InsertFile1"},
        {InsertSymbol, E::InsertSymbol, "InsertSymbol1"},
    }};
    for (const auto& [id, editId, name] : items) {
        // From here on action(id) returns the editor's action, which then takes the replaced
        // item's name. Pointers to these slots taken before this call still refer to the old
        // items.
        slot(id) = edit.action(editId);
        action(id)->setObjectName(QString::fromLatin1(name));
    }
}

void MainCommands::buildServiceMenu()
{
    QMenu* N184 = slot(ServiceMenu) = topMenu(m_menuBar, "N184", QStringLiteral("Сервис"));
    // The table and phrase-list submenus sit inside Сервис, each under its own MenuId.
    QMenu* N186 = slot(TableMenu) = submenu(N184, "N186", QStringLiteral("Настройка таблицы"));
    slot(TableBorders) = item(N186, "N187", QStringLiteral("Настройка границ и фона"));
    slot(TableFont) = item(N186, "N188", QStringLiteral("Шрифт и начертание"));

    QMenu* N189 = slot(PhraseListsMenu) = submenu(N184, "N189", QStringLiteral("Настройка меню заполнения"));
    slot(EditStagePhrases) = item(N189, "N190", QStringLiteral("Этапы урока"));
    slot(EditTeacherPhrases) = item(N189, "N191", QStringLiteral("Деятельность учителя"));
    slot(EditPupilPhrases) = item(N189, "N192", QStringLiteral("Деятельность учащихся"));
    slot(EditPersonalPhrases) = item(N189, "N193", QStringLiteral("Личностные результаты"));
    slot(EditRegulativePhrases) = item(N189, "N194", QStringLiteral("Регулятивные результаты"));
    slot(EditCognitivePhrases) = item(N189, "N195", QStringLiteral("Познавательные результаты"));
    slot(EditCommunicativePhrases) = item(N189, "N196", QStringLiteral("Коммуникативные результаты"));

    slot(TitleTemplate) = item(N184, "N22", QStringLiteral("Настройка шаблона титульного листа"));
    N184->addSeparator();
    // These two planning items get a tooltip here but no icon. MainPlanning gives
    // StagesByLessonType its icon when it wires the item.
    slot(StagesByLessonType) = item(N184, "StagesByLessonType1", QStringLiteral("Этапы по типу урока…"));
    action(StagesByLessonType)->setToolTip(QStringLiteral("Заполнить таблицу этапами урока по типу урока"));
    slot(CheckCard) = item(N184, "CheckCard1", QStringLiteral("Проверить карту…"));
    action(CheckCard)->setToolTip(QStringLiteral("Найти незаполненные поля, этапы без времени, "
                                                 "незапланированные УУД и ошибки в словах"));
    N184->addSeparator();
    slot(CheckUpdatesOnStart) = item(N184, "N24", QStringLiteral("Проверять обновления при загрузке"));
    // A check item that is also disabled at creation. Its checked state is neither read nor stored
    // here.
    action(CheckUpdatesOnStart)->setCheckable(true);

    QMenu* N25 = slot(AutoSaveMenu) =
        submenu(N184, "N25", QStringLiteral("Выполнять периодические автосохранения"));
    slot(AutoSave5) = item(N25, "N51", QStringLiteral("Каждые 5 минут"));
    slot(AutoSave10) = item(N25, "N101", QStringLiteral("Каждые 10 минут"));
    slot(AutoSave15) = item(N25, "N151", QStringLiteral("Каждые 15 минут"));
    slot(AutoSave30) = item(N25, "N301", QStringLiteral("Каждые 30 минут"));
    slot(AutoSaveNever) = item(N25, "N26", QStringLiteral("Никогда"));
    // The group is parented to this object, not to a menu, and governs checking only. The items
    // stay in the autosave submenu.
    m_autoSaveIntervals = new QActionGroup(this);
    m_autoSaveIntervals->setObjectName(QStringLiteral("AutoSaveIntervals"));
    // ExclusiveOptional keeps at most one interval checked and, unlike Exclusive, lets the checked
    // item be unchecked, leaving none checked. Clicking "Каждые 5 минут" twice is an example.
    m_autoSaveIntervals->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (Id id : {AutoSave5, AutoSave10, AutoSave15, AutoSave30, AutoSaveNever}) {
        action(id)->setCheckable(true);
        m_autoSaveIntervals->addAction(action(id));
    }
}

void MainCommands::buildHelpMenu()
{
    QMenu* N19 = slot(HelpMenu) = topMenu(m_menuBar, "N19", QStringLiteral("Справка"));
    // Help and About are enabled at once but are not connected here.
    slot(Help) = item(N19, "N20", QStringLiteral("Вызов справки"), {}, true);
    slot(About) = item(N19, "N21", QStringLiteral("О программе"), {}, true);
    // The icon and tooltip show on the toolbar's Help button, which shares this action.
    action(Help)->setIcon(Artwork::icon(QStringLiteral("help-contents")));
    action(Help)->setToolTip(QStringLiteral("Показать справку по программе Веленор"));
}

void MainCommands::buildToolBar(QMainWindow* window)
{
    m_toolBar = new QToolBar(window);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setWindowTitle(QStringLiteral("Панель инструментов"));
    m_toolBar->setIconSize(QSize(32, 32));
    // Fixed at the top: not movable, not floatable. With context menus prevented, right-clicking
    // it gives no menu.
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window->addToolBar(Qt::TopToolBarArea, m_toolBar);

    // addAction creates a QToolButton for the action. widgetForAction returns that button so it
    // can be named; New, for example, becomes "ToolButton1".
    auto button = [this](Id id, const char* name) {
        m_toolBar->addAction(action(id));
        m_toolBar->widgetForAction(action(id))->setObjectName(QString::fromLatin1(name));
    };
    // Separators are actions too, and naming them keeps the numbered sequence of names unbroken
    // (ToolButton4, 6, 9).
    auto separator = [this](const char* name) {
        m_toolBar->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    button(New, "ToolButton1");
    button(Open, "ToolButton2");
    button(Save, "ToolButton3");
    separator("ToolButton4");

    // The drop-down is parented to the window and holds its own two export items, separate from
    // the File menu's export items, so each pair is enabled and connected on its own.
    QMenu* dropDown = slot(ExportButtonMenu) = new QMenu(window);
    dropDown->setObjectName(QStringLiteral("MenuButtonExport"));
    slot(ExportWordButton) = item(dropDown, "ExportWord1", QStringLiteral("Экспортировать в Word"));
    slot(ExportPdfButton) = item(dropDown, "ExportPdf1", QStringLiteral("Экспортировать в PDF"));
    dropDown->setDefaultAction(action(ExportWordButton));
    // The button's own action is parented to this object and starts disabled like the menu items.
    QAction* exportAction = slot(ExportButton) =
        new QAction(Artwork::icon(QStringLiteral("document-export")), QStringLiteral("Экспорт"), this);
    exportAction->setObjectName(QStringLiteral("ExportButtonAction"));
    exportAction->setToolTip(QStringLiteral("Экспорт технологической карты в Word или PDF"));
    exportAction->setMenu(dropDown);
    exportAction->setEnabled(false);
    button(ExportButton, "ToolButton5");
    // Gets the button that button() just made. If it is not a QToolButton, m_exportButton stays
    // null and the popup mode is not set.
    m_exportButton = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(exportAction));
    if (m_exportButton)
        m_exportButton->setPopupMode(QToolButton::MenuButtonPopup);
    separator("ToolButton6");

    button(Preview, "ToolButton7");
    button(Print, "ToolButton8");
    separator("ToolButton9");
    button(Help, "ToolButton10");
}

QList<QPair<QAction*, int>> MainCommands::autoSaveItems() const
{
    // The pairs follow the menu order, and the minutes are fixed here, with 0 for Никогда. A
    // caller maps a checked action to its interval, for example action(AutoSave15) to 15.
    return {{action(AutoSave5), 5},
            {action(AutoSave10), 10},
            {action(AutoSave15), 15},
            {action(AutoSave30), 30},
            {action(AutoSaveNever), 0}};
}
