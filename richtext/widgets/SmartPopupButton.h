#pragma once

#include <QToolButton>

namespace rt {

// The small drop-down button that the table grid editor shows in the cell
// being edited, below its text; a click pops its menu up just below it.
class SmartPopupButton : public QToolButton
{
    Q_OBJECT

public:
    explicit SmartPopupButton(QWidget* parent = nullptr);

    // Places the button at the bottom right of `content` (viewport
    // coordinates), in the `room` kept below the text there.
    void placeBelowText(const QRect& content, int room);

    QSize sizeHint() const override;
};

} // namespace rt
