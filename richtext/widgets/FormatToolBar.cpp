/*
 * Places the editor's shared editing and formatting actions on tool bars and menus in fixed
 * orders. Each tool bar entry goes through add, which lets the bar create a button for the action,
 * finds that button with widgetForAction and, when a name is given, sets its object name. addColor
 * and addList take the same path and then change the button's popup mode. The QAction objects are
 * shared, so a text or hint set on one, as fillTemplateBar does, shows in every bar and menu that
 * holds it. Checked state, enabled state and shortcuts are shared the same way. The font face and
 * size boxes are not shared: FormatActions makes a new pair for each bar that asks.
 */
#include "richtext/widgets/FormatToolBar.h"

#include "richtext/widgets/EditActions.h"
#include "richtext/widgets/FormatActions.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace rt {

namespace {

// Keeps a button from showing a hint (the undo button of the table bar has
// none, while its action keeps its text for the menus).
class NoToolTip : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true only for ToolTip events swallows them, so no hint pops up over the button;
    // every other event still reaches it.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

// Returns null when the bar's widget for the action is not a QToolButton, and every caller checks
// for that. An empty name leaves the button's object name as Qt set it.
QToolButton* add(QToolBar* bar, QAction* action, const QString& name = QString())
{
    bar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (button && !name.isEmpty())
        button->setObjectName(name);
    return button;
}

// With InstantPopup a press anywhere on the button opens the action's menu, the colour palette,
// instead of triggering the action.
void addColor(QToolBar* bar, QAction* action, const QString& name = QString())
{
    if (QToolButton* button = add(bar, action, name))
        button->setPopupMode(QToolButton::InstantPopup);
}

// With MenuButtonPopup the main part of the button triggers the action, toggling the list, while a
// separate arrow opens the drop-down that holds the list settings item.
void addList(QToolBar* bar, QAction* action, const QString& name = QString())
{
    if (QToolButton* button = add(bar, action, name))
        button->setPopupMode(QToolButton::MenuButtonPopup);
}

// Each call makes a new pair of boxes. Every bar filled here gets the same two object names, so a
// lookup by name has to start from the bar. FormatActions holds the boxes by QPointer, so a box
// deleted with its bar turns null there instead of dangling.
void addBoxes(QToolBar* bar, FormatActions& format)
{
    QFontComboBox* font = format.createFontBox(bar);
    font->setObjectName(QStringLiteral("RVFontComboBox1"));
    bar->addWidget(font);
    QComboBox* size = format.createSizeBox(bar);
    size->setObjectName(QStringLiteral("RVFontSizeComboBox1"));
    bar->addWidget(size);
}

} // namespace

void FormatToolBar::fillTableEditBar(QToolBar* bar, EditActions& edit)
{
    using E = EditActions;
    // The filter is parented to the undo button, so it is deleted with it. Only this bar's undo
    // button loses its hint.
    if (QToolButton* undo = add(bar, edit.action(E::Undo)))
        undo->installEventFilter(new NoToolTip(undo));
    add(bar, edit.action(E::Redo));
    bar->addSeparator();
    add(bar, edit.action(E::Cut));
    add(bar, edit.action(E::Copy));
    add(bar, edit.action(E::Paste));
    bar->addSeparator();
    add(bar, edit.action(E::InsertPicture));
    add(bar, edit.action(E::InsertHyperlink));
    // Only the paragraph sign and spelling buttons on this bar get names.
    add(bar, edit.action(E::InsertParagraphSign), QStringLiteral("ToolButton51"));
    add(bar, edit.action(E::InsertSymbol));
    bar->addSeparator();
    add(bar, edit.action(E::Find));
    add(bar, edit.action(E::Replace));
    bar->addSeparator();
    add(bar, edit.action(E::VAlignDefault));
    add(bar, edit.action(E::VAlignTop));
    add(bar, edit.action(E::VAlignMiddle));
    add(bar, edit.action(E::VAlignBottom));
    bar->addSeparator();
    add(bar, edit.action(E::ShowSpecialCharacters));
    add(bar, edit.action(E::Spelling), QStringLiteral("ToolButton61"));
}

// Same groups as the template bar, plus subscript and superscript, and with no button names.
void FormatToolBar::fillTableFormatBar(QToolBar* bar, FormatActions& format)
{
    using F = FormatActions;
    addBoxes(bar, format);
    add(bar, format.action(F::FontSizeUp));
    add(bar, format.action(F::FontSizeDown));
    bar->addSeparator();
    addColor(bar, format.action(F::TextColor));
    addColor(bar, format.action(F::TextBackColor));
    bar->addSeparator();
    add(bar, format.action(F::Bold));
    add(bar, format.action(F::Italic));
    add(bar, format.action(F::Underline));
    add(bar, format.action(F::Subscript));
    add(bar, format.action(F::Superscript));
    bar->addSeparator();
    addList(bar, format.action(F::Numbering));
    addList(bar, format.action(F::Bullets));
    bar->addSeparator();
    add(bar, format.action(F::AlignLeft));
    add(bar, format.action(F::AlignCenter));
    add(bar, format.action(F::AlignRight));
    add(bar, format.action(F::AlignJustify));
}

