#include "LessonTable.h"

#include "PhraseMenus.h"
#include "desktop/Dialogs.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/widgets/RichTextEdit.h"
#include "richtext/widgets/TableEditor.h"

#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

static void initLessonTableResources()
{
    Q_INIT_RESOURCE(lessontable);
}

namespace {

constexpr int kNumberColumn = 0;
constexpr int kNameColumn = 1;
// Columns whose cell is one block for the whole stage.
constexpr int kStageColumns[] = {0, 1, 2, 3, 6};

QIcon lessonTableIcon(const char* name)
{
    static const bool init = [] {
        initLessonTableResources();
        return true;
    }();
    Q_UNUSED(init);
    return QIcon(QStringLiteral(":/sovarel/lessontable/") + QString::fromLatin1(name) +
                 QStringLiteral(".svg"));
}

rt::TextStyle timesStyle(const char* name, bool bold)
{
    rt::TextStyle s;
    s.name = QString::fromLatin1(name);
    s.family = QStringLiteral("Times New Roman");
    s.sizePt = 12;
    s.bold = bold;
    s.color = QColor(Qt::black);
    return s;
}

// The text of the first item of a cell's content, as the stage number is
// read from it; a picture or a line break holds no text.
QString firstItemText(const rt::Body& body)
{
    for (const rt::Block& block : body) {
        if (!block.isParagraph())
            return QString();
        const rt::Paragraph& p = block.paragraph();
        if (p.items.empty())
            continue;
        if (const auto* text = std::get_if<rt::TextItem>(&p.items.front()))
            return text->text;
        return QString();
    }
    return QString();
}

// Hides the table settings button while its menu has no items.
class MenuWatcher : public QObject
{
public:
    MenuWatcher(QMenu* menu, QToolButton* button) : QObject(menu), m_button(button)
    {
        menu->installEventFilter(this);
        m_button->setEnabled(!menu->actions().isEmpty());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved)
            m_button->setEnabled(!static_cast<QMenu*>(watched)->actions().isEmpty());
        return false;
    }

private:
    QToolButton* m_button;
};

} // namespace

LessonTable::LessonTable(Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("LessonTable"));
    ImageTableMenu = {lessonTableIcon("phrase-menu"), lessonTableIcon("phrase-item")};

    TimerSetupCarretTable = new QTimer(this);
    TimerSetupCarretTable->setObjectName(QStringLiteral("TimerSetupCarretTable"));
    TimerSetupCarretTable->setSingleShot(true);
    TimerSetupCarretTable->setInterval(kCaretRestoreMs);
    connect(TimerSetupCarretTable, &QTimer::timeout, this, &LessonTable::TimerSetupCarretTableTimer);

    RichViewEdit1 = new rt::TableEditor(this);
    RichViewEdit1->setObjectName(QStringLiteral("RichViewEdit1"));
    // The editor holds this one table, so the guard is attached once, for
    // the template's table and every card's table loaded later alike.
    RichViewEdit1->setCellEditingHandler(
        [this](int row, int col, bool& allow) { DoCellEditing(row, col, allow); });
    connect(RichViewEdit1, &rt::TableEditor::caretMoved, this, &LessonTable::RichViewEdit1CaretMove);
    connect(RichViewEdit1, &rt::TableEditor::documentChanged, this, &LessonTable::contentChanged);
    // An undo or redo of a row command can take the caret's cell away: the
    // caret comes back to the remembered cell.
    connect(RichViewEdit1, &rt::TableEditor::historyReplayed, this, [this] {
        updateRowCommands();
        if (!RichViewEdit1->isEditing())
            TimerSetupCarretTable->start();
    });

    buildPanel();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(RichViewEdit1, 1);

    // Enabled from the start, so that it fires once after start-up.
    TimerSetupCarretTable->start();
}

LessonTable::~LessonTable() = default;

void LessonTable::buildPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* column = new QVBoxLayout(Panel1);
    column->setContentsMargins(2, 4, 2, 4);
    column->setSpacing(4);
    const auto button = [this, column](QToolButton*& b, const char* name, const char* icon,
                                       const QString& hint) {
        b = new QToolButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(lessonTableIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus); // the caret stays in the table
        column->addWidget(b);
    };
    button(SpeedButton1, "SpeedButton1", "row-add", QStringLiteral("Добавить строку в таблицу"));
    button(SpeedButton2, "SpeedButton2", "substage-add", QStringLiteral("Добавить подэтап"));
    button(SpeedButton4, "SpeedButton4", "row-delete", QStringLiteral("Удалить строку таблицы"));
    button(SpeedButton3, "SpeedButton3", "table-settings", QStringLiteral("Настройка главной таблицы"));
    column->addSpacing(8);
    button(SpeedButton5, "SpeedButton5", "stages-by-type",
           QStringLiteral(
               "Этапы по типу урока: заполнить таблицу этапами урока того типа, что выбран на титульной "
               "странице, с временем и целью каждого этапа"));
    column->addStretch(1);

    TablePropMenu = new QMenu(this);
    TablePropMenu->setObjectName(QStringLiteral("TablePropMenu"));
    new MenuWatcher(TablePropMenu, SpeedButton3);

    connect(SpeedButton1, &QToolButton::clicked, this, &LessonTable::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &LessonTable::SpeedButton2Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &LessonTable::SpeedButton4Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &LessonTable::SpeedButton3Click);
    enableRowCommands(false);
}

