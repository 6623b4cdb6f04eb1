#pragma once

#include "richtext/model/Document.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class Dialogs;
class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QMenu;

namespace rt {

class ColorMenu;
class EditorTarget;

// The formatting commands of a rich-text editor: font face and size boxes,
// size up and down by one point, text and background colour (a palette
// drop-down with the colour dialog), bold, italic, underline, subscript,
// superscript, numbered and bulleted lists with the list settings dialog,
// and paragraph alignment. Every change goes through the editor's style
// sheet, so text keeps its styles by index. Checked states and the boxes
// follow the format at the caret.
class FormatActions : public QObject
{
    Q_OBJECT

public:
    enum Id {
        FontSizeUp,
        FontSizeDown,
        TextColor,
        TextBackColor,
        Bold,
        Italic,
        Underline,
        Subscript,
        Superscript,
        Numbering,
        Bullets,
        ListSettings,
        AlignLeft,
        AlignCenter,
        AlignRight,
        AlignJustify,
        IdCount
    };

    static QString sizeErrorText();

    FormatActions(EditorTarget& target, Dialogs& dialogs, QObject* parent = nullptr);
    ~FormatActions() override;

    QAction* action(Id id) const { return m_actions[std::size_t(id)]; }
    EditorTarget& target() const { return m_target; }
    // The drop-down of TextColor or TextBackColor.
    ColorMenu* colorMenu(Id id) const;
    // The drop-down of Numbering and Bullets (holding ListSettings).
    QMenu* listMenu() const { return m_listMenu; }

    // Boxes showing and setting the font face and size of the selection.
    QFontComboBox* createFontBox(QWidget* parent);
    QComboBox* createSizeBox(QWidget* parent);

    // The commands, as the actions and boxes run them.
    void applyFontFamily(const QString& family);
    void applyFontSize(double sizePt);
    void changeFontSize(double deltaPt);
    void applyTextColor(const QColor& color);
    void applyBackColor(const QColor& color); // invalid: no background
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void toggleScript(ScriptPosition script);
    void toggleList(ListKind kind);
    void showListSettings();
    void setAlignment(HAlign align);

public Q_SLOTS:
    void updateStates();

Q_SIGNALS:
    // A command that shows a dialog or a picker is over: the list settings
    // dialog was closed, or the colour choice ended (colour picked, dialog
    // closed, or the palette dismissed).
    void dialogFinished(QAction* action);
    // A font face or size box applied its value.
    void fontBoxApplied();

private:
    QAction* make(Id id, const QString& text, const QString& icon, const QString& tip = QString(),
                  const QKeySequence& shortcut = QKeySequence());
    void applyText(const std::function<void(TextStyle&)>& change);
    void popUpColorMenu(Id id);
    void applySizeText(QComboBox* box, const QString& text);
    void updateColorIcon(Id id, const QColor& color);

    EditorTarget& m_target;
    Dialogs& m_dialogs;
    std::array<QAction*, IdCount> m_actions{};
    ColorMenu* m_textColorMenu = nullptr;
    ColorMenu* m_backColorMenu = nullptr;
    QMenu* m_listMenu = nullptr;
    QActionGroup* m_alignGroup = nullptr;
    QList<QPointer<QFontComboBox>> m_fontBoxes;
    QList<QPointer<QComboBox>> m_sizeBoxes;
    QColor m_textColor = QColor(Qt::red);
    QColor m_backColor = QColor(Qt::yellow);
};

} // namespace rt
