#pragma once

#include "CardCheck.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The window of "Проверить карту…": the findings of a card check grouped by
// the part of the card they are in, each with a "Перейти" button that shows
// the place (so does a double click). The window stays open beside the main
// window while the teacher works through the list; "Проверить снова" runs
// the check again.
class CardCheckWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CardCheckWindow(QWidget* parent = nullptr);

    QLabel* Summary = nullptr;
    QTreeWidget* Findings = nullptr;
    QPushButton* RecheckButton = nullptr;
    QPushButton* CloseButton = nullptr;

    void setFindings(const QList<CardFinding>& findings);
    const QList<CardFinding>& findings() const { return m_findings; }
    // The "Перейти" button of a finding (null when it has none).
    QPushButton* goButton(int finding) const;

Q_SIGNALS:
    void goRequested(const CardFinding& finding);
    void recheckRequested();

private:
    void go(int finding);

    QList<CardFinding> m_findings;
    QList<QPushButton*> m_goButtons;
};
