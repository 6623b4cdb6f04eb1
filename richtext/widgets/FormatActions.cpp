/*
 * Creates the formatting QActions, the colour and list menus, and on request font and size combo
 * boxes, all acting on one EditorTarget. Each command hands a style change to the target's
 * formatSelection, then focuses the editor and calls updateStates. updateStates runs on every
 * stateChanged from the target. It re-reads the current text, paragraph and list styles to set the
 * enabled and checked states and the combo box texts, blocking signals while it does so.
 * dialogFinished and fontBoxApplied are emitted once a menu, dialog or box has finished, so that
 * callers can react.
 */
#include "richtext/widgets/FormatActions.h"

#include "desktop/Dialogs.h"
#include "richtext/formats/DocumentFormat.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/widgets/ActionIcons.h"
#include "richtext/widgets/ColorMenu.h"
#include "richtext/widgets/EditorTarget.h"
#include "richtext/widgets/ListSettingsDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCursor>
#include <QDoubleValidator>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace rt {

namespace {

// One static Russian locale is shared by size display, validation and parsing, so sizes use a
// decimal comma everywhere.
const QLocale& russian()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

QString sizeText(double pt)
{
    // Rounds to one decimal, and 'g' with six digits drops trailing zeros: 10.25 becomes
    // round(102.5)/10 = 10.3, shown as "10,3", and 12.0 is shown as "12".
    return russian().toString(std::round(pt * 10) / 10, 'g', 6);
}

// The default numbering and bullets, as the toggles apply them.
ListStyle defaultList(ListKind kind)
{
    // Only the kind is set; every other list field keeps the ListStyle defaults.
    ListStyle s;
    s.kind = kind;
    return s;
}

} // namespace

QString FormatActions::sizeErrorText()
{
    // The maximum comes from DocumentFormat and is formatted the same way as the box texts.
    return QStringLiteral("Размер шрифта должен быть числом от 1 до %1.")
        .arg(sizeText(DocumentFormat::maxFontSizePt));
}

