/*
 * Qt Test suite for LessonTable, a lesson-card editor built around a table with three header rows
 * and eleven columns whose body rows group into numbered stages. Each test builds a LessonTable on
 * FakeDialogs, either directly or through the Table helper, and loads a card that the fixtures
 * make from a list of Stage values. It then drives the table through its guard DoCellEditing, the
 * add-row, delete-row, add-sub-stage and phrase commands, or through clicks and keys. Results are
 * checked through describe(), cell contents, styles, the remembered cell nRow/nCol, button states
 * and the undo stack. In the expected describe() strings each stage appears as its number text,
 * with xN when it spans N rows, followed by its rows' texts and _ for an empty one.
 */
#include "LessonTableFixtures.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "card/PhraseMenus.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/widgets/RichTextEdit.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace lessontest;
using Stages = QList<Stage>;

// Registers the Stages list with the meta-type system so that QTest::addColumn<Stages> and QFETCH
// can carry whole stage lists through data rows.
Q_DECLARE_METATYPE(Stages)

namespace {

// Stages "1", "2", ... with one row each, labelled a, b, c, ...
Stages plainStages(const QStringList& numbers)
{
    // Each stage gets exactly one row, and the number text is kept verbatim: plainStages({"1", " 7
    // "}) gives stage "1" with row "a" and stage " 7 " with row "b", blanks included.
    Stages out;
    // The label advances once per stage, so a fourth stage is labelled d and the labels follow the
    // stages' positions, not their numbers.
    char label = 'a';
    for (const QString& n : numbers)
        out << Stage{n, {QString(QLatin1Char(label++))}};
    return out;
}

// Assumes the body's first element is a paragraph whose first item is a text item; std::get throws
// std::bad_variant_access if that item holds another alternative.
const rt::TextItem& firstItem(const rt::Body& body)
{
    return std::get<rt::TextItem>(body.at(0).paragraph().items.at(0));
}

// Paragraph texts of a cell.
QStringList paragraphs(const LessonTable& lt, int row, int col)
{
    QStringList out;
    // The cell's live QTextDocument is read rather than the stored content, so the check reflects
    // what the cell editor actually holds.
    const QTextDocument* d = lt.RichViewEdit1->cellDocument(row, col);
    // A QTextDocument always has at least one block, so an empty cell yields {""} and never an
    // empty list.
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// The header rows as stored, to see that a command left them alone.
std::vector<rt::Cell> headerCells(const LessonTable& lt)
{
    // Assumes the table is the document's first body element, which loadTemplate requires.
    const rt::Document doc = lt.RichViewEdit1->toDocument();
    const rt::Table& t = doc.body.front().table();
    // With cells stored row by row, the first 3 * cols entries are header rows 0 to 2, for example
    // 33 cells for 11 columns; comparing these vectors before and after a command shows the header
    // was not touched.
    return std::vector<rt::Cell>(t.cells.begin(), t.cells.begin() + 3 * t.cols);
}

// A lesson table whose start-up caret restore is out of the way.
struct Table
{
    // The constructor starts a single-shot caret-restore timer (see timerFiresOnceAfterCreation);
    // stopping it keeps that timer from moving the caret in the middle of a test.
    Table() { lt.TimerSetupCarretTable->stop(); }

    // Declared before lt because members are built in declaration order and lt is given a
    // reference to dialogs.
    FakeDialogs dialogs;
    LessonTable lt{dialogs};
    // Connected after lt exists; counts every contentChanged emission, including the one caused by
    // loading a card.
    QSignalSpy changed{&lt, &LessonTable::contentChanged};
    // Shorthand for the table editor inside the lesson table, used for carets, selections, content
    // and undo.
    rt::TableEditor* e = lt.RichViewEdit1;
};

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data supplies the rows that the slot
// of the same name without the suffix runs once per row.
class TestLessonTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guardRefusesHeaderAndNumbers_data();
    void guardRefusesHeaderAndNumbers();
    void clickOnRefusedCellOnlyMovesTheRememberedCell();
    void shippedTemplateMeetsTheTableRules();
    void freshTable();
    void freshTableRestylesNumbersBelowTheFirstBodyRow();
    void refusesTemplateWithoutLeadingTable();
    void addRowNumbering_data();
    void addRowNumbering();
    void addRowTwiceOnHeaderOnlyTableAppendsTwoStyles();
    void nonNumericStageNumber_data();
    void nonNumericStageNumber();
    void deleteRowWithCaret_data();
    void deleteRowWithCaret();
    void deleteRowWithCaretInHeaderDoesNothing();
    void deleteSelectedRows_data();
    void deleteSelectedRows();
    void addSubStage_data();
    void addSubStage();
    void addSubStageOutsideTheBodyDoesNothing();
    void caretMoveChoosesPhraseMenu_data();
    void caretMoveChoosesPhraseMenu();
    void caretComesBackAfterDeletingItsRow();
    void timerFiresOnceAfterCreation();
    void insertPhrase_data();
    void insertPhrase();
    void twoPhrasesAreTwoParagraphsAndTwoUndoSteps();
    void phraseWithoutTableDoesNothing();
    void onlyKeysThatEditChangeTheTable();
    void rowCommandsUndoAndRedo_data();
    void rowCommandsUndoAndRedo();
    void severalRowCommandsAsOneUndoStep();
    void screenMatchesAFreshPaint_data();
    void screenMatchesAFreshPaint();
};

// ---------------------------------------------------------------------------
// The guard.

void TestLessonTable::guardRefusesHeaderAndNumbers_data()
{
    // The guard is tested over the whole 3 x 11 header and over sample cells of the body.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("allowed");
    // One list per header row of the columns the guard refuses; every other header column counts
    // as allowed. For example, header 1,3 is allowed because 3 is not in {4, 5, 6, 7, 8}.
    const QList<QList<int>> refused = {{0, 1, 2, 3, 4, 6, 7}, {4, 5, 6, 7, 8}, {4, 5, 6, 7, 8, 9, 10}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 11; ++c) {
            const bool allowed = !refused.at(r).contains(c);
            QTest::addRow("header %d,%d", r, c) << r << c << allowed;
        }
    }
    // Body rows 3 and 4 and a far row 57 show that the rule depends only on the column: column 0,
    // the stage number, is refused and the sampled columns 1, 4, 5 and 10 are open.
    for (int r : {3, 4, 57}) {
        QTest::addRow("number %d,0", r) << r << 0 << false;
        for (int c : {1, 4, 5, 10})
            QTest::addRow("body %d,%d", r, c) << r << c << true;
    }
}

void TestLessonTable::guardRefusesHeaderAndNumbers()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(bool, allowed);
    FakeDialogs dialogs;
    LessonTable lt(dialogs);
    // Starting from -1 proves that DoCellEditing writes the remembered cell itself.
    lt.nRow = lt.nCol = -1;
    // The flag starts as the opposite of the expected answer, so the test fails unless
    // DoCellEditing writes it in both directions.
    bool allow = !allowed;
    // The third argument is an output flag: DoCellEditing sets it to whether the cell may be
    // edited.
    lt.DoCellEditing(row, col, allow);
    QCOMPARE(allow, allowed);
    // Remembered whether allowed or not.
    QCOMPARE(lt.nRow, row);
    QCOMPARE(lt.nCol, col);
    // While a row command drives the table every cell is open.
    lt.SelectFont = true;
    allow = false;
    lt.DoCellEditing(row, col, allow);
    QVERIFY(allow);
}

