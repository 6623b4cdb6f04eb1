/*
 * Builds the page setup dialog from an initial rt::PageSetup and a measuring unit, and reads the
 * controls back into a setup. Margins are shown converted from points into the unit and are
 * converted back when read. A margin whose box still shows its initial, rounded value keeps the
 * exact initial points. accept validates the result and keeps the dialog open when the margins
 * don't fit. run ties the dialog to a view and applies the setup only when it was accepted and
 * differs from the view's.
 */
#include "PageSetupDialog.h"

#include "desktop/Dialogs.h"
#include "formats/PaperSetting.h"
#include "richtext/widgets/PagedView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The papers offered, in list order. A name PaperSetting can't resolve is skipped when the box is
// filled.
const char* const kPaperNames[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "Letter", "Legal"};

// Points and pixels get whole numbers with step 1. Other units get two decimals, with step 1 for
// millimetres and 0.1 otherwise. The value is set last, after range and decimals, so it is neither
// clamped by the spin box's default maximum nor rounded to its default decimals.
QDoubleSpinBox* marginBox(QWidget* parent, const char* name, rt::MeasureUnit unit, double valuePt)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    const bool whole = unit == rt::MeasureUnit::Pixels || unit == rt::MeasureUnit::Points;
    box->setDecimals(whole ? 0 : 2);
    box->setRange(0, rt::fromPoints(3400, unit)); // beyond the largest sheet, A0
    box->setSingleStep(whole ? 1 : (unit == rt::MeasureUnit::Millimeters ? 1 : 0.1));
    box->setSuffix(u' ' + rt::measureUnitName(unit));
    box->setValue(rt::fromPoints(valuePt, unit));
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(Dialogs& dialogs, const rt::PageSetup& setup, rt::MeasureUnit unit,
                                 QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_initial(setup), m_unit(unit)
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Параметры страницы"));

    PaperBox = new QComboBox(this);
    PaperBox->setObjectName(QStringLiteral("PaperBox"));
    for (const char* name : kPaperNames) {
        const auto size = PaperSetting::paperSize(QString::fromLatin1(name));
        if (!size)
            continue;
        // Each item's text shows the size in whole millimetres, and its data is the plain name
        // that pageSetup resolves back into a size.
        const QSizeF mm = size->size(QPageSize::Millimeter);
        PaperBox->addItem(QStringLiteral("%1 (%2 × %3 мм)")
                              .arg(QString::fromLatin1(name))
                              .arg(qRound(mm.width()))
                              .arg(qRound(mm.height())),
                          QString::fromLatin1(name));
    }
    const QString current = PaperSetting::formatName(setup.paper);
    if (current.isEmpty())
        PaperBox->addItem(setup.paper.name(), QString()); // another size stays as it is
    // findData gives -1 when nothing matches, and max turns that into the first item rather than
    // no selection.
    PaperBox->setCurrentIndex(std::max(0, PaperBox->findData(current)));

    auto* orientation = new QGroupBox(QStringLiteral("Ориентация"), this);
    PortraitButton = new QRadioButton(QStringLiteral("Книжная"), orientation);
    PortraitButton->setObjectName(QStringLiteral("PortraitButton"));
    LandscapeButton = new QRadioButton(QStringLiteral("Альбомная"), orientation);
    LandscapeButton->setObjectName(QStringLiteral("LandscapeButton"));
    (setup.orientation == QPageLayout::Landscape ? LandscapeButton : PortraitButton)->setChecked(true);
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(PortraitButton);
    orientationLayout->addWidget(LandscapeButton);

    auto* margins = new QGroupBox(QStringLiteral("Поля"), this);
    // Made in the order they stand in, which is the Tab order.
    LeftMargin = marginBox(margins, "LeftMargin", unit, setup.marginsPt.left());
    RightMargin = marginBox(margins, "RightMargin", unit, setup.marginsPt.right());
    TopMargin = marginBox(margins, "TopMargin", unit, setup.marginsPt.top());
    BottomMargin = marginBox(margins, "BottomMargin", unit, setup.marginsPt.bottom());
    auto* marginsLayout = new QFormLayout(margins);
    marginsLayout->addRow(QStringLiteral("Левое:"), LeftMargin);
    marginsLayout->addRow(QStringLiteral("Правое:"), RightMargin);
    marginsLayout->addRow(QStringLiteral("Верхнее:"), TopMargin);
    marginsLayout->addRow(QStringLiteral("Нижнее:"), BottomMargin);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PageSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PageSetupDialog::reject);

    auto* paperRow = new QFormLayout;
    paperRow->addRow(QStringLiteral("Размер бумаги:"), PaperBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(paperRow);
    layout->addWidget(orientation);
    layout->addWidget(margins);
    layout->addWidget(buttons);
}

rt::PageSetup PageSetupDialog::pageSetup() const
{
    // Starting from m_initial keeps every field of the setup the dialog has no control for.
    rt::PageSetup setup = m_initial;
    // The paper changes only when the selected item's data resolves to a size.
    if (const auto paper = PaperSetting::paperSize(PaperBox->currentData().toString()))
        setup.paper = *paper;
    setup.orientation = LandscapeButton->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    // A margin the user left alone keeps its exact value, not the rounded one shown.
    const auto margin = [this](const QDoubleSpinBox* box, double initialPt) {
        const double shown = rt::fromPoints(initialPt, m_unit);
        const double rounded = QString::number(shown, 'f', box->decimals()).toDouble();
        return box->value() == rounded ? initialPt : rt::toPoints(box->value(), m_unit);
    };
    // QMarginsF takes left, top, right and bottom in that order, unlike the order the boxes were
    // made in.
    setup.marginsPt = QMarginsF(
        margin(LeftMargin, m_initial.marginsPt.left()), margin(TopMargin, m_initial.marginsPt.top()),
        margin(RightMargin, m_initial.marginsPt.right()), margin(BottomMargin, m_initial.marginsPt.bottom()));
    return setup;
}

void PageSetupDialog::accept()
{
    const rt::PageSetup setup = pageSetup();
    // On failure the warning is shown and QDialog::accept is skipped, so the dialog stays open
    // with the user's values.
    if (!setup.fitsMargins(setup.marginsPt)) {
        m_dialogs.message(this, Dialogs::Icon::Warning, QStringLiteral("Параметры страницы"),
                          QStringLiteral("Поля слишком велики для выбранного размера бумаги и ориентации: "
                                         "на странице не остаётся места для текста. Уменьшите поля."));
        return;
    }
    QDialog::accept();
}

bool PageSetupDialog::run(Dialogs& dialogs, rt::PagedView& view, QWidget* parent)
{
    // Returns false when the user cancels and when the chosen setup equals the view's, so
    // setPageSetup is called only for a real change. Otherwise it returns what setPageSetup
    // reports.
    PageSetupDialog dialog(dialogs, view.pageSetup(), view.measureUnit(), parent);
    if (dialogs.exec(&dialog) != QDialog::Accepted)
        return false;
    const rt::PageSetup setup = dialog.pageSetup();
    if (setup == view.pageSetup())
        return false;
    return view.setPageSetup(setup);
}
