/*
 * Exercises rt::TableEditor through loading and round-tripping, navigating cells under an editing
 * veto, inserting, deleting and merging rows around spanned blocks, grouped undo and redo with a
 * clean state, protected text runs, layout, the smart popup button, signals, document hooks and
 * display broken at syllables. Helpers in the anonymous namespaces build a 7×4 fixture table, a
 * guard modelled on the lesson table, a Recorder that logs every cell the editor asks about and
 * answers from a rule, and key routing to whichever widget takes the keys. Each test creates its
 * own editor and loads a document before doing anything else. Tests that click, type into widgets
 * or measure geometry first call showEditor, so the viewport is laid out and exposed before any
 * event is sent.
 */
#include "RichTextFixtures.h"

#include "bench/common/LessonTableGenerator.h"
#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/widgets/CellEditor.h"
#include "richtext/widgets/RichTextEdit.h"
#include "richtext/widgets/TableEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

using namespace fixtures;
using Positions = QList<std::pair<int, int>>;

namespace {

// Wraps s as the body of one Plain paragraph with a single Body-styled run. The "r,c" texts that
// the tests later read back with cellText come straight from these strings.
rt::Body textBody(const QString& s)
{
    return rt::Body{para(Plain, {text(Body, s)})};
}

// Delegates to the generator's block merge. The tests then treat (row,col) as the main cell of the
// rowSpan×colSpan rectangle, and every other position in it as covered.
void merge(rt::Table& t, int row, int col, int rowSpan, int colSpan)
{
    benchgen::mergeBlock(t, row, col, rowSpan, colSpan);
}

// 7 rows x 4 columns: header row 0; block A = (1,0) over rows 1-3; block
// B = (4,1) over rows 4-5 and columns 1-2. Every main cell holds "r,c".
rt::Document smallTable()
{
    rt::Document doc;
    doc.styles = richStyles();
    // Blocks are merged before any text is written. That way the loop below can skip covered
    // positions and give text only to main cells.
    rt::Table t = rt::Table::make(7, 4, 60);
    t.headerRows = 1;
    merge(t, 1, 0, 3, 1);
    merge(t, 4, 1, 2, 2);
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.cols; ++c) {
            // Covered positions get no body. After both merges, 23 of the 28 positions are main
            // cells: 28 minus the 2 positions under A minus the 3 under B.
            if (!t.at(r, c).covered)
                t.at(r, c).body = textBody(QStringLiteral("%1,%2").arg(r).arg(c));
        }
    }
    // Block A starts vertically centred. cellPropertiesInOneStep relies on this value to tell an
    // undone change from an original one.
    t.at(1, 0).valign = rt::VAlign::Middle;
    doc.body.push_back(t);
    // The table comes first and a paragraph follows it. refusesDocumentsNotStartingWithATable
    // shows that a table must lead the body, not that it must be the only item.
    doc.body.push_back(rt::emptyParagraph());
    return doc;
}

QString cellText(const rt::TableEditor& e, int row, int col)
{
    // Reads the plain text of the cell document at (row,col). For a covered position the tests
    // expect the text of its main cell, as mainCells checks.
    return e.cellDocument(row, col)->toPlainText();
}

// The lesson table guard: header cells and stage numbers are refused.
bool lessonGuard(int row, int col)
{
    // Lists, for each of the three header rows, the columns that are refused. For example,
    // lessonGuard(1,5) is false because row 1's list holds 5, while lessonGuard(0,5) is true. Any
    // row from 3 on refuses only column 0, so lessonGuard(4,0) is false and lessonGuard(4,1) is
    // true.
    static const QList<QList<int>> refused = {{0, 1, 2, 3, 4, 6, 7}, {4, 5, 6, 7, 8}, {4, 5, 6, 7, 8, 9, 10}};
    if (row < 3)
        return !refused.at(row).contains(col);
    return col != 0;
}

// Each test declares its Recorder after the editor and installs it once. The editor then reports
// every cell it considers entering through the installed handler.
struct Recorder
{
    // Holds every (row,col) the editor asked about, in the order asked. Tests clear it after their
    // setup calls, so only the action under test is compared.
    Positions asked;
    // The default rule allows every cell. Tests swap in lessonGuard or a lambda before or after
    // installing.
    std::function<bool(int, int)> rule = [](int, int) { return true; };
    void install(rt::TableEditor& e)
    {
        // The handler answers through the bool reference. Whatever rule returns decides whether
        // the caret may enter that cell, and the call is logged first.
        e.setCellEditingHandler([this](int row, int col, bool& allow) {
            asked.append({row, col});
            allow = rule(row, col);
        });
    }
};

void showEditor(rt::TableEditor& e)
{
    // A fixed 1200×700 size gives the viewport geometry that clicks and width checks measure
    // against. The window must be exposed before synthesized mouse events land on real cell
    // rectangles.
    e.resize(1200, 700);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    // Focus lets key clicks sent to the table editor itself reach it.
    e.setFocus();
}

void key(rt::TableEditor& e, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // While a cell is being edited, keys go to the in-place cell editor widget. Otherwise they go
    // to the table editor, which handles them as table keys.
    QWidget* target = e.isEditing() ? static_cast<QWidget*>(e.cellEditor()) : &e;
    QTest::keyClick(target, k, mods);
}

} // namespace

// Slots with a _data partner run once per row added there; the others run once. The groups cover
// loading, navigation and veto, structure edits, undo history, then editing details, layout and
// display.
class TestTableEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesDocumentsNotStartingWithATable_data();
    void refusesDocumentsNotStartingWithATable();
    void givesBackWhatItLoaded_data();
    void givesBackWhatItLoaded();
    void mainCells_data();
    void mainCells();

    void vetoOnEveryWayIn_data();
    void vetoOnEveryWayIn();
    void refusedClickClosesEditor();
    void programRefusalChangesNothing();
    void tabInLastCellAppendsNoRow();
    void arrowsMoveByCaretLine();

    void deleteRows_data();
    void deleteRows();
    void insertRows_data();
    void insertRows();
    void merge_data();
    void merge();
    void selectionRowsDeleted_data();
    void selectionRowsDeleted();

    void undoGroupAcrossCells();
    void cleanStateFollowsUndoAndRedo();
    void typingInTurnIsSeparateSteps();
    void undoMovesCaretThroughVeto();
    void clearingHistory();
    void cellPropertiesInOneStep();
    void styleChangeReachesEveryCell();

    void protectedRunsInCells_data();
    void protectedRunsInCells();
    void typingMovesRowsBelow();
    void mouseDragSelectsCells();
    void shiftArrowsSelectCells();
    void smartPopupCoversNoText_data();
    void smartPopupCoversNoText();
    void smartPopupMenuPopsUpBelow();
    void tableTakesTheEditorsWidth();
    void cellsShowWordsBrokenAtSyllables();
    void clickOnHyphenatedTextPlacesTheCaretThere();
    void editedCellBreaksAtSyllablesToo();
    void spellingMarksShowOnHyphenatedCells();
    void signalsBeforeHandling();
    void modifyBatchAnnouncesOnce();
    void documentHookReachesNewCells();
    void formattingSelectedCells();
    void numberedRowAsTheCardMakesIt();
};

void TestTableEditor::refusesDocumentsNotStartingWithATable_data()
{
    // Each shape selects one malformed document built in the test below.
    QTest::addColumn<int>("shape");
    // Shape 0 falls through every branch of the test and leaves the document with an empty body.
    QTest::newRow("empty document") << 0;
    QTest::newRow("paragraph before the table") << 1;
    QTest::newRow("table without rows") << 2;
    QTest::newRow("cells missing") << 3;
}

void TestTableEditor::refusesDocumentsNotStartingWithATable()
{
    QFETCH(int, shape);
    rt::Document bad;
    if (shape == 1) {
        bad.body.push_back(rt::emptyParagraph());
        bad.body.push_back(rt::Table::make(2, 2));
    } else if (shape == 2) {
        // A default-constructed table has no rows.
        bad.body.push_back(rt::Table());
    } else if (shape == 3) {
        rt::Table t = rt::Table::make(2, 2);
        // Dropping the last cell leaves the table with one cell fewer than make created for 2×2.
        t.cells.pop_back();
        bad.body.push_back(t);
    }
    rt::TableEditor e;
    // A good document is loaded and a cell opened first. This lets the test show that a failed
    // load keeps both the content and the editing state.
    const rt::Document before = smallTable();
    QVERIFY(e.loadDocument(before));
    e.EditCell(2, 2);
    QVERIFY(!e.loadDocument(bad));
    // Left as it was.
    QCOMPARE(e.rowCount(), 7);
    QVERIFY(e.isEditing());
    // Nothing of the bad document leaked in: the whole document still equals the one loaded first.
    QVERIFY(e.toDocument() == before);
}

void TestTableEditor::givesBackWhatItLoaded_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("small table") << 0;
    QTest::newRow("every feature") << 1;
    QTest::newRow("lesson table") << 2;
}

void TestTableEditor::givesBackWhatItLoaded()
{
    QFETCH(int, which);
    // The three sources are the fixture, a document using every feature, and the generated lesson
    // table.
    const rt::Document doc = which == 0   ? smallTable()
                             : which == 1 ? everyFeature()
                                          : benchgen::makeLessonTable();
    rt::TableEditor e;
    QVERIFY(e.loadDocument(doc));
    // styles() is expected to expose exactly the style tables that were loaded.
    QCOMPARE(e.styles()->tables(), doc.styles);
    const rt::Document back = e.toDocument();
    QCOMPARE(back.styles, doc.styles);
    QCOMPARE(back.body.size(), doc.body.size());
    // body is compared with == as a whole after its sizes match, so a size mismatch is reported on
    // its own first.
    QVERIFY(back.body == doc.body);
    // Loading is not an undoable step.
    QVERIFY(!e.canUndo());
}