FormatActions::FormatActions(EditorTarget& target, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_target(target), m_dialogs(dialogs)
{
    make(FontSizeUp, QStringLiteral("&Увеличить размер шрифта"), QStringLiteral("format-font-size-more"),
         QStringLiteral("Увеличить размер шрифта на единицу"), QKeySequence(QStringLiteral("Ctrl+]")));
    make(FontSizeDown, QStringLiteral("У&меньшить размер шрифта"), QStringLiteral("format-font-size-less"),
         QStringLiteral("Уменьшить размер шрифта на единицу"), QKeySequence(QStringLiteral("Ctrl+[")));
    make(TextColor, QStringLiteral("&Цвет шрифта"), QStringLiteral("format-text-color"),
         QStringLiteral("Цвет шрифта"));
    make(TextBackColor, QStringLiteral("Цвет &фона текста"), QStringLiteral("format-fill-color"),
         QStringLiteral("Цвет фона текста"));
    make(Bold, QStringLiteral("&Полужирный"), QStringLiteral("format-text-bold"),
         QStringLiteral("Полужирный"), QKeySequence(QStringLiteral("Ctrl+B")));
    make(Italic, QStringLiteral("&Курсив"), QStringLiteral("format-text-italic"), QStringLiteral("Курсив"),
         QKeySequence(QStringLiteral("Ctrl+I")));
    make(Underline, QStringLiteral("Под&чёркнутый"), QStringLiteral("format-text-underline"),
         QStringLiteral("Подчёркнутый"), QKeySequence(QStringLiteral("Ctrl+U")));
    make(Subscript, QStringLiteral("&Нижний индекс"), QStringLiteral("format-text-subscript"),
         QStringLiteral("Нижний индекс"), QKeySequence(QStringLiteral("Ctrl+=")));
    make(Superscript, QStringLiteral("&Верхний индекс"), QStringLiteral("format-text-superscript"),
         QStringLiteral("Верхний индекс"), QKeySequence(QStringLiteral("Ctrl+Shift++")));
    make(Numbering, QStringLiteral("&Нумерованный список"), QStringLiteral("format-list-ordered"),
         QStringLiteral("Нумерованный список"));
    make(Bullets, QStringLiteral("&Маркированный список"), QStringLiteral("format-list-unordered"),
         QStringLiteral("Маркированный список"));
    make(ListSettings, QStringLiteral("Настроить список..."), QStringLiteral("sovarel-list-settings"),
         QStringLiteral("Настроить список"));
    make(AlignLeft, QStringLiteral("По &левому краю"), QStringLiteral("format-justify-left"),
         QStringLiteral("Текст по левому краю"), QKeySequence(QStringLiteral("Ctrl+L")));
    make(AlignCenter, QStringLiteral("По &центру"), QStringLiteral("format-justify-center"),
         QStringLiteral("Текст по центру"), QKeySequence(QStringLiteral("Ctrl+E")));
    make(AlignRight, QStringLiteral("По &правому краю"), QStringLiteral("format-justify-right"),
         QStringLiteral("Текст по правому краю"), QKeySequence(QStringLiteral("Ctrl+R")));
    make(AlignJustify, QStringLiteral("По &ширине"), QStringLiteral("format-justify-fill"),
         QStringLiteral("Текст по ширине"), QKeySequence(QStringLiteral("Ctrl+J")));

    // These actions show an on/off state that updateStates keeps in step with the caret.
    for (Id id : {Bold, Italic, Underline, Subscript, Superscript, Numbering, Bullets, AlignLeft, AlignCenter,
                  AlignRight, AlignJustify})
        action(id)->setCheckable(true);
    // An action group is exclusive by default, so checking one alignment unchecks the other three.
    m_alignGroup = new QActionGroup(this);
    for (Id id : {AlignLeft, AlignCenter, AlignRight, AlignJustify})
        m_alignGroup->addAction(action(id));

    // The colour menus have no parent and are deleted in the destructor.
    m_textColorMenu = new ColorMenu(dialogs, QString());
    m_backColorMenu = new ColorMenu(dialogs, QStringLiteral("Нет заливки"));
    m_textColorMenu->setObjectName(QStringLiteral("TextColorMenu"));
    m_backColorMenu->setObjectName(QStringLiteral("TextBackColorMenu"));
    action(TextColor)->setMenu(m_textColorMenu);
    action(TextBackColor)->setMenu(m_backColorMenu);
    connect(m_textColorMenu, &ColorMenu::colorChosen, this, &FormatActions::applyTextColor);
    connect(m_backColorMenu, &ColorMenu::colorChosen, this, &FormatActions::applyBackColor);
    connect(m_textColorMenu, &ColorMenu::finished, this,
            [this] { Q_EMIT dialogFinished(action(TextColor)); });
    connect(m_backColorMenu, &ColorMenu::finished, this,
            [this] { Q_EMIT dialogFinished(action(TextBackColor)); });
    // The first icons use the member colours' initial values.
    updateColorIcon(TextColor, m_textColor);
    updateColorIcon(TextBackColor, m_backColor);

    // Both list actions share one menu, so each one offers the list settings entry.
    m_listMenu = new QMenu;
    m_listMenu->setObjectName(QStringLiteral("ListMenu"));
    m_listMenu->addAction(action(ListSettings));
    action(Numbering)->setMenu(m_listMenu);
    action(Bullets)->setMenu(m_listMenu);

    connect(action(FontSizeUp), &QAction::triggered, this, [this] { changeFontSize(1); });
    connect(action(FontSizeDown), &QAction::triggered, this, [this] { changeFontSize(-1); });
    connect(action(TextColor), &QAction::triggered, this, [this] { popUpColorMenu(TextColor); });
    connect(action(TextBackColor), &QAction::triggered, this, [this] { popUpColorMenu(TextBackColor); });
    connect(action(Bold), &QAction::triggered, this, &FormatActions::toggleBold);
    connect(action(Italic), &QAction::triggered, this, &FormatActions::toggleItalic);
    connect(action(Underline), &QAction::triggered, this, &FormatActions::toggleUnderline);
    connect(action(Subscript), &QAction::triggered, this,
            [this] { toggleScript(ScriptPosition::Subscript); });
    connect(action(Superscript), &QAction::triggered, this,
            [this] { toggleScript(ScriptPosition::Superscript); });
    connect(action(Numbering), &QAction::triggered, this, [this] { toggleList(ListKind::Decimal); });
    connect(action(Bullets), &QAction::triggered, this, [this] { toggleList(ListKind::Bullet); });
    connect(action(ListSettings), &QAction::triggered, this, &FormatActions::showListSettings);
    connect(action(AlignLeft), &QAction::triggered, this, [this] { setAlignment(HAlign::Left); });
    connect(action(AlignCenter), &QAction::triggered, this, [this] { setAlignment(HAlign::Center); });
    connect(action(AlignRight), &QAction::triggered, this, [this] { setAlignment(HAlign::Right); });
    connect(action(AlignJustify), &QAction::triggered, this, [this] { setAlignment(HAlign::Justify); });

    // The initial updateStates call sets the actions' first state before any stateChanged arrives.
    connect(&target, &EditorTarget::stateChanged, this, &FormatActions::updateStates);
    updateStates();
}

FormatActions::~FormatActions()
{
    // Menus without a parent widget: owned here.
    delete m_textColorMenu;
    delete m_backColorMenu;
    delete m_listMenu;
}

QAction* FormatActions::make(Id id, const QString& text, const QString& icon, const QString& tip,
                             const QKeySequence& shortcut)
{
    auto* a = new QAction(ActionIcons::icon(icon), text, this);
    if (!tip.isEmpty())
        a->setToolTip(tip);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // The action is stored in slot id, where the loops and updateStates find it later.
    m_actions[std::size_t(id)] = a;
    return a;
}

ColorMenu* FormatActions::colorMenu(Id id) const
{
    return id == TextColor ? m_textColorMenu : id == TextBackColor ? m_backColorMenu : nullptr;
}

void FormatActions::updateColorIcon(Id id, const QColor& color)
{
    const QString name =
        id == TextColor ? QStringLiteral("format-text-color") : QStringLiteral("format-fill-color");
    const QIcon base = ActionIcons::icon(name);
    QIcon icon;
    // The icon is rebuilt at four sizes; a size the base icon cannot supply is skipped.
    for (int size : {16, 22, 24, 32}) {
        QPixmap pm = base.pixmap(size, size);
        if (pm.isNull())
            continue;
        QPainter p(&pm);
        // The bar is a fifth of the size but at least 3 pixels: 16 gives 3, 22 and 24 give 4, and
        // 32 gives 6. It spans the width less 1 pixel on each side, at the bottom.
        const int bar = std::max(3, size / 5);
        // The bar shows the colour a click on the palette's last choice gives.
        p.fillRect(QRect(1, size - bar, size - 2, bar), color.isValid() ? color : QColor(Qt::white));
        p.end();
        icon.addPixmap(pm);
    }
    action(id)->setIcon(icon);
}

QFontComboBox* FormatActions::createFontBox(QWidget* parent)
{
    auto* box = new QFontComboBox(parent);
    // Editable with NoInsert, so a typed family is applied but never added to the list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setToolTip(QStringLiteral("Шрифт"));
    box->setMinimumContentsLength(14);
    // textActivated covers a pick from the list; returnPressed covers a name typed into the field.
    connect(box, &QComboBox::textActivated, this, [this](const QString& family) {
        applyFontFamily(family);
        Q_EMIT fontBoxApplied();
    });
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this, box] {
        applyFontFamily(box->currentText());
        Q_EMIT fontBoxApplied();
    });
    // Boxes are tracked as QPointers, so updateStates skips any that have been deleted; the call
    // here fills the new box at once.
    m_fontBoxes.append(box);
    updateStates();
    return box;
}

