// Whatever the teacher changes in a saved card, by whatever way, is offered
// for saving when the window is closed and before New and Open; what only
// looks at the card (searching, selecting, scrolling, zooming, switching
// tabs, the units box) offers nothing. Driven on the real main window.

#include "CardFixtures.h"
#include "card/LessonTableFixtures.h"
#include "common/MainWindowFixture.h"
#include "editors/TypeText.h"

#include "app/Main.h"
#include "app/MainCommands.h"
#include "card/GeneralView.h"
#include "card/LessonTable.h"
#include "card/LessonTableTools.h"
#include "card/PhraseMenus.h"
#include "card/TitlePage.h"
#include "editors/EditTitle2.h"
#include "editors/TitleTemplateEditor.h"
#include "files/CardCommands.h"
#include "output/PageSetupDialog.h"
#include "output/PrintPreview.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/widgets/ColorMenu.h"
#include "richtext/widgets/EditActions.h"
#include "richtext/widgets/FindReplaceDialog.h"
#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/FormatActions.h"
#include "richtext/widgets/HyperlinkDialog.h"
#include "richtext/widgets/PageRuler.h"
#include "richtext/widgets/PagedView.h"
#include "richtext/widgets/RichTextEdit.h"
#include "richtext/widgets/SpellContextMenu.h"
#include "richtext/widgets/TableEditor.h"
#include "richtext/widgets/TablePropertiesDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>

using namespace lessontest;
using EA = rt::EditActions;
using FA = rt::FormatActions;

namespace {

// The exact question that every save prompt in these tests must carry; each prompt is checked
// against it together with its caption.
const QString kQuestion = QStringLiteral("Сохранить изменения в файле?");

// The main window, shown, with a saved card of three stages open and the
// caret in the teacher's activity of the first stage ("a").
struct Session : MainWindowFixture
{
    // The lesson table of the opened card and its table editor; both stay null when the
    // constructor returns early.
    LessonTable* lt = nullptr;
    rt::TableEditor* e = nullptr;
    // Where the card was saved; after all three prompts are cancelled, the edit test checks that
    // the window still names this file.
    QString cardPath;
    // False by default and set only by the constructor's last step, so any early return leaves it
    // false; every test checks it before driving the window.
    bool ready = false;

    Session()
    {
        CardFile card = cardfix::card(env.dataDir());
        // The rows land in column 4 of the table as follows: stage 1 "a" at row 3, "b1" and "b2"
        // at rows 4 and 5, and stage 3 "превет" at row 6. The cases address cells by these
        // coordinates.
        card.table =
            lessontest::card({Stage{QStringLiteral("1"), {QStringLiteral("a")}},
                              Stage{QStringLiteral("2"), {QStringLiteral("b1"), QStringLiteral("b2")}},
                              Stage{QStringLiteral("3"), {QStringLiteral("превет")}}});
        cardPath = env.path(QStringLiteral("урок.svk"));
        // The card is written to disk with the fixture password and then opened from there, so it
        // starts in exactly the saved state that every case is measured against.
        if (!card.save(cardPath, cardfix::kPassword))
            return;
        // If start() or OpenGivenFile fails, ready stays false.
        if (!start() || !w->cardCommands->OpenGivenFile(cardPath))
            return;
        lt = w->lessonTable;
        e = lt->RichViewEdit1;
        // Tab 1 holds the lesson table and is opened the way a user would open it, before any cell
        // is edited.
        userOpensTab(1);
        // The table's caret-setup timer is stopped so that it does not run while the tests drive
        // the editor.
        lt->TimerSetupCarretTable->stop();
        // ready needs all three: cell (3,4), the activity "a" of stage 1, in edit mode; the card
        // counted as saved right after opening; and no message box shown while opening.
        ready = e->EditCell(3, 4) && w->card().Saved() && dialogs.messages.isEmpty();
    }

    QWidget* editorWidget() const
    {
        // Keys must reach whichever widget holds the caret: the cell editor while a cell is being
        // edited, otherwise the table editor. The widget is looked up at each call, so a caller
        // sending several keys follows any change of mode between them.
        return e->isEditing() ? static_cast<QWidget*>(e->cellEditor()) : static_cast<QWidget*>(e);
    }
    void selectInCell(int row, int col, int from, int to) const { e->selectInCell(row, col, from, to); }
    QAction* edit(EA::Id id) const { return w->lessonTools->edit().action(id); }
    QAction* format(FA::Id id) const { return w->lessonTools->format().action(id); }

