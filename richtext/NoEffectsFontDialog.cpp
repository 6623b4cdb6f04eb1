#include "NoEffectsFontDialog.h"

#include <QCheckBox>
#include <QGroupBox>

namespace rt {

NoEffectsFontDialog::NoEffectsFontDialog(const QFont& initial, QWidget* parent) : QFontDialog(parent)
{
    setObjectName(QStringLiteral("FDMainTable"));
    // Qt's own dialog: a platform one could not have its effects hidden.
    setOption(QFontDialog::DontUseNativeDialog);
    setWindowTitle(QStringLiteral("Шрифт"));
    setCurrentFont(initial);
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
