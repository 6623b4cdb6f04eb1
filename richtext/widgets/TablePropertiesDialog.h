#pragma once

#include "richtext/widgets/TableCell.h"
#include "richtext/widgets/TableEditor.h"

#include <QDialog>

class Dialogs;
class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;
class QStackedWidget;

namespace rt {

class ColorButton;

// The table properties dialog ("Границы и фон"): border width, colour and
// sides, cell background and table background, applied to the selected
// cells or to the whole table.
class TablePropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    // What the user chose.
    struct Choice
    {
        bool wholeTable = true;
        double borderWidthPt = 0.75; // 0: no lines
        QColor borderColor = QColor(Qt::black);
        // Sides of each selected cell.
        bool left = true, top = true, right = true, bottom = true;
        // Lines of the whole table.
        bool outer = true, inner = true;
        QColor cellBackground;  // invalid: none (the table's shows)
        QColor tableBackground; // invalid: none

        friend bool operator==(const Choice&, const Choice&) = default;
    };

    static QString caption() { return QStringLiteral("Границы и фон"); }

    // `hasCells`: there are selected cells to apply to.
    TablePropertiesDialog(Dialogs& dialogs, bool hasCells, QWidget* parent = nullptr);

    void setChoice(const Choice& choice);
    Choice choice() const;

    // The choice showing what the table and the first of `cells` look like.
    static Choice describe(const TableEditor& table, const QList<CellPos>& cells);
    // Applies a choice to the table (and `cells` unless the whole table was
    // chosen); one undo step.
    static void apply(TableEditor& table, const QList<CellPos>& cells, const Choice& choice);

private:
    void updateScope();

    bool m_hasCells;
    QRadioButton* m_cellsScope;
    QRadioButton* m_tableScope;
    QDoubleSpinBox* m_width;
    ColorButton* m_borderColor;
    QStackedWidget* m_sides;
    QCheckBox* m_left;
    QCheckBox* m_top;
    QCheckBox* m_right;
    QCheckBox* m_bottom;
    QCheckBox* m_outer;
    QCheckBox* m_inner;
    ColorButton* m_cellBackground;
    ColorButton* m_tableBackground;
};

} // namespace rt
