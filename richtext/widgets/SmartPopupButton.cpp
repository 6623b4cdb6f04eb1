/*
 * A hidden, focusless, icon-only tool button whose menu opens on the first press. placeBelowText()
 * gives it its sizeHint() size and moves it into the strip kept under a cell's text.
 */
#include "richtext/widgets/SmartPopupButton.h"

namespace rt {

SmartPopupButton::SmartPopupButton(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("SmartPopupButton"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    setAutoRaise(false);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    hide();
}

QSize SmartPopupButton::sizeHint() const
{
    // Room for the 16x16 picture and the drop-down arrow.
    return QSize(30, 20);
}

void SmartPopupButton::placeBelowText(const QRect& content, int room)
{
    const QSize s = sizeHint();
    // The button is right-aligned to the content but never starts left of it. It is centred in the
    // bottom `room` pixels: room 24 and height 20 put it 2 px down, and a room smaller than the
    // button gives no offset.
    const int x = std::max(content.left(), content.right() + 1 - s.width());
    const int y = content.bottom() + 1 - room + std::max(0, (room - s.height()) / 2);
    setGeometry(QRect(QPoint(x, y), s));
}

} // namespace rt
