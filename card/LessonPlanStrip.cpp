/*
 * Builds the strip and keeps it in step with the table. The constructor creates the labels, four
 * group buttons and the length box, and routes the table's contentChanged and documentLoaded to
 * scheduleRefresh. That marks the figures dirty and, only while the strip is visible, starts a
 * zero-interval single-shot timer, so a burst of changes in one event-loop pass ends in one
 * refresh. A hidden strip recounts in showEvent instead. refresh recounts through
 * LessonFigures::of, and display writes the labels, tooltips and button states and keeps the
 * figures that goToGroup reads.
 */
#include "LessonPlanStrip.h"

#include "LessonTable.h"
#include "richtext/widgets/TableEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kTimeStyle = QStringLiteral("QLabel { font-weight: bold; }");
const QString kOverStyle = QStringLiteral("QLabel { font-weight: bold; color: #b3261e; }");
const QString kMissingStyle = QStringLiteral("QLabel { color: #9a5b00; }");
const QString kPlannedStyle = QStringLiteral(
    "QToolButton { font-weight: bold; color: #1d6b3a; background: #dcefe2; border: 1px solid #9cc9aa;"
    " border-radius: 3px; padding: 1px 6px; }");
const QString kUnplannedStyle = QStringLiteral(
    "QToolButton { font-weight: bold; color: #a12622; background: #f8dede; border: 1px solid #e0a3a0;"
    " border-radius: 3px; padding: 1px 6px; }");

} // namespace

const QList<int>& LessonPlanStrip::lessonLengths()
{
    // kDefaultLength, which m_length starts at, must be in this list so the box starts with an
    // item selected.
    static const QList<int> lengths = {35, 40, 45, 80, 90};
    return lengths;
}

LessonPlanStrip::LessonPlanStrip(LessonTable& table, QWidget* parent) : QWidget(parent), m_table(table)
{
    setObjectName(QStringLiteral("LessonPlanStrip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(6);

    TimeLabel = new QLabel(this);
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    TimeLabel->setStyleSheet(kTimeStyle);
    row->addWidget(TimeLabel);
    MissingLabel = new QLabel(this);
    MissingLabel->setObjectName(QStringLiteral("MissingLabel"));
    MissingLabel->setStyleSheet(kMissingStyle);
    row->addWidget(MissingLabel);
    row->addStretch(1);

    auto* groups = new QLabel(QStringLiteral("УУД:"), this);
    groups->setToolTip(QStringLiteral("Планируемые результаты: личностные, регулятивные, познавательные и "
                                      "коммуникативные УУД"));
    row->addWidget(groups);
    for (int g = 0; g < LessonFigures::kGroupCount; ++g) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("GroupButton") + LessonFigures::groupLetter(g));
        b->setFocusPolicy(Qt::NoFocus); // the caret stays in the table
        b->setAutoRaise(false);
        // g is captured by value, so each button goes to its own group.
        connect(b, &QToolButton::clicked, this, [this, g] { goToGroup(g); });
        GroupButtons[std::size_t(g)] = b;
        row->addWidget(b);
    }
    row->addSpacing(16);

    auto* lengthCaption = new QLabel(QStringLiteral("Длительность урока:"), this);
    row->addWidget(lengthCaption);
    LengthBox = new QComboBox(this);
    LengthBox->setObjectName(QStringLiteral("LengthBox"));
    LengthBox->setFocusPolicy(Qt::NoFocus);
    for (int minutes : lessonLengths())
        LengthBox->addItem(QStringLiteral("%1 мин").arg(minutes), minutes);
    LengthBox->setCurrentIndex(int(lessonLengths().indexOf(m_length)));
    lengthCaption->setBuddy(LengthBox);
    row->addWidget(LengthBox);
    // activated fires only on the user's choice, not on setCurrentIndex, so setLessonLength never
    // emits lessonLengthChosen. Picking the current length again does nothing.
    connect(LengthBox, &QComboBox::activated, this, [this](int index) {
        const int minutes = LengthBox->itemData(index).toInt();
        if (minutes == m_length)
            return;
        m_length = minutes;
        refresh();
        Q_EMIT lessonLengthChosen(minutes);
    });

    // A zero interval fires once control returns to the event loop. Restarting it while it is
    // pending still gives a single timeout.
    m_pending = new QTimer(this);
    m_pending->setSingleShot(true);
    m_pending->setInterval(0);
    connect(m_pending, &QTimer::timeout, this, &LessonPlanStrip::refresh);
    connect(&m_table, &LessonTable::contentChanged, this, &LessonPlanStrip::scheduleRefresh);
    connect(m_table.RichViewEdit1, &rt::TableEditor::documentLoaded, this, &LessonPlanStrip::scheduleRefresh);
    // The first count fills the labels and buttons before the strip is shown, and it clears
    // m_dirty.
    refresh();
}