void TestTableEditor::mainCells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("mainRow");
    QTest::addColumn<int>("mainCol");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("colSpan");
    QTest::newRow("plain") << 0 << 3 << 0 << 3 << 1 << 1;
    QTest::newRow("main of a column block") << 1 << 0 << 1 << 0 << 3 << 1;
    QTest::newRow("covered by a column block") << 3 << 0 << 1 << 0 << 3 << 1;
    // (5,2) lies in block B, which covers rows 4-5 and columns 1-2. Its main cell is therefore
    // (4,1), with spans 2 and 2.
    QTest::newRow("covered by a square block") << 5 << 2 << 4 << 1 << 2 << 2;
    // Row 7 is one past the last of 7 rows. The expected main is (-1,-1) and both spans are 0.
    QTest::newRow("outside") << 7 << 0 << -1 << -1 << 0 << 0;
}

void TestTableEditor::mainCells()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, mainRow);
    QFETCH(int, mainCol);
    QFETCH(int, rowSpan);
    QFETCH(int, colSpan);
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    QCOMPARE(e.GetMainCell(row, col), (rt::CellPos{mainRow, mainCol}));
    QCOMPARE(e.rowSpan(row, col), rowSpan);
    QCOMPARE(e.colSpan(row, col), colSpan);
    // A position is a main cell exactly when it equals its own main.
    QCOMPARE(e.isMainCell(row, col), row == mainRow && col == mainCol);
    // Positions outside the table have no document to read, so the text check is skipped there.
    if (mainRow >= 0)
        QCOMPARE(cellText(e, row, col), QStringLiteral("%1,%2").arg(mainRow).arg(mainCol));
}

void TestTableEditor::vetoOnEveryWayIn_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<int>("fromCol");
    QTest::addColumn<Positions>("asked");
    QTest::addColumn<int>("endRow");
    QTest::addColumn<int>("endCol");

    // Lesson table: 3 header rows; the stage in rows 5-6 spans columns 0-3, 6.
    QTest::newRow("click") << "click:4,5" << 3 << 1 << Positions{{4, 5}} << 4 << 5;
    // The click at (6,1) lands inside the stage block. The editor asks about its main cell (5,1),
    // not the clicked position.
    QTest::newRow("click on a covered position") << "click:6,1" << 3 << 1 << Positions{{5, 1}} << 5 << 1;
    QTest::newRow("program call") << "call:7,9" << 3 << 1 << Positions{{7, 9}} << 7 << 9;
    // Tab from (3,4) asks only about the next position, (3,5), which lessonGuard allows.
    QTest::newRow("Tab") << "Tab" << 3 << 4 << Positions{{3, 5}} << 3 << 5;
    // Tab from (3,10), the last column, moves on to (4,0). lessonGuard refuses that as column 0 of
    // a body row, so the editor asks again and settles on (4,1); both asks are logged.
    QTest::newRow("Tab skips a refused number cell")
        << "Tab" << 3 << 10 << Positions{{4, 0}, {4, 1}} << 4 << 1;
    // From (5,10), the positions at the start of row 6 are covered by the stage block that starts
    // in row 5. The first position asked about is therefore (6,4).
    QTest::newRow("Tab skips covered positions") << "Tab" << 5 << 10 << Positions{{6, 4}} << 6 << 4;
    // Shift+Tab from (4,1) first asks (4,0), which is refused. It then wraps to the last column of
    // the row above, (3,10).
    QTest::newRow("Shift+Tab") << "Backtab" << 4 << 1 << Positions{{4, 0}, {3, 10}} << 3 << 10;
    QTest::newRow("Right at the end") << "Right" << 3 << 4 << Positions{{3, 5}} << 3 << 5;
    QTest::newRow("Left at the start") << "Left" << 3 << 5 << Positions{{3, 4}} << 3 << 4;
    QTest::newRow("Down from the last line") << "Down" << 3 << 4 << Positions{{4, 4}} << 4 << 4;
    // From (5,1), inside the two-row stage block, Down leaves the block below its bottom row 6 and
    // asks about (7,1).
    QTest::newRow("Down out of a two-row block") << "Down" << 5 << 1 << Positions{{7, 1}} << 7 << 1;
    // Up from (3,1) asks about (0,1), which is refused by row 0's list. The editor then asks again
    // about the cell it started from, and that cell keeps the caret.
    QTest::newRow("Up into the header is refused") << "Up" << 3 << 1 << Positions{{0, 1}, {3, 1}} << 3 << 1;
    // Up from (3,9) climbs through (2,9), (1,8) and (0,7). All three are refused by their rows'
    // lists, so the walk ends with a repeat ask for (3,9).
    QTest::newRow("Up through three refused header cells")
        << "Up" << 3 << 9 << Positions{{2, 9}, {1, 8}, {0, 7}, {3, 9}} << 3 << 9;
}

void TestTableEditor::vetoOnEveryWayIn()
{
    QFETCH(QString, way);
    QFETCH(int, fromRow);
    QFETCH(int, fromCol);
    QFETCH(Positions, asked);
    QFETCH(int, endRow);
    QFETCH(int, endCol);
    rt::TableEditor e;
    // The lesson table has three header rows, followed by the body rows the first argument asks
    // for.
    QVERIFY(e.loadDocument(benchgen::makeLessonTable({10, 3, 1})));
    showEditor(e);
    Recorder rec;
    rec.rule = lessonGuard;
    rec.install(e);
    QVERIFY(e.EditCell(fromRow, fromCol));
    QTextCursor c = e.textCursor();
    // Left and Up start with the caret at the text start, the other keys with it at the end. The
    // arrow then leaves the cell instead of moving within its text.
    const bool atStart = way == QLatin1String("Left") || way == QLatin1String("Up");
    c.movePosition(atStart ? QTextCursor::Start : QTextCursor::End);
    e.setTextCursor(c);
    // The EditCell above asked once too; clearing drops that ask so only the move's asks are
    // compared.
    rec.asked.clear();
    // The spy starts after setup, so it counts only changes caused by the action under test.
    QSignalSpy current(&e, &rt::TableEditor::currentCellChanged);

    if (way.startsWith(QLatin1String("click:"))) {
        // mid(6) skips "click:" and leaves "r,c".
        const QStringList rc = way.mid(6).split(QLatin1Char(','));
        // The click goes to the centre of that cell's viewport rectangle.
        QTest::mouseClick(e.viewport(), Qt::LeftButton, {},
                          e.cellViewportRect(rc[0].toInt(), rc[1].toInt()).center());
    } else if (way.startsWith(QLatin1String("call:"))) {
        // mid(5) skips "call:".
        const QStringList rc = way.mid(5).split(QLatin1Char(','));
        QVERIFY(e.EditCell(rc[0].toInt(), rc[1].toInt()));
    } else if (way == QLatin1String("Tab")) {
        key(e, Qt::Key_Tab);
    } else if (way == QLatin1String("Backtab")) {
        key(e, Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
        // The remaining way strings map to arrow keys, and any other string falls through to Down.
        const Qt::Key k = way == QLatin1String("Right")  ? Qt::Key_Right
                          : way == QLatin1String("Left") ? Qt::Key_Left
                          : way == QLatin1String("Up")   ? Qt::Key_Up
                                                         : Qt::Key_Down;
        key(e, k);
    }
    QCOMPARE(rec.asked, asked);
    QCOMPARE(e.currentCell(), (rt::CellPos{endRow, endCol}));
    QVERIFY(e.cellEditor()->isVisible());
    // The in-place editor must be editing the final cell's own document, not a copy.
    QCOMPARE(e.cellEditor()->document(), e.cellDocument(endRow, endCol));
    // A real move announces currentCellChanged exactly once, even when refused cells were asked
    // about on the way.
    if (endRow != fromRow || endCol != fromCol)
        QCOMPARE(current.count(), 1);
    // Never a refused cell.
    QVERIFY(lessonGuard(endRow, endCol));
}

void TestTableEditor::refusedClickClosesEditor()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(benchgen::makeLessonTable({5, 3, 1})));
    showEditor(e);
    Recorder rec;
    rec.rule = lessonGuard;
    rec.install(e);
    // The test starts from the allowed body cell (3,4).
    QVERIFY(e.EditCell(3, 4));
    rec.asked.clear();
    const QString before = cellText(e, 4, 0);
    // (4,0) is column 0 of a body row, so lessonGuard refuses it. The click closes the editor
    // instead of leaving it in (3,4).
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, e.cellViewportRect(4, 0).center());
    QCOMPARE(rec.asked, (Positions{{4, 0}}));
    QVERIFY(!e.isEditing());
    QVERIFY(!e.cellEditor()->isVisible());
    // Typing now reaches no cell.
    QTest::keyClicks(&e, QStringLiteral("xyz"));
    QCOMPARE(cellText(e, 4, 0), before);
    // The stray key clicks did not empty the document.
    QVERIFY(!e.toDocument().body.empty());
    // A click into the header (a covered position) asks for its main cell.
    rec.asked.clear();
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, e.cellViewportRect(2, 5).center());
    // lessonGuard refuses (1,5) because row 1's list holds 5.
    QCOMPARE(rec.asked, (Positions{{1, 5}}));
    // Editing stays closed after this second refused click.
    QVERIFY(!e.isEditing());
}

void TestTableEditor::programRefusalChangesNothing()
{
    // The editor is never shown: program calls are expected to work on a hidden widget.
    rt::TableEditor e;
    QVERIFY(e.loadDocument(benchgen::makeLessonTable({5, 3, 1})));
    Recorder rec;
    rec.rule = lessonGuard;
    rec.install(e);
    QVERIFY(e.EditCell(3, 1));
    QTextCursor c = e.textCursor();
    // The caret is set to 3 as a mark, so the test can check it is untouched after the refused
    // call.
    c.setPosition(3);
    e.setTextCursor(c);
    rec.asked.clear();
    // A refused EditCell returns false and leaves both the current cell and the caret where they
    // were.
    QVERIFY(!e.EditCell(0, 0));
    QCOMPARE(rec.asked, (Positions{{0, 0}}));
    QCOMPARE(e.currentCell(), (rt::CellPos{3, 1}));
    QCOMPARE(e.textCursor().position(), 3);
    // A program call on the edited cell asks again and keeps the caret.
    QVERIFY(e.EditCell(3, 1));
    QCOMPARE(e.textCursor().position(), 3);
}

