#pragma once

#include "richtext/layout/MeasureUnit.h"
#include "richtext/layout/PageSetup.h"

#include <QDialog>

class Dialogs;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace rt {
class PagedView;
}

// The page setup dialog of the general view: paper (the nine sizes of the
// card's page settings), orientation and the four margins in the view's
// measuring unit. Margins that leave no text area are refused with a
// message and the dialog stays open.
class PageSetupDialog : public QDialog
{
    Q_OBJECT

public:
    PageSetupDialog(Dialogs& dialogs, const rt::PageSetup& setup, rt::MeasureUnit unit,
                    QWidget* parent = nullptr);

    QComboBox* PaperBox = nullptr;
    QRadioButton* PortraitButton = nullptr;
    QRadioButton* LandscapeButton = nullptr;
    QDoubleSpinBox* LeftMargin = nullptr;
    QDoubleSpinBox* TopMargin = nullptr;
    QDoubleSpinBox* RightMargin = nullptr;
    QDoubleSpinBox* BottomMargin = nullptr;

    // The setup as the dialog holds it.
    rt::PageSetup pageSetup() const;

    void accept() override;

    // The page setup command on a view: runs the dialog and applies its
    // values on OK. True when the view's page setup changed.
    static bool run(Dialogs& dialogs, rt::PagedView& view, QWidget* parent);

private:
    Dialogs& m_dialogs;
    rt::PageSetup m_initial;
    rt::MeasureUnit m_unit;
};
