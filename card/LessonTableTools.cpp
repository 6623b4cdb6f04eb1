/*
 * Builds the "Таблица" tab's tools around the lesson table's editor: one spell checker, an editor
 * target that limits commands to cells `LessonTable::isEditableCell` accepts, edit and format
 * action sets on that target, two toolbars, two table-menu entries and a context menu. The
 * constructor creates the target before the two action sets because both take it by reference. It
 * then reroutes the "§" and delete-rows actions to this class and to the table. Live spelling is
 * attached through the editor's document hook. The font command reads the style of cell (0, 0) and
 * the "AutoTableStyle" style.
 */
#include "LessonTableTools.h"

#include "LessonTable.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/widgets/ActionIcons.h"
#include "richtext/widgets/EditActions.h"
#include "richtext/widgets/FormatActions.h"
#include "richtext/widgets/FormatToolBar.h"
#include "richtext/widgets/SpellHighlighter.h"
#include "richtext/widgets/TableContextMenu.h"
#include "richtext/widgets/TableEditor.h"
#include "richtext/widgets/TableEditorTarget.h"
#include "richtext/widgets/TableFontCommand.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

LessonTableTools::LessonTableTools(LessonTable& table, Dialogs& dialogs, QWidget* barParent, QObject* parent)
    : QObject(parent), m_table(table), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("LessonTableTools"));
    // The checker is parented to this object. The edit actions, the context menu and every cell
    // highlighter all use this one instance.
    RVHunSpell1 = new rt::SpellChecker(this);
    RVHunSpell1->setObjectName(QStringLiteral("RVHunSpell1"));

    m_target = new rt::TableEditorTarget(table.RichViewEdit1, this);
    // Commands change only what the user may type into.
    m_target->setCellFilter(&LessonTable::isEditableCell);
    m_edit = new rt::EditActions(*m_target, dialogs, this);
    m_edit->setSpellChecker(RVHunSpell1);
    m_format = new rt::FormatActions(*m_target, dialogs, this);

    // "§" is the tab's own command: one undo step, inside the table only.
    QAction* paragraphSign = m_edit->action(rt::EditActions::InsertParagraphSign);
    // Drops every connection from the action to `m_edit`, so the default insertion no longer runs.
    // `ToolButton51Click` then performs it only while a cell is being edited.
    paragraphSign->disconnect(m_edit);
    connect(paragraphSign, &QAction::triggered, this, &LessonTableTools::ToolButton51Click);
    // "Удалить выделенные строки" renumbers the stages as the delete-row
    // button does, in one undo step.
    QAction* deleteRows = m_edit->action(rt::EditActions::DeleteSelectedRows);
    // Only this one connection is removed. Triggering now runs the table's own row deletion, which
    // keeps the header rows and renumbers the stages.
    disconnect(deleteRows, &QAction::triggered, m_edit, &rt::EditActions::deleteSelectedRows);
    connect(deleteRows, &QAction::triggered, &m_table, &LessonTable::DeleteSelectedRows);

    buildBars(barParent);
    buildTableMenu();
    buildContextMenu();
    startLiveSpelling();
}

LessonTableTools::~LessonTableTools() = default;

void LessonTableTools::buildBars(QWidget* barParent)
{
    // The bars are parented to `barParent`, so the tab owns and deletes them. They get fixed 20×20
    // icons and cannot be moved or floated.
    const auto bar = [barParent](const char* name) {
        auto* b = new QToolBar(barParent);
        b->setObjectName(QString::fromLatin1(name));
        b->setIconSize(QSize(20, 20));
        b->setMovable(false);
        b->setFloatable(false);
        return b;
    };
    ToolBar2 = bar("ToolBar2");
    ToolBar3 = bar("ToolBar3");
    rt::FormatToolBar::fillTableEditBar(ToolBar2, *m_edit);
    rt::FormatToolBar::fillTableFormatBar(ToolBar3, *m_format);
}

void LessonTableTools::buildTableMenu()
{
    QMenu* menu = m_table.TablePropMenu;
    N180 = menu->addAction(rt::ActionIcons::icon(QStringLiteral("sovarel-table-properties")),
                           QStringLiteral("Настройка границ и фона"));
    N180->setObjectName(QStringLiteral("N180"));
    // Triggering N180 triggers the edit set's table-properties action, so both run the same
    // command.
    connect(N180, &QAction::triggered, m_edit->action(rt::EditActions::TableProperties), &QAction::trigger);
    N181 = menu->addAction(rt::ActionIcons::icon(QStringLiteral("format-text-bold")),
                           QStringLiteral("Настройка шрифта"));
    N181->setObjectName(QStringLiteral("N181"));
    connect(N181, &QAction::triggered, this, &LessonTableTools::chooseTableFont);
}