void TestTableEditor::tabInLastCellAppendsNoRow()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    Recorder rec;
    rec.install(e);
    // (6,3) is the last column of the last row.
    QVERIFY(e.EditCell(6, 3));
    rec.asked.clear();
    // Tab has nowhere further to go. No row is appended and the caret stays put.
    key(e, Qt::Key_Tab);
    QCOMPARE(e.rowCount(), 7);
    QCOMPARE(e.currentCell(), (rt::CellPos{6, 3}));
    // The handler hears again of the cell keeping the caret.
    QCOMPARE(rec.asked, (Positions{{6, 3}}));
    QCOMPARE(cellText(e, 6, 3), QStringLiteral("6,3")); // no tab typed
}

void TestTableEditor::arrowsMoveByCaretLine()
{
    rt::TableEditor e;
    rt::Document doc = smallTable();
    // (2,1) gets two paragraphs, so Down has a line to move to inside the cell before it leaves.
    doc.body[0].table().at(2, 1).body = {para(Plain, {text(Body, QStringLiteral("first"))}),
                                         para(Plain, {text(Body, QStringLiteral("second"))})};
    QVERIFY(e.loadDocument(doc));
    showEditor(e);
    QVERIFY(e.EditCell(2, 1));
    // Down inside a cell moves by lines; on the last line it leaves the cell.
    key(e, Qt::Key_Down);
    QCOMPARE(e.currentCell(), (rt::CellPos{2, 1}));
    QCOMPARE(e.textCursor().block().text(), QStringLiteral("second"));
    key(e, Qt::Key_Down);
    QCOMPARE(e.currentCell(), (rt::CellPos{3, 1}));
    // Up comes back to the last line.
    key(e, Qt::Key_Up);
    QCOMPARE(e.currentCell(), (rt::CellPos{2, 1}));
    QCOMPARE(e.textCursor().block().text(), QStringLiteral("second"));
    // Right inside the text just moves the caret.
    QTextCursor c = e.textCursor();
    c.setPosition(0);
    e.setTextCursor(c);
    // Right at position 0 just advances the caret to 1.
    key(e, Qt::Key_Right);
    QCOMPARE(e.textCursor().position(), 1);
    QCOMPARE(e.currentCell(), (rt::CellPos{2, 1}));
}

void TestTableEditor::deleteRows_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("expected"); // per row: main cell texts, "-" for covered
    QTest::addColumn<int>("headerRows");

    // Before: row0 "0,0 0,1 0,2 0,3"; rows 1-3 block A in column 0; rows 4-5
    // block B in columns 1-2; row 6 plain.
    QTest::newRow("main row of a block hands it down")
        << QList<int>{1} << QStringList{"0,0|0,1|0,2|0,3", "1,0|2,1|2,2|2,3", "-|3,1|3,2|3,3",
                                        "4,0|4,1|-|4,3",   "5,0|-|-|5,3",     "6,0|6,1|6,2|6,3"}
        << 1;
    // Deleting rows 1 and 2 leaves block A with only its old row 3. That row becomes the new row 1
    // and keeps the main text "1,0", spanning one row.
    QTest::newRow("two rows of one block at once")
        << QList<int>{1, 2}
        << QStringList{"0,0|0,1|0,2|0,3", "1,0|3,1|3,2|3,3", "4,0|4,1|-|4,3", "5,0|-|-|5,3",
                       "6,0|6,1|6,2|6,3"}
        << 1;
    // Deleting rows 2 and 3 shrinks block A to its main row 1 alone. That row's own cells keep
    // their texts.
    QTest::newRow("the rows below the main row")
        << QList<int>{2, 3}
        << QStringList{"0,0|0,1|0,2|0,3", "1,0|1,1|1,2|1,3", "4,0|4,1|-|4,3", "5,0|-|-|5,3",
                       "6,0|6,1|6,2|6,3"}
        << 1;
    // Deleting all three rows of block A removes it entirely. Rows 4-6 move up to rows 1-3.
    QTest::newRow("a whole block") << QList<int>{1, 2, 3}
                                   << QStringList{"0,0|0,1|0,2|0,3", "4,0|4,1|-|4,3", "5,0|-|-|5,3",
                                                  "6,0|6,1|6,2|6,3"}
                                   << 1;
    // Rows 3 to 5 take one row from A, leaving it rows 1-2, and both rows of B. Old row 6 becomes
    // row 3.
    QTest::newRow("across two blocks")
        << QList<int>{3, 4, 5}
        << QStringList{"0,0|0,1|0,2|0,3", "1,0|1,1|1,2|1,3", "-|2,1|2,2|2,3", "6,0|6,1|6,2|6,3"} << 1;
    // Deleting row 4, B's main row, hands B's main text "4,1" down to old row 5. Column 2 stays
    // covered, while columns 0 and 3 of that row keep their own "5,0" and "5,3".
    QTest::newRow("square block keeps its columns")
        << QList<int>{4} << QStringList{"0,0|0,1|0,2|0,3", "1,0|1,1|1,2|1,3", "-|2,1|2,2|2,3",
                                        "-|3,1|3,2|3,3",   "5,0|4,1|-|5,3",   "6,0|6,1|6,2|6,3"}
        << 1;
    // Deleting the header row 0 together with the last row 6 drops headerRows to 0.
    QTest::newRow("the header row") << QList<int>{0, 6}
                                    << QStringList{"1,0|1,1|1,2|1,3", "-|2,1|2,2|2,3", "-|3,1|3,2|3,3",
                                                   "4,0|4,1|-|4,3", "5,0|-|-|5,3"}
                                    << 0;
}

void TestTableEditor::deleteRows()
{
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, expected);
    QFETCH(int, headerRows);
    rt::TableEditor e;
    const rt::Document original = smallTable();
    QVERIFY(e.loadDocument(original));
    // This is the list overload; clearingHistory uses the single-row form.
    e.deleteRows(rows);
    QCOMPARE(e.rowCount(), expected.size());
    QCOMPARE(e.headerRowCount(), headerRows);
    // Row r of the expected list holds one entry per column. "-" means a covered position; any
    // other entry must equal the main cell's text.
    for (int r = 0; r < expected.size(); ++r) {
        const QStringList cells = expected.at(r).split(QLatin1Char('|'));
        for (int c = 0; c < 4; ++c) {
            if (cells.at(c) == QLatin1String("-"))
                QVERIFY2(!e.isMainCell(r, c),
                         qPrintable(QStringLiteral("%1,%2 should be covered").arg(r).arg(c)));
            else
                QCOMPARE(cellText(e, r, c), cells.at(c));
        }
    }
    // The model agrees with the grid: spans add up and nothing overlaps.
    const rt::Table t = e.toDocument().body.front().table();
    // Checks every position, covered ones included, so that the saved model's mainCellOf and the
    // editor's grid never disagree.
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.cols; ++c) {
            const auto [mr, mc] = t.mainCellOf(r, c);
            QCOMPARE((rt::CellPos{mr, mc}), e.GetMainCell(r, c));
        }
    }
    // One undo step restores everything; redo deletes again.
    e.undo();
    QVERIFY(e.toDocument() == original);
    e.redo();
    QCOMPARE(e.rowCount(), expected.size());
    QCOMPARE(e.headerRowCount(), headerRows);
}

void TestTableEditor::insertRows_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("blockARows"); // row span of (1,0) afterwards
    QTest::addColumn<int>("blockBRows"); // row span of block B afterwards
    QTest::addColumn<int>("newRow");     // first inserted row
    QTest::addColumn<int>("headerRows");

    // Inserting two rows at row 2, inside A's rows 1-3, grows A from 3 to 5 rows. The header count
    // stays 1.
    QTest::newRow("inside block A grows it") << "at" << 2 << 5 << 2 << 2 << 1;
    // At row 1, the new rows sit above A. A keeps its 3 rows and moves down to start at row 3.
    QTest::newRow("above block A leaves it") << "at" << 1 << 3 << 2 << 1 << 1;
    QTest::newRow("below block A leaves it") << "at" << 4 << 3 << 2 << 4 << 1;
    // At row 0, the two new rows join the header, which goes from 1 to 3 rows.
    QTest::newRow("into the header") << "at" << 0 << 3 << 2 << 0 << 3;
    QTest::newRow("at the end") << "at" << 7 << 3 << 2 << 7 << 1;
    // (2,0) is covered by A, so the rows go below A's last row 3 and the first new row is 4.
    QTest::newRow("below a spanned cell") << "below:2,0" << 0 << 3 << 2 << 4 << 1;
    // (5,2) is covered by B, which covers rows 4-5, so the new rows start at 6.
    QTest::newRow("below a covered position of B") << "below:5,2" << 0 << 3 << 2 << 6 << 1;
    // (2,3) is a plain cell, but row 2 lies inside A. The rows go in at 3 and A grows to 5.
    QTest::newRow("below a plain cell inside A's rows") << "below:2,3" << 0 << 5 << 2 << 3 << 1;
}