void TestLessonTable::clickOnRefusedCellOnlyMovesTheRememberedCell()
{
    Table t;
    // Two stages put body rows at 3 and 4, with the number "2" in cell 4,0.
    QVERIFY(loadCard(t.lt, card(plainStages({"1", "2"}))));
    // A fixed size makes cellViewportRect positions visible so the mouse clicks land on real
    // cells.
    t.lt.resize(1400, 600);
    t.lt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.lt));
    // Editing starts in an open cell so the test can see the refused click end it.
    QVERIFY(t.e->EditCell(4, 5));
    const QRect number = t.e->cellViewportRect(4, 0);
    QTest::mouseClick(t.e->viewport(), Qt::LeftButton, {}, number.center());
    // Clicking the number cell ends editing and opens nothing, yet the guard still records 4,0 as
    // the remembered cell.
    QVERIFY(!t.e->isEditing());
    QCOMPARE(t.lt.nRow, 4);
    QCOMPARE(t.lt.nCol, 0);
    const QRect header = t.e->cellViewportRect(0, 1);
    QTest::mouseClick(t.e->viewport(), Qt::LeftButton, {}, header.center());
    QVERIFY(!t.e->isEditing());
    QCOMPARE(t.lt.nRow, 0);
    QCOMPARE(t.lt.nCol, 1);
    // With the remembered row in the header, delete-row and add-sub-stage are both disabled.
    QVERIFY(!t.lt.SpeedButton4->isEnabled());
    QVERIFY(!t.lt.SpeedButton2->isEnabled());
    // The refused click must leave the stage number as it was.
    QCOMPARE(cellText(t.lt, 4, 0), QStringLiteral("2"));
}

// ---------------------------------------------------------------------------
// The template and a fresh table.

void TestLessonTable::shippedTemplateMeetsTheTableRules()
{
    // shippedTemplate comes from the fixtures; these checks pin the layout that the other tests
    // and the guard's column lists depend on.
    const rt::Document doc = shippedTemplate();
    QVERIFY(!doc.body.empty());
    QVERIFY(doc.body.front().isTable());
    const rt::Table& t = doc.body.front().table();
    QCOMPARE(t.cols, 11);
    QCOMPARE(t.rows, 3);
    QCOMPARE(t.headerRows, 3);
    QVERIFY(doc.styles.para.size() > 1);
    // Paragraph style 1 is the centred one; the program uses it for stage numbers and times.
    QCOMPARE(doc.styles.para.at(1).align, rt::HAlign::Center);
    // Every header position the guard lets through is covered by a block
    // whose main cell the guard refuses: no header text can be typed.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 11; ++c) {
            // mainCellOf maps a covered position to the cell that owns its merged block, so a
            // position the guard lets through is still safe when its owner is refused.
            const auto [mr, mc] = t.mainCellOf(r, c);
            QVERIFY2(!LessonTable::isEditableCell(mr, mc), qPrintable(QStringLiteral("%1,%2").arg(r).arg(c)));
            // Covered cells hold no text of their own; only block owners are checked for bold 12
            // pt header text.
            if (!t.at(r, c).covered) {
                const rt::TextItem& item = firstItem(t.at(r, c).body);
                QVERIFY(!item.text.isEmpty());
                QVERIFY(doc.styles.text.at(std::size_t(item.styleNo)).bold);
                QCOMPARE(doc.styles.text.at(std::size_t(item.styleNo)).family,
                         QStringLiteral("Times New Roman"));
                QCOMPARE(doc.styles.text.at(std::size_t(item.styleNo)).sizePt, 12.0);
            }
        }
    }
    // Header words are never broken inside: each fits its cell.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 11; ++c) {
            const rt::Cell& cell = t.at(r, c);
            if (cell.covered)
                continue;
            // The usable width is the sum of the spanned columns less padding on both sides and
            // one border width; a cell spanning columns 4 and 5 gets both widths added by the loop
            // below.
            double width = -2 * t.cellPaddingPt - t.cellBorder.widthPt;
            for (int k = c; k < c + cell.colSpan; ++k)
                width += t.columnWidthsPt.at(std::size_t(k));
            const rt::TextItem& item = firstItem(cell.body);
            const rt::TextStyle& style = doc.styles.text.at(std::size_t(item.styleNo));
            QFont font(style.family);
            font.setPointSizeF(style.sizePt);
            font.setBold(style.bold);
            const QFontMetricsF metrics(font);
            for (const QString& word : item.text.split(QLatin1Char(' ')))
                QVERIFY2(metrics.horizontalAdvance(word) * 72 / 96 <= width, qPrintable(word));
        }
    }
    // Landscape A4 (842 pt) less the default margins of 0.21 cm.
    double width = 0;
    for (double w : t.columnWidthsPt)
        width += w;
    // 0.21 cm is 0.21 / 2.54 * 72, about 5.95 pt per side, so the printable width is about 842 -
    // 11.9 = 830.1 pt.
    const double page = 842 - 2 * 0.21 / 2.54 * 72;
    // The columns plus both outer borders must fit on the page.
    QVERIFY2(width <= page - 2 * t.outerBorder.widthPt, qPrintable(QString::number(width)));
    // The table must also use more than 90% of the page, about 747 pt, so it fits without being
    // needlessly narrow.
    QVERIFY(width > page * 0.9);
}

void TestLessonTable::freshTable()
{
    Table t;
    QVERIFY(t.lt.loadTemplate(shippedTemplate()));
    // PrepareFreshTable appends its styles at the end, so the count taken here predicts their
    // indexes.
    const int stylesBefore = t.e->styles()->textStyleCount();
    // A fresh table is the three header rows plus one new body row at row 3, numbered 1.
    QVERIFY(t.lt.PrepareFreshTable());
    QCOMPARE(t.e->rowCount(), 4);
    QCOMPARE(describe(t.lt), QStringLiteral("1:_"));
    QCOMPARE(t.e->styles()->textStyleCount(), stylesBefore + 2);
    const rt::StyleSheet* s = t.e->styles();
    // The number style goes first, at index stylesBefore, and the body text style follows at
    // stylesBefore + 1.
    QCOMPARE(t.lt.StyleAutoTableNum, stylesBefore);
    QCOMPARE(s->textStyle(t.lt.StyleAutoTableNum).name, QStringLiteral("AutoTableStyle"));
    QVERIFY(s->textStyle(t.lt.StyleAutoTableNum).bold);
    QCOMPARE(t.lt.MainStyleAutoTableNum, stylesBefore + 1);
    const rt::TextStyle& body = s->textStyle(t.lt.MainStyleAutoTableNum);
    QCOMPARE(body.name, QStringLiteral("MainAutoTableStyle"));
    QCOMPARE(body.family, QStringLiteral("Times New Roman"));
    QCOMPARE(body.sizePt, 12.0);
    QVERIFY(!body.bold);

    const rt::Body number = t.e->cellContent(3, 0);
    QCOMPARE(number.size(), std::size_t(1));
    QCOMPARE(number.at(0).paragraph().paraNo, 1);
    // The number is protected, centred with paragraph style 1 and vertically middle-aligned,
    // unlike the text cells after it.
    QCOMPARE(firstItem(number).text, QStringLiteral("1"));
    QCOMPARE(firstItem(number).styleNo, t.lt.StyleAutoTableNum);
    QVERIFY(firstItem(number).protect);
    QCOMPARE(t.e->cellProperties(3, 0).valign, rt::VAlign::Middle);
    QCOMPARE(t.e->cellProperties(3, 2).valign, rt::VAlign::Middle);
    for (int c = 1; c < 11; ++c) {
        const rt::Body cell = t.e->cellContent(3, c);
        QCOMPARE(cell.size(), std::size_t(1));
        // Only column 2, the time, is centred with paragraph style 1; every other text cell uses
        // paragraph style 0.
        QCOMPARE(cell.at(0).paragraph().paraNo, c == 2 ? 1 : 0);
        QCOMPARE(firstItem(cell).text, QString());
        QCOMPARE(firstItem(cell).styleNo, t.lt.MainStyleAutoTableNum);
    }
    // The caret starts in the stage-name cell, and the remembered cell and NumStage match it.
    QCOMPARE(t.e->currentCell(), (rt::CellPos{3, 1}));
    QCOMPARE(t.lt.nRow, 3);
    QCOMPARE(t.lt.nCol, 1);
    QCOMPARE(t.lt.NumStage, 1);
    QVERIFY(!t.lt.SelectFont);
    // Preparing a fresh table leaves nothing on the undo stack, so the user cannot undo the table
    // back to the template.
    QVERIFY(!t.e->canUndo());
    QVERIFY(t.lt.SpeedButton4->isEnabled());
    // Both row buttons are enabled because the remembered row 3 is a body row.
    QVERIFY(t.lt.SpeedButton2->isEnabled());
}

