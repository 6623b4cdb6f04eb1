/*
 * Builds and shows the context menu of the table grid editor. fill refreshes the enabled state of
 * the shared edit actions, then adds spelling entries when the click lands in the open cell
 * editor, followed by the clipboard, row, alignment, delete and table-property commands. install
 * connects the editor's request signal so that each request creates a fresh menu that deletes
 * itself once closed.
 */
#include "richtext/widgets/TableContextMenu.h"

#include "richtext/spelling/SpellChecker.h"
#include "richtext/widgets/EditActions.h"
#include "richtext/widgets/EditorTarget.h"
#include "richtext/widgets/RichTextEdit.h"
#include "richtext/widgets/SpellContextMenu.h"
#include "richtext/widgets/TableEditor.h"

#include <QMenu>

namespace rt {

void TableContextMenu::fill(QMenu* menu, EditActions& actions, const QPoint& globalPos,
                            const RowCommands& rows, SpellChecker* checker)
{
    using E = EditActions;
    // States are refreshed first because the alignment submenu below copies its enabled state from
    // an action.
    actions.updateStates();
    TableEditor* table = actions.target().table();
    // Spelling entries appear only while a cell is being edited and the click falls inside that
    // editor's viewport, mapped to a position in the edited cell's document.
    if (checker && table && table->isEditing()) {
        RichTextEdit* editor = table->cellEditor();
        const QPoint local = editor->viewport()->mapFromGlobal(globalPos);
        if (editor->viewport()->rect().contains(local)) {
            const int position = editor->documentPositionAt(local);
            SpellContextMenu::addToMenu(menu, *checker, editor->document(), position);
        }
    }
    menu->addAction(actions.action(E::Cut));
    menu->addAction(actions.action(E::Copy));
    menu->addAction(actions.action(E::Paste));
    // The row commands are fetched again every time the menu opens. An empty callback, or an empty
    // list, adds neither the commands nor their separator.
    const QList<QAction*> rowCommands = rows ? rows() : QList<QAction*>();
    if (!rowCommands.isEmpty()) {
        menu->addSeparator();
        menu->addActions(rowCommands);
    }
    menu->addSeparator();
    QMenu* valign = menu->addMenu(QStringLiteral("Выравнивание в ячейке"));
    valign->setObjectName(QStringLiteral("CellVAlignMenu"));
    for (E::Id id : {E::VAlignDefault, E::VAlignTop, E::VAlignMiddle, E::VAlignBottom})
        valign->addAction(actions.action(id));
    // The whole submenu is enabled or disabled together with the default-alignment action.
    valign->setEnabled(actions.action(E::VAlignDefault)->isEnabled());
    menu->addAction(actions.action(E::DeleteSelectedRows));
    menu->addSeparator();
    menu->addAction(actions.action(E::TableProperties));
}

void TableContextMenu::install(TableEditor* table, EditActions& actions, RowCommands rows,
                               SpellChecker* checker)
{
    // If the checker is destroyed while the connection lives, the QPointer goes null, and fill
    // then skips the spelling entries.
    QPointer<SpellChecker> spell(checker);
    // Using actions as the context object breaks the connection when the actions object is
    // destroyed, so the lambda never reaches a dangling reference.
    QObject::connect(table, &TableEditor::contextMenuRequested, &actions,
                     [table, &actions, rows = std::move(rows), spell](const QPoint& globalPos) {
                         auto* menu = new QMenu(table);
                         menu->setObjectName(QStringLiteral("TableContextMenu"));
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         fill(menu, actions, globalPos, rows, spell.data());
                         menu->popup(globalPos);
                     });
}

} // namespace rt