void FormatToolBar::fillEditMenu(QMenu* menu, EditActions& edit)
{
    using E = EditActions;
    // Menus take the same QAction objects as the bars, so a text or hint changed for one window
    // shows here too.
    menu->addAction(edit.action(E::Undo));
    menu->addAction(edit.action(E::Redo));
    menu->addSeparator();
    menu->addAction(edit.action(E::Cut));
    menu->addAction(edit.action(E::Copy));
    menu->addAction(edit.action(E::Paste));
    menu->addSeparator();
    menu->addAction(edit.action(E::SelectAll));
    menu->addSeparator();
    menu->addAction(edit.action(E::Find));
    menu->addAction(edit.action(E::FindNext));
    menu->addAction(edit.action(E::Replace));
}

void FormatToolBar::fillInsertMenu(QMenu* menu, EditActions& edit)
{
    using E = EditActions;
    menu->addAction(edit.action(E::InsertPicture));
    menu->addAction(edit.action(E::InsertHyperlink));
    menu->addAction(edit.action(E::InsertFile));
    menu->addAction(edit.action(E::InsertSymbol));
}

void FormatToolBar::fillTemplateBar(QToolBar* bar, EditActions& edit, FormatActions& format)
{
    using E = EditActions;
    using F = FormatActions;
    // The ampersand marks a menu mnemonic. The tool tip is set separately so the hint is exactly
    // this text and not one Qt derives from the action text.
    edit.action(E::Undo)->setText(QStringLiteral("&Отменить"));
    edit.action(E::Undo)->setToolTip(QStringLiteral("Отменить"));
    edit.action(E::Redo)->setText(QStringLiteral("Повторить"));
    edit.action(E::Redo)->setToolTip(QStringLiteral("Повторить"));
    // These hints replace the ones FormatActions gave, for every place this editor's actions
    // appear.
    format.action(F::FontSizeUp)->setToolTip(QStringLiteral("Увеличить размер"));
    format.action(F::FontSizeDown)->setToolTip(QStringLiteral("Уменьшить размер"));
    format.action(F::TextColor)->setToolTip(QStringLiteral("Цвет текста"));
    format.action(F::TextBackColor)->setToolTip(QStringLiteral("Цвет фона текста"));
    format.action(F::AlignLeft)->setToolTip(QStringLiteral("Выровнять по левому краю"));
    format.action(F::AlignCenter)->setToolTip(QStringLiteral("Выровнять по центру"));
    format.action(F::AlignRight)->setToolTip(QStringLiteral("Выровнять по правому краю"));
    format.action(F::AlignJustify)->setToolTip(QStringLiteral("Выровнять по ширине"));
    format.action(F::ListSettings)->setText(QStringLiteral("&Настроить список"));
    // ListSettings is not added to the bar. It sits in the lists' drop-down, and the name lets
    // code find it there.
    format.action(F::ListSettings)->setObjectName(QStringLiteral("N179"));

    // The names are set on the buttons created for this bar, so the same actions on other bars
    // keep their own names.
    add(bar, edit.action(E::Undo), QStringLiteral("ToolButton1"));
    add(bar, edit.action(E::Redo), QStringLiteral("ToolButton2"));
    bar->addSeparator();
    addBoxes(bar, format);
    add(bar, format.action(F::FontSizeUp), QStringLiteral("ToolButton26"));
    add(bar, format.action(F::FontSizeDown), QStringLiteral("ToolButton27"));
    bar->addSeparator();
    addColor(bar, format.action(F::TextColor), QStringLiteral("ToolButton29"));
    addColor(bar, format.action(F::TextBackColor), QStringLiteral("ToolButton30"));
    bar->addSeparator();
    add(bar, format.action(F::Bold), QStringLiteral("ToolButton40"));
    add(bar, format.action(F::Italic), QStringLiteral("ToolButton41"));
    add(bar, format.action(F::Underline), QStringLiteral("ToolButton42"));
    bar->addSeparator();
    addList(bar, format.action(F::Numbering), QStringLiteral("ToolButton38"));
    addList(bar, format.action(F::Bullets), QStringLiteral("ToolButton37"));
    bar->addSeparator();
    add(bar, format.action(F::AlignLeft), QStringLiteral("ToolButton32"));
    add(bar, format.action(F::AlignCenter), QStringLiteral("ToolButton33"));
    add(bar, format.action(F::AlignRight), QStringLiteral("ToolButton34"));
    add(bar, format.action(F::AlignJustify), QStringLiteral("ToolButton35"));
}

} // namespace rt
