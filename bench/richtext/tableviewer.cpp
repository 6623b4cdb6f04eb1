// Shows the table grid editor with a generated lesson table (for looking at
// it under a display). Options: --stages N, --edit R,C (start editing a
// cell and show the smart-popup button), --select R1,C1,R2,C2, --scroll Y,
// --shot FILE (save a picture of the window and quit).
#include "bench/common/LessonTableGenerator.h"
#include "richtext/TableEditor.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto value = [&](const QString& name) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    benchgen::LessonTableSpec spec;
    if (!value(QStringLiteral("--stages")).isEmpty())
        spec.stages = value(QStringLiteral("--stages")).toInt();

    rt::TableEditor editor;
    editor.setObjectName(QStringLiteral("RichViewEdit1"));
    editor.resize(1500, 950);
    editor.loadDocument(benchgen::makeLessonTable(spec));
    // Header cells and stage numbers are not for typing, as in the card.
    editor.setCellEditingHandler([](int row, int col, bool& allow) { allow = row >= 3 && col != 0; });
    editor.show();

    QMenu menu;
    menu.addAction(QStringLiteral("Организационный момент"));
    menu.addAction(QStringLiteral("Актуализация знаний"));
    const QIcon icon = app.style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    QObject::connect(&editor, &rt::TableEditor::caretMoved, &editor, [&] {
        if (editor.isEditing())
            editor.showSmartPopup(&menu, icon);
    });

    if (!value(QStringLiteral("--scroll")).isEmpty())
        editor.verticalScrollBar()->setValue(value(QStringLiteral("--scroll")).toInt());
    const QStringList edit = value(QStringLiteral("--edit")).split(QLatin1Char(','));
    if (edit.size() == 2) {
        editor.setFocus();
        editor.EditCell(edit[0].toInt(), edit[1].toInt());
        QTextCursor c = editor.textCursor();
        c.movePosition(QTextCursor::NextWord);
        c.movePosition(QTextCursor::NextWord);
        editor.setTextCursor(c);
    }
    const QStringList sel = value(QStringLiteral("--select")).split(QLatin1Char(','));
    if (sel.size() == 4)
        editor.selectCells(sel[0].toInt(), sel[1].toInt(), sel[2].toInt(), sel[3].toInt());
    const QString shot = value(QStringLiteral("--shot"));
    if (!shot.isEmpty()) {
        QTimer::singleShot(300, &app, [&] {
            editor.grab().save(shot);
            app.quit();
        });
    }
    return app.exec();
}