void TestTableEditor::insertRows()
{
    QFETCH(QString, how);
    QFETCH(int, at);
    QFETCH(int, blockARows);
    QFETCH(int, blockBRows);
    QFETCH(int, newRow);
    QFETCH(int, headerRows);
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    if (how == QLatin1String("at")) {
        e.insertRows(at, 2);
    } else {
        // mid(6) skips "below:" and leaves "r,c".
        const QStringList rc = how.mid(6).split(QLatin1Char(','));
        e.insertRowsBelow(rc[0].toInt(), rc[1].toInt(), 2);
    }
    // Each case inserts 2 rows, so 7 becomes 9.
    QCOMPARE(e.rowCount(), 9);
    QCOMPARE(e.headerRowCount(), headerRows);
    // A's main stays at row 1 unless the new rows went in at or above it. For example, "into the
    // header" has newRow 0, so A's main is found at row 3.
    const int aRow = newRow <= 1 ? 3 : 1;
    QCOMPARE(e.rowSpan(aRow, 0), blockARows);
    QCOMPARE(cellText(e, aRow, 0), QStringLiteral("1,0"));
    // B's main moves from row 4 to row 6 when the new rows are at or above row 4. GetMainCell
    // finds it from a covered position either way: for newRow 6, (4,1) is its own main.
    const rt::CellPos b = e.GetMainCell(newRow <= 4 ? 6 : 4, 1);
    QCOMPARE(e.rowSpan(b.row, b.col), blockBRows);
    QCOMPARE(e.colSpan(b.row, b.col), 2);
    // The new rows are empty cells of their own outside blocks.
    for (int c = 1; c < 4; ++c) {
        if (e.isMainCell(newRow, c) && e.rowSpan(newRow, c) == 1)
            QCOMPARE(cellText(e, newRow, c), QString());
    }
    // Undo returns the editor to a document equal to a fresh fixture.
    e.undo();
    QCOMPARE(e.rowCount(), 7);
    QVERIFY(e.toDocument() == smallTable());
}

void TestTableEditor::merge_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("colSpan");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QString>("content");

    // Merges the whole last row, 1 row by 4 columns.
    QTest::newRow("a row of cells") << 6 << 0 << 1 << 4 << true << "6,0\n6,1\n6,2\n6,3";
    // Rows 4-6 in columns 1-2 contain all of B, so B's main text joins the texts of (6,1) and
    // (6,2).
    QTest::newRow("around block B") << 4 << 1 << 3 << 2 << true << "4,1\n6,1\n6,2";
    // Rows 2-3 in columns 0-1 cut through A, which covers rows 1-3, so the merge is refused.
    QTest::newRow("cutting block A") << 2 << 0 << 2 << 2 << false << "";
    // Rows 5-6 in columns 2-3 cut through B.
    QTest::newRow("cutting block B") << 5 << 2 << 2 << 2 << false << "";
    // Two rows from row 6 would reach row 7, past the end of the table.
    QTest::newRow("outside the table") << 6 << 3 << 2 << 1 << false << "";
    // A 1×1 rectangle is not a merge and returns false.
    QTest::newRow("one cell") << 6 << 3 << 1 << 1 << false << "";
}

void TestTableEditor::merge()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, rowSpan);
    QFETCH(int, colSpan);
    QFETCH(bool, merged);
    QFETCH(QString, content);
    rt::TableEditor e;
    rt::Document doc = smallTable();
    // An empty cell adds nothing; a paragraph style survives the move.
    doc.body[0].table().at(6, 3).body = {rt::emptyParagraph()};
    doc.body[0].table().at(6, 2).body = {para(Indented, {text(BodyBold, QStringLiteral("6,2"))})};
    // (6,3) now holds an empty paragraph, which adds nothing, so the expected text loses its
    // trailing "\n6,3". For example, "6,0\n6,1\n6,2\n6,3" becomes "6,0\n6,1\n6,2".
    if (content.endsWith(QLatin1String("6,3")))
        content.chop(4);
    QVERIFY(e.loadDocument(doc));
    QCOMPARE(e.mergeCells(row, col, rowSpan, colSpan), merged);
    // A refused merge leaves the document as loaded and records no undo step.
    if (!merged) {
        QVERIFY(e.toDocument() == doc);
        QVERIFY(!e.canUndo());
        return;
    }
    QCOMPARE(e.rowSpan(row, col), rowSpan);
    QCOMPARE(e.colSpan(row, col), colSpan);
    // The merged cell's paragraphs follow row-major order of the merged main cells.
    QCOMPARE(cellText(e, row, col), content);
    // In both merging cases the last paragraph comes from (6,2). It must keep Indented and its
    // BodyBold run.
    const rt::Body body = e.cellContent(row, col);
    const auto& last = body.back().paragraph();
    QCOMPARE(last.paraNo, int(Indented));
    QCOMPARE(std::get<rt::TextItem>(last.items.front()).styleNo, int(BodyBold));
    // Every position in the merged rectangle now reports the new main cell.
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c)
            QCOMPARE(e.GetMainCell(r, c), (rt::CellPos{row, col}));
    }
    e.undo();
    QVERIFY(e.toDocument() == doc);
}

void TestTableEditor::selectionRowsDeleted_data()
{
    QTest::addColumn<int>("r1");
    QTest::addColumn<int>("c1");
    QTest::addColumn<int>("r2");
    QTest::addColumn<int>("c2");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<int>("headerLeft");

    // Column 0 through 3 of row 6 is one plain row, so one row goes and 6 are left.
    QTest::newRow("one row") << 6 << 0 << 6 << 3 << 6 << 1;
    // Selecting (2,0), which is covered by A, deletes all of A's rows 1-3, leaving 4.
    QTest::newRow("a cell of a block takes the block's rows") << 2 << 0 << 2 << 0 << 4 << 1;
    // Column 3 of rows 4-6 touches no block, so exactly 3 rows go.
    QTest::newRow("rows 4 to 6 beside block B") << 4 << 3 << 6 << 3 << 4 << 1;
    // (5,2) lies in B, so both of B's rows 4-5 go, leaving 5.
    QTest::newRow("rows 4 and 5 through block B") << 5 << 2 << 5 << 2 << 5 << 1;
    // Column 2 of rows 0-1 lies outside A, so only those two rows go. Because row 0 is among them,
    // the header count drops to 0.
    QTest::newRow("reaching into the header") << 0 << 2 << 1 << 2 << 5 << 0;
}

void TestTableEditor::selectionRowsDeleted()
{
    QFETCH(int, r1);
    QFETCH(int, c1);
    QFETCH(int, r2);
    QFETCH(int, c2);
    QFETCH(int, rowsLeft);
    QFETCH(int, headerLeft);
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    e.selectCells(r1, c1, r2, c2);
    QVERIFY(e.hasCellSelection());
    e.deleteSelectedRows();
    QCOMPARE(e.rowCount(), rowsLeft);
    QCOMPARE(e.headerRowCount(), headerLeft);
    // Deleting the selected rows also ends the cell selection.
    QVERIFY(!e.hasCellSelection());
}

void TestTableEditor::undoGroupAcrossCells()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    QSignalSpy undoOn(&e, &rt::TableEditor::undoAvailable);
    QVERIFY(e.EditCell(6, 1));
    // Typing "ab" at the start of (6,1) is its own step, made before the group.
    QTest::keyClicks(e.cellEditor(), QStringLiteral("ab"));
    {
        // Everything done while group lives, until its destructor runs at the closing brace, is
        // one undo step. That includes a cell body replacement, a raw cursor edit, a property
        // change and an inserted row.
        rt::TableEditor::UndoGroup group(&e);
        e.setCellContent(0, 0, textBody(QStringLiteral("new")));
        // This edit goes through a QTextCursor on the cell document rather than the editor's API,
        // yet it is still captured by the group.
        QTextCursor c(e.cellDocument(6, 3));
        c.movePosition(QTextCursor::End);
        c.insertBlock();
        c.insertText(QStringLiteral("phrase"), e.styles()->charFormat(Body));
        e.setCellVAlign(2, 2, rt::VAlign::Bottom);
        e.insertRows(7, 1);
    }
    // undoAvailable fired once in all, because undo was already possible after the typing.
    QCOMPARE(undoOn.count(), 1);
    QCOMPARE(cellText(e, 0, 0), QStringLiteral("new"));
    QCOMPARE(cellText(e, 6, 3), QStringLiteral("6,3\nphrase"));
    e.undo(); // the whole group
    QCOMPARE(cellText(e, 0, 0), QStringLiteral("0,0"));
    QCOMPARE(cellText(e, 6, 3), QStringLiteral("6,3"));
    QCOMPARE(e.cellProperties(2, 2).valign, rt::VAlign::Default);
    QCOMPARE(e.rowCount(), 7);
    // The typing step is still there below the undone group.
    QVERIFY(e.canUndo());
    QCOMPARE(cellText(e, 6, 1), QStringLiteral("ab6,1"));
    e.redo();
    QCOMPARE(cellText(e, 0, 0), QStringLiteral("new"));
    QCOMPARE(cellText(e, 6, 3), QStringLiteral("6,3\nphrase"));
    QCOMPARE(e.cellProperties(2, 2).valign, rt::VAlign::Bottom);
    QCOMPARE(e.rowCount(), 8);
    // Redo replayed the group and left nothing more to redo.
    QVERIFY(!e.canRedo());
    e.undo();
    e.undo(); // the typing
    QCOMPARE(cellText(e, 6, 1), QStringLiteral("6,1"));
    QVERIFY(!e.canUndo());
}