void TestLessonTable::freshTableRestylesNumbersBelowTheFirstBodyRow()
{
    // A template that already holds body rows: the numbers from row 4 on
    // take the number style, and the new row continues their numbering.
    rt::Document doc = card(plainStages({"1", "2", "3"}));
    rt::Table& table = doc.body.front().table();
    // Sets the number text of rows 3 to 5 to style 0, so the test can see which rows
    // PrepareFreshTable restyles.
    for (int r = 3; r < 6; ++r)
        std::get<rt::TextItem>(table.at(r, 0).body.at(0).paragraph().items.at(0)).styleNo = 0;
    Table t;
    QVERIFY(t.lt.loadTemplate(doc));
    QVERIFY(t.lt.PrepareFreshTable());
    // The new row continues from the last stage: 3 gives 4.
    QCOMPARE(describe(t.lt), QStringLiteral("1:a 2:b 3:c 4:_"));
    // Row 3 keeps style 0 while rows 4 to 6, the new one included, take the number style.
    QCOMPARE(firstItem(t.e->cellContent(3, 0)).styleNo, 0);
    for (int r = 4; r < 7; ++r)
        QCOMPARE(firstItem(t.e->cellContent(r, 0)).styleNo, t.lt.StyleAutoTableNum);
}

void TestLessonTable::refusesTemplateWithoutLeadingTable()
{
    Table t;
    rt::Document doc = shippedTemplate();
    // A paragraph ahead of the table makes the body's first element a non-table, which
    // loadTemplate refuses.
    doc.body.insert(doc.body.begin(), textParagraph(0, 0, QStringLiteral("Текст перед таблицей")));
    QVERIFY(!t.lt.loadTemplate(doc));
    QVERIFY(!t.lt.PrepareFreshTable());
    QVERIFY(!t.e->hasTable());
    // -1 marks that no number style was ever created.
    QCOMPARE(t.lt.StyleAutoTableNum, -1);
    // Commands on an editor without a table change nothing, so nothing
    // counts as a change either.
    t.lt.SpeedButton1Click();
    t.lt.SpeedButton4Click();
    t.lt.SpeedButton2Click();
    t.lt.DeleteSelectedRows();
    t.lt.MenuTextInTable(QStringLiteral("фраза"));
    QVERIFY(!t.e->hasTable());
    QCOMPARE(t.changed.size(), 0);
    QVERIFY(!t.e->canUndo());
    QVERIFY(t.dialogs.messages.isEmpty());
}

// ---------------------------------------------------------------------------
// Add row.

void TestLessonTable::addRowNumbering_data()
{
    QTest::addColumn<Stages>("stages");
    QTest::addColumn<int>("caretRow");
    QTest::addColumn<QString>("after");
    // The new number is the last stage's number plus one, gaps ignored: 1, 2, 5 gives 6.
    QTest::newRow("gaps: 1, 2, 5 gives 6") << plainStages({"1", "2", "5"}) << 5 << "1:a 2:b 5:c 6:_";
    QTest::newRow("last stage of two rows numbered 3")
        << Stages{{"1", {"a"}}, {"2", {"b"}}, {"3", {"c", "d"}}} << 6 << "1:a 2:b 3x2:c,d 4:_";
    // The caret's position in the body does not choose the place: the row is still appended at the
    // end.
    QTest::newRow("caret in the first body row") << plainStages({"1", "2", "3"}) << 3 << "1:a 2:b 3:c 4:_";
    // With no body rows the numbering starts at 1 even though the caret is in header row 2.
    QTest::newRow("header only") << Stages{} << 2 << "1:_";
    // " 7 " is read as 7 and the new row gets 8, while the old number keeps its blanks.
    QTest::newRow("number with blanks") << plainStages({"1", " 7 "}) << 3 << "1:a  7 :b 8:_";
}

void TestLessonTable::addRowNumbering()
{
    QFETCH(Stages, stages);
    QFETCH(int, caretRow);
    QFETCH(QString, after);
    Table t;
    QVERIFY(loadCard(t.lt, card(stages)));
    // Column 4 is an open cell, so EditCell puts the caret in a body cell, or in the header for
    // the header-only row.
    t.e->EditCell(caretRow, 4);
    const int rows = t.e->rowCount();
    const int styles = t.e->styles()->textStyleCount();
    const std::vector<rt::Cell> header = headerCells(t.lt);
    // SpeedButton1Click is the add-row command.
    t.lt.SpeedButton1Click();

    QCOMPARE(describe(t.lt), after);
    QCOMPARE(t.e->rowCount(), rows + 1);
    QVERIFY(!t.changed.isEmpty());
    QVERIFY(!t.lt.SelectFont);
    // The new row's index equals the old row count, and the caret goes to its stage-name column 1.
    QCOMPARE(t.e->currentCell(), (rt::CellPos{rows, 1}));
    QCOMPARE(t.lt.nRow, rows);
    QCOMPARE(t.lt.nCol, 1);
    QVERIFY(t.lt.SpeedButton4->isEnabled());
    // The new row's number is protected and in the number style, like the numbers
    // PrepareFreshTable makes.
    QVERIFY(firstItem(t.e->cellContent(rows, 0)).protect);
    QCOMPARE(firstItem(t.e->cellContent(rows, 0)).styleNo, t.lt.StyleAutoTableNum);
    // The time column of the new row is centred, as in a fresh table.
    QCOMPARE(t.e->cellContent(rows, 2).at(0).paragraph().paraNo, 1);
    QVERIFY(headerCells(t.lt) == header);
    // Whether the body style is new or reused depends on whether any body row existed before the
    // command.
    if (stages.isEmpty()) {
        // A new body style each time the body starts afresh.
        QCOMPARE(t.e->styles()->textStyleCount(), styles + 1);
        QCOMPARE(t.lt.MainStyleAutoTableNum, styles);
        QCOMPARE(t.e->styles()->textStyle(styles).name, QStringLiteral("MainAutoTableStyle"));
    } else {
        // Typing goes on in the style of the last stage's name.
        QCOMPARE(t.e->styles()->textStyleCount(), styles);
        // The body style is taken from the first item of the last row's column-1 cell, so no style
        // is appended.
        QCOMPARE(t.lt.MainStyleAutoTableNum, firstItem(t.e->cellContent(rows - 1, 1)).styleNo);
    }
    QCOMPARE(firstItem(t.e->cellContent(rows, 4)).styleNo, t.lt.MainStyleAutoTableNum);
    QVERIFY(t.dialogs.messages.isEmpty());
}

