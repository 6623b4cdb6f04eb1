/*
 * Edits a ListStyle. setListStyle stores the style as m_base and loads its kind, start, indent and
 * suffix into the controls. listStyle copies m_base and overwrites only those four fields, so
 * everything else in the style passes through. The kind box keeps each ListKind as int item data,
 * and a change of its index runs updateEnabled, which disables the start and suffix controls for
 * bullets. For bullets, listStyle writes a start of 1 and "." whatever those disabled controls
 * show.
 */
#include "richtext/widgets/ListSettingsDialog.h"

#include "richtext/formats/DocumentFormat.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rt {

namespace {

struct KindEntry
{
    ListKind kind;
    const char* text;
};

// The kind box lists the kinds in this order, bullets first.
const KindEntry kKinds[] = {
    {ListKind::Bullet, "Маркированный \u2022"},        {ListKind::Decimal, "Нумерованный 1, 2, 3"},
    {ListKind::LowerAlpha, "Нумерованный a, b, c"},    {ListKind::UpperAlpha, "Нумерованный A, B, C"},
    {ListKind::LowerRoman, "Нумерованный i, ii, iii"}, {ListKind::UpperRoman, "Нумерованный I, II, III"},
};

} // namespace

ListSettingsDialog::ListSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListSettingsDialog"));
    setWindowTitle(caption());

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("ListKindBox"));
    for (const KindEntry& k : kKinds)
        m_kind->addItem(QString::fromUtf8(k.text), int(k.kind));
    m_start = new QSpinBox(this);
    m_start->setObjectName(QStringLiteral("ListStartBox"));
    // Zero is an allowed start number; the top of the range is DocumentFormat::maxListStart.
    m_start->setRange(0, DocumentFormat::maxListStart);
    m_indent = new QDoubleSpinBox(this);
    m_indent->setObjectName(QStringLiteral("ListIndentBox"));
    // With the Russian locale the indent shows and parses a decimal comma, for example "12,5 пт".
    m_indent->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_indent->setRange(0, 144);
    m_indent->setDecimals(1);
    m_indent->setSingleStep(1);
    m_indent->setSuffix(QStringLiteral(" пт"));
    m_suffix = new QComboBox(this);
    m_suffix->setObjectName(QStringLiteral("ListSuffixBox"));
    // Each item shows a sample such as "1." while its data holds only the sign, which listStyle
    // copies into the style.
    m_suffix->addItem(QStringLiteral("1."), QStringLiteral("."));
    m_suffix->addItem(QStringLiteral("1)"), QStringLiteral(")"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Вид списка:"), m_kind);
    form->addRow(QStringLiteral("&Начать с:"), m_start);
    form->addRow(QStringLiteral("&Отступ:"), m_indent);
    form->addRow(QStringLiteral("&Знак после номера:"), m_suffix);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(m_kind, &QComboBox::currentIndexChanged, this, &ListSettingsDialog::updateEnabled);
    // Loading a default ListStyle here makes m_base and the controls agree even when setListStyle
    // is never called.
    setListStyle(ListStyle());
}

void ListSettingsDialog::setListStyle(const ListStyle& style)
{
    m_base = style;
    // findData returns -1 for a kind not in kKinds; the max turns that into index 0, the bullet
    // entry.
    m_kind->setCurrentIndex(std::max(0, m_kind->findData(int(style.kind))));
    // QSpinBox::setValue clamps values outside 0 to maxListStart.
    m_start->setValue(style.startFrom);
    m_indent->setValue(style.indentPt);
    // Any suffix other than ")" shows as the "1." item.
    m_suffix->setCurrentIndex(style.suffix == QLatin1String(")") ? 1 : 0);
    updateEnabled();
}

ListStyle ListSettingsDialog::listStyle() const
{
    ListStyle s = m_base;
    s.kind = ListKind(m_kind->currentData().toInt());
    s.indentPt = m_indent->value();
    if (s.kind == ListKind::Bullet) {
        s.startFrom = 1;
        s.suffix = QStringLiteral(".");
    } else {
        s.startFrom = m_start->value();
        s.suffix = m_suffix->currentData().toString();
    }
    return s;
}

void ListSettingsDialog::updateEnabled()
{
    const bool numbered = ListKind(m_kind->currentData().toInt()) != ListKind::Bullet;
    m_start->setEnabled(numbered);
    m_suffix->setEnabled(numbered);
}

} // namespace rt