// ---------------------------------------------------------------------------
// The template and a fresh table.

bool LessonTable::loadTemplate(const rt::Document& doc)
{
    if (!RichViewEdit1->loadDocument(doc))
        return false;
    resetState();
    return true;
}

void LessonTable::resetState()
{
    NumStage = 0;
    SelectFont = false;
    nRow = kHeaderRows;
    nCol = kNameColumn;
    updateRowCommands();
}

LessonTable::UndoStep::UndoStep(LessonTable& table) : m_editor(table.RichViewEdit1)
{
    m_editor->beginUndoGroup();
}

LessonTable::UndoStep::~UndoStep()
{
    m_editor->endUndoGroup();
}

bool LessonTable::loadTemplateFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    rt::Document doc;
    rt::DocumentReader reader;
    if (!reader.read(&file, doc))
        return false;
    return loadTemplate(doc);
}

bool LessonTable::PrepareFreshTable()
{
    rt::TableEditor* e = RichViewEdit1;
    if (!e->hasTable())
        return false;
    e->BeginItemModify();
    StyleAutoTableNum = e->styles()->appendTextStyle(timesStyle("AutoTableStyle", true));
    // Stage numbers the template may already hold get the number style.
    for (int r = kHeaderRows + 1; r < e->rowCount(); ++r) {
        QTextCursor c(e->cellDocument(r, kNumberColumn));
        c.select(QTextCursor::Document);
        e->styles()->applyTextStyle(c, StyleAutoTableNum);
    }
    // Refused: only the remembered cell becomes (0, 0).
    e->EditCell(0, 0);
    e->EndItemModify();
    e->Change();
    // Tab in the last cell never appends a row in this editor, so there is
    // no automatic row adding to switch off.
    addRow();
    e->clearUndo();
    return true;
}

// ---------------------------------------------------------------------------
// The guard and the caret.

bool LessonTable::isEditableCell(int row, int col)
{
    switch (row) {
    case 0:
        return !(col <= 4 || col == 6 || col == 7);
    case 1:
        return !(col >= 4 && col <= 8);
    case 2:
        return !(col >= 4 && col <= 10);
    default:
        return col != kNumberColumn;
    }
}

void LessonTable::DoCellEditing(int row, int col, bool& allow)
{
    nRow = row;
    nCol = col;
    allow = SelectFont || isEditableCell(row, col);
    // The row commands follow the remembered row, also when a click into a
    // refused cell moves no caret.
    if (!SelectFont)
        updateRowCommands();
}

void LessonTable::updateRowCommands()
{
    // With only the header left there is no row to act on, whatever row
    // is remembered.
    enableRowCommands(nRow >= kHeaderRows && RichViewEdit1->rowCount() > kHeaderRows);
}

void LessonTable::RichViewEdit1CaretMove()
{
    rt::TableEditor* e = RichViewEdit1;
    QMenu* menu = m_phraseMenus ? m_phraseMenus->menuForColumn(nCol) : nullptr;
    if (menu && e->isEditing())
        e->showSmartPopup(menu, ImageTableMenu.value(0));
    else
        e->hideSmartPopup();
    updateRowCommands();
    if (!e->isEditing() && e->hasTable() && nRow < kHeaderRows)
        TimerSetupCarretTable->start();
}

void LessonTable::TimerSetupCarretTableTimer()
{
    TimerSetupCarretTable->stop();
    CarretSetupInTable();
}

void LessonTable::CarretSetupInTable()
{
    rt::TableEditor* e = RichViewEdit1;
    if (!e->hasTable()) {
        // An edit that took the table away is taken back.
        e->undo();
        return;
    }
    // A remembered row that a deletion took away: the last row stands in.
    const int row = std::min(nRow, e->rowCount() - 1);
    e->EditCell(row, std::min(nCol, e->columnCount() - 1));
}

void LessonTable::enableRowCommands(bool on)
{
    SpeedButton2->setEnabled(on);
    SpeedButton4->setEnabled(on);
}

// ---------------------------------------------------------------------------
// Stages.

