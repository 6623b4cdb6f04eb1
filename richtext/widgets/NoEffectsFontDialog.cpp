#include "richtext/widgets/NoEffectsFontDialog.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>

namespace rt {

NoEffectsFontDialog::NoEffectsFontDialog(const QFont& initial, QWidget* parent) : QFontDialog(parent)
{
    setObjectName(QStringLiteral("FDMainTable"));
    // Qt's own dialog: a platform one could not have its effects hidden.
    setOption(QFontDialog::DontUseNativeDialog);
    setWindowTitle(QStringLiteral("Шрифт"));
    // A face the system only substitutes (Times New Roman drawn with
    // Liberation Serif) is not in the list: show the face actually drawn.
    QFont shown = initial;
    shown.setFamily(QFontInfo(initial).family());
    setCurrentFont(shown);
    // The effects (strike-out, underline) sit in the group box holding the
    // dialog's check boxes.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget()))
            group->hide();
        else
            box->hide();
    }
}

} // namespace rt
