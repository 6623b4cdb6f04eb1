#pragma once

#include <QColor>
#include <QToolButton>

class Dialogs;

namespace rt {

class ColorMenu;

// A button showing a colour that opens a ColorMenu to change it (dialogs
// such as the table properties use it for border and background colours).
class ColorButton : public QToolButton
{
    Q_OBJECT

public:
    ColorButton(Dialogs& dialogs, const QString& noColorText, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    ColorMenu* colorMenu() const { return m_menu; }

Q_SIGNALS:
    void colorChanged(const QColor& color);

private:
    void updateLook();

    ColorMenu* m_menu;
    QColor m_color;
    QString m_noColorText;
};

} // namespace rt