int LessonTable::FindCountMerg(int row) const
{
    return RichViewEdit1->GetMainCell(row, kNumberColumn).row;
}

int LessonTable::stageRowCount(int mainRow) const
{
    const int rows = RichViewEdit1->rowCount();
    int count = 0;
    int c = mainRow;
    while (FindCountMerg(c) == mainRow && c < rows - 1) {
        ++c;
        ++count;
    }
    if (FindCountMerg(c) == mainRow && c == rows - 1)
        ++count;
    return count;
}

std::optional<int> LessonTable::stageNumber(int row)
{
    const rt::CellPos main = RichViewEdit1->GetMainCell(row, kNumberColumn);
    const QString text = firstItemText(RichViewEdit1->cellContent(main.row, main.col));
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    // The next number must still be a number.
    if (ok && number < INT_MAX)
        return number;
    QString shown = text.simplified();
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("…");
    m_dialogs.message(
        this, Dialogs::Icon::Warning, QStringLiteral("Неверный номер этапа"),
        QStringLiteral("В первом столбце таблицы вместо номера этапа записано «%1», поэтому этапы "
                       "нельзя пронумеровать. Команда не выполнена, таблица не изменена.")
            .arg(shown));
    return std::nullopt;
}

void LessonTable::writeStageNumber(int row, int number)
{
    rt::TableEditor* e = RichViewEdit1;
    const rt::CellPos main = e->GetMainCell(row, kNumberColumn);
    int style = StyleAutoTableNum;
    if (style < 0 || style >= e->styles()->textStyleCount()) {
        const int byName = e->styles()->findTextByName(QStringLiteral("AutoTableStyle"));
        style = byName >= 0 ? byName : 0;
    }
    rt::Paragraph p;
    p.paraNo = 1;
    p.items.push_back(rt::TextItem{style, QString::number(number), QString(), true});
    e->setCellContent(main.row, main.col, {p});
    e->setCellVAlign(main.row, main.col, rt::VAlign::Middle);
}

// ---------------------------------------------------------------------------
// Row commands.

void LessonTable::SpeedButton1Click()
{
    addRow();
}

void LessonTable::addRow()
{
    rt::TableEditor* e = RichViewEdit1;
    if (!e->hasTable())
        return;
    const int rows = e->rowCount();
    if (rows > kHeaderRows) {
        // The last stage's number is read before anything changes.
        const std::optional<int> last = stageNumber(rows - 1);
        if (!last)
            return;
        NumStage = *last;
    }
    SelectFont = true;
    UndoStep step(*this);
    e->BeginItemModify();
    if (rows <= kHeaderRows) {
        MainStyleAutoTableNum = e->styles()->appendTextStyle(timesStyle("MainAutoTableStyle", false));
    } else {
        // Typing in the new row continues in the style of the last stage's
        // name.
        e->EditCell(rows - 1, kNameColumn);
        e->setFocus();
        MainStyleAutoTableNum = std::max(0, e->currentTextStyle());
    }
    if (rows == kHeaderRows)
        NumStage = 0;
    e->insertRows(rows, 1);
    ++NumStage;
    e->protectLastItem(rows, kNumberColumn);
    for (int c = 1; c < kColumns && c < e->columnCount(); ++c)
        e->setCellContent(rows, c, {rt::emptyParagraph(c == 2 ? 1 : 0, MainStyleAutoTableNum)});
    e->setCellVAlign(rows, kNumberColumn, rt::VAlign::Middle);
    e->setCellVAlign(rows, 2, rt::VAlign::Middle);
    enableRowCommands(true);
    e->setFocus();
    if (e->EditCell(rows, kNumberColumn)) {
        e->applyParaStyle(1);
        e->applyTextStyle(StyleAutoTableNum);
        QTextCursor c = e->textCursor();
        c.insertText(QString::number(NumStage));
    }
    e->EditCell(rows, kNameColumn);
    e->EndItemModify();
    e->Change();
    RichViewEdit1CaretMove();
    SelectFont = false;
}

void LessonTable::SpeedButton2Click()
{
    rt::TableEditor* e = RichViewEdit1;
    const int rows = e->rowCount();
    if (nRow < kHeaderRows || !e->hasTable() || nRow >= rows)
        return;
    SelectFont = true;
    // One undoable step.
    rt::TableEditor::UndoGroup group(e);
    e->BeginItemModify();
    const int stageRow = FindCountMerg(nRow);
    const int span = stageRowCount(stageRow) + 1;
    // Below the cell holding the caret (its bottom row when it spans rows).
    const rt::CellPos caret = e->isEditing() ? e->currentCell() : rt::CellPos{nRow, nCol};
    e->insertRowsBelow(caret.row, caret.col, 1);
    for (int c : kStageColumns)
        e->mergeCells(stageRow, c, span, 1);
    e->EditCell(nRow, kNumberColumn);
    e->setCellVAlign(nRow, kNumberColumn, rt::VAlign::Middle);
    e->EditCell(nRow, kNameColumn);
    e->EndItemModify();
    e->Change();
    e->setFocus();
    SelectFont = false;
}

