/*
 * Shows the findings of a card check in a non-modal window and turns a request to see one of them
 * into goRequested. setFindings copies the list and rebuilds the tree, adding a bold header row
 * each time a finding's part differs from the one before. It also keeps one entry in m_goButtons
 * per finding, null where the finding has no place to go. The "Перейти" button and a double click
 * both pass the finding's index in m_findings to go(), which checks the index before emitting.
 * "Проверить снова" only emits recheckRequested; whoever listens runs the check and calls
 * setFindings again.
 */
#include "CardCheckWindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

// The finding's index in m_findings is stored under this role on its row. Header rows carry none,
// so a double click on a header does nothing.
constexpr int kFindingRole = Qt::UserRole + 1;

// Returns an empty string for any value outside the three named parts.
QString partName(CardFinding::Part part)
{
    switch (part) {
    case CardFinding::Part::TitlePage:
        return QStringLiteral("Титульная страница");
    case CardFinding::Part::Table:
        return QStringLiteral("Таблица");
    case CardFinding::Part::Spelling:
        return QStringLiteral("Орфография");
    }
    return QString();
}

} // namespace

CardCheckWindow::CardCheckWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CardCheckWindow"));
    setWindowTitle(QStringLiteral("Проверка карты"));
    setModal(false);
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);

    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setWordWrap(true);
    layout->addWidget(Summary);

    Findings = new QTreeWidget(this);
    Findings->setObjectName(QStringLiteral("Findings"));
    Findings->setColumnCount(2);
    Findings->setHeaderHidden(true);
    Findings->setRootIsDecorated(false);
    Findings->setWordWrap(true);
    Findings->setUniformRowHeights(false);
    Findings->setSelectionMode(QAbstractItemView::SingleSelection);
    // The text column takes whatever width is left, and the button column is only as wide as its
    // buttons.
    Findings->header()->setStretchLastSection(false);
    Findings->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    Findings->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(Findings, 1);

    auto* buttons = new QDialogButtonBox(this);
    RecheckButton = buttons->addButton(QStringLiteral("Проверить снова"), QDialogButtonBox::ActionRole);
    RecheckButton->setObjectName(QStringLiteral("RecheckButton"));
    CloseButton = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    layout->addWidget(buttons);

    connect(RecheckButton, &QPushButton::clicked, this, &CardCheckWindow::recheckRequested);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(Findings, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QVariant index = item->data(0, kFindingRole);
        if (index.isValid())
            go(index.toInt());
    });
}

void CardCheckWindow::setFindings(const QList<CardFinding>& findings)
{
    // The list, the button table and the rows are all replaced together, so index i means the same
    // finding in m_findings, m_goButtons and the rows' data.
    m_findings = findings;
    m_goButtons.clear();
    Findings->clear();
    if (findings.isEmpty()) {
        Summary->setText(QStringLiteral("Замечаний нет: карта готова к печати."));
        return;
    }
    Summary->setText(QStringLiteral("Замечаний: %1. Кнопка «Перейти» показывает место в карте; карта при "
                                    "проверке не меняется.")
                         .arg(findings.size()));
    // Each finding is compared only with the one before it. Parts TitlePage, TitlePage, Table give
    // two headers, while TitlePage, Table, TitlePage would give three; run()'s ordering keeps each
    // part under a single header.
    QTreeWidgetItem* group = nullptr;
    std::optional<CardFinding::Part> part;
    for (int i = 0; i < findings.size(); ++i) {
        const CardFinding& f = findings.at(i);
        if (!part || *part != f.part) {
            part = f.part;
            group = new QTreeWidgetItem(Findings, {partName(f.part)});
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            // Header rows are enabled but not selectable, and their text spans both columns.
            group->setFlags(Qt::ItemIsEnabled);
            group->setFirstColumnSpanned(true);
        }
        // Findings are top-level rows beside their header, not its children, so the list stays
        // flat.
        auto* item = new QTreeWidgetItem(Findings, {f.text});
        // Stores the index into m_findings, not the row number, because header rows shift the
        // rows.
        item->setData(0, kFindingRole, i);
        item->setToolTip(0, f.text);
        QPushButton* go = nullptr;
        if (f.canGo()) {
            go = new QPushButton(QStringLiteral("Перейти"), Findings);
            go->setObjectName(QStringLiteral("GoButton"));
            go->setAutoDefault(false);
            // i is captured by value for each button. The local variable named go hides the
            // member, so the member is called through this.
            connect(go, &QPushButton::clicked, this, [this, i] { this->go(i); });
            Findings->setItemWidget(item, 1, go);
        }
        // Null is appended for findings without a button, so goButton(i) lines up with finding i.
        // value() returns null for an index outside the list.
        m_goButtons.append(go);
    }
}

QPushButton* CardCheckWindow::goButton(int finding) const
{
    return m_goButtons.value(finding);
}

void CardCheckWindow::go(int finding)
{
    // Ignores an index outside the current list or a finding with nowhere to go.
    if (finding >= 0 && finding < m_findings.size() && m_findings.at(finding).canGo())
        Q_EMIT goRequested(m_findings.at(finding));
}