    // The title template editor opened and the subject's placeholder made
    // bold with its toolbar.
    void boldSubjectInTheTemplate() const
    {
        // The editor is left open, so the caller chooses between OK and Cancel. That choice is
        // what makes this an edit in one list and only a look in the other.
        w->commands()->action(MainCommands::TitleTemplate)->trigger();
        rt::FlowEditor* editor = w->Form13->RichViewEdit1;
        editor->setTextCursor(editor->document()->find(QStringLiteral("название_предмета")));
        w->Form13->findChild<QToolButton*>(QStringLiteral("ToolButton40"))->click();
    }

    // Right click on a cell, then the item `wanted` of the menu that opens.
    bool fromContextMenu(QAction* wanted, int row = 3, int col = 4) const
    {
        // The cell centre is computed in the table viewport's coordinates and mapped into the
        // target's, which is the cell editor's viewport during editing.
        QWidget* target = e->isEditing() ? e->cellEditor()->viewport() : e->viewport();
        const QPoint local = target->mapFrom(e->viewport(), e->cellViewportRect(row, col).center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &event);
        // The menu is looked up by object name after the event. The method returns false without
        // triggering anything when there is no such menu, when the action is not one of its items,
        // or when the action is disabled, so a case can QVERIFY that the command was really
        // offered.
        auto* menu = e->findChild<QMenu*>(QStringLiteral("TableContextMenu"));
        if (!menu || !menu->actions().contains(wanted) || !wanted->isEnabled())
            return false;
        wanted->trigger();
        // The menu is closed after the trigger so that none stays open for the rest of the test.
        menu->close();
        return true;
    }
};

using Step = std::function<void(Session&)>;
// One named step. The name becomes the data row tag, and run receives a Session that is already
// ready.
struct Case
{
    const char* name;
    Step run;
};

// ---- Edits: each leaves the card with something to save. ---------------

const std::vector<Case>& edits()
{
    // Built once on first call and kept in this order: the data rows store only indices into this
    // vector, and the test body looks each step up again by index. Every step must leave the card
    // different from the saved file.
    static const std::vector<Case> cases = {
        {"typing in a cell", [](Session& s) { typeText(s.e->cellEditor(), QStringLiteral("ещё")); }},
        {"phrase from the smart-popup button",
         [](Session& s) {
             // The button shows beside the edited cell. Its first phrase is added after the
             // existing "a" on a new line, so the cell text must start with "a" and a line break.
             QToolButton* button = s.e->smartPopupButton();
             QVERIFY(button->isVisible());
             QVERIFY(button->menu());
             button->menu()->actions().at(0)->trigger();
             QVERIFY(cellText(*s.lt, 3, 4).startsWith(QStringLiteral("a\n")));
         }},
        {"add row", [](Session& s) { s.lt->SpeedButton1->click(); }},
        {"add sub-stage", [](Session& s) { s.lt->SpeedButton2->click(); }},
        {"delete row", [](Session& s) { s.lt->SpeedButton4->click(); }},
        {"delete selected rows from the context menu",
         [](Session& s) {
             // The selection covers rows 4 and 5, the two sub-stages of stage 2. Deleting them
             // leaves two stages and renumbers "3" to "2", hence "1:a 2:превет".
             s.e->selectCells(4, 4, 5, 5);
             QVERIFY(s.fromContextMenu(s.edit(EA::DeleteSelectedRows), 4, 4));
             QCOMPARE(describe(*s.lt), QStringLiteral("1:a 2:превет"));
         }},
        {"bold from the toolbar",
         [](Session& s) {
             // Only the first character, "a", is selected, so the format lands on real text and
             // not on an empty selection.
             s.selectInCell(3, 4, 0, 1);
             s.format(FA::Bold)->trigger();
         }},
        {"italic over selected cells",
         [](Session& s) {
             // The selection spans rows 3 to 4 and columns 4 to 5, so italic is applied across
             // cells rather than inside one cell's text.
             s.e->selectCells(3, 4, 4, 5);
             s.format(FA::Italic)->trigger();
         }},
        {"alignment from the toolbar", [](Session& s) { s.format(FA::AlignCenter)->trigger(); }},
        {"text colour from the palette",
         [](Session& s) {
             s.selectInCell(3, 4, 0, 1);
             // Blue is chosen through the colour menu's pick, the same route as a click on the
             // palette.
             s.w->lessonTools->format().colorMenu(FA::TextColor)->pick(QColor(Qt::blue));
         }},
        {"font size up",
         [](Session& s) {
             s.selectInCell(3, 4, 0, 1);
             s.format(FA::FontSizeUp)->trigger();
         }},
        {"vertical alignment of the cell", [](Session& s) { s.edit(EA::VAlignBottom)->trigger(); }},
        {"cut from the context menu",
         [](Session& s) {
             // Cutting the only character, "a", must leave the cell empty.
             s.selectInCell(3, 4, 0, 1);
             QVERIFY(s.fromContextMenu(s.edit(EA::Cut)));
             QCOMPARE(cellText(*s.lt, 3, 4), QString());
         }},
        {"paste from the context menu",
         [](Session& s) {
             // The test fills the clipboard first, so the paste has known text to look for.
             QGuiApplication::clipboard()->setText(QStringLiteral("вставка"));
             QVERIFY(s.fromContextMenu(s.edit(EA::Paste)));
             QVERIFY(cellText(*s.lt, 3, 4).contains(QStringLiteral("вставка")));
         }},
        {"text dropped into a cell",
         [](Session& s) {
             // The drag is replayed as enter, move and drop at the caret inside the cell editor's
             // viewport. The test owns the mime data and frees it only after all three events have
             // been handled.
             QWidget* viewport = s.e->cellEditor()->viewport();
             const QPoint at = s.e->cellEditor()->cursorRect().center();
             auto* data = new QMimeData;
             data->setText(QStringLiteral("брошено"));
             QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(viewport, &enter);
             QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(viewport, &move);
             QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(viewport, &drop);
             delete data;
             QVERIFY(cellText(*s.lt, 3, 4).contains(QStringLiteral("брошено")));
         }},
        {"find and replace with the mouse",
         [](Session& s) {
             s.dialogs.messageAnswers.push_back(QMessageBox::Ok); // how many were replaced
             // The fake hands every dialog to this handler, and any dialog other than Find/Replace
             // is rejected untouched. The first line edit takes the search text and the second the
             // replacement. replaceAll runs inside the handler; rejecting afterwards only closes
             // the dialog, and "b1" at (4,4) must already read "в1".
             s.dialogs.dialogHandlers.push_back([](QDialog* d) {
                 auto* dialog = qobject_cast<rt::FindReplaceDialog*>(d);
                 if (!dialog)
                     return int(QDialog::Rejected);
                 dialog->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("b1"));
                 dialog->findChildren<QLineEdit*>().at(1)->setText(QStringLiteral("в1"));
                 dialog->replaceAll();
                 return int(QDialog::Rejected);
             });
             s.edit(EA::Replace)->trigger();
             QCOMPARE(cellText(*s.lt, 4, 4), QStringLiteral("в1"));
         }},
        {"spelling correction",
         [](Session& s) {
             rt::SpellChecker* checker = s.w->lessonTools->RVHunSpell1;
             // Suggestions need a loaded checker, so the step waits up to 20000 ms and then
             // requires the Ready state before asking.
             QVERIFY(checker->waitUntilLoaded(20000));
             QCOMPARE(checker->state(), rt::SpellChecker::State::Ready);
             QMenu menu;
             // Suggestions are asked for position 2 of the row 6 cell, inside "превет" of stage 3.
             // The first suggestion replaces the word, so the cell text must differ afterwards.
             const QList<QAction*> actions =
                 rt::SpellContextMenu::actions(*checker, s.e->cellDocument(6, 4), 2, &menu);
             QVERIFY(!actions.isEmpty());
             actions.first()->trigger();
             QVERIFY(cellText(*s.lt, 6, 4) != QStringLiteral("превет"));
         }},
        {"picture inserted",
         [](Session& s) {
             // A real 8x8 PNG is written into the environment's folder and queued as the file
             // dialog's answer, so InsertPicture receives a file that exists.
             QImage image(8, 8, QImage::Format_RGB32);
             image.fill(Qt::green);
             const QString path = s.env.path(QStringLiteral("рисунок.png"));
             QVERIFY(image.save(path));
             s.dialogs.fileAnswers.push_back(Dialogs::FileAnswer{path, {}});
             s.edit(EA::InsertPicture)->trigger();
         }},
        {"hyperlink inserted",
         [](Session& s) {
             s.selectInCell(3, 4, 0, 1);
             // Only the hyperlink dialog is answered. The address is set, the dialog accepted, and
             // its result handed back as the exec result.
             s.dialogs.dialogHandlers.push_back([](QDialog* d) {
                 auto* dialog = qobject_cast<rt::HyperlinkDialog*>(d);
                 if (!dialog)
                     return int(QDialog::Rejected);
                 dialog->setAddress(QStringLiteral("https://example.ru"));
                 dialog->accept();
                 return dialog->result();
             });
             s.edit(EA::InsertHyperlink)->trigger();
         }},
        {"paragraph sign button", [](Session& s) { s.find<QToolButton>("ToolButton51")->click(); }},
        {"table borders and background",
         [](Session& s) {
             // A border width of 3 pt is set and Accepted is returned, so the dialog's choice is
             // applied to the table.
             s.dialogs.dialogHandlers.push_back([](QDialog* d) {
                 auto* dialog = qobject_cast<rt::TablePropertiesDialog*>(d);
                 if (!dialog)
                     return int(QDialog::Rejected);
                 rt::TablePropertiesDialog::Choice choice = dialog->choice();
                 choice.borderWidthPt = 3;
                 dialog->setChoice(choice);
                 return int(QDialog::Accepted);
             });
             s.w->lessonTools->N180->trigger();
         }},
        {"table font",
         [](Session& s) {
             // Every dialog is accepted here, and only a font dialog is changed, to 17 pt. The
             // check reads the header text style, so N181 must write the chosen font into that
             // style.
             s.dialogs.dialogHandlers.push_back([](QDialog* d) {
                 if (auto* dialog = qobject_cast<QFontDialog*>(d)) {
                     QFont font = dialog->currentFont();
                     font.setPointSize(17);
                     dialog->setCurrentFont(font);
                 }
                 return int(QDialog::Accepted);
             });
             s.w->lessonTools->N181->trigger();
             QCOMPARE(s.e->styles()->textStyle(s.w->lessonTools->headerTextStyle()).sizePt, 17.0);
         }},
        {"a row command undone after saving",
         [](Session& s) {
             // The added row is saved, so the saved state includes it. Ctrl+Z then returns the
             // table to the opened layout, which no longer matches the file and so must count as a
             // change. Focus goes to the table editor first so the key reaches the editor.
             s.lt->SpeedButton1->click();
             QVERIFY(s.w->cardCommands->save());
             QVERIFY(s.w->card().Saved());
             s.e->setFocus();
             QTest::keyClick(s.editorWidget(), Qt::Key_Z, Qt::ControlModifier);
             QCOMPARE(describe(*s.lt), QStringLiteral("1:a 2x2:b1,b2 3:превет"));
         }},
        {"topic typed on the title page",
         [](Session& s) {
             // Tab 0 is the title page; typing appends to the topic field Edit1.
             s.userOpensTab(0);
             typeText(s.find<QLineEdit>("Edit1"), QStringLiteral(" и вычитание"));
         }},
        {"subject chosen from the list",
         [](Session& s) {
             s.userOpensTab(0);
             // Index 4 is set in code, without a click, and this still has to count as a change.
             s.find<QComboBox>("ComboBox1")->setCurrentIndex(4);
         }},
        {"purpose row added", [](Session& s) { s.find<QPushButton>("BitBtn12")->click(); }},
        {"purpose row removed", [](Session& s) { s.find<QPushButton>("BitBtn4")->click(); }},
        {"equipment ticked", [](Session& s) { s.find<QCheckBox>("CheckBox1")->click(); }},
        {"date changed",
         [](Session& s) {
             auto* date = s.find<QDateEdit>("DateTimePicker1");
             // The date is moved one day past the one shown.
             date->setDate(date->date().addDays(1));
         }},
        {"title template restyled",
         [](Session& s) {
             s.boldSubjectInTheTemplate();
             // After the bolding, OK keeps the restyled template in the card.
             s.w->titleTemplateEditor->BitBtn2->click(); // "OK"
         }},
        {"title template reset",
         [](Session& s) {
             s.w->commands()->action(MainCommands::TitleTemplate)->trigger();
             // Yes is queued before Button1 is clicked, so a confirmation it shows gets answered;
             // OK then keeps the reset template.
             s.dialogs.messageAnswers.push_back(QMessageBox::Yes);
             s.w->titleTemplateEditor->Button1->click();
             s.w->titleTemplateEditor->BitBtn2->click();
         }},
        {"page numbers button",
         [](Session& s) {
             s.userOpensTab(2);
             // Tab 2 is the general view.
             s.w->generalView->ToolButton62->click();
         }},
        {"margin dragged on the ruler",
         [](Session& s) {
             s.userOpensTab(2);
             rt::PageRuler* ruler = s.w->generalView->SclRVRuler1;
             // QTRY retries until the ruler reports a valid text span and is wider than 100 px.
             QTRY_VERIFY(ruler->span().valid && ruler->width() > 100);
             const rt::PageRuler::Span span = ruler->span();
             const double before = s.w->generalView->SRichViewEdit1->pageSetup().marginsPt.left();
             const int y = ruler->height() / 2;
             // The press starts at the left end of the text span, and the drag moves 30 px to the
             // right. The left margin must end up more than 10 pt wider than it was before the
             // drag.
             const QPoint from(int(std::lround(span.textStart)), y);
             QTest::mousePress(ruler, Qt::LeftButton, {}, from);
             QTest::mouseMove(ruler, from + QPoint(30, 0));
             QTest::mouseRelease(ruler, Qt::LeftButton, {}, from + QPoint(30, 0));
             QVERIFY(s.w->generalView->SRichViewEdit1->pageSetup().marginsPt.left() > before + 10);
         }},
        {"page setup dialog",
         [](Session& s) {
             s.dialogs.dialogHandlers.push_back([](QDialog* d) {
                 // Whichever orientation is checked, the other one gets checked, so the setup
                 // changes whatever orientation the card starts with.
                 auto* setup = qobject_cast<PageSetupDialog*>(d);
                 if (!setup)
                     return int(QDialog::Rejected);
                 (setup->PortraitButton->isChecked() ? setup->LandscapeButton : setup->PortraitButton)
                     ->setChecked(true);
                 setup->accept();
                 return setup->result();
             });
             s.w->commands()->action(MainCommands::PageSetup)->trigger();
         }},
    };
    return cases;
}