void TestLessonTable::addRowTwiceOnHeaderOnlyTableAppendsTwoStyles()
{
    Table t;
    QVERIFY(loadCard(t.lt, card({})));
    const int styles = t.e->styles()->textStyleCount();
    t.lt.SpeedButton1Click();
    // SpeedButton4Click is the delete-row command; deleting the only body row leaves the three
    // header rows alone.
    t.lt.SpeedButton4Click(); // back to the header alone
    QCOMPARE(t.e->rowCount(), 3);
    // With no body rows both row buttons are disabled.
    QVERIFY(!t.lt.SpeedButton4->isEnabled());
    QVERIFY(!t.lt.SpeedButton2->isEnabled());
    t.lt.SpeedButton1Click();
    QCOMPARE(describe(t.lt), QStringLiteral("1:_"));
    // Each add on a header-only table appends a new body style, so two adds give two styles even
    // though only one body row results.
    QCOMPARE(t.e->styles()->textStyleCount(), styles + 2);
    // The lookup by name still answers styles - 1, a style the card brought with it, while the
    // table now uses the newest style at styles + 1.
    QCOMPARE(t.e->styles()->findTextByName(QStringLiteral("MainAutoTableStyle")), styles - 1);
    QCOMPARE(t.lt.MainStyleAutoTableNum, styles + 1);
}

void TestLessonTable::nonNumericStageNumber_data()
{
    QTest::addColumn<Stages>("stages");
    QTest::addColumn<int>("caretRow");
    QTest::addColumn<bool>("addRow"); // else delete row
    // A word, an empty text, and 2147483647 (INT_MAX, whose next number would overflow int) are
    // all refused as the number to continue from.
    QTest::newRow("add row, text") << plainStages({"1", "два"}) << 3 << true;
    QTest::newRow("add row, empty") << plainStages({"1", ""}) << 3 << true;
    QTest::newRow("add row, too big") << plainStages({"1", "2147483647"}) << 3 << true;
    // Deleting stage "x" needs the numbers below it, and the unreadable one stops the command.
    QTest::newRow("delete stage row") << plainStages({"1", "x", "3"}) << 4 << false;
}

void TestLessonTable::nonNumericStageNumber()
{
    QFETCH(Stages, stages);
    QFETCH(int, caretRow);
    QFETCH(bool, addRow);
    Table t;
    QVERIFY(loadCard(t.lt, card(stages)));
    t.e->EditCell(caretRow, 4);
    const rt::Document before = t.e->toDocument();
    // Queues the answer for the one message box the refused command is expected to show.
    t.dialogs.messageAnswers.push_back(QMessageBox::Ok);
    if (addRow)
        t.lt.SpeedButton1Click();
    else
        t.lt.SpeedButton4Click();
    QCOMPARE(t.dialogs.messages.size(), 1);
    const FakeDialogs::MessageCall& m = t.dialogs.messages.first();
    QCOMPARE(m.caption, QStringLiteral("Неверный номер этапа"));
    QVERIFY(m.text.contains(QStringLiteral("не изменена")));
    // The document is compared whole, so neither a half-added row nor a style appended before the
    // refusal can pass.
    QVERIFY(t.e->toDocument() == before);
    // SelectFont must be reset on the failure path too, or the guard would keep header and number
    // cells open afterwards.
    QVERIFY(!t.lt.SelectFont);
    // The table can be used afterwards.
    t.e->EditCell(3, 5);
    QTest::keyClicks(t.e->cellEditor(), QStringLiteral("ok"));
    QCOMPARE(cellText(t.lt, 3, 5), QStringLiteral("ok"));
}

// ---------------------------------------------------------------------------
// Delete row.

void TestLessonTable::deleteRowWithCaret_data()
{
    QTest::addColumn<Stages>("stages");
    QTest::addColumn<int>("caretRow");
    QTest::addColumn<QString>("after");
    // Deleting the only body row leaves just the header, shown as an empty description.
    QTest::newRow("only body row") << plainStages({"1"}) << 3 << "";
    // With a single body row no renumbering is needed, so the unreadable number "x" shows no
    // message.
    QTest::newRow("4-row table, number not read") << plainStages({"x"}) << 3 << "";
    // Deleting stage 2 moves c and d up and renumbers them 2 and 3.
    QTest::newRow("one-row stage 2 of 1-4") << plainStages({"1", "2", "3", "4"}) << 4 << "1:a 2:c 3:d";
    QTest::newRow("last one-row stage") << plainStages({"1", "2", "3"}) << 5 << "1:a 2:b";
    QTest::newRow("numbers with gaps close up from the deleted one")
        << plainStages({"1", "4", "9", "12"}) << 4 << "1:a 4:c 5:d";
    const Stages twoRow = {{"1", {"a"}}, {"2", {"b1", "b2"}}, {"3", {"c"}}};
    // Deleting the stage row of a two-row stage keeps the stage, and its number, with the row b2
    // that remains.
    QTest::newRow("stage row of a two-row stage") << twoRow << 4 << "1:a 2:b2 3:c";
    QTest::newRow("second row of a two-row stage") << twoRow << 5 << "1:a 2:b1 3:c";
    // Deleting a sub-stage row removes no stage, so numbers with gaps stay as they are.
    QTest::newRow("second row, numbers not renumbered")
        << Stages{{"1", {"a"}}, {"5", {"b1", "b2"}}, {"9", {"c"}}} << 5 << "1:a 5:b1 9:c";
    QTest::newRow("stage row of a three-row last stage")
        << Stages{{"1", {"a"}}, {"2", {"b1", "b2", "b3"}}} << 4 << "1:a 2x2:b2,b3";
}

void TestLessonTable::deleteRowWithCaret()
{
    QFETCH(Stages, stages);
    QFETCH(int, caretRow);
    QFETCH(QString, after);
    Table t;
    QVERIFY(loadCard(t.lt, card(stages)));
    QVERIFY(t.e->EditCell(caretRow, 4));
    const int rows = t.e->rowCount();
    const std::vector<rt::Cell> header = headerCells(t.lt);
    t.lt.SpeedButton4Click();

    QCOMPARE(describe(t.lt), after);
    QCOMPARE(t.e->rowCount(), rows - 1);
    QVERIFY(!t.changed.isEmpty());
    QVERIFY(headerCells(t.lt) == header);
    // Both row buttons stay enabled only while body rows remain.
    QCOMPARE(t.lt.SpeedButton4->isEnabled(), t.e->rowCount() > 3);
    QCOMPARE(t.lt.SpeedButton2->isEnabled(), t.e->rowCount() > 3);
    QVERIFY(t.dialogs.messages.isEmpty());
    // Renumbered stages keep their look: number style, centred, protected.
    for (int r = 3; r < t.e->rowCount(); ++r) {
        if (!t.e->isMainCell(r, 0))
            continue;
        const rt::Body number = t.e->cellContent(r, 0);
        QCOMPARE(firstItem(number).styleNo, t.lt.StyleAutoTableNum);
        QCOMPARE(number.at(0).paragraph().paraNo, 1);
        QCOMPARE(t.e->cellProperties(r, 0).valign, rt::VAlign::Middle);
    }
    // Once the body is empty the next add starts again at 1, not at the deleted stage's number
    // plus one.
    if (t.e->rowCount() == 3) {
        // The next row starts the numbering afresh.
        t.lt.SpeedButton1Click();
        QCOMPARE(describe(t.lt), QStringLiteral("1:_"));
    }
}