void TestTableEditor::cleanStateFollowsUndoAndRedo()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    QSignalSpy clean(&e, &rt::TableEditor::cleanChanged);
    QVERIFY(e.isClean());
    QVERIFY(e.EditCell(6, 1));
    QTest::keyClicks(e.cellEditor(), QStringLiteral("ab"));
    QVERIFY(!e.isClean());
    e.setClean(); // saved with "ab"
    QVERIFY(e.isClean());
    // Typing on after the save is a step of its own, not part of "ab".
    QTest::keyClicks(e.cellEditor(), QStringLiteral("c"));
    QVERIFY(!e.isClean());
    e.undo();
    // Undoing "c" returns to the saved text, so the editor is clean again.
    QCOMPARE(cellText(e, 6, 1), QStringLiteral("ab6,1"));
    QVERIFY(e.isClean());
    e.undo();
    // A second undo removes "ab", which goes past the saved state.
    QVERIFY(!e.isClean());
    e.redo();
    // Redo brings "ab" back, so the editor is clean again.
    QVERIFY(e.isClean());
    // Structure and properties count as well.
    e.insertRows(2, 1);
    QVERIFY(!e.isClean());
    e.undo();
    QVERIFY(e.isClean());
    e.setCellVAlign(1, 1, rt::VAlign::Middle);
    QVERIFY(!e.isClean());
    // Undoing the vertical alignment comes back to the saved state.
    e.undo();
    // Undone past the saved state, then something new: the saved state is
    // gone for good, whatever is undone or redone.
    e.undo();
    QVERIFY(!e.isClean());
    e.setCellContent(0, 0, textBody(QStringLiteral("new")));
    QVERIFY(!e.isClean());
    e.undo();
    QVERIFY(!e.isClean());
    e.redo();
    QVERIFY(!e.isClean());
    // Forgetting the history keeps the content unsaved; a load is clean.
    e.clearUndo();
    QVERIFY(!e.isClean());
    // The content is marked saved first, so clearing the history afterwards keeps it clean.
    e.setClean();
    e.clearUndo();
    QVERIFY(e.isClean());
    QVERIFY(e.EditCell(6, 1));
    QTest::keyClicks(e.cellEditor(), QStringLiteral("d"));
    QVERIFY(!e.isClean());
    // Loading a document always makes the editor clean.
    QVERIFY(e.loadDocument(smallTable()));
    QVERIFY(e.isClean());
    // Every change of the state was announced.
    for (const QList<QVariant>& args : std::as_const(clean))
        QCOMPARE(args.size(), 1);
    QVERIFY(clean.size() >= 10);
}

void TestTableEditor::typingInTurnIsSeparateSteps()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    QVERIFY(e.EditCell(6, 0));
    // EditCell puts the caret at the start, so "a" lands before "6,0".
    QTest::keyClicks(e.cellEditor(), QStringLiteral("a"));
    QVERIFY(e.EditCell(6, 1));
    QTest::keyClicks(e.cellEditor(), QStringLiteral("b"));
    QVERIFY(e.EditCell(6, 0));
    QTest::keyClicks(e.cellEditor(), QStringLiteral("c"));
    // "c" was typed at the start of the earlier "a6,0".
    QCOMPARE(cellText(e, 6, 0), QStringLiteral("ca6,0"));
    // The last step, "c", is undone first.
    e.undo();
    QCOMPARE(cellText(e, 6, 0), QStringLiteral("a6,0"));
    QCOMPARE(cellText(e, 6, 1), QStringLiteral("b6,1"));
    // The next undo removes "b" from the other cell: the history is one sequence across cells.
    e.undo();
    QCOMPARE(cellText(e, 6, 1), QStringLiteral("6,1"));
    QCOMPARE(cellText(e, 6, 0), QStringLiteral("a6,0"));
    e.undo();
    QCOMPARE(cellText(e, 6, 0), QStringLiteral("6,0"));
    // Ctrl+Z in the cell editor goes through the same history.
    e.redo();
    e.redo();
    QTest::keyClick(e.cellEditor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(cellText(e, 6, 1), QStringLiteral("6,1"));
}

void TestTableEditor::undoMovesCaretThroughVeto()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    Recorder rec;
    rec.install(e);
    QVERIFY(e.EditCell(6, 2));
    QTest::keyClicks(e.cellEditor(), QStringLiteral("xy"));
    QVERIFY(e.EditCell(0, 0));
    rec.asked.clear();
    // Undoing "xy" asks the handler about (6,2). Because it is allowed, the caret moves there, at
    // position 0 where the typing began.
    e.undo();
    QCOMPARE(rec.asked, (Positions{{6, 2}}));
    QCOMPARE(e.currentCell(), (rt::CellPos{6, 2}));
    QCOMPARE(e.textCursor().position(), 0);
    // A refused cell is undone without getting the caret.
    e.redo();
    QVERIFY(e.EditCell(0, 0));
    // The new rule refuses every cell outside row 0.
    rec.rule = [](int r, int) { return r == 0; };
    rec.asked.clear();
    // The text in (6,2) is still undone, but the caret stays in (0,0).
    e.undo();
    QCOMPARE(rec.asked, (Positions{{6, 2}}));
    QCOMPARE(e.currentCell(), (rt::CellPos{0, 0}));
    QCOMPARE(cellText(e, 6, 2), QStringLiteral("6,2"));
}

void TestTableEditor::clearingHistory()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    QSignalSpy undoOn(&e, &rt::TableEditor::undoAvailable);
    e.setCellContent(1, 1, textBody(QStringLiteral("x")));
    // This is the single-row overload: removing the last row leaves 6 rows.
    e.deleteRows(6);
    QVERIFY(e.canUndo());
    e.clearUndo();
    QVERIFY(!e.canUndo());
    // There are two emissions: true at the first change, and false when the history is cleared.
    QCOMPARE(undoOn.count(), 2);
    QCOMPARE(undoOn.last().first().toBool(), false);
    // The cells' own steps are gone too: nothing to undo behind the history.
    QVERIFY(!e.cellDocument(1, 1)->isUndoAvailable());
    // With the history cleared, undo restores nothing: the "x" and the 6 rows stay.
    e.undo();
    QCOMPARE(cellText(e, 1, 1), QStringLiteral("x"));
    QCOMPARE(e.rowCount(), 6);
}

void TestTableEditor::cellPropertiesInOneStep()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    e.selectCells(0, 0, 6, 3);
    const QList<rt::CellPos> cells = e.selectedCells();
    // 23 main cells are selected: 28 positions minus 2 covered by A and 3 covered by B.
    QCOMPARE(cells.size(), 23);
    {
        // The loop of 23 changes becomes one undo step.
        rt::TableEditor::UndoGroup group(&e);
        for (const rt::CellPos& p : cells)
            e.setCellVAlign(p.row, p.col, rt::VAlign::Middle);
    }
    for (const rt::CellPos& p : cells)
        QCOMPARE(e.cellProperties(p.row, p.col).valign, rt::VAlign::Middle);
    e.undo();
    QCOMPARE(e.cellProperties(1, 0).valign, rt::VAlign::Middle); // it was so before
    QCOMPARE(e.cellProperties(6, 3).valign, rt::VAlign::Default);
    // The single undo emptied the history and gave back the loaded document.
    QVERIFY(!e.canUndo());
    QVERIFY(e.toDocument() == smallTable());
}

void TestTableEditor::styleChangeReachesEveryCell()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    rt::TextStyle s = e.styles()->textStyle(Body);
    s.bold = true;
    s.sizePt = 14;
    e.styles()->setTextStyle(Body, s);
    // cellsInOrder lists every main cell. Position 1 falls inside the "r,c" run of each one, so
    // its format shows the Body style.
    for (const rt::CellPos& p : e.cellsInOrder()) {
        QTextCursor c(e.cellDocument(p.row, p.col));
        c.setPosition(1);
        QCOMPARE(c.charFormat().fontPointSize(), 14.0);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    }
    const rt::Document back = e.toDocument();
    QCOMPARE(back.styles.text[Body].sizePt, 14.0);
    // The item still refers to Body by number: the change lives in the style table, not in the
    // items.
    QCOMPARE(std::get<rt::TextItem>(back.body[0].table().at(6, 3).body[0].paragraph().items[0]).styleNo,
             int(Body));
    // One undo step puts the style and every cell back.
    e.undo();
    // 12 points was Body's size before the change.
    QCOMPARE(e.styles()->textStyle(Body).sizePt, 12.0);
    QVERIFY(e.toDocument() == smallTable());

    // Paragraph styles alike.
    rt::ParaStyle indented = e.styles()->paraStyle(Plain);
    indented.leftIndentPt = 9;
    e.styles()->setParaStyle(Plain, indented);
    // A 9-point indent is expected as a left margin of 12, that is 9 × 4/3.
    QCOMPARE(e.cellDocument(5, 3)->begin().blockFormat().leftMargin(), 12.0);
    // The paragraph keeps its style number. Only the style behind it changed.
    QCOMPARE(e.toDocument().body[0].table().at(5, 3).body[0].paragraph().paraNo, int(Plain));
    e.undo();
    QCOMPARE(e.styles()->paraStyle(Plain).leftIndentPt, 0.0);
    QVERIFY(e.toDocument() == smallTable());
}

void TestTableEditor::protectedRunsInCells_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Backspace") << "Backspace";
    QTest::newRow("Delete over a selection") << "Delete";
    QTest::newRow("cut") << "cut";
    QTest::newRow("typing over a selection") << "type";
    QTest::newRow("clearing selected cells") << "clearCells";
    QTest::newRow("cutting selected cells") << "cutCells";
}

void TestTableEditor::protectedRunsInCells()
{
    QFETCH(QString, action);
    rt::TableEditor e;
    rt::Document doc = smallTable();
    // The fourth argument sets the run's protect flag, which the clearing branch checks below.
    // "12" occupies positions 0-1, the paragraph break sits at 2, and "free" spans 3-6.
    doc.body[0].table().at(6, 0).body = {para(Centered, {text(Body, QStringLiteral("12"), {}, true)}),
                                         para(Plain, {text(Body, QStringLiteral("free"))})};
    QVERIFY(e.loadDocument(doc));
    showEditor(e);
    QVERIFY(e.EditCell(6, 0));
    QTextCursor c = e.textCursor();
    if (action == QLatin1String("Backspace")) {
        // Backspace at position 2 would remove the protected "2".
        c.setPosition(2);
    } else {
        c.setPosition(0);
        // The selection from 0 to 5 spans "12", the break and "fr".
        c.setPosition(5, QTextCursor::KeepAnchor);
    }
    e.setTextCursor(c);
    if (action == QLatin1String("Backspace"))
        key(e, Qt::Key_Backspace);
    else if (action == QLatin1String("Delete"))
        key(e, Qt::Key_Delete);
    else if (action == QLatin1String("cut"))
        e.cut();
    else if (action == QLatin1String("type"))
        QTest::keyClicks(e.cellEditor(), QStringLiteral("q"));
    else {
        // Selects row 6 as cells. Delete clears the cells, while Ctrl+X cuts them, both sent to
        // the table editor.
        e.selectCells(6, 0, 6, 3);
        QTest::keyClick(&e, action == QLatin1String("clearCells") ? Qt::Key_Delete : Qt::Key_X,
                        action == QLatin1String("clearCells") ? Qt::NoModifier : Qt::ControlModifier);
        // Only the protected paragraph survives in (6,0): "free" is gone.
        QCOMPARE(cellText(e, 6, 0), QStringLiteral("12"));
        QCOMPARE(cellText(e, 6, 3), QString());
        const auto& p = e.cellContent(6, 0).front().paragraph();
        QVERIFY(std::get<rt::TextItem>(p.items.front()).protect);
        // One undo restores both the cleared cells and the dropped paragraph.
        e.undo();
        QCOMPARE(cellText(e, 6, 3), QStringLiteral("6,3"));
        QCOMPARE(cellText(e, 6, 0), QStringLiteral("12\nfree"));
        return;
    }
    // Each text-level action that touches the protected run is refused whole: no text changes and
    // no undo step is recorded.
    QCOMPARE(cellText(e, 6, 0), QStringLiteral("12\nfree"));
    QVERIFY(!e.canUndo());
}

