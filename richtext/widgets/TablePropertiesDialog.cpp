/*
 * Builds the table's borders-and-background dialog and converts between its controls, a Choice
 * value and the table's own properties. The constructor lays out a scope row, a border group whose
 * side checkboxes sit on a two-page stack, and a background group, then shows a default Choice
 * through setChoice. choice() reads the controls back. The static describe() builds a Choice from
 * a table and a selection, and apply() writes one back inside a single undo group. Whether the
 * cell scope can be chosen is fixed at construction by hasCells.
 */
#include "richtext/widgets/TablePropertiesDialog.h"

#include "richtext/formats/DocumentFormat.h"
#include "richtext/widgets/ColorButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rt {

namespace {

// Creates a checkbox owned by `parent` and gives it the object name passed in.
QCheckBox* makeCheck(const QString& text, const QString& name, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

TablePropertiesDialog::TablePropertiesDialog(Dialogs& dialogs, bool hasCells, QWidget* parent)
    : QDialog(parent), m_hasCells(hasCells)
{
    setObjectName(QStringLiteral("TablePropertiesDialog"));
    setWindowTitle(caption());

    auto* scope = new QGroupBox(QStringLiteral("Применить к"), this);
    m_cellsScope = new QRadioButton(QStringLiteral("&выделенным ячейкам"), scope);
    m_cellsScope->setObjectName(QStringLiteral("CellsScopeButton"));
    m_tableScope = new QRadioButton(QStringLiteral("всей &таблице"), scope);
    m_tableScope->setObjectName(QStringLiteral("TableScopeButton"));
    // Without selected cells the cell scope stays disabled, so setChoice always shows the table
    // scope and choice() always reports the whole table.
    m_cellsScope->setEnabled(hasCells);
    auto* scopeLayout = new QHBoxLayout(scope);
    scopeLayout->addWidget(m_cellsScope);
    scopeLayout->addWidget(m_tableScope);
    scopeLayout->addStretch();

    auto* borders = new QGroupBox(QStringLiteral("Границы"), this);
    m_width = new QDoubleSpinBox(borders);
    m_width->setObjectName(QStringLiteral("BorderWidthBox"));
    // A fixed locale makes the box show and parse numbers the same way whatever the system locale
    // is.
    m_width->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_width->setRange(0, 6);
    m_width->setDecimals(2);
    m_width->setSingleStep(0.25);
    m_width->setSuffix(QStringLiteral(" пт"));
    m_borderColor = new ColorButton(dialogs, QString(), borders);
    m_borderColor->setObjectName(QStringLiteral("BorderColorButton"));

    // Page 0 holds the per-cell side boxes and page 1 the whole-table lines; updateScope relies on
    // this order of the addWidget calls.
    m_sides = new QStackedWidget(borders);
    auto* cellSides = new QWidget(m_sides);
    m_left = makeCheck(QStringLiteral("с&лева"), QStringLiteral("LeftBorderBox"), cellSides);
    m_top = makeCheck(QStringLiteral("с&верху"), QStringLiteral("TopBorderBox"), cellSides);
    m_right = makeCheck(QStringLiteral("с&права"), QStringLiteral("RightBorderBox"), cellSides);
    m_bottom = makeCheck(QStringLiteral("с&низу"), QStringLiteral("BottomBorderBox"), cellSides);
    auto* cellLayout = new QHBoxLayout(cellSides);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    for (QCheckBox* b : {m_left, m_top, m_right, m_bottom})
        cellLayout->addWidget(b);
    cellLayout->addStretch();
    auto* tableSides = new QWidget(m_sides);
    m_outer = makeCheck(QStringLiteral("в&нешняя рамка"), QStringLiteral("OuterBorderBox"), tableSides);
    m_inner = makeCheck(QStringLiteral("в&нутренние линии"), QStringLiteral("InnerBorderBox"), tableSides);
    auto* tableLayout = new QHBoxLayout(tableSides);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(m_outer);
    tableLayout->addWidget(m_inner);
    tableLayout->addStretch();
    m_sides->addWidget(cellSides);
    m_sides->addWidget(tableSides);
    auto* borderForm = new QFormLayout(borders);
    borderForm->addRow(QStringLiteral("&Ширина линий:"), m_width);
    borderForm->addRow(QStringLiteral("&Цвет линий:"), m_borderColor);
    borderForm->addRow(QStringLiteral("Линии:"), m_sides);

    auto* backgrounds = new QGroupBox(QStringLiteral("Фон"), this);
    m_cellBackground = new ColorButton(dialogs, QStringLiteral("Нет заливки"), backgrounds);
    m_cellBackground->setObjectName(QStringLiteral("CellBackgroundButton"));
    m_tableBackground = new ColorButton(dialogs, QStringLiteral("Нет заливки"), backgrounds);
    m_tableBackground->setObjectName(QStringLiteral("TableBackgroundButton"));
    auto* backForm = new QFormLayout(backgrounds);
    backForm->addRow(QStringLiteral("Фон &ячеек:"), m_cellBackground);
    backForm->addRow(QStringLiteral("Фон т&аблицы:"), m_tableBackground);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scope);
    layout->addWidget(borders);
    layout->addWidget(backgrounds);
    layout->addWidget(buttons);

    // It is connected before setChoice, and setChoice also calls updateScope itself, because
    // toggled is not emitted when the check state does not change.
    connect(m_cellsScope, &QRadioButton::toggled, this, &TablePropertiesDialog::updateScope);
    setChoice(Choice());
}

void TablePropertiesDialog::updateScope()
{
    m_sides->setCurrentIndex(m_cellsScope->isChecked() ? 0 : 1);
}

void TablePropertiesDialog::setChoice(const Choice& c)
{
    // The cell scope is chosen only when cells exist and the choice is not for the whole table: a
    // Choice with wholeTable false, shown in a dialog without cells, still selects the table
    // scope.
    const bool cells = m_hasCells && !c.wholeTable;
    m_cellsScope->setChecked(cells);
    m_tableScope->setChecked(!cells);
    m_width->setValue(c.borderWidthPt);
    m_borderColor->setColor(c.borderColor);
    m_left->setChecked(c.left);
    m_top->setChecked(c.top);
    m_right->setChecked(c.right);
    m_bottom->setChecked(c.bottom);
    m_outer->setChecked(c.outer);
    m_inner->setChecked(c.inner);
    m_cellBackground->setColor(c.cellBackground);
    m_tableBackground->setColor(c.tableBackground);
    updateScope();
}

TablePropertiesDialog::Choice TablePropertiesDialog::choice() const
{
    Choice c;
    c.wholeTable = !(m_hasCells && m_cellsScope->isChecked());
    c.borderWidthPt = m_width->value();
    // An invalid colour from the button is turned into black, so the returned choice always
    // carries a usable line colour.
    c.borderColor = m_borderColor->color().isValid() ? m_borderColor->color() : QColor(Qt::black);
    c.left = m_left->isChecked();
    c.top = m_top->isChecked();
    c.right = m_right->isChecked();
    c.bottom = m_bottom->isChecked();
    c.outer = m_outer->isChecked();
    c.inner = m_inner->isChecked();
    c.cellBackground = m_cellBackground->color();
    c.tableBackground = m_tableBackground->color();
    return c;
}

TablePropertiesDialog::Choice TablePropertiesDialog::describe(const TableEditor& table,
                                                              const QList<CellPos>& cells)
{
    Choice c;
    const TableProperties t = table.tableProperties();
    c.wholeTable = cells.isEmpty();
    c.tableBackground = t.background;
    c.outer = t.outerBorder.widthPt > 0;
    c.inner = t.cellBorder.widthPt > 0;
    // The width and colour shown come from the inner lines when they are on, or when the outer
    // frame is off too; otherwise they come from the outer frame. With outer 1.0 pt and inner 0,
    // the outer frame is shown with 1.0. With both at 0, the cell border's colour is shown with
    // the default width of 0.75.
    const BorderSide& shown = c.inner || !c.outer ? t.cellBorder : t.outerBorder;
    c.borderWidthPt = shown.widthPt > 0 ? shown.widthPt : 0.75;
    c.borderColor = shown.color;
    // Only the first selected cell is read. If it has no borders of its own, the four side boxes
    // keep their default of all on.
    if (!cells.isEmpty()) {
        const CellProperties p = table.cellProperties(cells.first().row, cells.first().col);
        c.cellBackground = p.background;
        if (p.hasBorders) {
            const CellBorders& b = p.borders;
            c.left = b.left.widthPt > 0;
            c.top = b.top.widthPt > 0;
            c.right = b.right.widthPt > 0;
            c.bottom = b.bottom.widthPt > 0;
            // The first drawn side, taken in the order left, top, right, bottom, replaces the
            // table's width and colour. A cell with no drawn side keeps the table's values.
            for (const BorderSide* side : {&b.left, &b.top, &b.right, &b.bottom}) {
                if (side->widthPt > 0) {
                    c.borderWidthPt = side->widthPt;
                    c.borderColor = side->color;
                    break;
                }
            }
        }
    }
    return c;
}

void TablePropertiesDialog::apply(TableEditor& table, const QList<CellPos>& cells, const Choice& c)
{
    // The width is clamped to [0, maxBorderWidthPt] and an invalid colour becomes black. An
    // unchecked side gets width 0 but keeps the same colour.
    const double width = std::clamp(c.borderWidthPt, 0.0, DocumentFormat::maxBorderWidthPt);
    const QColor color = c.borderColor.isValid() ? c.borderColor : QColor(Qt::black);
    auto side = [&](bool on) { return BorderSide{on ? width : 0.0, color}; };

    // Every change below happens while `group` exists, so the table change and all cell changes
    // form one undo step.
    TableEditor::UndoGroup group(&table);
    table.BeginItemModify();
    TableProperties t = table.tableProperties();
    // The table background is written in both scopes; the outer and inner lines are written only
    // when the whole table is chosen.
    t.background = c.tableBackground;
    if (c.wholeTable) {
        t.outerBorder = side(c.outer);
        t.cellBorder = side(c.inner);
    }
    table.setTableProperties(t);
    QList<CellPos> targets = cells;
    // For the whole table `cells` is ignored and every main cell becomes a target.
    if (c.wholeTable) {
        targets.clear();
        for (const CellPos& p : table.cellsInOrder())
            targets.append(p);
    }
    for (const CellPos& pos : targets) {
        CellProperties p = table.cellProperties(pos.row, pos.col);
        // Every target takes the chosen cell background, including an invalid one.
        p.background = c.cellBackground;
        if (c.wholeTable) {
            // The table's lines apply again everywhere.
            p.hasBorders = false;
        } else {
            // In cell scope each target gets all four sides from the choice, each one either drawn
            // or of width 0.
            p.hasBorders = true;
            p.borders = CellBorders{side(c.left), side(c.top), side(c.right), side(c.bottom)};
        }
        table.setCellProperties(pos.row, pos.col, p);
    }
    table.EndItemModify();
}

} // namespace rt
