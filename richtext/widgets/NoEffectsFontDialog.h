#pragma once

#include <QFontDialog>

namespace rt {

// The font dialog without its effects part: the user chooses the face,
// the style (regular, bold, italic, bold italic) and the size; underline,
// strike-out and colour are not offered and pass through unchanged.
class NoEffectsFontDialog : public QFontDialog
{
    Q_OBJECT

public:
    explicit NoEffectsFontDialog(const QFont& initial, QWidget* parent = nullptr);

    // The font chosen (also before the dialog was closed).
    QFont chosenFont() const { return currentFont(); }
};

} // namespace rt