void TestLessonTable::deleteRowWithCaretInHeaderDoesNothing()
{
    Table t;
    QVERIFY(loadCard(t.lt, card(plainStages({"1", "2"}))));
    // Column 8 is open in row 0, so the caret can be placed there and the remembered row becomes
    // 0.
    t.e->EditCell(0, 8);
    QCOMPARE(t.lt.nRow, 0);
    // Delete-row with the remembered row in the header must leave all five rows in place.
    t.lt.SpeedButton4Click();
    QCOMPARE(describe(t.lt), QStringLiteral("1:a 2:b"));
    QCOMPARE(t.e->rowCount(), 5);
}

void TestLessonTable::deleteSelectedRows_data()
{
    QTest::addColumn<Stages>("stages");
    QTest::addColumn<QRect>("selection"); // x = column, y = row
    QTest::addColumn<QString>("after");
    // QRect holds x = column and y = row, so QRect(4, 4, 2, 3) covers rows 4 to 6 and columns 4 to
    // 5: stages b, c and d go, and e and f become 2 and 3.
    QTest::newRow("rows 4 to 6") << plainStages({"1", "2", "3", "4", "5", "6"}) << QRect(4, 4, 2, 3)
                                 << "1:a 2:e 3:f";
    QTest::newRow("everything renumbered from the top")
        << plainStages({"3", "5", "8", "13"}) << QRect(5, 6, 1, 1) << "1:a 2:b 3:c";
    QTest::newRow("second row of a stage")
        << Stages{{"1", {"a"}}, {"2", {"b1", "b2"}}, {"3", {"c"}}} << QRect(4, 5, 2, 1) << "1:a 2:b1 3:c";
    QTest::newRow("reaching into the header keeps the header")
        << plainStages({"1", "2", "3"}) << QRect(4, 1, 1, 3) << "1:b 2:c";
    // Selecting all five rows deletes only the two body rows.
    QTest::newRow("the whole table leaves the header") << plainStages({"1", "2"}) << QRect(0, 0, 11, 5) << "";
}

void TestLessonTable::deleteSelectedRows()
{
    QFETCH(Stages, stages);
    QFETCH(QRect, selection);
    QFETCH(QString, after);
    Table t;
    QVERIFY(loadCard(t.lt, card(stages)));
    const std::vector<rt::Cell> header = headerCells(t.lt);
    t.e->EditCell(3, 4);
    // QRect::bottom() is top + height - 1, so QRect(4, 4, 2, 3) selects rows 4 to 6 and columns 4
    // to 5, both ends included.
    t.e->selectCells(selection.top(), selection.left(), selection.bottom(), selection.right());
    QVERIFY(t.e->hasCellSelection());
    // With a cell selection the delete-row command deletes the selected rows instead of the
    // caret's row.
    t.lt.SpeedButton4Click();

    QCOMPARE(describe(t.lt), after);
    QVERIFY(headerCells(t.lt) == header);
    QCOMPARE(t.e->headerRowCount(), 3);
    QVERIFY(!t.changed.isEmpty());
    QVERIFY(!t.e->hasCellSelection());
    // After a selection delete the button also depends on the remembered row being in the body.
    QCOMPARE(t.lt.SpeedButton4->isEnabled(), t.e->rowCount() > 3 && t.lt.nRow >= 3);
    if (t.e->rowCount() > 3) {
        // The remembered cell ends on the last stage's number.
        QCOMPARE(t.lt.nCol, 0);
        // GetMainCell finds the row that owns the last row's number cell, so for a merged last
        // stage nRow is its first row.
        QCOMPARE(t.lt.nRow, t.e->GetMainCell(t.e->rowCount() - 1, 0).row);
    }
    QVERIFY(t.dialogs.messages.isEmpty());
}

// ---------------------------------------------------------------------------
// Add sub-stage.

void TestLessonTable::addSubStage_data()
{
    QTest::addColumn<Stages>("stages");
    QTest::addColumn<int>("caretRow");
    QTest::addColumn<int>("caretCol");
    QTest::addColumn<QString>("after");
    QTest::newRow("one-row stage in the middle")
        << plainStages({"1", "2", "3"}) << 4 << 4 << "1:a 2x2:b,_ 3:c";
    QTest::newRow("last stage") << plainStages({"1", "2", "3"}) << 5 << 5 << "1:a 2:b 3x2:c,_";
    // A caret in the stage-name column 1 still adds the row to that stage.
    QTest::newRow("first stage, caret in its name") << plainStages({"1", "2"}) << 3 << 1 << "1x2:a,_ 2:b";
    const Stages twoRow = {{"1", {"a"}}, {"2", {"b1", "b2"}}, {"3", {"c"}}};
    // The caret in the second row adds the new row at the stage's end.
    QTest::newRow("second row of a two-row stage") << twoRow << 5 << 7 << "1:a 2x3:b1,b2,_ 3:c";
    // The caret in the first row inserts the new row between b1 and b2.
    QTest::newRow("first row of a two-row stage") << twoRow << 4 << 4 << "1:a 2x3:b1,_,b2 3:c";
    QTest::newRow("two-row last stage")
        << Stages{{"1", {"a"}}, {"2", {"b1", "b2"}}} << 5 << 10 << "1:a 2x3:b1,b2,_";
}

void TestLessonTable::addSubStage()
{
    QFETCH(Stages, stages);
    QFETCH(int, caretRow);
    QFETCH(int, caretCol);
    QFETCH(QString, after);
    Table t;
    QVERIFY(loadCard(t.lt, card(stages)));
    QVERIFY(t.e->EditCell(caretRow, caretCol));
    const rt::Document before = t.e->toDocument();
    // GetMainCell at column 0 gives the first row of the caret's stage, wherever the caret is
    // inside it.
    const int stageRow = t.e->GetMainCell(caretRow, 0).row;
    const QString number = cellText(t.lt, stageRow, 0);
    t.lt.SpeedButton2Click();

    QCOMPARE(describe(t.lt), after);
    QVERIFY(!t.lt.SelectFont);
    const int span = t.e->rowSpan(stageRow, 0);
    // Columns 0, 1, 2, 3 and 6 are merged across all rows of the stage, so the new row extends
    // their span.
    for (int c : {0, 1, 2, 3, 6}) {
        QVERIFY(t.e->isMainCell(stageRow, c));
        QCOMPARE(t.e->rowSpan(stageRow, c), span);
    }
    for (int r = stageRow; r < stageRow + span; ++r) {
        // Columns 4, 5 and 7 to 10 stay separate, one cell per row of the stage.
        for (int c : {4, 5, 7, 8, 9, 10})
            QVERIFY(t.e->isMainCell(r, c));
    }
    // Adding a sub-stage must not change the stage's number.
    QCOMPARE(cellText(t.lt, stageRow, 0), number);
    QCOMPARE(t.e->cellProperties(stageRow, 0).valign, rt::VAlign::Middle);
    // The caret ends in the stage-name cell of the stage's first row.
    QCOMPARE(t.e->currentCell(), (rt::CellPos{stageRow, 1}));
    // One undo step takes it all back.
    QVERIFY(t.e->canUndo());
    t.e->undo();
    // The whole document, merges and styles included, must return with a single undo.
    QVERIFY(t.e->toDocument() == before);
}

