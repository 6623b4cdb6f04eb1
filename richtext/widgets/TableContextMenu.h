#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QPoint;

namespace rt {

class EditActions;
class SpellChecker;
class TableEditor;

// The context menu of the table grid editor: spelling suggestions and
// "Добавить в словарь" for a misspelled word under the mouse, cut, copy,
// paste, the row commands the caller supplies, the vertical alignment of
// cells, deleting the selected rows, and the table's borders and
// background.
class TableContextMenu
{
public:
    // The caller's row commands, asked each time the menu opens.
    using RowCommands = std::function<QList<QAction*>()>;

    // Fills `menu` for a click at `globalPos`.
    static void fill(QMenu* menu, EditActions& actions, const QPoint& globalPos, const RowCommands& rows = {},
                     SpellChecker* checker = nullptr);
    // Shows the menu whenever the editor asks for its context menu.
    static void install(TableEditor* table, EditActions& actions, RowCommands rows = {},
                        SpellChecker* checker = nullptr);
};

} // namespace rt
