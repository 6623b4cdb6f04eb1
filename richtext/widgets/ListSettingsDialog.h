#pragma once

#include "richtext/model/Document.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace rt {

// The list settings dialog ("Настроить список"): the kind of list (bullets
// or one of the numberings), the number to start from, the indent per
// level and the sign after the number.
class ListSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    static QString caption() { return QStringLiteral("Настройка списка"); }

    explicit ListSettingsDialog(QWidget* parent = nullptr);

    void setListStyle(const ListStyle& style);
    // The style chosen; the name and the bullet of the style given stay.
    ListStyle listStyle() const;

private:
    void updateEnabled();

    ListStyle m_base;
    QComboBox* m_kind;
    QSpinBox* m_start;
    QDoubleSpinBox* m_indent;
    QComboBox* m_suffix;
};

} // namespace rt