void TestLessonTable::addSubStageOutsideTheBodyDoesNothing()
{
    Table t;
    QVERIFY(loadCard(t.lt, card(plainStages({"1", "2"}))));
    // Header row 1 with column 9 sets the remembered row to 1, outside the body.
    t.e->EditCell(1, 9);
    const rt::Document before = t.e->toDocument();
    t.lt.SpeedButton2Click();
    QVERIFY(t.e->toDocument() == before);
    // Nothing was done, so no undo step may be recorded.
    QVERIFY(!t.e->canUndo());
}

// ---------------------------------------------------------------------------
// Caret.

void TestLessonTable::caretMoveChoosesPhraseMenu_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("menu"); // empty: no smart-popup button
    // Each open column shows a smart-popup button whose menu objectName is checked; column 1 gets
    // ContentLessMenu.
    QTest::newRow("stage name") << 3 << 1 << "ContentLessMenu";
    // Time, goal and forms have no phrase menu, so the button must disappear there.
    QTest::newRow("time") << 3 << 2 << "";
    QTest::newRow("goal") << 3 << 3 << "";
    QTest::newRow("teacher") << 4 << 4 << "ActivityTeacher";
    QTest::newRow("students") << 3 << 5 << "StudentActivity";
    QTest::newRow("forms") << 4 << 6 << "";
    QTest::newRow("personal") << 3 << 7 << "LichNostMenu";
    QTest::newRow("regulative") << 3 << 8 << "RegulMenu";
    QTest::newRow("cognitive") << 4 << 9 << "PoznMenu";
    QTest::newRow("communicative") << 3 << 10 << "CommMenu";
    // Refused cells show no menu, and the test shows that the button of the cell before is hidden
    // too.
    QTest::newRow("refused number cell") << 4 << 0 << "";
    QTest::newRow("refused header cell") << 2 << 9 << "";
}

void TestLessonTable::caretMoveChoosesPhraseMenu()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, menu);
    Table t;
    // A PhraseMenus object with an empty icon and a callback that does nothing supplies the menus
    // without inserting text.
    PhraseMenus menus(&t.lt, QIcon(), [](const QString&) {});
    t.lt.setPhraseMenus(&menus);
    QVERIFY(loadCard(t.lt, card(plainStages({"1", "2"}))));
    t.lt.resize(1400, 600);
    t.lt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.lt));
    // Starting from a cell with a menu shows that a click elsewhere hides the button.
    t.e->EditCell(3, 8); // a cell with a menu first: the button must go when it does not apply
    QVERIFY(t.e->isSmartPopupVisible());
    // Clicked as the user does; a refused click leaves no cell edited.
    QTest::mouseClick(t.e->viewport(), Qt::LeftButton, {}, t.e->cellViewportRect(row, col).center());
    QCOMPARE(t.lt.nRow, row);
    QCOMPARE(t.lt.nCol, col);
    // Editing follows the guard's static rule for that cell.
    QCOMPARE(t.e->isEditing(), LessonTable::isEditableCell(row, col));
    QCOMPARE(t.e->isSmartPopupVisible(), !menu.isEmpty());
    if (!menu.isEmpty())
        QCOMPARE(t.e->smartPopupButton()->menu()->objectName(), menu);
    QCOMPARE(t.lt.SpeedButton4->isEnabled(), row >= 3);
    QCOMPARE(t.lt.SpeedButton2->isEnabled(), row >= 3);
    // Refused in the header: the caret is brought back to the remembered
    // cell, which refuses it again, so nothing changes.
    QCOMPARE(t.lt.TimerSetupCarretTable->isActive(), row < 3);
}

void TestLessonTable::caretComesBackAfterDeletingItsRow()
{
    Table t;
    QVERIFY(loadCard(t.lt, card(plainStages({"1", "2", "3"}))));
    t.lt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.lt));
    // Row 5 is the last body row; deleting it must bring the caret back one row up in the same
    // column.
    QVERIFY(t.e->EditCell(5, 5));
    t.lt.SpeedButton4Click(); // the last row: the caret goes to the new last row
    // QTRY_VERIFY keeps polling because editing resumes through the event loop after the command
    // returns, not inside it.
    QTRY_VERIFY(t.e->isEditing());
    QCOMPARE(t.e->currentCell(), (rt::CellPos{4, 5}));
    // Row 3 holds stage a, the first body row.
    QVERIFY(t.e->EditCell(3, 7));
    t.lt.SpeedButton4Click();
    QTRY_VERIFY(t.e->isEditing());
    // Deleting row 3 moves stage b up into row 3, so the caret returns to the same position, now
    // in b's row.
    QCOMPARE(t.e->currentCell(), (rt::CellPos{3, 7}));
    // Stage b is renumbered 1 after stage a is gone.
    QCOMPARE(describe(t.lt), QStringLiteral("1:b"));
}

void TestLessonTable::timerFiresOnceAfterCreation()
{
    FakeDialogs dialogs;
    LessonTable lt(dialogs);
    // Each LessonTable starts the caret-restore timer on construction: single-shot, 200 ms.
    QVERIFY(lt.TimerSetupCarretTable->isActive());
    QVERIFY(lt.TimerSetupCarretTable->isSingleShot());
    QCOMPARE(lt.TimerSetupCarretTable->interval(), 200);
    QVERIFY(loadCard(lt, card(plainStages({"1"}))));
    // The remembered cell is set before the timer fires, and the timer opens that cell for
    // editing.
    lt.nRow = 3;
    lt.nCol = 6;
    // QTRY_VERIFY waits out the 200 ms interval through the event loop.
    QTRY_VERIFY(lt.RichViewEdit1->isEditing());
    QCOMPARE(lt.RichViewEdit1->currentCell(), (rt::CellPos{3, 6}));
    // Single-shot: the timer does not restart after firing.
    QVERIFY(!lt.TimerSetupCarretTable->isActive());
}

// ---------------------------------------------------------------------------
// Phrases.

void TestLessonTable::insertPhrase_data()
{
    QTest::addColumn<QStringList>("cell"); // paragraphs before
    QTest::addColumn<int>("caret");        // caret position in the cell
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("expected");
    // The phrase replaces the lone empty paragraph of an empty cell instead of adding a second
    // one.
    QTest::newRow("empty cell") << QStringList{""} << 0 << "Слушают учителя"
                                << QStringList{"Слушают учителя"};
    // In a cell that ends with text, the phrase goes into a new paragraph after it.
    QTest::newRow("cell ending with text")
        << QStringList{"Отвечают"} << 0 << "Слушают" << QStringList{"Отвечают", "Слушают"};
    QTest::newRow("caret in the middle of the text")
        << QStringList{"Отвечают на вопросы", "Пишут"} << 4 << "Слушают"
        << QStringList{"Отвечают на вопросы", "Пишут", "Слушают"};
    // A trailing empty paragraph takes the phrase instead of leaving an empty line before it.
    QTest::newRow("cell ending with an empty paragraph")
        << QStringList{"Отвечают", ""} << 0 << "Слушают" << QStringList{"Отвечают", "Слушают"};
    // An empty phrase still adds a paragraph after text.
    QTest::newRow("empty phrase after text")
        << QStringList{"Отвечают"} << 0 << "" << QStringList{"Отвечают", ""};
    QTest::newRow("phrase with an ampersand")
        << QStringList{""} << 0 << "Вопросы & ответы" << QStringList{"Вопросы & ответы"};
}

