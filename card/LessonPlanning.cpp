/*
 * Joins the lesson table, the time strip and the card check into the card's planning commands. The
 * constructor builds the strip and the findings window and wires their signals to
 * StagesByLessonType, goTo and runCheck. StagesByLessonType finds the lesson type from the title
 * page or a dialog, reads that type's stage file, asks before overwriting a filled table, and then
 * lets fillStages rebuild the body through the table's own add-row command. The check reads the
 * title page and the table as they are when it runs, and goTo later leads back to a finding's
 * field or cell.
 */
#include "LessonPlanning.h"

#include "CardCheck.h"
#include "CardCheckWindow.h"
#include "CardDocument.h"
#include "LessonFigures.h"
#include "LessonPlanStrip.h"
#include "LessonTable.h"
#include "LessonTypeDialog.h"
#include "TitlePage.h"
#include "desktop/Dialogs.h"
#include "richtext/model/Document.h"
#include "richtext/widgets/TableEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTextDocument>
#include <QToolButton>

namespace {

const QString kCaption = QStringLiteral("Этапы по типу урока");
constexpr int kTeacherColumn = 4;

// Builds a cell content of one paragraph holding a single text item in the given paragraph and
// text styles.
rt::Paragraph paragraph(int paraNo, int styleNo, const QString& text)
{
    rt::Paragraph p;
    p.paraNo = paraNo;
    p.items.push_back(rt::TextItem{styleNo, text, QString(), false});
    return p;
}

// Selects [from, from + length) in a one-line field of the title page.
void selectInField(QWidget* field, int from, int length)
{
    // A combo box's text lives in its line edit, so a combo is reduced to that. Any other widget
    // leaves edit null, and then nothing is selected, as also for a length of zero or less.
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (auto* combo = qobject_cast<QComboBox*>(field))
        edit = combo->lineEdit();
    if (edit && length > 0)
        edit->setSelection(from, length);
}

} // namespace

LessonPlanning::LessonPlanning(CardDocument& card, Dialogs& dialogs, QWidget* window, QWidget* stripParent,
                               QObject* parent)
    : QObject(parent), m_card(card), m_dialogs(dialogs), m_window(window)
{
    LessonTable& table = m_card.lessonTable();
    m_strip = new LessonPlanStrip(table, stripParent);
    connect(m_strip, &LessonPlanStrip::lessonLengthChosen, this, &LessonPlanning::lessonLengthChosen);
    // Without the button, the command is reached only by calling StagesByLessonType directly.
    if (table.SpeedButton5)
        connect(table.SpeedButton5, &QToolButton::clicked, this, &LessonPlanning::StagesByLessonType);

    m_checkWindow = new CardCheckWindow(window);
    connect(m_checkWindow, &CardCheckWindow::goRequested, this, &LessonPlanning::goTo);
    connect(m_checkWindow, &CardCheckWindow::recheckRequested, this, &LessonPlanning::runCheck);
    // The findings belong to the card they were made on.
    connect(&m_card, &CardDocument::aboutToReplace, m_checkWindow, &QWidget::close);
}

LessonPlanning::~LessonPlanning() = default;

int LessonPlanning::lessonLength() const
{
    return m_strip->lessonLength();
}

void LessonPlanning::setLessonLength(int minutes)
{
    m_strip->setLessonLength(minutes);
}

QString LessonPlanning::presetPath(int type) const
{
    // Here type is only ever one that typeOf or the dialog returned as non-negative.
    return QDir(m_presetDir).filePath(StagePresets::types().at(type).fileName);
}

// ---------------------------------------------------------------------------
// Stages by lesson type.

bool LessonPlanning::hasContent(const rt::TableEditor& table)
{
    // Only body rows are scanned and column 0 is skipped, so stage numbers alone never count as
    // content. A position counts only where startsAt holds, so each merged cell is read once.
    for (int r = LessonTable::kHeaderRows; r < table.rowCount(); ++r) {
        for (int c = 1; c < table.columnCount(); ++c) {
            if (LessonFigures::startsAt(table, r, c) &&
                !LessonFigures::cellText(table, r, c).trimmed().isEmpty())
                return true;
        }
    }
    return false;
}

