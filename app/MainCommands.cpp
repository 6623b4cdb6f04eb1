#include "MainCommands.h"

#include "Artwork.h"
#include "richtext/widgets/EditActions.h"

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
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    action->setEnabled(enabled);
    return action;
}

QMenu* submenu(QMenu* parent, const char* name, const QString& title)
{
    QMenu* menu = parent->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    return menu;
}

QMenu* topMenu(QMenuBar* bar, const char* name, const QString& title)
{
    QMenu* menu = bar->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    return menu;
}

} // namespace

MainCommands::MainCommands(QMainWindow* window) : QObject(window)
{
    setObjectName(QStringLiteral("MainCommands"));
    MainMenu1 = new QMenuBar(window);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    window->setMenuBar(MainMenu1);

    buildFileMenu();
    buildEditMenus();
    buildServiceMenu();
    buildHelpMenu();
    buildToolBar(window);
}

void MainCommands::buildFileMenu()
{
    N1 = topMenu(MainMenu1, "N1", QStringLiteral("Файл"));
    N2 = item(N1, "N2", QStringLiteral("Создать"), QKeySequence(QStringLiteral("Ctrl+N")));
    N3 = item(N1, "N3", QStringLiteral("Открыть"), QKeySequence(QStringLiteral("Ctrl+O")));
    N4 = item(N1, "N4", QStringLiteral("Сохранить"), QKeySequence(QStringLiteral("Ctrl+S")));
    N5 = item(N1, "N5", QStringLiteral("Сохранить как..."));
    N1->addSeparator();
    N6 = submenu(N1, "N6", QStringLiteral("Экспорт в..."));
    MicrosoftOfficeWord1 = item(N6, "MicrosoftOfficeWord1", QStringLiteral("&Документ Microsoft Word"));
    PDF2 = item(N6, "PDF2", QStringLiteral("Документ PDF"));
    N1->addSeparator();
    N8 = item(N1, "N8", QStringLiteral("Предварительный просмотр"));
    N23 = item(N1, "N23", QStringLiteral("Параметры страницы..."));
    N9 = item(N1, "N9", QStringLiteral("Печать..."), QKeySequence(QStringLiteral("Ctrl+P")));
    N1->addSeparator();
    N11 = item(N1, "N11", QStringLiteral("Выход"), {}, true);

    N2->setIcon(Artwork::icon(QStringLiteral("document-new")));
    N2->setToolTip(QStringLiteral("Создать новую технологическую карту"));
    N3->setIcon(Artwork::icon(QStringLiteral("document-open")));
    N3->setToolTip(QStringLiteral("Открыть технологическую карту"));
    N4->setIcon(Artwork::icon(QStringLiteral("document-save")));
    N4->setToolTip(QStringLiteral("Сохранить технологическую карту"));
    N8->setIcon(Artwork::icon(QStringLiteral("document-print-preview")));
    N8->setToolTip(QStringLiteral("Предварительный просмотр перед печатью"));
    N9->setIcon(Artwork::icon(QStringLiteral("document-print")));
    N9->setToolTip(QStringLiteral("Вывести технологичекую карту на печать"));
}