void TestLessonTable::insertPhrase()
{
    QFETCH(QStringList, cell);
    QFETCH(int, caret);
    QFETCH(QString, phrase);
    QFETCH(QStringList, expected);
    Table t;
    QVERIFY(loadCard(t.lt, card(plainStages({"1", "2"}))));
    // The card's own body style, so the result can be checked against the style the cell already
    // used.
    const int bodyStyle = t.e->styles()->findTextByName(QStringLiteral("MainAutoTableStyle"));
    rt::Body body;
    for (const QString& p : cell)
        body.push_back(textParagraph(1, bodyStyle, p));
    t.e->setCellContent(4, 5, body);
    // Clearing undo here leaves the phrase as the only step, so one undo must return to the
    // document taken below.
    t.e->clearUndo();
    QVERIFY(t.e->EditCell(4, 5));
    QTextCursor c = t.e->textCursor();
    // Positions count within the cell's document: 4 lands inside the first word of the middle
    // case.
    c.setPosition(caret);
    t.e->setTextCursor(c);
    const rt::Document before = t.e->toDocument();

    t.lt.MenuTextInTable(phrase);
    QCOMPARE(paragraphs(t.lt, 4, 5), expected);
    // The caret's styles; the caret ends after the phrase.
    const rt::Body after = t.e->cellContent(4, 5);
    const rt::Paragraph& last = after.back().paragraph();
    QCOMPARE(last.paraNo, 1);
    QCOMPARE(std::get<rt::TextItem>(last.items.back()).styleNo, bodyStyle);
    QCOMPARE(t.e->currentCell(), (rt::CellPos{4, 5}));
    // The caret ends at the very end of the cell, after the phrase.
    QVERIFY(t.e->textCursor().atEnd());
    QVERIFY(!t.changed.isEmpty());
    // One undo step.
    QVERIFY(t.e->canUndo());
    t.e->undo();
    QVERIFY(t.e->toDocument() == before);
    // Exactly one step: after undoing it nothing remains to undo.
    QVERIFY(!t.e->canUndo());
}

void TestLessonTable::twoPhrasesAreTwoParagraphsAndTwoUndoSteps()
{
    Table t;
    QVERIFY(loadCard(t.lt, card(plainStages({"1"}))));
    t.e->EditCell(3, 9);
    // Clearing undo leaves the two phrases as the only steps in the history.
    t.e->clearUndo();
    t.lt.MenuTextInTable(QStringLiteral("Анализируют"));
    // The caret elsewhere in the same cell does not matter.
    QTextCursor c = t.e->textCursor();
    // Moving the caret back to position 2 does not change where the second phrase goes.
    c.setPosition(2);
    t.e->setTextCursor(c);
    t.lt.MenuTextInTable(QStringLiteral("Сравнивают"));
    QCOMPARE(paragraphs(t.lt, 3, 9), (QStringList{"Анализируют", "Сравнивают"}));
    t.e->undo();
    QCOMPARE(paragraphs(t.lt, 3, 9), (QStringList{"Анализируют"}));
    t.e->undo();
    // Undoing the first phrase gives the empty cell its single empty paragraph back.
    QCOMPARE(paragraphs(t.lt, 3, 9), (QStringList{""}));
    QVERIFY(!t.e->canUndo());
}

void TestLessonTable::phraseWithoutTableDoesNothing()
{
    Table t;
    // The remembered cell points into the body although no table exists, so the command must check
    // for the table itself.
    t.lt.nRow = 3;
    t.lt.nCol = 4;
    t.lt.MenuTextInTable(QStringLiteral("фраза"));
    QVERIFY(!t.e->hasTable());
    QVERIFY(!t.e->canUndo());
}

void TestLessonTable::onlyKeysThatEditChangeTheTable()
{
    Table t;
    QVERIFY(loadCard(t.lt, card(plainStages({"1", "2"}))));
    t.lt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.lt));
    QVERIFY(t.e->EditCell(3, 3));
    QVERIFY(t.e->isClean());
    // The key presses below must not emit contentChanged at all.
    t.changed.clear(); // the load itself was a change of the content
    // Moving, selecting and copying change nothing.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_Tab), QKeySequence(Qt::SHIFT | Qt::Key_Right),
          QKeySequence(QKeySequence::Copy), QKeySequence(Qt::Key_Escape)})
        QTest::keySequence(t.e->isEditing() ? static_cast<QWidget*>(t.e->cellEditor()) : t.e, keys);
    QCOMPARE(t.changed.size(), 0);
    QVERIFY(t.e->isClean());
    QVERIFY(t.e->EditCell(3, 3));
    // One typed letter is a real edit and makes the table unclean.
    QTest::keyClick(t.e->cellEditor(), Qt::Key_A);
    QCOMPARE(cellText(t.lt, 3, 3), QStringLiteral("a"));
    QVERIFY(!t.changed.isEmpty());
    QVERIFY(!t.e->isClean());
    // Undone back to where it was loaded, the table is clean again.
    t.e->undo();
    // Clean means the undo stack is back at the state marked clean after loading.
    QVERIFY(t.e->isClean());
}

void TestLessonTable::rowCommandsUndoAndRedo_data()
{
    QTest::addColumn<QString>("command"); // add, substage, delete, selection
    QTest::addColumn<Stages>("stages");
    QTest::addColumn<QRect>("at"); // caret cell (x = column, y = row), or the selection
    QTest::addColumn<QString>("after");
    const Stages twoRow = {{"1", {"a"}}, {"2", {"b1", "b2"}}, {"3", {"c"}}};
    // Each row gives the command, the card, the caret cell or the selection as a QRect (x =
    // column, y = row), and the expected describe().
    QTest::newRow("add row") << "add" << twoRow << QRect(4, 3, 1, 1) << "1:a 2x2:b1,b2 3:c 4:_";
    QTest::newRow("add row to the header alone") << "add" << Stages{} << QRect(4, 2, 1, 1) << "1:_";
    // The caret in stage 1's row makes stage 1 a two-row stage and leaves stage 2's merge intact.
    QTest::newRow("add sub-stage") << "substage" << twoRow << QRect(4, 3, 1, 1) << "1x2:a,_ 2x2:b1,b2 3:c";
    QTest::newRow("add sub-stage to a merged stage")
        << "substage" << twoRow << QRect(7, 5, 1, 1) << "1:a 2x3:b1,b2,_ 3:c";
    // Deleting stage 1 renumbers the two-row stage b to 1 and c to 2.
    QTest::newRow("delete a one-row stage") << "delete" << twoRow << QRect(4, 3, 1, 1) << "1x2:b1,b2 2:c";
    QTest::newRow("delete the stage row of a merged stage")
        << "delete" << twoRow << QRect(5, 4, 1, 1) << "1:a 2:b2 3:c";
    QTest::newRow("delete a sub-stage row") << "delete" << twoRow << QRect(4, 5, 1, 1) << "1:a 2:b1 3:c";
    QTest::newRow("delete the only body row") << "delete" << plainStages({"1"}) << QRect(4, 3, 1, 1) << "";
    QTest::newRow("delete selected rows")
        << "selection" << plainStages({"1", "2", "3", "4"}) << QRect(4, 3, 2, 2) << "1:c 2:d";
    QTest::newRow("delete selected rows across a merged stage")
        << "selection" << twoRow << QRect(4, 5, 2, 2) << "1:a 2:b1";
}