void LessonTable::SpeedButton4Click()
{
    deleteRows(RichViewEdit1->hasCellSelection());
}

void LessonTable::DeleteSelectedRows()
{
    if (RichViewEdit1->hasCellSelection())
        deleteRows(true);
}

void LessonTable::deleteRows(bool selection)
{
    rt::TableEditor* e = RichViewEdit1;
    if (!e->hasTable())
        return;
    UndoStep step(*this);
    e->BeginItemModify();
    if (selection) {
        // The header comes from the template and is never deleted: only
        // the body rows of the selection go.
        const QRect range = e->selectedRange();
        QList<int> doomed;
        for (int r = std::max(range.top(), kHeaderRows); r <= range.bottom(); ++r)
            doomed.append(r);
        e->clearCellSelection();
        e->deleteRows(doomed);
        if (e->rowCount() > kHeaderRows) {
            int k = 1;
            for (int r = kHeaderRows; r < e->rowCount(); ++r) {
                if (!e->isMainCell(r, kNumberColumn))
                    continue;
                writeStageNumber(r, k++);
                // Refused (column 0): these only move the remembered cell.
                if (e->rowCount() > kHeaderRows + 1)
                    e->EditCell(kHeaderRows, kNumberColumn);
                if (nRow == kHeaderRows)
                    e->EditCell(e->rowCount() - 1, kNumberColumn);
                e->EditCell(r, kNumberColumn);
            }
        }
        SelectFont = false;
    } else if (nRow >= kHeaderRows && nRow < e->rowCount()) {
        const int stageRow = FindCountMerg(nRow);
        const int stageRows = stageRowCount(stageRow);
        if (nRow == stageRow && e->rowCount() > kHeaderRows + 1) {
            const std::optional<int> number = stageNumber(stageRow);
            if (!number) {
                e->EndItemModify();
                return;
            }
            // The stages below follow the shortened stage, or move up into
            // the place of the deleted one.
            int next = stageRows >= 2 ? *number + 1 : *number;
            for (int r = nRow + 1; r < e->rowCount(); ++r) {
                if (e->isMainCell(r, kNumberColumn))
                    writeStageNumber(r, next++);
            }
            e->deleteRows(nRow, 1);
            if (stageRows >= 2)
                writeStageNumber(nRow, *number);
        } else {
            e->deleteRows(nRow, 1);
        }
    }
    if (e->rowCount() == kHeaderRows)
        enableRowCommands(false);
    e->setFocus();
    e->EndItemModify();
    e->Change();
    RichViewEdit1CaretMove();
    // The caret went with the deleted row: it comes back to the remembered
    // cell, so the teacher sees where the next command acts.
    if (!e->isEditing())
        TimerSetupCarretTable->start();
}

void LessonTable::SpeedButton3Click()
{
    if (!TablePropMenu->actions().isEmpty())
        TablePropMenu->popup(QCursor::pos());
}

// ---------------------------------------------------------------------------
// Phrases.

void LessonTable::MenuTextInTable(const QString& text)
{
    rt::TableEditor* e = RichViewEdit1;
    if (!e->hasTable())
        return;
    rt::TableEditor::UndoGroup group(e);
    if (!e->EditCell(nRow, nCol))
        return;
    e->setFocus();
    QTextCursor c = e->textCursor();
    c.clearSelection();
    c.movePosition(QTextCursor::End);
    // The phrase takes the text and paragraph style at the caret, without
    // what is not style (a hyperlink, a picture, delete protection).
    const QTextCharFormat format = e->styles()->charFormat(std::max(0, rt::textIndexOf(c.charFormat())));
    const QTextBlock block = c.block();
    const QString blockText = block.text();
    const QChar last = blockText.isEmpty() ? QChar() : blockText.back();
    // The cell ends with text: the phrase starts a new paragraph. After an
    // empty paragraph, a picture or a line break it goes right there.
    const bool endsWithText =
        !blockText.isEmpty() && last != QChar::ObjectReplacementCharacter && last != QChar::LineSeparator;
    c.beginEditBlock();
    if (endsWithText) {
        QTextBlockFormat para = c.blockFormat();
        para.clearProperty(QTextFormat::PageBreakPolicy);
        c.insertBlock(para, format);
    }
    c.insertText(text, format);
    c.endEditBlock();
    e->setTextCursor(c);
}