void MainCommands::buildEditMenus()
{
    N12 = topMenu(MainMenu1, "N12", QStringLiteral("Правка"));
    EditUndo1 = item(N12, "EditUndo1", QStringLiteral("Отменить"), QKeySequence(QStringLiteral("Ctrl+Z")));
    EditRedo1 = item(N12, "EditRedo1", QStringLiteral("Повторить"), QKeySequence(QStringLiteral("Ctrl+Y")));
    N12->addSeparator();
    EditCut1 = item(N12, "EditCut1", QStringLiteral("Вырезать"), QKeySequence(QStringLiteral("Ctrl+X")));
    EditCopy1 = item(N12, "EditCopy1", QStringLiteral("Копировать"), QKeySequence(QStringLiteral("Ctrl+C")));
    EditPaste1 = item(N12, "EditPaste1", QStringLiteral("Вставить"), QKeySequence(QStringLiteral("Ctrl+V")));
    N12->addSeparator();
    EditSelectAll1 =
        item(N12, "EditSelectAll1", QStringLiteral("Выделить всё"), QKeySequence(QStringLiteral("Ctrl+A")));
    N12->addSeparator();
    EditFind1 = item(N12, "EditFind1", QStringLiteral("Найти..."), QKeySequence(QStringLiteral("Ctrl+F")));
    EditFindNext1 =
        item(N12, "EditFindNext1", QStringLiteral("Найти далее"), QKeySequence(QStringLiteral("F3")));
    EditReplace1 =
        item(N12, "EditReplace1", QStringLiteral("Заменить..."), QKeySequence(QStringLiteral("Ctrl+H")));

    N182 = topMenu(MainMenu1, "N182", QStringLiteral("Вставка"));
    InsertPicture1 = item(N182, "InsertPicture1", QStringLiteral("Рисунок..."));
    InsertHyperlink1 = item(N182, "InsertHyperlink1", QStringLiteral("Гиперссылка..."));
    InsertFile1 = item(N182, "InsertFile1", QStringLiteral("Файл..."));
    InsertSymbol1 = item(N182, "InsertSymbol1", QStringLiteral("Символ..."));
}

void MainCommands::useEditActions(rt::EditActions& edit)
{
    using E = rt::EditActions;
    const std::array<std::tuple<QAction**, E::Id, const char*>, 13> items = {{
        {&EditUndo1, E::Undo, "EditUndo1"},
        {&EditRedo1, E::Redo, "EditRedo1"},
        {&EditCut1, E::Cut, "EditCut1"},
        {&EditCopy1, E::Copy, "EditCopy1"},
        {&EditPaste1, E::Paste, "EditPaste1"},
        {&EditSelectAll1, E::SelectAll, "EditSelectAll1"},
        {&EditFind1, E::Find, "EditFind1"},
        {&EditFindNext1, E::FindNext, "EditFindNext1"},
        {&EditReplace1, E::Replace, "EditReplace1"},
        {&InsertPicture1, E::InsertPicture, "InsertPicture1"},
        {&InsertHyperlink1, E::InsertHyperlink, "InsertHyperlink1"},
        {&InsertFile1, E::InsertFile, "InsertFile1"},
        {&InsertSymbol1, E::InsertSymbol, "InsertSymbol1"},
    }};
    for (const auto& [item, id, name] : items) {
        *item = edit.action(id);
        (*item)->setObjectName(QString::fromLatin1(name));
    }
}

void MainCommands::buildServiceMenu()
{
    N184 = topMenu(MainMenu1, "N184", QStringLiteral("Сервис"));
    N186 = submenu(N184, "N186", QStringLiteral("Настройка таблицы"));
    N187 = item(N186, "N187", QStringLiteral("Настройка границ и фона"));
    N188 = item(N186, "N188", QStringLiteral("Шрифт и начертание"));

    N189 = submenu(N184, "N189", QStringLiteral("Настройка меню заполнения"));
    N190 = item(N189, "N190", QStringLiteral("Этапы урока"));
    N191 = item(N189, "N191", QStringLiteral("Деятельность учителя"));
    N192 = item(N189, "N192", QStringLiteral("Деятельность учащихся"));
    N193 = item(N189, "N193", QStringLiteral("Личностные результаты"));
    N194 = item(N189, "N194", QStringLiteral("Регулятивные результаты"));
    N195 = item(N189, "N195", QStringLiteral("Познавательные результаты"));
    N196 = item(N189, "N196", QStringLiteral("Коммуникативные результаты"));

    N22 = item(N184, "N22", QStringLiteral("Настройка шаблона титульного листа"));
    N184->addSeparator();
    StagesByLessonType1 = item(N184, "StagesByLessonType1", QStringLiteral("Этапы по типу урока…"));
    StagesByLessonType1->setToolTip(QStringLiteral("Заполнить таблицу этапами урока по типу урока"));
    CheckCard1 = item(N184, "CheckCard1", QStringLiteral("Проверить карту…"));
    CheckCard1->setToolTip(QStringLiteral("Найти незаполненные поля, этапы без времени, "
                                          "незапланированные УУД и ошибки в словах"));
    N184->addSeparator();
    N24 = item(N184, "N24", QStringLiteral("Проверять обновления при загрузке"));
    N24->setCheckable(true);

    N25 = submenu(N184, "N25", QStringLiteral("Выполнять периодические автосохранения"));
    N51 = item(N25, "N51", QStringLiteral("Каждые 5 минут"));
    N101 = item(N25, "N101", QStringLiteral("Каждые 10 минут"));
    N151 = item(N25, "N151", QStringLiteral("Каждые 15 минут"));
    N301 = item(N25, "N301", QStringLiteral("Каждые 30 минут"));
    N26 = item(N25, "N26", QStringLiteral("Никогда"));
    AutoSaveIntervals = new QActionGroup(this);
    AutoSaveIntervals->setObjectName(QStringLiteral("AutoSaveIntervals"));
    AutoSaveIntervals->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {N51, N101, N151, N301, N26}) {
        a->setCheckable(true);
        AutoSaveIntervals->addAction(a);
    }
}