void TestLessonTable::rowCommandsUndoAndRedo()
{
    QFETCH(QString, command);
    QFETCH(Stages, stages);
    QFETCH(QRect, at);
    QFETCH(QString, after);
    Table t;
    QVERIFY(loadCard(t.lt, card(stages)));
    // Something typed before, to see that the command does not wipe the
    // history.
    const bool typed = !stages.isEmpty();
    if (typed) {
        QVERIFY(t.e->EditCell(3, 5));
        QTest::keyClicks(t.e->cellEditor(), QStringLiteral("z"));
    }
    // Marking clean after the typing means undoing the command must land exactly on the clean
    // state.
    t.e->setClean();
    const rt::Document before = t.e->toDocument();
    const QString described = describe(t.lt);
    // The selection command calls DeleteSelectedRows directly; the others go through the button
    // handlers with the caret at the given cell.
    if (command == QLatin1String("selection")) {
        t.e->selectCells(at.top(), at.left(), at.bottom(), at.right());
        t.lt.DeleteSelectedRows();
    } else {
        t.e->EditCell(at.top(), at.left());
        if (command == QLatin1String("add"))
            t.lt.SpeedButton1Click();
        else if (command == QLatin1String("substage"))
            t.lt.SpeedButton2Click();
        else
            t.lt.SpeedButton4Click();
    }
    QCOMPARE(describe(t.lt), after);
    QVERIFY(!t.e->isClean());
    const rt::Document done = t.e->toDocument();

    // One step back: content, merged cells, numbers and formatting as they were.
    t.e->undo();
    QCOMPARE(describe(t.lt), described);
    // Only the body is compared, so styles that a command appends, as add-row does on a
    // header-only table, are left out of this check.
    QVERIFY(t.e->toDocument().body == before.body);
    QVERIFY(t.e->isClean());
    // The command added one undo step on top of the typing, so more remains to undo only if
    // something was typed.
    QCOMPARE(t.e->canUndo(), typed); // the typing before it is still there
    t.e->redo();
    QCOMPARE(describe(t.lt), after);
    QVERIFY(t.e->toDocument().body == done.body);
    QVERIFY(!t.e->isClean());
    // Further back, the typing before the command.
    t.e->undo();
    if (typed) {
        QCOMPARE(cellText(t.lt, 3, 5), QStringLiteral("z"));
        t.e->undo();
        QCOMPARE(cellText(t.lt, 3, 5), QString());
        // Going back past the point marked clean makes the table unclean again.
        QVERIFY(!t.e->isClean());
    }
    QVERIFY(!t.e->canUndo());
    QVERIFY(t.dialogs.messages.isEmpty());
}

void TestLessonTable::severalRowCommandsAsOneUndoStep()
{
    Table t;
    QVERIFY(loadCard(t.lt, card(plainStages({"1", "2"}))));
    const rt::Document before = t.e->toDocument();
    {
        // UndoStep is scoped: everything done while it lives becomes one undo step when it is
        // destroyed at the closing brace.
        LessonTable::UndoStep step(t.lt);
        // Two adds give stages 3 and 4, and the sub-stage at row 3 then makes stage 1 two rows:
        // "1x2:a,_ 2:b 3:_ 4:_".
        t.lt.SpeedButton1Click();
        t.lt.SpeedButton1Click();
        QVERIFY(t.e->EditCell(3, 4));
        t.lt.SpeedButton2Click();
    }
    QCOMPARE(describe(t.lt), QStringLiteral("1x2:a,_ 2:b 3:_ 4:_"));
    t.e->undo();
    // One undo takes back all three commands together.
    QVERIFY(t.e->toDocument().body == before.body);
    QVERIFY(!t.e->canUndo());
    t.e->redo();
    QCOMPARE(describe(t.lt), QStringLiteral("1x2:a,_ 2:b 3:_ 4:_"));
}

// ---------------------------------------------------------------------------
// Painting.

void TestLessonTable::screenMatchesAFreshPaint_data()
{
    // Each letter is one action; the check runs after every letter, not only at the end.
    QTest::addColumn<QString>("steps"); // s: add sub-stage, r: add row, d: delete row, u: undo, y: redo
    QTest::newRow("add sub-stage") << "s";
    QTest::newRow("add sub-stage twice") << "ss";
    // Undo after a sub-stage shows that removing merged rows leaves no stale text on screen.
    QTest::newRow("add sub-stage, undo") << "su";
    QTest::newRow("add sub-stage, undo, redo") << "suy";
    QTest::newRow("delete row") << "d";
    QTest::newRow("add row, delete row") << "rd";
    QTest::newRow("add sub-stage, delete row") << "sd";
}

// What the screen shows after a command, painted part by part as the
// window system asks, is what a fresh paint of the whole table shows: no
// stale or doubled text.
void TestLessonTable::screenMatchesAFreshPaint()
{
    QFETCH(QString, steps);
    Table t;
    // The button is installed only so its room on screen matches real use.
    PhraseMenus menus(&t.lt, QIcon(), [](const QString&) {}); // the smart-popup button takes room too
    t.lt.setPhraseMenus(&menus);
    QVERIFY(loadCard(t.lt, card({Stage{QStringLiteral("1"), {QStringLiteral("a")}},
                                 Stage{QStringLiteral("2"), {QStringLiteral("b")}},
                                 Stage{QStringLiteral("3"), {QStringLiteral("c")}}})));
    // Numbers and times in the middle of their cells, as the program makes them.
    for (int r = 3; r < 6; ++r) {
        // A cursor on each cell's own document writes the time 5 into column 2 of rows 3 to 5.
        QTextCursor c(t.e->cellDocument(r, 2));
        c.insertText(QStringLiteral("5"));
        // Middle alignment is what makes the text move vertically when rows merge or split, which
        // is where stale paint would show.
        t.e->setCellVAlign(r, 2, rt::VAlign::Middle);
    }
    // Clearing undo makes the first u undo the command, not this setup.
    t.e->clearUndo();
    // A flash time of 0 stops the caret blinking, so the two pictures never catch it in different
    // phases.
    QApplication::setCursorFlashTime(0); // the caret shows steadily in both pictures
    t.lt.resize(1400, 700);
    t.lt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.lt));
    QVERIFY(t.e->EditCell(4, 4));
    QWidget* viewport = t.e->viewport();
    // Takes the picture the window system actually holds, which changes only where widgets
    // requested repaints.
    const auto screen = [&] {
        // What the window system holds of the viewport, repainted only where
        // the widgets asked for it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QWindow* window = t.lt.window()->windowHandle();
        // The viewport's rectangle in top-level window coordinates, because grabWindow works on
        // the whole native window.
        const QRect area(viewport->mapTo(t.lt.window(), QPoint(0, 0)), viewport->size());
        return window->screen()
            ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage();
    };
    (void)screen();
    for (const QChar step : steps) {
        // Letters other than s, r, d, u and y do nothing but still trigger a comparison.
        switch (step.toLatin1()) {
        case 's':
            t.lt.SpeedButton2Click();
            break;
        case 'r':
            t.lt.SpeedButton1Click();
            break;
        case 'd':
            t.lt.SpeedButton4Click();
            break;
        case 'u':
            t.e->undo();
            break;
        case 'y':
            t.e->redo();
            break;
        }
        const QImage shown = screen();
        // QWidget::grab renders the viewport afresh; converting to the screen image's format makes
        // the comparison below about pixels, not formats.
        const QImage fresh = viewport->grab().toImage().convertToFormat(shown.format());
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.size(), fresh.size());
        if (shown != fresh) {
            // Both pictures are saved to the temp directory so a failure can be inspected.
            shown.save(QDir::temp().filePath(QStringLiteral("lessontable-shown.png")));
            fresh.save(QDir::temp().filePath(QStringLiteral("lessontable-fresh.png")));
            QFAIL(qPrintable(QStringLiteral("after step %1 of %2 the screen differs from a fresh paint")
                                 .arg(step)
                                 .arg(steps)));
        }
    }
}

// QTEST_MAIN builds the application object and runs every test slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLessonTable)
#include "tst_lessontable.moc"