void LessonPlanning::fillStages(LessonTable& table, const QList<StagePresets::Stage>& stages,
                                const QList<int>& minutes)
{
    rt::TableEditor* e = table.RichViewEdit1;
    if (!e->hasTable())
        return;
    // The step lives until return, so the deletion, every added row and every cell text undo
    // together.
    LessonTable::UndoStep step(table);
    e->BeginItemModify();
    const int body = e->rowCount() - LessonTable::kHeaderRows;
    if (body > 0)
        e->deleteRows(LessonTable::kHeaderRows, body);
    for (int i = 0; i < stages.size(); ++i) {
        const int before = e->rowCount();
        // Rows come from the add-row command, so numbers, styles and alignment match a click. If
        // it adds no row, for example after an unreadable stage number, the loop stops and the
        // stages already added stay.
        table.SpeedButton1Click();
        if (e->rowCount() != before + 1)
            break;
        const int row = before;
        // addRow has just set MainStyleAutoTableNum; max guards its initial -1.
        const int style = std::max(0, table.MainStyleAutoTableNum);
        const StagePresets::Stage& s = stages.at(i);
        e->setCellContent(row, 1, {paragraph(0, style, s.name)});
        // When the scaled list is shorter than the stages, the stage's own minutes are used.
        e->setCellContent(row, 2, {paragraph(1, style, QString::number(minutes.value(i, s.minutes)))});
        if (!s.goal.isEmpty())
            e->setCellContent(row, 3, {paragraph(0, style, s.goal)});
    }
    e->EndItemModify();
    e->Change();
    e->setFocus();
    // The caret goes to the first stage's teacher column only when at least one row was added.
    if (e->rowCount() > LessonTable::kHeaderRows)
        e->EditCell(LessonTable::kHeaderRows, kTeacherColumn);
    table.RichViewEdit1CaretMove();
}

void LessonPlanning::StagesByLessonType()
{
    LessonTable& table = m_card.lessonTable();
    if (!table.RichViewEdit1->hasTable())
        return;
    const QString field = m_card.titlePage().data().lessonType;
    int type = StagePresets::typeOf(field);
    // A negative type means the field names no known type. Cancelling the dialog, or choosing
    // nothing, leaves the table untouched.
    if (type < 0) {
        LessonTypeDialog dialog(field, m_window);
        if (m_dialogs.exec(&dialog) != QDialog::Accepted || dialog.chosenType() < 0)
            return;
        type = dialog.chosenType();
    }
    const QString typeName = StagePresets::typeName(type);
    const QString path = presetPath(type);
    StagePresets reader;
    QList<StagePresets::Stage> stages;
    // The file is read before any question, so an unreadable file never leads to asking about
    // replacing the table.
    if (!reader.readFile(path, stages)) {
        m_dialogs.message(
            m_window, Dialogs::Icon::Warning, kCaption,
            QStringLiteral("Не удалось прочитать этапы урока типа «%1».\n\nФайл: %2\nПричина: %3.\n\n"
                           "Таблица не изменена.")
                .arg(typeName, QDir::toNativeSeparators(path), reader.errorString()));
        return;
    }
    if (hasContent(*table.RichViewEdit1)) {
        const auto answer = m_dialogs.message(
            m_window, Dialogs::Icon::Question, kCaption,
            QStringLiteral("Таблица уже заполнена. Заменить её содержимое этапами урока типа «%1»?\n\n"
                           "Прежнюю таблицу можно будет вернуть командой «Отменить» (Ctrl+Z).")
                .arg(typeName),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    // The table tab is shown first, so the caret placed by fillStages lands in a visible editor.
    if (m_showTab)
        m_showTab(kTableTab);
    // The minutes are scaled to the strip's lesson length. The strip is refreshed afterwards so
    // that it shows the new stages.
    fillStages(table, stages, StagePresets::scaledMinutes(stages, lessonLength()));
    m_strip->refresh();
}

// ---------------------------------------------------------------------------
// Card check.

void LessonPlanning::CheckCard()
{
    runCheck();
    m_checkWindow->show();
    m_checkWindow->raise();
    m_checkWindow->activateWindow();
}

void LessonPlanning::runCheck()
{
    // A new check is built on each run, so a recheck sees every edit made since the last one.
    CardCheck check(m_card.titlePage(), *m_card.lessonTable().RichViewEdit1);
    check.setSpellChecker(m_spell);
    check.setLessonLength(lessonLength());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<CardFinding> findings = check.run();
    QApplication::restoreOverrideCursor();
    m_checkWindow->setFindings(findings);
}

void LessonPlanning::goTo(const CardFinding& finding)
{
    // A finding with a field belongs to the title page. A finding that is neither a field nor a
    // table finding returns without moving focus.
    if (finding.field) {
        if (m_showTab)
            m_showTab(kTitleTab);
        m_card.titlePage().showField(finding.field);
        selectInField(finding.field, finding.from, finding.length);
    } else if (finding.isInTable()) {
        rt::TableEditor* e = m_card.lessonTable().RichViewEdit1;
        if (m_showTab)
            m_showTab(kTableTab);
        // The table may have changed since the check: a place that is gone
        // is not looked for.
        if (finding.row >= e->rowCount() || finding.col >= e->columnCount())
            return;
        e->setFocus();
        // With a length, [from, from + length) is selected in the cell; otherwise the caret is
        // only put into it.
        if (finding.length > 0)
            e->selectInCell(finding.row, finding.col, finding.from, finding.from + finding.length);
        else
            e->EditCell(finding.row, finding.col);
    } else {
        return;
    }
    // The keyboard goes to the main window; the findings window stays where
    // it is, above it, for the next finding.
    if (m_window)
        m_window->activateWindow();
}
