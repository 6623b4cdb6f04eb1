#pragma once

#include <QToolButton>

namespace rt {

// The small drop-down button that the table grid editor shows beside the
// caret; a click pops its menu up just below it.
class SmartPopupButton : public QToolButton
{
    Q_OBJECT

public:
    explicit SmartPopupButton(QWidget* parent = nullptr);

    // Places the button to the right of `caret` (viewport coordinates),
    // inside `bounds`.
    void placeBeside(const QRect& caret, const QRect& bounds);

    QSize sizeHint() const override;
};

} // namespace rt