// ---- Looking only: nothing to save afterwards. ----------------------------

const std::vector<Case>& lookingOnly()
{
    // Uses the same index scheme as edits(). Each step only looks, selects, copies, cancels or
    // undoes, and the card must still count as saved afterwards.
    static const std::vector<Case> cases = {
        {"moving the caret with keys",
         [](Session& s) {
             // editorWidget is read again before each key because these keys move the caret
             // between cells.
             for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Tab, Qt::Key_End, Qt::Key_PageDown})
                 QTest::keyClick(s.editorWidget(), key);
         }},
        {"cells selected with the mouse",
         [](Session& s) {
             // The move event is built by hand with the left button among its held buttons, so the
             // editor sees a drag from cell (3,4) to (5,7). It must end as a cell selection.
             QWidget* viewport = s.e->viewport();
             const QPoint from = s.e->cellViewportRect(3, 4).center();
             const QPoint to = s.e->cellViewportRect(5, 7).center();
             QTest::mousePress(viewport, Qt::LeftButton, {}, from);
             QMouseEvent move(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)),
                              Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(viewport, &move);
             QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
             QVERIFY(s.e->hasCellSelection());
         }},
        {"text selected and copied",
         [](Session& s) {
             // Shift+End selects up to the end of the line in the edited cell, and Copy places the
             // selection on the clipboard.
             QTest::keyClick(s.editorWidget(), Qt::Key_End, Qt::ShiftModifier);
             s.edit(EA::Copy)->trigger();
         }},
        {"clicking a header cell",
         [](Session& s) {
             // Cell (0,0) lies in the header rows above the first stage.
             QTest::mouseClick(s.e->viewport(), Qt::LeftButton, {}, s.e->cellViewportRect(0, 0).center());
         }},
        {"searching",
         [](Session& s) {
             s.dialogs.dialogHandlers.push_back([](QDialog* d) {
                 auto* dialog = qobject_cast<rt::FindReplaceDialog*>(d);
                 if (!dialog)
                     return int(QDialog::Rejected);
                 // findNext must move the current cell to (5,4), the "b2" sub-stage; the dialog is
                 // then rejected.
                 dialog->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("b2"));
                 dialog->findNext();
                 return int(QDialog::Rejected);
             });
             s.edit(EA::Find)->trigger();
             QCOMPARE(s.e->currentCell(), (rt::CellPos{5, 4}));
         }},
        {"scrolling",
         [](Session& s) {
             // The table and the title page are both scrolled to their last position.
             s.e->verticalScrollBar()->setValue(s.e->verticalScrollBar()->maximum());
             s.userOpensTab(0);
             QScrollBar* page = s.w->titlePage->scrollBox()->verticalScrollBar();
             page->setValue(page->maximum());
         }},
        {"switching tabs",
         [](Session& s) {
             // The tabs are visited in this order and left on the title page, with nothing
             // changed.
             for (int tab : {0, 2, 1, 2, 0})
                 s.userOpensTab(tab);
         }},
        {"zooming the general view",
         [](Session& s) {
             s.userOpensTab(2);
             auto* menu = s.w->generalView->findChild<QMenu*>(QStringLiteral("ZoomMenu"));
             // The menu is found as a child of the general view by its object name.
             menu->actions().at(4)->trigger(); // 150%
             s.userOpensTab(1);
         }},
        {"units box on millimetres",
         [](Session& s) {
             s.userOpensTab(2);
             QComboBox* units = s.w->generalView->ComboBox24;
             // setCurrentIndex alone does not emit activated, because Qt emits that signal only
             // for user choices. The step therefore emits it itself to run the handler a user's
             // pick would, then leaves tab 2 and comes back.
             units->setCurrentIndex(2);
             Q_EMIT units->activated(2);
             s.userOpensTab(0);
             s.userOpensTab(2);
         }},
        {"thumbnails and layouts",
         [](Session& s) {
             s.userOpensTab(2);
             // Thumbnails are toggled, then the draft layout and the print layout are chosen in
             // turn.
             s.w->generalView->CheckBox5->click();
             s.w->generalView->DraftLayoutButton->click();
             s.w->generalView->PrintLayoutButton->click();
         }},
        {"print preview",
         [](Session& s) {
             // The window opened by the Preview command is closed straight away.
             s.w->commands()->action(MainCommands::Preview)->trigger();
             s.w->Form5->close();
         }},
        {"page setup cancelled",
         [](Session& s) {
             // Whatever dialog arrives is rejected.
             s.dialogs.dialogHandlers.push_back([](QDialog*) { return int(QDialog::Rejected); });
             s.w->commands()->action(MainCommands::PageSetup)->trigger();
         }},
        {"title template editor cancelled",
         [](Session& s) {
             // This is the same bolding as the "title template restyled" edit, but here Cancel
             // throws it away.
             s.boldSubjectInTheTemplate();
             s.w->titleTemplateEditor->BitBtn1->click(); // "Отмена"
         }},
        {"typing undone",
         [](Session& s) {
             // The two typed characters make the card unsaved. A single Ctrl+Z removes both, the
             // cell reads "a" again, and the card must count as saved again.
             QTest::keyClicks(s.e->cellEditor(), QStringLiteral("xy"));
             QVERIFY(!s.w->card().Saved());
             QTest::keyClick(s.e->cellEditor(), Qt::Key_Z, Qt::ControlModifier);
             QCOMPARE(cellText(*s.lt, 3, 4), QStringLiteral("a"));
         }},
        {"row added and undone",
         [](Session& s) {
             s.lt->SpeedButton1->click();
             // Undo is reached through the edit action, not the keyboard.
             s.edit(EA::Undo)->trigger();
             QCOMPARE(describe(*s.lt), QStringLiteral("1:a 2x2:b1,b2 3:превет"));
         }},
        {"exported to PDF",
         [](Session& s) {
             // The PDF path is queued as the answer; the export writes a file but must not mark
             // the card as changed.
             s.dialogs.fileAnswers.push_back(Dialogs::FileAnswer{s.env.path(QStringLiteral("урок.pdf")), {}});
             s.w->commands()->action(MainCommands::ExportPdf)->trigger();
         }},
    };
    return cases;
}

