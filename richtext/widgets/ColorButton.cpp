/*
 * A tool button showing a colour as a swatch with its hex name, changed through its ColorMenu. The
 * menu's choice comes back through setColor, which keeps button and menu in step and emits
 * colorChanged only when the colour differs.
 */
#include "richtext/widgets/ColorButton.h"

#include "richtext/widgets/ColorMenu.h"

#include <QPainter>

namespace rt {

ColorButton::ColorButton(Dialogs& dialogs, const QString& noColorText, QWidget* parent)
    : QToolButton(parent), m_menu(new ColorMenu(dialogs, noColorText, this)), m_noColorText(noColorText)
{
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(130);
    connect(m_menu, &ColorMenu::colorChosen, this, &ColorButton::setColor);
    updateLook();
}

void ColorButton::setColor(const QColor& color)
{
    // Compared before assigning: setting the same colour again still redraws and updates the menu
    // but emits nothing.
    const bool changed = color != m_color;
    m_color = color;
    m_menu->setCurrentColor(color);
    updateLook();
    if (changed)
        Q_EMIT colorChanged(color);
}

void ColorButton::updateLook()
{
    QPixmap pm(28, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(110, 110, 110));
    if (m_color.isValid()) {
        p.setBrush(m_color);
        p.drawRect(0, 0, 27, 13);
    } else {
        p.setBrush(Qt::white);
        p.drawRect(0, 0, 27, 13);
        p.setPen(QPen(QColor(200, 0, 0), 1.5));
        p.drawLine(2, 12, 25, 1);
    }
    setIcon(QIcon(pm));
    setIconSize(pm.size());
    setText(m_color.isValid() ? m_color.name().toUpper() : m_noColorText);
}

} // namespace rt
