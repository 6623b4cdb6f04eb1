/*
 * A tool button with a fixed 30x20 size hint that starts hidden and is placed beside a caret
 * rectangle, switching to the caret's left side when the right side lacks room.
 */
#include "SmartPopupButton.h"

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

void SmartPopupButton::placeBeside(const QRect& caret, const QRect& bounds)
{
    const QSize s = sizeHint();
    int x = caret.right() + 4;
    int y = caret.center().y() - s.height() / 2;
    // Example: caret x 100..101 and bounds right 120 give x 105, but 135 exceeds 120, so x becomes
    // 100 - 4 - 30 = 66, never less than bounds.left().
    if (x + s.width() > bounds.right())
        x = std::max(bounds.left(), caret.left() - 4 - s.width());
    // The upper limit is kept at or above bounds.top(), so std::clamp gets valid limits even when
    // bounds are shorter than the button.
    y = std::clamp(y, bounds.top(), std::max(bounds.top(), bounds.bottom() - s.height()));
    setGeometry(QRect(QPoint(x, y), s));
}

} // namespace rt