// Adds one data row per case, tagged with its name and carrying its index; a failing row reports
// this name.
void addRows(const std::vector<Case>& cases)
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << int(i);
}

} // namespace

class TestUnsavedChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each data function and its test body use the same static vector, so the stored indices stay
    // valid.
    void everyEditAsksBeforeCloseNewAndOpen_data() { addRows(edits()); }
    void everyEditAsksBeforeCloseNewAndOpen();
    void lookingOnlyAsksNothing_data() { addRows(lookingOnly()); }
    void lookingOnlyAsksNothing();
    void savingMakesTheCardSavedAndUndoBackMakesItUnsaved();
    void titlePagePromptIsReplacedByTyping();
};

void TestUnsavedChanges::everyEditAsksBeforeCloseNewAndOpen()
{
    QFETCH(int, index);
    Session s;
    QVERIFY(s.ready);
    // A QVERIFY inside the step returns only from the lambda. The check below stops the test
    // there, so the prompts are not tested on a half-done edit.
    edits()[std::size_t(index)].run(s);
    if (QTest::currentTestFailed())
        return;
    // The step must not have caused any dialog call that the fakes count as unexpected.
    QCOMPARE(s.dialogs.unexpectedCalls, 0);
    QVERIFY(!s.w->card().Saved());
    // The logs are cleared so that only the prompts remain to be counted. The table and title page
    // are snapshotted to prove that Cancel leaves them alone.
    s.dialogs.messages.clear();
    s.dialogs.files.clear();
    const rt::Document table = s.e->toDocument();
    const TitlePageData titlePage = s.w->titlePage->data();

    // Closing the window, "Создать" and "Открыть": each asks, and "Отмена"
    // keeps the card as it is.
    s.dialogs.messageAnswers = {QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel};
    // A cancelled close makes close() return false and leaves the window shown.
    QVERIFY(!s.w->close());
    QVERIFY(s.w->isVisible());
    s.w->commands()->action(MainCommands::New)->trigger();
    s.w->commands()->action(MainCommands::Open)->trigger();
    // Exactly three messages: a missing prompt or an extra one fails the test.
    QCOMPARE(s.dialogs.messages.size(), 3);
    for (const FakeDialogs::MessageCall& m : std::as_const(s.dialogs.messages)) {
        QCOMPARE(m.caption, QStringLiteral("Подтверждение сохранения"));
        QCOMPARE(m.text, kQuestion);
    }
    QVERIFY(s.dialogs.files.isEmpty()); // Open stopped before its dialog
    // Nothing was reverted, cleared or replaced: the same table, the same title page, the same
    // file name, and the card is still unsaved.
    QVERIFY(s.e->toDocument() == table);
    QCOMPARE(s.w->titlePage->data(), titlePage);
    QCOMPARE(s.w->card().FName(), s.cardPath);
    QVERIFY(!s.w->card().Saved());
    QCOMPARE(s.dialogs.unexpectedCalls, 0);
}

