/*
 * Seeds a QFont from text style `first`, using 10 pt when its size is not positive, and runs the
 * effect-free font dialog through Dialogs. On acceptance, both styles are rewritten by one shared
 * lambda inside an undo group and an item-modify bracket.
 */
#include "richtext/widgets/TableFontCommand.h"

#include "desktop/Dialogs.h"
#include "richtext/formats/DocumentFormat.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/widgets/NoEffectsFontDialog.h"
#include "richtext/widgets/TableEditor.h"

#include <QFont>

namespace rt {

bool TableFontCommand::run(TableEditor& table, Dialogs& dialogs, int first, int second, QWidget* parent)
{
    StyleSheet* sheet = table.styles();
    // An invalid `first` returns before any dialog is shown. An invalid `second` is simply skipped
    // by restyle.
    if (first < 0 || first >= sheet->textStyleCount())
        return false;
    const TextStyle initial = sheet->textStyle(first);
    QFont font(initial.family);
    font.setPointSizeF(initial.sizePt > 0 ? initial.sizePt : 10);
    font.setBold(initial.bold);
    font.setItalic(initial.italic);
    font.setUnderline(initial.underline);
    font.setStrikeOut(initial.strikeOut);

    NoEffectsFontDialog dialog(font, parent ? parent : &table);
    // A family the system only substitutes (Times New Roman shown as
    // Liberation Serif) must not be replaced by the substitute when the
    // user leaves the face alone.
    const QString shownFamily = dialog.chosenFont().family();
    const bool accepted = dialogs.exec(&dialog) == QDialog::Accepted;
    const QFont chosen = dialog.chosenFont();
    if (!accepted || chosen.family().isEmpty()) {
        // On cancel or an empty family, the command only repaints the viewport.
        table.viewport()->update();
        return false;
    }
    const QString family = chosen.family() == shownFamily ? initial.family : chosen.family();
    auto restyle = [&](int index) {
        if (index < 0 || index >= sheet->textStyleCount())
            return;
        TextStyle s = sheet->textStyle(index);
        s.family = family;
        if (chosen.pointSizeF() > 0)
            s.sizePt = std::min(chosen.pointSizeF(), DocumentFormat::maxFontSizePt);
        s.bold = chosen.bold();
        s.italic = chosen.italic();
        sheet->setTextStyle(index, s);
    };
    TableEditor::UndoGroup group(&table);
    table.BeginItemModify();
    restyle(first);
    // When both indices name the same style, it is written once.
    if (second != first)
        restyle(second);
    table.EndItemModify();
    return true;
}

} // namespace rt
