#pragma once

#include <QColor>
#include <QMenu>

class Dialogs;

namespace rt {

// The drop-down of a colour command: a palette of common colours, an
// optional "no colour" item, and "Другие цвета..." opening the colour
// dialog. finished() tells when the choice is over however it ended (a
// colour picked, the dialog closed, or the menu dismissed), for callers
// that must act once the user is done.
class ColorMenu : public QMenu
{
    Q_OBJECT

public:
    static QString otherColorsText() { return QStringLiteral("Другие цвета..."); }

    // `noColorText` names the item choosing no colour (an invalid QColor);
    // empty: no such item.
    ColorMenu(Dialogs& dialogs, const QString& noColorText, QWidget* parent = nullptr);

    // The colour marked in the palette and offered first by the dialog.
    void setCurrentColor(const QColor& color);
    QColor currentColor() const { return m_current; }

    // The palette's colours, row by row.
    static const QList<QColor>& paletteColors();

    // Picks a palette colour as a click on it does.
    void pick(const QColor& color);
    // Runs the colour dialog as "Другие цвета..." does.
    void chooseOther();

Q_SIGNALS:
    void colorChosen(const QColor& color);
    void finished();

private:
    void begin();
    void finish();

    Dialogs& m_dialogs;
    QColor m_current;
    bool m_pending = false; // a choice began and has not finished
    bool m_dialogOpen = false;
};

} // namespace rt