void LessonTableTools::buildContextMenu()
{
    // The panel's row commands, offered in the context menu while the panel
    // offers them.
    m_addRow = new QAction(m_table.SpeedButton1->icon(), m_table.SpeedButton1->toolTip(), this);
    m_addRow->setObjectName(QStringLiteral("TableMenuAddRow"));
    connect(m_addRow, &QAction::triggered, &m_table, &LessonTable::SpeedButton1Click);
    m_deleteRow = new QAction(m_table.SpeedButton4->icon(), m_table.SpeedButton4->toolTip(), this);
    m_deleteRow->setObjectName(QStringLiteral("TableMenuDeleteRow"));
    connect(m_deleteRow, &QAction::triggered, &m_table, &LessonTable::SpeedButton4Click);
    rt::TableContextMenu::install(
        m_table.RichViewEdit1, *m_edit,
        [this] {
            // Each call of this callback copies the panel buttons' current enabled state. The menu
            // therefore allows a row command only when the panel's button does.
            m_addRow->setEnabled(m_table.SpeedButton1->isEnabled());
            m_deleteRow->setEnabled(m_table.SpeedButton4->isEnabled());
            return QList<QAction*>{m_addRow, m_deleteRow};
        },
        RVHunSpell1);
}

void LessonTableTools::startLiveSpelling()
{
    // Every cell document, those of a card loaded later included, gets its
    // own highlighter; all share the checker's cache.
    rt::SpellChecker* checker = RVHunSpell1;
    m_table.RichViewEdit1->setDocumentHook(
        [checker](QTextDocument* doc) { new rt::SpellHighlighter(doc, checker); });
}

void LessonTableTools::loadDictionaries(const QString& folder, const QString& userDictionary)
{
    RVHunSpell1->load(folder, userDictionary);
}

void LessonTableTools::fillMainMenus(QMenu* editMenu, QMenu* insertMenu)
{
    // The menus are cleared first, so repeated calls do not stack duplicate entries.
    editMenu->clear();
    insertMenu->clear();
    rt::FormatToolBar::fillEditMenu(editMenu, *m_edit);
    rt::FormatToolBar::fillInsertMenu(insertMenu, *m_edit);
}

int LessonTableTools::headerTextStyle() const
{
    rt::TableEditor* e = m_table.RichViewEdit1;
    // Without a table there is no cell (0, 0) to read.
    if (!e->hasTable())
        return -1;
    const rt::Body body = e->cellContent(0, 0);
    // Only the first paragraph block counts; non-paragraph blocks before it are skipped. For
    // example, an image block followed by a paragraph starting with text yields that text's style.
    // An empty first paragraph or a first item that is not text gives -1.
    for (const rt::Block& block : body) {
        if (!block.isParagraph())
            continue;
        for (const rt::Item& item : block.paragraph().items) {
            if (const auto* text = std::get_if<rt::TextItem>(&item))
                return text->styleNo;
            return -1; // the first item is no text
        }
        return -1;
    }
    return -1;
}

int LessonTableTools::autoTableStyle() const
{
    // A style found by name wins; `StyleAutoTableNum` is the fallback when no style has that name.
    const int byName = m_table.RichViewEdit1->styles()->findTextByName(QStringLiteral("AutoTableStyle"));
    return byName >= 0 ? byName : m_table.StyleAutoTableNum;
}

void LessonTableTools::chooseTableFont()
{
    rt::TableEditor* e = m_table.RichViewEdit1;
    if (!e->isEditing())
        return;
    const int header = headerTextStyle();
    // Without a header text style the dialog is not shown, but the viewport is repainted either
    // way.
    if (header >= 0)
        rt::TableFontCommand::run(*e, m_dialogs, header, autoTableStyle(), e->window());
    e->viewport()->update();
}

void LessonTableTools::ToolButton51Click()
{
    // Outside cell editing the click does nothing, even though the action itself stays
    // triggerable.
    if (!m_table.RichViewEdit1->isEditing())
        return;
    m_edit->insertParagraphSign();
}
