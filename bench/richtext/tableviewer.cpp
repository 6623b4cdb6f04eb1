// Shows the table grid editor with a generated lesson table (for looking at
// it under a display). Options: --stages N, --edit R,C (start editing a
// cell and show the smart-popup button), --select R1,C1,R2,C2, --scroll Y,
// --shot FILE (save a picture of the window and quit), --dialog NAME (with
// --shot: a picture of one of the formatting dialogs: symbol, hyperlink,
// find, replace, list, table, font), --template (the title template bar).
// The window carries the editing and formatting tool bars over the table.
#include "bench/common/LessonTableGenerator.h"
#include "desktop/Dialogs.h"
#include "richtext/widgets/EditActions.h"
#include "richtext/widgets/FindReplaceDialog.h"
#include "richtext/widgets/FormatActions.h"
#include "richtext/widgets/FormatToolBar.h"
#include "richtext/widgets/HyperlinkDialog.h"
#include "richtext/widgets/ListSettingsDialog.h"
#include "richtext/widgets/NoEffectsFontDialog.h"
#include "richtext/widgets/SymbolDialog.h"
#include "richtext/widgets/TableContextMenu.h"
#include "richtext/widgets/TableEditor.h"
#include "richtext/widgets/TableEditorTarget.h"
#include "richtext/widgets/TablePropertiesDialog.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the argument that follows the given option, or an empty string when the option is
    // absent or is the last argument; for `--stages 5`, value("--stages") gives "5".
    auto value = [&](const QString& name) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    benchgen::LessonTableShape shape;
    // Without --stages the generator's default shape is kept; an argument that is not a number
    // makes toInt() give 0.
    if (!value(QStringLiteral("--stages")).isEmpty())
        shape.stages = value(QStringLiteral("--stages")).toInt();

    QMainWindow window;
    window.resize(1500, 950);
    // The window is the parent and setCentralWidget takes ownership, so the window deletes the
    // editor; the reference only spares pointer syntax below.
    auto& editor = *new rt::TableEditor(&window);
    editor.setObjectName(QStringLiteral("RichViewEdit1"));
    window.setCentralWidget(&editor);
    editor.loadDocument(benchgen::makeLessonTable(shape));
    // Header cells and stage numbers are not for typing, as in the card.
    const auto guard = [](int row, int col) { return row >= 3 && col != 0; };
    // One guard feeds both the editor's own cell-editing veto and, below, the target's cell
    // filter, so typing and the tool-bar actions refuse the same cells: rows 0 to 2 and column 0.
    editor.setCellEditingHandler([guard](int row, int col, bool& allow) { allow = guard(row, col); });

    QtDialogs dialogs;
    rt::TableEditorTarget target(&editor);
    target.setCellFilter(guard);
    rt::EditActions edit(target, dialogs);
    rt::FormatActions format(target, dialogs);
    // Row commands only act from row 3 on, the same first body row the guard allows.
    edit.setRowFilter([](int row) { return row >= 3; });
    rt::TableContextMenu::install(&editor, edit);
    // With --template a single template bar replaces the two table bars; otherwise the edit bar
    // sits above the format bar, with the tool-bar break between them.
    if (args.contains(QStringLiteral("--template"))) {
        auto* bar = window.addToolBar(QStringLiteral("ToolBar3"));
        bar->setObjectName(QStringLiteral("ToolBar3"));
        rt::FormatToolBar::fillTemplateBar(bar, edit, format);
    } else {
        auto* bar2 = window.addToolBar(QStringLiteral("ToolBar2"));
        bar2->setObjectName(QStringLiteral("ToolBar2"));
        rt::FormatToolBar::fillTableEditBar(bar2, edit);
        window.addToolBarBreak();
        auto* bar3 = window.addToolBar(QStringLiteral("ToolBar3"));
        bar3->setObjectName(QStringLiteral("ToolBar3"));
        rt::FormatToolBar::fillTableFormatBar(bar3, format);
    }
    window.show();

    // The menu and icon live until main returns, and the lambda below captures them by reference.
    QMenu menu;
    menu.addAction(QStringLiteral("Организационный момент"));
    menu.addAction(QStringLiteral("Актуализация знаний"));
    const QIcon icon = app.style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    // Every caret move made while a cell is being edited shows the smart-popup button again with
    // this menu; outside editing nothing is shown.
    QObject::connect(&editor, &rt::TableEditor::caretMoved, &editor, [&] {
        if (editor.isEditing())
            editor.showSmartPopup(&menu, icon);
    });

    // A value beyond the scroll bar's current range is clamped to it by QAbstractSlider.
    if (!value(QStringLiteral("--scroll")).isEmpty())
        editor.verticalScrollBar()->setValue(value(QStringLiteral("--scroll")).toInt());
    // split() of an empty string gives one element, so a missing --edit never reaches the
    // two-element case; "3,4" edits row 3, column 4.
    const QStringList editAt = value(QStringLiteral("--edit")).split(QLatin1Char(','));
    if (editAt.size() == 2) {
        editor.setFocus();
        editor.EditCell(editAt[0].toInt(), editAt[1].toInt());
        // Two word moves place the caret inside the cell's text instead of at its start.
        QTextCursor c = editor.textCursor();
        c.movePosition(QTextCursor::NextWord);
        c.movePosition(QTextCursor::NextWord);
        editor.setTextCursor(c);
    }
    const QStringList sel = value(QStringLiteral("--select")).split(QLatin1Char(','));
    // Only a list of four numbers selects: first corner row and column, then the opposite corner's
    // row and column.
    if (sel.size() == 4)
        editor.selectCells(sel[0].toInt(), sel[1].toInt(), sel[2].toInt(), sel[3].toInt());
    const QString shot = value(QStringLiteral("--shot"));
    const QString dialogName = value(QStringLiteral("--dialog"));
    // At most one dialog is built; an unknown or missing --dialog name leaves it null, and then
    // the window itself is shown and captured.
    std::unique_ptr<QDialog> dialog;
    std::unique_ptr<rt::TextFinder> finder;
    if (dialogName == QLatin1String("symbol")) {
        dialog = std::make_unique<rt::SymbolDialog>(QStringLiteral("Times New Roman"), &window);
    } else if (dialogName == QLatin1String("hyperlink")) {
        auto* d = new rt::HyperlinkDialog(dialogs, &window);
        d->setLinkText(QStringLiteral("Единая коллекция ЦОР"));
        d->setAddress(QStringLiteral("http://school-collection.edu.ru"));
        dialog.reset(d);
    } else if (dialogName == QLatin1String("find") || dialogName == QLatin1String("replace")) {
        // The find and replace dialogs both search through a TextFinder bound to the same table
        // target the actions use; only the mode differs.
        finder = std::make_unique<rt::TextFinder>(target);
        auto* d = new rt::FindReplaceDialog(dialogName == QLatin1String("find")
                                                ? rt::FindReplaceDialog::Mode::Find
                                                : rt::FindReplaceDialog::Mode::Replace,
                                            *finder, dialogs, &window);
        d->setSearch(QStringLiteral("урок"), {});
        dialog.reset(d);
    } else if (dialogName == QLatin1String("list")) {
        auto* d = new rt::ListSettingsDialog(&window);
        d->setListStyle(rt::ListStyle{});
        dialog.reset(d);
    } else if (dialogName == QLatin1String("table")) {
        auto* d = new rt::TablePropertiesDialog(dialogs, true, &window);
        // The table dialog starts from a description of the currently selected cells, so --select
        // decides what it shows.
        d->setChoice(rt::TablePropertiesDialog::describe(editor, editor.selectedCells()));
        dialog.reset(d);
    } else if (dialogName == QLatin1String("font")) {
        dialog =
            std::make_unique<rt::NoEffectsFontDialog>(QFont(QStringLiteral("Times New Roman"), 12), &window);
    }
    if (dialog)
        dialog->show();
    // With --shot, about 400 ms after this point and once the event loop runs, the shown dialog
    // (or the window when there is none) is rendered to the file and the application quits;
    // without --shot the window stays open.
    if (!shot.isEmpty()) {
        QTimer::singleShot(400, &app, [&] {
            (dialog ? static_cast<QWidget*>(dialog.get()) : &window)->grab().save(shot);
            app.quit();
        });
    }
    return app.exec();
}
