/*
 * Converts the Qt formats at formatCursor() into the model's text, paragraph and list styles,
 * using the style sheet for text. It also hands focus back to the target's widget. A null cursor
 * yields default styles or no list style.
 */
#include "richtext/widgets/EditorTarget.h"

#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"

#include <QTextBlock>
#include <QTextList>
#include <QWidget>

namespace rt {

namespace {

// The format of the first selected character rather than of the one before
// the selection; the caret keeps its typing format.
QTextCursor probe(QTextCursor c)
{
    // charFormat reads the character before the cursor. With a selection, stepping one past the
    // start reads the first selected character. At the end of a block the cursor stays put, so an
    // empty selected paragraph reads the format there.
    if (c.hasSelection()) {
        const int start = c.selectionStart();
        c.setPosition(start);
        if (!c.atBlockEnd())
            c.movePosition(QTextCursor::NextCharacter);
    }
    return c;
}

} // namespace

TextStyle EditorTarget::currentTextStyle() const
{
    const QTextCursor c = formatCursor();
    const StyleSheet* sheet = styles();
    // Without a cursor or a style sheet, a default-constructed style is returned.
    if (c.isNull() || !sheet)
        return TextStyle();
    const QTextCharFormat f = probe(c).charFormat();
    // The base style is the sheet's text style found from the format's index; textStyleFromFormat
    // then builds the result from this format and that base.
    return textStyleFromFormat(f, sheet->textStyle(textIndexOf(f)));
}

ParaStyle EditorTarget::currentParaStyle() const
{
    const QTextCursor c = formatCursor();
    return c.isNull() ? ParaStyle() : paraStyleFromFormat(c.blockFormat());
}

std::optional<ListStyle> EditorTarget::currentListStyle() const
{
    const QTextCursor c = formatCursor();
    // A paragraph outside any list yields nullopt.
    if (c.isNull() || !c.block().textList())
        return std::nullopt;
    return listStyleFromFormat(c.block().textList()->format());
}

void EditorTarget::focusEditor() const
{
    // Does nothing when the target has no widget.
    if (QWidget* w = widget())
        w->setFocus(Qt::OtherFocusReason);
}

} // namespace rt