void TestTableEditor::typingMovesRowsBelow()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    // Both rectangles are taken before typing so growth and shift can be measured.
    const QRect below = e.cellViewportRect(6, 3);
    const QRect side = e.cellViewportRect(2, 3);
    QVERIFY(e.EditCell(2, 2));
    QSignalSpy changed(&e, &rt::TableEditor::documentChanged);
    // Three Returns in (2,2) add three empty paragraphs.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(e.cellEditor(), Qt::Key_Return);
    // documentChanged fires at least once per key.
    QVERIFY(changed.count() >= 3);
    // Growth is measured against (2,3), the cell beside it, before typing.
    const int grown = e.cellViewportRect(2, 2).height() - side.height();
    QVERIFY2(grown > 20, qPrintable(QString::number(grown)));
    // The whole row grew, and everything below moved by as much.
    QCOMPARE(e.cellViewportRect(2, 3).height(), side.height() + grown);
    QCOMPARE(e.cellViewportRect(6, 3).top(), below.top() + grown);
    // The in-place editor covers the taller text.
    QVERIFY(e.cellEditor()->height() >= int(e.cellDocument(2, 2)->size().height()));
    // Block A (rows 1-3) spans the taller row too.
    QCOMPARE(e.cellViewportRect(1, 0).bottom(), e.cellViewportRect(3, 3).bottom());
    // Each paragraph break is a step of its own, as in any editor.
    e.undo();
    e.undo();
    e.undo();
    // After three undos the rows below are back at their old position.
    QCOMPARE(e.cellViewportRect(6, 3).top(), below.top());
}

void TestTableEditor::mouseDragSelectsCells()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    QSignalSpy selection(&e, &rt::TableEditor::cellSelectionChanged);
    const QPoint from = e.cellViewportRect(2, 1).center();
    const QPoint to = e.cellViewportRect(4, 3).center();
    // The press alone opens (2,1) for editing.
    QTest::mousePress(e.viewport(), Qt::LeftButton, {}, from);
    QVERIFY(e.isEditing());
    // Moves while the button is held: the press went to the viewport.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), e.viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &move);
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, to);
    // Releasing over another cell turns the drag into a cell selection and closes editing.
    QVERIFY(e.hasCellSelection());
    QVERIFY(!e.isEditing());
    QVERIFY(selection.count() >= 1);
    // Block B (4,1)-(5,2) and block A's column make the range grow.
    QCOMPARE(e.selectedRange(), QRect(1, 2, 3, 4));
    // The first selected cell is the drag's start, the top-left of the range.
    QCOMPARE(e.selectedCells().first(), (rt::CellPos{2, 1}));
    QVERIFY(e.selectedCells().contains(rt::CellPos{4, 1}));
    // (5,1) is covered by B, so only main cells are listed.
    QVERIFY(!e.selectedCells().contains(rt::CellPos{5, 1}));
}

void TestTableEditor::shiftArrowsSelectCells()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    QVERIFY(e.EditCell(6, 1));
    QTextCursor c = e.textCursor();
    c.movePosition(QTextCursor::End);
    e.setTextCursor(c);
    // Inside the text Shift+Left selects text.
    key(e, Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY(!e.hasCellSelection());
    // Shift+Left from the end selects the last character, "1" of "6,1".
    QCOMPARE(e.textCursor().selectedText(), QStringLiteral("1"));
    // At the cell's end Shift+Right selects cells.
    c.movePosition(QTextCursor::End);
    e.setTextCursor(c);
    key(e, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(e.hasCellSelection());
    // Columns 1-2 of row 6 are now selected.
    QCOMPARE(e.selectedRange(), QRect(1, 6, 2, 1));
    key(e, Qt::Key_Up, Qt::ShiftModifier);
    // Shift+Up adds row 5, whose columns 1-2 belong to B, so the range grows up to B's row 4: rows
    // 4-6.
    QCOMPARE(e.selectedRange(), QRect(1, 4, 2, 3)); // reaches block B
    key(e, Qt::Key_Right, Qt::ShiftModifier);
    // Shift+Right widens the range to column 3.
    QCOMPARE(e.selectedRange(), QRect(1, 4, 3, 3));
    // An arrow without Shift ends the selection and edits again.
    key(e, Qt::Key_Down);
    QVERIFY(!e.hasCellSelection());
    QVERIFY(e.isEditing());
}

void TestTableEditor::smartPopupCoversNoText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom"); // -1: the caret at the start
    // The long sentence wraps over several lines in a cell of this width.
    const QString longText =
        QStringLiteral("Учитель приветствует учащихся и проверяет их готовность к уроку");
    QTest::newRow("caret at the start") << longText << -1;
    QTest::newRow("paragraph selected") << longText << 0;
    QTest::newRow("short text") << QStringLiteral("6,2") << -1;
    // An empty cell still gets a button below its (empty) text.
    QTest::newRow("empty cell") << QString() << -1;
}

// The button sits in the cell below its text, never over a letter, and a
// click reaches it.
void TestTableEditor::smartPopupCoversNoText()
{
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    rt::TableEditor e;
    rt::Document doc = smallTable();
    doc.body.front().table().at(6, 2).body = textBody(text);
    QVERIFY(e.loadDocument(doc));
    showEditor(e);
    QMenu menu;
    menu.addAction(QStringLiteral("Фраза"));
    // A 16×16 pixmap gives a non-null icon, which the check on the button requires.
    QIcon icon(QPixmap(16, 16));
    // Without a cell being edited the button stays hidden.
    e.showSmartPopup(&menu, icon);
    QVERIFY(!e.isSmartPopupVisible());
    QVERIFY(e.EditCell(6, 2));
    if (selectFrom >= 0)
        QVERIFY(e.selectInCell(6, 2, selectFrom, int(text.size())));
    const QRect before = e.cellViewportRect(6, 2);
    e.showSmartPopup(&menu, icon);
    QVERIFY(e.isSmartPopupVisible());
    QToolButton* b = e.smartPopupButton();
    QCOMPARE(b->menu(), &menu);
    QVERIFY(!b->icon().isNull());

    // Checks that the button lies inside the cell and that no line shown by the cell editor
    // intersects it. Each line's rectangle is moved from document coordinates by its block origin,
    // the editor's position and the editor viewport's offset. childAt then confirms that no other
    // widget covers the button's centre.
    const auto checkPlace = [&] {
        const QRect button = b->geometry();
        QVERIFY(e.cellViewportRect(6, 2).contains(button));
        const rt::RichTextEdit* editor = e.cellEditor();
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const QPointF at = editor->document()->documentLayout()->blockBoundingRect(block).topLeft();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QRect line =
                    layout->lineAt(i).naturalTextRect().translated(at).toAlignedRect().translated(
                        editor->pos() + editor->viewport()->pos());
                QVERIFY2(!line.intersects(button), qPrintable(QStringLiteral("line %1").arg(i)));
            }
        }
        QCOMPARE(e.viewport()->childAt(button.center()), b);
    };
    checkPlace();
    // The room below the text is the cell's: it may grow, the text stays put.
    QVERIFY(e.cellViewportRect(6, 2).height() >= before.height());
    // Typing keeps it below the text.
    QTest::keyClicks(e.cellEditor(), QStringLiteral(" and a few more words for one more line"));
    checkPlace();
    // The table laid out anew while the editor is hidden (another tab):
    // shown again, the button is in its place.
    e.hide();
    e.resize(900, 700);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    checkPlace();
    // Change() and leaving the cell hide it; the cell gives the room back.
    e.Change();
    QVERIFY(!e.isSmartPopupVisible());
    e.showSmartPopup(&menu, icon);
    e.closeEditor();
    QVERIFY(!e.isSmartPopupVisible());
    // The cell is opened again so hideSmartPopup can be tried directly.
    e.EditCell(6, 2);
    e.showSmartPopup(&menu, icon);
    e.hideSmartPopup();
    QVERIFY(!e.isSmartPopupVisible());
}

void TestTableEditor::smartPopupMenuPopsUpBelow()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    QVERIFY(e.EditCell(1, 1));
    QMenu menu;
    menu.addAction(QStringLiteral("Организационный момент"));
    e.showSmartPopup(&menu, QIcon(QPixmap(16, 16)));
    QToolButton* b = e.smartPopupButton();
    QRect shown;
    // At aboutToShow the menu is not placed yet. A zero timer reads its geometry once shown, then
    // closes it so the click returns.
    connect(&menu, &QMenu::aboutToShow, &menu, [&] {
        QTimer::singleShot(0, &menu, [&] {
            shown = menu.geometry();
            menu.close();
        });
    });
    QTest::mouseClick(b, Qt::LeftButton);
    // Waits until the timer has recorded the geometry.
    QTRY_VERIFY(shown.isValid());
    const QPoint bottomLeft = b->mapToGlobal(QPoint(0, b->height()));
    // The menu's top meets the button's bottom edge, and its left edge is within one pixel of the
    // button's.
    QCOMPARE(shown.top(), bottomLeft.y());
    QVERIFY(std::abs(shown.left() - bottomLeft.x()) <= 1);
}