void TestUnsavedChanges::lookingOnlyAsksNothing()
{
    QFETCH(int, index);
    Session s;
    QVERIFY(s.ready);
    lookingOnly()[std::size_t(index)].run(s);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(s.dialogs.unexpectedCalls, 0);
    // Looking alone must leave the card saved.
    QVERIFY(s.w->card().Saved());
    s.dialogs.messages.clear();
    s.dialogs.files.clear();

    // "Открыть" goes straight to its dialog, the close sequence asks
    // nothing, and "Создать" makes the new card at once.
    s.dialogs.fileAnswers.push_back(std::nullopt);
    s.w->commands()->action(MainCommands::Open)->trigger();
    QCOMPARE(s.dialogs.files.size(), 1);
    // FormCloseQuery is called instead of close(), so the window stays open for the New step.
    QVERIFY(s.w->FormCloseQuery());
    s.w->commands()->action(MainCommands::New)->trigger();
    // New replaces the card at once, leaving an empty file name.
    QVERIFY(s.w->card().FName().isEmpty());
    QVERIFY(s.dialogs.messages.isEmpty());
    QCOMPARE(s.dialogs.unexpectedCalls, 0);
}

void TestUnsavedChanges::savingMakesTheCardSavedAndUndoBackMakesItUnsaved()
{
    Session s;
    QVERIFY(s.ready);
    // The spy counts each change of the modified state and is checked at both ends of the test.
    QSignalSpy modified(&s.w->card(), &CardDocument::modifiedChanged);
    QTest::keyClicks(s.e->cellEditor(), QStringLiteral("x"));
    QCOMPARE(modified.size(), 1);
    QVERIFY(!s.w->card().Saved());
    // Saved: the typing is the saved state now.
    QVERIFY(s.w->cardCommands->save());
    QVERIFY(s.w->card().Saved());
    // The file is read back with the same password, and its table must equal the editor's, so the
    // save really wrote the typing.
    QCOMPARE(CardFile::load(s.cardPath, cardfix::kPassword)->table, s.e->toDocument());
    // Undone below the saved state: unsaved; redone back to it: saved.
    s.e->undo();
    QVERIFY(!s.w->card().Saved());
    s.e->redo();
    QVERIFY(s.w->card().Saved());
    // A change that cannot be undone back (the title page) stays unsaved
    // until the next save.
    s.w->titlePage->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("Доска"));
    // Undo and redo bring the table back to its saved form, but the title page change keeps the
    // card unsaved.
    s.e->undo();
    s.e->redo();
    QVERIFY(!s.w->card().Saved());
    QVERIFY(s.w->cardCommands->save());
    QVERIFY(s.w->card().Saved());
    // Six changes in all: typing (1), save (2), undo (3), redo (4), the title page edit (5), save
    // (6). The undo and redo after the title edit add none because the card stays unsaved through
    // them.
    QCOMPARE(modified.size(), 6);
}