LessonPlanStrip::~LessonPlanStrip() = default;

void LessonPlanStrip::setLessonLength(int minutes)
{
    // A length not offered, such as 50, is shown and used as 45.
    if (!isLessonLength(minutes))
        minutes = kDefaultLength;
    // The box is set before the early return, so its selection matches even when the length does
    // not change.
    LengthBox->setCurrentIndex(int(lessonLengths().indexOf(minutes)));
    if (minutes == m_length)
        return;
    m_length = minutes;
    refresh();
}

void LessonPlanStrip::scheduleRefresh()
{
    // Hidden (another tab is shown), the strip counts when it comes back.
    m_dirty = true;
    if (isVisible())
        m_pending->start();
}

void LessonPlanStrip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_dirty)
        refresh();
}

void LessonPlanStrip::refresh()
{
    // Stops a pending timeout so that a direct refresh is not followed by a second count of the
    // same table.
    m_pending->stop();
    m_dirty = false;
    display(LessonFigures::of(*m_table.RichViewEdit1, m_length));
}

// Style sheets are costly to apply: each widget gets one only when its
// state changes, not on every keystroke.
static void setStyleOnce(QWidget* w, const QString& sheet)
{
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

void LessonPlanStrip::display(const LessonFigures& f)
{
    // Kept for figures() and for goToGroup's row lookup.
    m_figures = f;
    // Only a strict overrun turns the label red. Exactly the lesson's length keeps the plain
    // style.
    const bool over = f.overTenths() > 0;
    const QString tip = f.timeToolTip();
    TimeLabel->setText(f.timeText());
    setStyleOnce(TimeLabel, over ? kOverStyle : kTimeStyle);
    TimeLabel->setToolTip(tip);
    MissingLabel->setText(f.withoutTimeText());
    MissingLabel->setToolTip(tip);
    for (int g = 0; g < LessonFigures::kGroupCount; ++g) {
        QToolButton* b = GroupButtons[std::size_t(g)];
        const bool planned = f.covers(g);
        // Buttons whose state has not changed are skipped. Empty text marks a button not yet set,
        // since an unset "planned" property reads as false and would otherwise skip the first
        // unplanned state.
        if (!b->text().isEmpty() && b->property("planned").toBool() == planned)
            continue;
        b->setProperty("planned", planned);
        const QString name = LessonFigures::groupName(g);
        // For example "Л ✓" when planned, "Л —" when not.
        b->setText(LessonFigures::groupLetter(g) + (planned ? QStringLiteral(" ✓") : QStringLiteral(" —")));
        setStyleOnce(b, planned ? kPlannedStyle : kUnplannedStyle);
        b->setToolTip(
            planned ? QStringLiteral("%1 УУД запланированы. Щелчок — перейти к первому из них.").arg(name)
                    : QStringLiteral("%1 УУД не запланированы ни на одном этапе. Щелчок — перейти в "
                                     "столбец «%1» первого этапа.")
                          .arg(name));
    }
}

void LessonPlanStrip::goToGroup(int group)
{
    rt::TableEditor* e = m_table.RichViewEdit1;
    // The figures may be a moment old: the table is counted again first.
    if (m_dirty || m_pending->isActive())
        refresh();
    int row = m_figures.groupRow[std::size_t(group)];
    // An unplanned group falls back to the first stage's row. With no stages the row stays -1 and
    // nothing happens.
    if (row < 0)
        row = m_figures.stages.isEmpty() ? -1 : m_figures.stages.constFirst().row;
    // Also guards a row that no longer exists in the editor.
    if (row < 0 || row >= e->rowCount())
        return;
    // The buttons take no focus, so the editor is focused first for the caret to show in the
    // chosen cell.
    e->setFocus();
    e->EditCell(row, LessonFigures::groupColumn(group));
}