QComboBox* FormatActions::createSizeBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setToolTip(QStringLiteral("Размер шрифта"));
    for (int pt : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        box->addItem(QString::number(pt));
    // The validator limits typing to 1 up to the maximum with one decimal in Russian notation;
    // applySizeText still checks the parsed value again.
    auto* validator = new QDoubleValidator(1, DocumentFormat::maxFontSizePt, 1, box);
    validator->setLocale(russian());
    validator->setNotation(QDoubleValidator::StandardNotation);
    box->setValidator(validator);
    box->setMinimumContentsLength(4);
    connect(box, &QComboBox::textActivated, this,
            [this, box](const QString& text) { applySizeText(box, text); });
    connect(box->lineEdit(), &QLineEdit::returnPressed, this,
            [this, box] { applySizeText(box, box->currentText()); });
    m_sizeBoxes.append(box);
    updateStates();
    return box;
}

void FormatActions::applySizeText(QComboBox* box, const QString& text)
{
    bool ok = false;
    QString t = text.trimmed();
    // When the Russian parse fails, the text is parsed again in the C locale.
    double pt = russian().toDouble(t, &ok);
    if (!ok)
        pt = QLocale::c().toDouble(t, &ok);
    // A bad or out-of-range value gives a warning and a refresh of the boxes instead of a change.
    if (!ok || pt < 1 || pt > DocumentFormat::maxFontSizePt) {
        m_dialogs.message(box, Dialogs::Icon::Warning, QStringLiteral("Размер шрифта"), sizeErrorText());
        updateStates();
        return;
    }
    applyFontSize(pt);
    Q_EMIT fontBoxApplied();
}