void TestUnsavedChanges::titlePagePromptIsReplacedByTyping()
{
    Session s;
    QVERIFY(s.ready);
    // The clicks and focus changes below need the window to be active, so the test waits for that
    // first.
    QVERIFY(QTest::qWaitForWindowActive(s.w.get()));
    s.userOpensTab(0);
    // A new purpose row holds its prompt; clicked into, typing replaces it.
    s.find<QPushButton>("BitBtn12")->click();
    auto* row = s.find<QComboBox>("ComboBox14"); // row 2 of the developmental purposes
    // The new row starts out holding the prompt text.
    QCOMPARE(row->currentText(), TitlePageData::RowPrompt);
    QTest::mouseClick(row->lineEdit(), Qt::LeftButton, {}, QPoint(10, row->lineEdit()->height() / 2));
    // QTRY retries until the click has selected the whole prompt.
    QTRY_COMPARE(row->lineEdit()->selectedText(), TitlePageData::RowPrompt);
    // Typing over the selection replaces the prompt entirely.
    typeText(row->lineEdit(), QStringLiteral("Развивать речь"));
    QCOMPARE(row->currentText(), QStringLiteral("Развивать речь"));
    // A field with text of its own keeps it: the caret goes where clicked.
    auto* other = s.find<QComboBox>("ComboBox11");
    const QString kept = other->currentText();
    // This field must start with its own text for the check below to mean anything.
    QVERIFY(kept != TitlePageData::RowPrompt);
    QTest::mouseClick(other->lineEdit(), Qt::LeftButton, {}, QPoint(10, other->lineEdit()->height() / 2));
    QTest::keyClicks(other->lineEdit(), QStringLiteral("!"));
    // The field is exactly one character longer, so its text was kept and the "!" added.
    QVERIFY(other->currentText().size() == kept.size() + 1);
    // The prompt of the lesson type, reached with the keyboard, too.
    auto* type = s.find<QComboBox>("ComboBox6");
    // The lesson type is set to its prompt and then focused for a reason other than a mouse click.
    s.w->titlePage->setLessonType(TitlePageData::LessonTypePrompt);
    type->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(type->lineEdit()->selectedText(), TitlePageData::LessonTypePrompt);
    typeText(type->lineEdit(), QStringLiteral("Урок-игра"));
    QCOMPARE(type->currentText(), QStringLiteral("Урок-игра"));
}

// QTEST_MAIN provides the QApplication that the widgets need.
QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsavedchanges.moc"