void MainCommands::buildHelpMenu()
{
    N19 = topMenu(MainMenu1, "N19", QStringLiteral("Справка"));
    N20 = item(N19, "N20", QStringLiteral("Вызов справки"), {}, true);
    N21 = item(N19, "N21", QStringLiteral("О программе"), {}, true);
    N20->setIcon(Artwork::icon(QStringLiteral("help-contents")));
    N20->setToolTip(QStringLiteral("Показать справку по программе Веленор"));
}

void MainCommands::buildToolBar(QMainWindow* window)
{
    ToolBar1 = new QToolBar(window);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setWindowTitle(QStringLiteral("Панель инструментов"));
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window->addToolBar(Qt::TopToolBarArea, ToolBar1);

    auto button = [this](QAction* action, const char* name) {
        ToolBar1->addAction(action);
        ToolBar1->widgetForAction(action)->setObjectName(QString::fromLatin1(name));
    };
    auto separator = [this](const char* name) {
        ToolBar1->addSeparator()->setObjectName(QString::fromLatin1(name));
    };

    button(N2, "ToolButton1");
    button(N3, "ToolButton2");
    button(N4, "ToolButton3");
    separator("ToolButton4");

    MenuButtonExport = new QMenu(window);
    MenuButtonExport->setObjectName(QStringLiteral("MenuButtonExport"));
    ExportWord1 = item(MenuButtonExport, "ExportWord1", QStringLiteral("Экспортировать в Word"));
    ExportPdf1 = item(MenuButtonExport, "ExportPdf1", QStringLiteral("Экспортировать в PDF"));
    MenuButtonExport->setDefaultAction(ExportWord1);
    ExportButtonAction =
        new QAction(Artwork::icon(QStringLiteral("document-export")), QStringLiteral("Экспорт"), this);
    ExportButtonAction->setObjectName(QStringLiteral("ExportButtonAction"));
    ExportButtonAction->setToolTip(QStringLiteral("Экспорт технологической карты в Word или PDF"));
    ExportButtonAction->setMenu(MenuButtonExport);
    ExportButtonAction->setEnabled(false);
    button(ExportButtonAction, "ToolButton5");
    ToolButton5 = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(ExportButtonAction));
    if (ToolButton5)
        ToolButton5->setPopupMode(QToolButton::MenuButtonPopup);
    separator("ToolButton6");

    button(N8, "ToolButton7");
    button(N9, "ToolButton8");
    separator("ToolButton9");
    button(N20, "ToolButton10");
}

QList<QPair<QAction*, int>> MainCommands::autoSaveItems() const
{
    return {{N51, 5}, {N101, 10}, {N151, 15}, {N301, 30}, {N26, 0}};
}