void TestTableEditor::signalsBeforeHandling()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    QVERIFY(e.EditCell(6, 1));
    QString textAtKey;
    int keyCode = 0;
    // The handler reads the cell text during keyDown. It still holds "6,1", so the signal comes
    // before the key is handled.
    connect(&e, &rt::TableEditor::keyDown, &e, [&](QKeyEvent* ev) {
        keyCode = ev->key();
        textAtKey = cellText(e, 6, 1);
    });
    QTest::keyClick(e.cellEditor(), Qt::Key_Q);
    QCOMPARE(keyCode, int(Qt::Key_Q));
    QCOMPARE(textAtKey, QStringLiteral("6,1"));
    QCOMPARE(cellText(e, 6, 1), QStringLiteral("q6,1"));

    QList<bool> hits;
    connect(&e, &rt::TableEditor::mouseDown, &e, [&](QMouseEvent*, bool hit, int, int) { hits.append(hit); });
    const QRect last = e.cellViewportRect(6, 3);
    // A click 20 pixels below the last row hits no cell and reports false.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, e.cellViewportRect(0, 0).center());
    QCOMPARE(hits, (QList<bool>{false, true}));
    // Home moves the caret from position 1, after "q", to the start.
    QSignalSpy moved(&e, &rt::TableEditor::caretMoved);
    QTest::keyClick(e.cellEditor(), Qt::Key_Home);
    QVERIFY(moved.count() >= 1);
}

void TestTableEditor::modifyBatchAnnouncesOnce()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    QSignalSpy changed(&e, &rt::TableEditor::documentChanged);
    // While the batch is open, the four changes announce nothing.
    e.BeginItemModify();
    e.insertRows(7, 1);
    e.setCellContent(7, 1, textBody(QStringLiteral("a")));
    e.setCellVAlign(7, 0, rt::VAlign::Middle);
    e.clearCell(6, 2);
    QCOMPARE(changed.count(), 0);
    // Closing the batch announces exactly once.
    e.EndItemModify();
    QCOMPARE(changed.count(), 1);
    // Change() announces on its own, outside any batch.
    e.Change();
    QCOMPARE(changed.count(), 2);
}

namespace {

// Underlines every "x", as live spelling marks a word.
class MarkX : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Gives every "x" in the block a red wave underline through setFormat. The highlighter does
    // not change the text itself.
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat wavy;
        wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        wavy.setUnderlineColor(Qt::red);
        // The search resumes at i + 1, so each occurrence is marked, adjacent ones too.
        for (int i = text.indexOf(QLatin1Char('x')); i >= 0; i = text.indexOf(QLatin1Char('x'), i + 1))
            setFormat(i, 1, wavy);
    }
};

} // namespace

void TestTableEditor::documentHookReachesNewCells()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    showEditor(e);
    QSet<QTextDocument*> seen;
    QSignalSpy changed(&e, &rt::TableEditor::documentChanged);
    // The hook runs at once for every existing cell document. The MarkX attached to each is
    // parented to that document.
    e.setDocumentHook([&](QTextDocument* d) {
        seen.insert(d);
        new MarkX(d);
    });
    // The hook ran exactly once per main cell.
    QCOMPARE(seen.size(), int(e.cellsInOrder().size()));
    // Marking text is no change of the document.
    QCOMPARE(changed.count(), 0);
    // The two new rows bring new cell documents, and each of them must be hooked.
    e.insertRows(7, 2);
    for (const rt::CellPos& p : e.cellsInOrder())
        QVERIFY(seen.contains(e.cellDocument(p.row, p.col)));
    // Typed text in a new cell gets marked.
    QVERIFY(e.EditCell(8, 2));
    QTest::keyClicks(e.cellEditor(), QStringLiteral("axb"));
    // The formats come from the highlighter's layout. One range starting at 1 covers the "x" of
    // "axb".
    const QList<QTextLayout::FormatRange> marks = e.cellDocument(8, 2)->begin().layout()->formats();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.first().start, 1);
    QCOMPARE(e.cellContent(8, 2).front().paragraph().items.size(), std::size_t(1)); // marks are not text
}

void TestTableEditor::formattingSelectedCells()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(smallTable()));
    // The style count is recorded first so the test can tell if formatting appended a style.
    const int before = e.styles()->textStyleCount();
    e.selectCells(6, 0, 6, 3);
    // The lambda edits a copy of each selected cell's text style. The count check below expects
    // the result to reuse an existing style rather than append one.
    e.applyTextChange([](rt::TextStyle& s) { s.bold = true; });
    // Body bold is BodyBold: nothing appended, every cell of the row bold.
    QCOMPARE(e.styles()->textStyleCount(), before);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(std::get<rt::TextItem>(e.cellContent(6, c).front().paragraph().items.front()).styleNo,
                 int(BodyBold));
    // Row 5 was not selected and keeps Body.
    QCOMPARE(std::get<rt::TextItem>(e.cellContent(5, 0).front().paragraph().items.front()).styleNo,
             int(Body));
    e.undo();
    QVERIFY(e.toDocument() == smallTable());
}

// The stored widths are proportions: the table fills the editor, down to a
// least width, below which the editor scrolls sideways.
void TestTableEditor::tableTakesTheEditorsWidth()
{
    rt::TableEditor e;
    rt::Document doc = smallTable();
    // The stored widths give column proportions of 1:2:2:3.
    doc.body.front().table().columnWidthsPt = {30, 60, 60, 90};
    QVERIFY(e.loadDocument(doc));
    showEditor(e);
    const auto widths = [&] {
        QList<int> w;
        for (int c = 0; c < 4; ++c)
            w << e.cellViewportRect(0, c).width();
        return w;
    };
    const auto checkFills = [&] {
        // The last column's right edge sits inside the viewport and within 10 pixels of its width.
        const int right = e.cellViewportRect(0, 3).right();
        QVERIFY2(right < e.viewport()->width() && right >= e.viewport()->width() - 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(right).arg(e.viewport()->width())));
        QCOMPARE(e.horizontalScrollBar()->maximum(), 0);
        const QList<int> w = widths();
        // Tolerances of a few pixels allow for rounding when the proportions are spread over whole
        // pixels.
        QVERIFY(std::abs(w[1] - 2 * w[0]) <= 2 && std::abs(w[3] - 3 * w[0]) <= 3);
        QVERIFY(std::abs(w[1] - w[2]) <= 1);
    };
    checkFills();
    // Nothing of it is saved: the document keeps its widths.
    QCOMPARE(e.toDocument().body.front().table().columnWidthsPt, (std::vector<double>{30, 60, 60, 90}));
    e.resize(1500, 700);
    checkFills();
    // Too narrow: the table keeps its least width and scrolls.
    e.resize(400, 700);
    QVERIFY(e.horizontalScrollBar()->maximum() > 0);
    QVERIFY(e.cellViewportRect(0, 3).right() > e.viewport()->width());
    // Widening again brings the table back to filling the viewport.
    e.resize(1000, 700);
    checkFills();
}

namespace {

// A row of narrow columns, the first holding `text`.
rt::Document narrowColumns(const QString& text)
{
    rt::Document doc;
    doc.styles = richStyles();
    // One row of 14 columns keeps each column narrow enough that a long word must break.
    rt::Table t = rt::Table::make(1, 14, 50);
    t.at(0, 0).body = textBody(text);
    doc.body.push_back(t);
    return doc;
}

} // namespace

// A cell not being edited breaks long words at syllables, with a hyphen; its
// document, what is copied and the cell being edited know nothing of it.
void TestTableEditor::cellsShowWordsBrokenAtSyllables()
{
    const QString text = QStringLiteral("Организационный момент");
    rt::TableEditor e;
    QVERIFY(e.loadDocument(narrowColumns(text)));
    showEditor(e);
    // The letters shown, without the hyphens at line ends and blanks.
    const auto letters = [](const QStringList& lines) {
        QString out;
        for (const QString& line : lines)
            out += line.endsWith(QLatin1Char('-')) ? line.chopped(1) : line;
        return out.remove(QLatin1Char(' '));
    };
    QStringList lines = e.shownLines(0, 0);
    // Needs at least three shown lines, the first ending in a hyphen inserted for display.
    QVERIFY2(lines.size() >= 3 && lines.first().endsWith(QLatin1Char('-')), qPrintable(lines.join(u'|')));
    QCOMPARE(letters(lines), QString(text).remove(QLatin1Char(' ')));
    // U+00AD is the soft hyphen. Neither the cell document nor the saved item may contain one.
    const QChar shy(0x00AD);
    QVERIFY(!cellText(e, 0, 0).contains(shy));
    QVERIFY(!std::get<rt::TextItem>(
                 e.toDocument().body.front().table().at(0, 0).body.front().paragraph().items.front())
                 .text.contains(shy));

    // Edited, the cell still breaks at syllables; the editor's document has
    // no soft hyphen.
    QVERIFY(e.EditCell(0, 0));
    QCOMPARE(e.shownLines(0, 0), lines);
    QVERIFY(!e.cellEditor()->document()->toPlainText().contains(shy));
    // Copying the whole edited text gives back the plain stored string.
    e.cellEditor()->selectAll();
    e.copy();
    QCOMPARE(QApplication::clipboard()->text(), text);
    e.closeEditor();
    QCOMPARE(e.shownLines(0, 0), lines);
    // Cells copied as cells carry no soft hyphens either.
    e.selectCells(0, 0, 0, 1);
    e.copy();
    QVERIFY(QApplication::clipboard()->text().contains(text));
    QVERIFY(!QApplication::clipboard()->text().contains(shy));

    // A change made while the cell is not edited shows at once, hyphenated.
    QTextCursor c(e.cellDocument(0, 0));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" коммуникативный"));
    lines = e.shownLines(0, 0);
    QVERIFY2(letters(lines).endsWith(QStringLiteral("коммуникативный")), qPrintable(lines.join(u'|')));
    // Exactly one shown line starts with the appended word's first letter and ends in a hyphen.
    QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^к\\w+-$"),
                                             QRegularExpression::UseUnicodePropertiesOption))
                     .size() == 1,
             qPrintable(lines.join(u'|')));

    // Without patterns the words break as they would without hyphenation.
    e.setHyphenator(nullptr);
    for (const QString& line : e.shownLines(0, 0))
        QVERIFY(!line.endsWith(QLatin1Char('-')));
}