void FormatActions::applyText(const std::function<void(TextStyle&)>& change)
{
    // Nothing happens without a formattable target, and in that case the editor is not focused
    // either.
    if (!m_target.canFormat())
        return;
    // The TextStyle change is handed to StyleSheet::applyTextChange for the target's cursor.
    m_target.formatSelection([&](StyleSheet& sheet, QTextCursor& c) { sheet.applyTextChange(c, change); });
    m_target.focusEditor();
    updateStates();
}

void FormatActions::applyFontFamily(const QString& family)
{
    const QString f = family.trimmed();
    // An empty family, or one longer than maxNameLength, is silently ignored.
    if (f.isEmpty() || f.size() > DocumentFormat::maxNameLength)
        return;
    applyText([&](TextStyle& s) { s.family = f; });
}

void FormatActions::applyFontSize(double sizePt)
{
    // Rounded to one decimal, then clamped: 10.26 becomes 10.3 and 0.4 becomes 1.
    const double pt = std::clamp(std::round(sizePt * 10) / 10, 1.0, DocumentFormat::maxFontSizePt);
    applyText([&](TextStyle& s) { s.sizePt = pt; });
}

void FormatActions::changeFontSize(double deltaPt)
{
    // The step is added to the size the change receives and clamped, so 1.5 minus 1 gives 1, not
    // 0.5.
    applyText(
        [&](TextStyle& s) { s.sizePt = std::clamp(s.sizePt + deltaPt, 1.0, DocumentFormat::maxFontSizePt); });
}

void FormatActions::applyTextColor(const QColor& color)
{
    // An invalid text colour becomes black, which is also remembered for the icon bar.
    const QColor c = color.isValid() ? color : QColor(Qt::black);
    m_textColor = c;
    updateColorIcon(TextColor, c);
    applyText([&](TextStyle& s) { s.color = c; });
}

void FormatActions::applyBackColor(const QColor& color)
{
    // The background keeps an invalid colour as it is, and the icon bar then shows white.
    m_backColor = color;
    updateColorIcon(TextBackColor, color);
    applyText([&](TextStyle& s) { s.background = color; });
}

void FormatActions::toggleBold()
{
    // The new value is the opposite of the style at the current position, and the whole selection
    // gets it.
    const bool on = !m_target.currentTextStyle().bold;
    applyText([on](TextStyle& s) { s.bold = on; });
}

void FormatActions::toggleItalic()
{
    const bool on = !m_target.currentTextStyle().italic;
    applyText([on](TextStyle& s) { s.italic = on; });
}

void FormatActions::toggleUnderline()
{
    const bool on = !m_target.currentTextStyle().underline;
    applyText([on](TextStyle& s) { s.underline = on; });
}

void FormatActions::toggleScript(ScriptPosition script)
{
    // Choosing the script already in effect returns to Normal; choosing the other one switches to
    // it directly.
    const ScriptPosition next =
        m_target.currentTextStyle().script == script ? ScriptPosition::Normal : script;
    applyText([next](TextStyle& s) { s.script = next; });
}

void FormatActions::toggleList(ListKind kind)
{
    if (!m_target.canFormat())
        return;
    const std::optional<ListStyle> current = m_target.currentListStyle();
    const bool bullets = kind == ListKind::Bullet;
    // A list is removed only when the current list matches the requested kind: any non-bullet kind
    // counts as numbering. For example, Bullets on a Decimal list applies bullets, while Bullets
    // on a bullet list removes it.
    const bool remove = current && (current->kind == ListKind::Bullet) == bullets;
    const ListStyle style = defaultList(kind);
    m_target.formatSelection([&](StyleSheet& sheet, QTextCursor& c) {
        if (remove)
            sheet.removeList(c);
        else
            sheet.applyList(c, sheet.findOrAppendList(style));
    });
    m_target.focusEditor();
    updateStates();
}

void FormatActions::showListSettings()
{
    if (m_target.canFormat()) {
        ListSettingsDialog dialog(m_target.widget());
        // The dialog starts from the current list, or from the default decimal list when there is
        // none.
        dialog.setListStyle(m_target.currentListStyle().value_or(defaultList(ListKind::Decimal)));
        if (m_dialogs.exec(&dialog) == QDialog::Accepted) {
            const ListStyle style = dialog.listStyle();
            m_target.formatSelection([&](StyleSheet& sheet, QTextCursor& c) {
                sheet.applyList(c, sheet.findOrAppendList(style), true);
            });
            m_target.focusEditor();
            updateStates();
        }
    }
    // Emitted even when formatting is impossible or the dialog is cancelled.
    Q_EMIT dialogFinished(action(ListSettings));
}

void FormatActions::setAlignment(HAlign align)
{
    if (!m_target.canFormat())
        return;
    m_target.formatSelection([&](StyleSheet& sheet, QTextCursor& c) {
        // Only the alignment changes; the paragraph's other settings are left alone.
        sheet.applyParaChange(c, [align](ParaStyle& p) { p.align = align; });
    });
    m_target.focusEditor();
    updateStates();
}

void FormatActions::popUpColorMenu(Id id)
{
    ColorMenu* menu = colorMenu(id);
    // The menu pops up at the mouse position, unless a visible tool button shows this action, in
    // which case it pops up just below that button.
    QPoint at = QCursor::pos();
    for (QObject* o : action(id)->associatedObjects()) {
        auto* button = qobject_cast<QToolButton*>(o);
        if (button && button->isVisible()) {
            at = button->mapToGlobal(QPoint(0, button->height()));
            break;
        }
    }
    menu->popup(at);
}

void FormatActions::updateStates()
{
    const bool can = m_target.canFormat();
    // All actions are enabled or disabled together.
    for (QAction* a : m_actions)
        a->setEnabled(can);
    const TextStyle text = m_target.currentTextStyle();
    const ParaStyle para = m_target.currentParaStyle();
    const std::optional<ListStyle> list = m_target.currentListStyle();
    auto check = [&](Id id, bool on) {
        // Blocking keeps the action's signals quiet while its state is synchronised.
        const QSignalBlocker blocker(action(id));
        // When formatting is impossible, every toggle shows unchecked.
        action(id)->setChecked(can && on);
    };
    check(Bold, text.bold);
    check(Italic, text.italic);
    check(Underline, text.underline);
    check(Subscript, text.script == ScriptPosition::Subscript);
    check(Superscript, text.script == ScriptPosition::Superscript);
    // Any list kind other than Bullet checks the numbering toggle.
    check(Numbering, list && list->kind != ListKind::Bullet);
    check(Bullets, list && list->kind == ListKind::Bullet);
    check(AlignLeft, para.align == HAlign::Left);
    check(AlignCenter, para.align == HAlign::Center);
    check(AlignRight, para.align == HAlign::Right);
    check(AlignJustify, para.align == HAlign::Justify);

    for (const QPointer<QFontComboBox>& box : m_fontBoxes) {
        if (!box)
            continue;
        box->setEnabled(can);
        // A box the user is typing in is left alone, so the text being typed is not overwritten.
        if (box->hasFocus() && box->lineEdit()->isModified())
            continue; // the user is typing a family
        const QSignalBlocker blocker(box.data());
        // A case-insensitive match selects the list entry; the edit text is set to the family
        // either way, or cleared when formatting is impossible.
        const int i = box->findText(text.family, Qt::MatchFixedString);
        if (i >= 0)
            box->setCurrentIndex(i);
        box->setEditText(can ? text.family : QString());
    }
    for (const QPointer<QComboBox>& box : m_sizeBoxes) {
        if (!box)
            continue;
        box->setEnabled(can);
        if (box->hasFocus() && box->lineEdit()->isModified())
            continue;
        const QSignalBlocker blocker(box.data());
        // The size box shows the current size in the same format as sizeText, or stays empty when
        // formatting is impossible.
        box->setEditText(can ? sizeText(text.sizePt) : QString());
    }
}

} // namespace rt