// A click on text shown hyphenated puts the caret on the letter clicked,
// though the cell's document breaks its lines elsewhere.
void TestTableEditor::clickOnHyphenatedTextPlacesTheCaretThere()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(narrowColumns(QStringLiteral("Организационный"))));
    showEditor(e);
    const QStringList lines = e.shownLines(0, 0);
    QVERIFY(lines.size() >= 2);
    // The document's first line gives the line height used to aim the click.
    const QTextLine first = e.cellDocument(0, 0)->begin().layout()->lineAt(0);
    const QRect cell = e.cellViewportRect(0, 0);
    // Just inside the start of the second line shown.
    const QPoint click(cell.left() + 5, cell.top() + 3 + int(first.height() * 1.5));
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, click);
    QVERIFY(e.isEditing());
    // The expected position counts the letters on the first shown line, which is its length minus
    // the hyphen.
    QCOMPARE(e.textCursor().position(), int(lines.first().size()) - 1); // the letters before the hyphen
}

// The cell being edited shows its words broken at syllables as well: the
// caret, clicks and the line keys follow the lines shown, and what is typed
// goes into the document at the caret.
void TestTableEditor::editedCellBreaksAtSyllablesToo()
{
    rt::TableEditor e;
    QVERIFY(e.loadDocument(narrowColumns(QStringLiteral("Организационный"))));
    showEditor(e);
    QVERIFY(e.EditCell(0, 0));
    const QStringList lines = e.shownLines(0, 0);
    QVERIFY2(lines.size() >= 2 && lines.first().endsWith(QLatin1Char('-')), qPrintable(lines.join(u'|')));
    const int split = int(lines.first().size()) - 1; // letters on the first line
    rt::CellEditor* editor = static_cast<rt::CellEditor*>(e.cellEditor());
    const auto caretLine = [&] {
        const QTextLine first = e.cellDocument(0, 0)->begin().layout()->lineAt(0);
        return int(editor->caretRect().center().y() / first.height());
    };
    const auto setCaret = [&](int pos) {
        QTextCursor c = e.textCursor();
        c.setPosition(pos);
        e.setTextCursor(c);
    };

    // A position after the break is on the second line; its x follows the letters.
    setCaret(split);
    QCOMPARE(caretLine(), 1);
    const int lineStartX = editor->caretRect().x();
    setCaret(split + 2);
    QCOMPARE(caretLine(), 1);
    QVERIFY(editor->caretRect().x() > lineStartX);
    // Home, End and Up go by the lines shown.
    QTest::keyClick(editor, Qt::Key_Home);
    QCOMPARE(e.textCursor().position(), split);
    QTest::keyClick(editor, Qt::Key_Up);
    QCOMPARE(caretLine(), 0);
    QTest::keyClick(editor, Qt::Key_End);
    QCOMPARE(e.textCursor().position(), split);
    QCOMPARE(caretLine(), 0); // at the end of the broken line, before its hyphen
    QVERIFY(editor->canMoveLine(false));
    QVERIFY(!editor->canMoveLine(true));
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(caretLine(), 1);
    // From the end of the text, Shift+Up and Shift+Home select it all.
    setCaret(e.cellDocument(0, 0)->characterCount() - 1);
    QTest::keyClick(editor, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(caretLine(), 0);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    // Shift+Up then Shift+Home extend the selection over the whole word.
    QCOMPARE(e.textCursor().selectedText(), QStringLiteral("Организационный"));

    // A click near the start of the second line lands there.
    const QTextLine first = e.cellDocument(0, 0)->begin().layout()->lineAt(0);
    // A click 1 pixel in from the left and one and a half lines down, in the editor's viewport,
    // lands at the start of the second line.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(1, int(first.height() * 1.5)));
    QCOMPARE(e.textCursor().position(), split);
    // Typing goes into the document at the caret and the lines follow.
    QTest::keyClicks(editor, QStringLiteral("x"));
    // The typed "x" goes into the document exactly at split.
    QCOMPARE(e.cellDocument(0, 0)->toPlainText(),
             QStringLiteral("Организационный").insert(split, QLatin1Char('x')));
    QVERIFY(!e.cellDocument(0, 0)->toPlainText().contains(QChar(0x00AD)));
    QVERIFY(e.shownLines(0, 0).join(QString()).contains(QLatin1Char('x')));
    // The editor is tall enough for both the text shown and its document.
    QVERIFY(editor->height() >= int(e.cellDocument(0, 0)->size().height()));
}

namespace {

int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts a pixel when its red exceeds both green and blue by more than 60, which picks
            // out the red wave underline.
            count += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
        }
    }
    return count;
}

} // namespace

// The marks of live spelling show on a cell shown hyphenated, edited or
// not, and its text stays.
void TestTableEditor::spellingMarksShowOnHyphenatedCells()
{
    rt::TableEditor e;
    // The hook is set before loading, so every loaded cell gets MarkX.
    e.setDocumentHook([](QTextDocument* d) { new MarkX(d); });
    QVERIFY(e.loadDocument(narrowColumns(QStringLiteral("Организационный xxxxxxx момент"))));
    showEditor(e);
    const QStringList lines = e.shownLines(0, 0);
    QVERIFY(lines.size() >= 3);
    const QRect cell = e.cellViewportRect(0, 0);
    // Grabs just the cell's area of the viewport before editing.
    QImage shown = e.viewport()->grab(cell).toImage();
    QVERIFY(redPixels(shown) > 10);
    // Drawing the marks does not change where lines break.
    QCOMPARE(e.shownLines(0, 0), lines);
    QVERIFY(e.EditCell(0, 0));
    QImage edited = e.viewport()->grab(cell).toImage();
    QVERIFY(redPixels(edited) > 10);
    QCOMPARE(e.shownLines(0, 0), lines);
}

void TestTableEditor::numberedRowAsTheCardMakesIt()
{
    // A header-only lesson table gets its first body row the way the lesson
    // table code builds it: a protected number in a style of its own.
    rt::TableEditor e;
    // With no body rows requested, the table holds only its 3 header rows, as checked next.
    QVERIFY(e.loadDocument(benchgen::makeLessonTable({0, 3, 1})));
    QCOMPARE(e.rowCount(), 3);
    showEditor(e);
    rt::TextStyle number;
    number.name = QStringLiteral("AutoTableStyle");
    number.family = QStringLiteral("Times New Roman");
    number.sizePt = 12;
    number.bold = true;
    // appendTextStyle returns the new style's number.
    const int numberStyle = e.styles()->appendTextStyle(number);
    rt::TextStyle mainStyle = number;
    mainStyle.name = QStringLiteral("MainAutoTableStyle");
    mainStyle.bold = false;
    const int bodyStyle = e.styles()->appendTextStyle(mainStyle);

    // The whole row construction inside the batch announces one change.
    e.BeginItemModify();
    e.insertRows(3, 1);
    for (int c = 1; c < 11; ++c)
        e.setCellContent(3, c, {rt::emptyParagraph(c == 2 ? 1 : 0, bodyStyle)});
    // Called before the number is typed; the "1" inserted below is then checked to carry the
    // protect flag.
    e.protectLastItem(3, 0);
    e.setCellVAlign(3, 0, rt::VAlign::Middle);
    QVERIFY(e.EditCell(3, 0));
    // The paragraph and text styles are set on the edited cell before the number goes in.
    e.applyParaStyle(1);
    e.applyTextStyle(numberStyle);
    QTextCursor c = e.textCursor();
    c.insertText(QString::number(1));
    // Moving to (3,1) makes bodyStyle its current text style.
    e.EditCell(3, 1);
    e.EndItemModify();
    // The constructed row is not left as an undoable step.
    e.clearUndo();

    const rt::Body number1 = e.cellContent(3, 0);
    QCOMPARE(number1.size(), std::size_t(1));
    QCOMPARE(number1[0].paragraph().paraNo, 1);
    const auto& item = std::get<rt::TextItem>(number1[0].paragraph().items.at(0));
    QCOMPARE(item.text, QStringLiteral("1"));
    QCOMPARE(item.styleNo, numberStyle);
    QVERIFY(item.protect);
    QCOMPARE(e.currentCell(), (rt::CellPos{3, 1}));
    QCOMPARE(e.currentTextStyle(), bodyStyle);
    // Typing in column 1 continues in the body style; the number stays.
    QTest::keyClicks(e.cellEditor(), QStringLiteral("Stage"));
    QCOMPARE(std::get<rt::TextItem>(e.cellContent(3, 1)[0].paragraph().items.at(0)).styleNo, bodyStyle);
    QVERIFY(e.EditCell(3, 0));
    QTextCursor end = e.textCursor();
    end.movePosition(QTextCursor::End);
    e.setTextCursor(end);
    // Backspace at the end of the protected "1" is refused.
    key(e, Qt::Key_Backspace);
    QCOMPARE(cellText(e, 3, 0), QStringLiteral("1"));
    // Column 2 keeps its paragraph style 1.
    QCOMPARE(e.cellContent(3, 2)[0].paragraph().paraNo, 1);
}

// Creates the application object that widget tests need and runs every private slot in declaration
// order.
QTEST_MAIN(TestTableEditor)
#include "tst_tableeditor.moc"
