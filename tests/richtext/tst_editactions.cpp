/*
 * Tests the edit and format actions of the rich text widgets against a small Russian lesson table
 * and a plain flow editor. Each test builds a TableRig, in which one TableEditorTarget wraps the
 * table editor and feeds both the EditActions and the FormatActions, and a FakeDialogs object
 * answers every dialog and message. Tests queue handlers or answers on the fake dialogs before
 * triggering an action, then check cell text, style indexes, selection or undo state. The header
 * row is refused for editing in every rig, so searches and replacements must pass over it. Most
 * tests end with one undo to show the action was a single undo step.
 */
#include "RichTextFixtures.h"

#include "richtext/layout/StyleSheet.h"
#include "richtext/widgets/ColorMenu.h"
#include "richtext/widgets/EditActions.h"
#include "richtext/widgets/FindReplaceDialog.h"
#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/FlowEditorTarget.h"
#include "richtext/widgets/FormatActions.h"
#include "richtext/widgets/FormatToolBar.h"
#include "richtext/widgets/HyperlinkDialog.h"
#include "richtext/widgets/LinkOpener.h"
#include "richtext/widgets/ListSettingsDialog.h"
#include "richtext/widgets/RichTextEdit.h"
#include "richtext/widgets/TableEditor.h"
#include "richtext/widgets/TableEditorTarget.h"
#include "richtext/widgets/TableFontCommand.h"
#include "richtext/widgets/TablePropertiesDialog.h"
#include "tests/common/FakeDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using namespace fixtures;
using EA = rt::EditActions;
using FA = rt::FormatActions;

namespace {

// A 3 x 3 table: a header row of column names, then rows of text in which
// "кот" occurs in several cases and inside other words. Cell (1,2) holds a
// protected run.
rt::Document catTable()
{
    rt::Document doc;
    doc.styles = richStyles();
    rt::Table t = rt::Table::make(3, 3, 80);
    t.headerRows = 1;
    const QStringList header = {QStringLiteral("Этап кот"), QStringLiteral("Время"), QStringLiteral("Цель")};
    for (int c = 0; c < 3; ++c)
        t.at(0, c).body = rt::Body{para(Plain, {text(Body, header.at(c))})};
    t.at(1, 0).body = rt::Body{para(Plain, {text(Body, QStringLiteral("кот и Кот"))})};
    t.at(1, 1).body = rt::Body{para(Plain, {text(Body, QStringLiteral("котик"))})};
    // The trailing true marks the bold "кот" run as protected. It starts at position 4, after the
    // four characters of "кот ", which is the offset the find tests expect and the run that
    // replace must leave alone.
    t.at(1, 2).body = rt::Body{
        para(Plain, {text(Body, QStringLiteral("кот ")), text(BodyBold, QStringLiteral("кот"), {}, true)})};
    t.at(2, 0).body = rt::Body{para(Plain, {text(Body, QStringLiteral("пёс"))})};
    t.at(2, 1).body = rt::Body{para(Plain, {text(BodyBold, QStringLiteral("КОТ"))})};
    t.at(2, 2).body = rt::Body{para(Plain, {text(Body, QStringLiteral("ничего"))})};
    doc.body.push_back(t);
    doc.body.push_back(rt::emptyParagraph());
    return doc;
}

// Reads a cell's whole text through its QTextDocument, so formatting and run boundaries are
// ignored in the comparisons.
QString cellText(const rt::TableEditor& e, int row, int col)
{
    return e.cellDocument(row, col)->toPlainText();
}

// The table with its actions, the header row refused as the lesson table's
// guard does.
struct TableRig
{
    FakeDialogs dialogs;
    rt::TableEditor editor;
    // Members are built in declaration order, so the editor exists before the target that points
    // at it, and the target and dialogs exist before the two action sets that take them.
    rt::TableEditorTarget target{&editor};
    EA edit{target, dialogs};
    FA format{target, dialogs};

    TableRig()
    {
        editor.loadDocument(catTable());
        // One predicate serves two places. The editor's handler refuses to open a header cell for
        // editing, and the target's filter makes find and replace pass over row 0.
        const auto guard = [](int row, int) { return row >= 1; };
        editor.setCellEditingHandler([guard](int row, int col, bool& allow) { allow = guard(row, col); });
        target.setCellFilter(guard);
        editor.resize(900, 500);
    }
    void show()
    {
        // Waiting for exposure lets later mouse clicks, tool tips and viewport rectangles work on
        // a mapped window.
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
    }
};

// The text style indexes used by the runs of a document.
QList<int> runStyles(QTextDocument* doc, rt::StyleSheet& sheet)
{
    // Collects one style index per text fragment, in document order, so a cell whose text splits
    // into two runs yields two entries.
    QList<int> styles;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            styles.append(sheet.resolveText(it.fragment().charFormat()));
    }
    return styles;
}

QByteArray pictureFile(const QString& path, int w, int h)
{
    QFile f(path);
    // If the file cannot be created, this returns an empty array and writes nothing.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The picture is drawn at the requested size in one colour. The caller picks the size to test
    // scaling, for example 2000 x 500 for an aspect ratio of 4.
    const QByteArray png = pngBytes(w, h, qRgb(200, 30, 30));
    f.write(png);
    return png;
}

} // namespace

class TestEditActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void statesFollowTheEditor();
    void paragraphSignIsOneStepAndOnlyInTheTable();
    void verticalAlignmentOfSelectedCells();
    void findAcrossCells_data();
    void findAcrossCells();
    void findWrapsWithMessage();
    void replaceAllKeepsRefusedAndProtectedText();
    void hyperlinkInsertedAndOpenedWithCtrlClick();
    void pictureScaledToTheCell();
    void badPictureIsRefusedWithMessage();
    void listsToggleAndSettings();
    void tablePropertiesThroughTheDialog();
    void textColorThroughTheDialog();
    void tableFontCommandChangesBothStyles();
    void tableFontCommandCancelled();
    void tableFontCommandKeepsASubstitutedFace();
    void lockedFlowEditor();
    void toolBarsInOrder_data();
    void toolBarsInOrder();
};

void TestEditActions::init()
{
    // Tests share the application clipboard. Clearing it keeps Paste disabled until a test copies
    // something, which statesFollowTheEditor checks.
    QApplication::clipboard()->clear();
}

void TestEditActions::statesFollowTheEditor()
{
    // With no cell open for editing, the actions that need a caret or a selection are disabled,
    // while Find works on the whole table.
    TableRig rig;
    // Nothing edited: nothing to type into, format, copy or undo.
    for (EA::Id id : {EA::Undo, EA::Redo, EA::Cut, EA::Copy, EA::Paste, EA::InsertParagraphSign,
                      EA::InsertHyperlink, EA::InsertPicture, EA::VAlignTop})
        QVERIFY2(!rig.edit.action(id)->isEnabled(), qPrintable(rig.edit.action(id)->text()));
    QVERIFY(!rig.format.action(FA::Bold)->isEnabled());
    QVERIFY(rig.edit.action(EA::Find)->isEnabled());

    // Opening body cell (1,0) enables typing and formatting. Copy stays off until something is
    // selected.
    QVERIFY(rig.editor.EditCell(1, 0));
    QVERIFY(rig.edit.action(EA::InsertParagraphSign)->isEnabled());
    QVERIFY(rig.format.action(FA::Bold)->isEnabled());
    QVERIFY(!rig.edit.action(EA::Copy)->isEnabled());
    // Selects characters 0 to 3, the first "кот" of "кот и Кот". Paste is still off because the
    // clipboard was cleared in init.
    QVERIFY(rig.editor.selectInCell(1, 0, 0, 3));
    QVERIFY(rig.edit.action(EA::Copy)->isEnabled());
    QVERIFY(rig.edit.action(EA::Cut)->isEnabled());
    QVERIFY(!rig.edit.action(EA::Paste)->isEnabled());
    rig.edit.action(EA::Copy)->trigger();
    QVERIFY(rig.edit.action(EA::Paste)->isEnabled());

    // The checked state shows the format at the caret.
    QVERIFY(!rig.format.action(FA::Bold)->isChecked());
    // Bold applied to the selection turns the check on and makes one undo step. Undoing it clears
    // the check again.
    rig.format.action(FA::Bold)->trigger();
    QVERIFY(rig.format.action(FA::Bold)->isChecked());
    QVERIFY(rig.edit.action(EA::Undo)->isEnabled());
    rig.edit.action(EA::Undo)->trigger();
    QVERIFY(!rig.format.action(FA::Bold)->isChecked());
    QVERIFY(rig.edit.action(EA::Redo)->isEnabled());
    // The check follows the format of the selection. In (2,1) the whole text "КОТ" is in BodyBold,
    // so Bold reads as checked there.
    QVERIFY(rig.editor.selectInCell(2, 1, 0, 1));
    QVERIFY(rig.format.action(FA::Bold)->isChecked());

    // A protected run cannot be cut.
    QVERIFY(rig.editor.selectInCell(1, 2, 2, 7));
    QVERIFY(!rig.edit.action(EA::Cut)->isEnabled());
    QVERIFY(rig.edit.action(EA::Copy)->isEnabled());
}

void TestEditActions::paragraphSignIsOneStepAndOnlyInTheTable()
{
    TableRig rig;
    // Snapshot of the whole document, compared after a call that must do nothing without an open
    // cell.
    const rt::Document before = rig.editor.toDocument();
    // No cell edited: the button does nothing.
    rig.edit.insertParagraphSign();
    // Nothing changed and no undo entry was pushed.
    QVERIFY(rig.editor.toDocument() == before);
    QVERIFY(!rig.editor.canUndo());

    QVERIFY(rig.editor.selectInCell(2, 0, 0, 1)); // "п" of "пёс" replaced
    // Forced on before triggering, so the result below depends on the action's own handler and not
    // on its enabled state.
    rig.edit.action(EA::InsertParagraphSign)->setEnabled(true);
    rig.edit.action(EA::InsertParagraphSign)->trigger();
    // The sign replaces the selected first letter "п" of "пёс" instead of being inserted before
    // it.
    QCOMPARE(cellText(rig.editor, 2, 0), QStringLiteral("§ёс"));
    // Typed in the text style at the caret.
    QCOMPARE(runStyles(rig.editor.cellDocument(2, 0), *rig.editor.styles()), QList<int>{Body});
    // A single undo restores "пёс" and leaves nothing more to undo, so the replace and the insert
    // form one step.
    rig.editor.undo();
    QCOMPARE(cellText(rig.editor, 2, 0), QStringLiteral("пёс"));
    QVERIFY(!rig.editor.canUndo());
}

void TestEditActions::verticalAlignmentOfSelectedCells()
{
    TableRig rig;
    // Selects rows 1 to 2 and columns 0 to 1. Column 2 lies outside the selection and must keep
    // the default alignment.
    rig.editor.selectCells(1, 0, 2, 1);
    QVERIFY(rig.edit.action(EA::VAlignBottom)->isEnabled());
    // The default alignment is checked before any change, because every cell starts with
    // VAlign::Default.
    QVERIFY(rig.edit.action(EA::VAlignDefault)->isChecked());
    rig.edit.action(EA::VAlignBottom)->trigger();
    for (int r = 1; r <= 2; ++r) {
        for (int c = 0; c <= 2; ++c) {
            // Only columns 0 and 1 of the selected rows change, for example (1,2) and (2,2) stay
            // Default.
            const rt::VAlign expected = c <= 1 ? rt::VAlign::Bottom : rt::VAlign::Default;
            QCOMPARE(rig.editor.cellProperties(r, c).valign, expected);
        }
    }
    QVERIFY(rig.edit.action(EA::VAlignBottom)->isChecked());
    // One undo resets all four selected cells at once.
    rig.editor.undo();
    for (int r = 1; r <= 2; ++r) {
        for (int c = 0; c <= 1; ++c)
            QCOMPARE(rig.editor.cellProperties(r, c).valign, rt::VAlign::Default);
    }
    QVERIFY(!rig.editor.canUndo());
}

void TestEditActions::findAcrossCells_data()
{
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    // Cell and position of each match in turn, from the first body cell;
    // the refused header cell is passed over.
    QTest::addColumn<QList<QList<int>>>("matches");
    // Any case and parts of words: "кот" at 0 and "Кот" at 6 in "кот и Кот", "котик", both runs of
    // "кот кот" at 0 and 4, then "КОТ", then a wrap. The header "Этап кот" is never reached.
    QTest::newRow("any case, parts of words")
        << false << false
        << QList<QList<int>>{{1, 0, 0}, {1, 0, 6}, {1, 1, 0}, {1, 2, 0}, {1, 2, 4}, {2, 1, 0}, {1, 0, 0}};
    // Matching case drops "Кот" and "КОТ". Four matches remain, then the wrap.
    QTest::newRow("match case") << true << false
                                << QList<QList<int>>{{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 2, 4}, {1, 0, 0}};
    // Whole words drop "котик". Five matches fill the list, so no wrap is checked in this row.
    QTest::newRow("whole word") << false << true
                                << QList<QList<int>>{{1, 0, 0}, {1, 0, 6}, {1, 2, 0}, {1, 2, 4}, {2, 1, 0}};
    // Both options leave the three lower-case whole words of (1,0) and (1,2), then the wrap.
    QTest::newRow("match case, whole word")
        << true << true << QList<QList<int>>{{1, 0, 0}, {1, 2, 0}, {1, 2, 4}, {1, 0, 0}};
}

void TestEditActions::findAcrossCells()
{
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(QList<QList<int>>, matches);
    TableRig rig;
    // Every message answers Ok, so the wrap notice shown during the search does not count as
    // unexpected.
    rig.dialogs.defaultMessageAnswer = QMessageBox::Ok; // the wrap message
    rig.edit.setSearch(QStringLiteral("кот"), {matchCase, wholeWord});
    QVERIFY(rig.editor.EditCell(1, 0));
    for (const QList<int>& m : matches) {
        rig.edit.action(EA::FindNext)->trigger();
        // Each found match must leave the editor open on the matching cell with the match
        // selected.
        QVERIFY(rig.editor.isEditing());
        QCOMPARE(rig.editor.currentCell().row, m[0]);
        QCOMPARE(rig.editor.currentCell().col, m[1]);
        QCOMPARE(rig.editor.textCursor().selectionStart(), m[2]);
        // Compared in lower case because the found text keeps its own case, such as "Кот" or
        // "КОТ".
        QCOMPARE(rig.editor.textCursor().selectedText().toLower(), QStringLiteral("кот"));
    }
}

void TestEditActions::findWrapsWithMessage()
{
    TableRig rig;
    // Two queued answers, one for the wrap notice and one for the not-found notice below.
    rig.dialogs.messageAnswers = {QMessageBox::Ok, QMessageBox::Ok};
    rig.edit.setSearch(QStringLiteral("пёс"), {});
    // Starting in the last cell (2,2), the only "пёс" lies earlier at (2,0), so finding it needs a
    // wrap, which shows exactly one message.
    QVERIFY(rig.editor.EditCell(2, 2));
    rig.edit.findNext();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.lastMessageText(), rt::FindReplaceDialog::wrappedText());
    QCOMPARE(rig.editor.currentCell().row, 2);
    QCOMPARE(rig.editor.currentCell().col, 0);
    QCOMPARE(rig.editor.textCursor().selectedText(), QStringLiteral("пёс"));

    // A word found nowhere gives the not-found text for that word, and the caret is not checked.
    rig.edit.setSearch(QStringLiteral("мышь"), {});
    rig.edit.findNext();
    QCOMPARE(rig.dialogs.lastMessageText(), rt::FindReplaceDialog::notFoundText(QStringLiteral("мышь")));
    QCOMPARE(rig.dialogs.unexpectedCalls, 0);
}

void TestEditActions::replaceAllKeepsRefusedAndProtectedText()
{
    TableRig rig;
    rig.dialogs.defaultMessageAnswer = QMessageBox::Ok;
    QString counted;
    // The handler fills the search and replace boxes by child order, first line edit for the
    // search and second for the replacement. It runs replaceAll from inside the modal dialog,
    // records the message shown, then closes the dialog.
    rig.dialogs.dialogHandlers.push_back([&](QDialog* d) {
        auto* dialog = qobject_cast<rt::FindReplaceDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("кот"));
        dialog->findChildren<QLineEdit*>().at(1)->setText(QStringLiteral("пёс"));
        dialog->replaceAll();
        // The count message is read before the handler returns, while it is still the last message
        // shown.
        counted = rig.dialogs.lastMessageText();
        return int(QDialog::Rejected);
    });
    QVERIFY(rig.editor.EditCell(1, 0));
    rig.edit.action(EA::Replace)->trigger();
    QCOMPARE(rig.dialogs.unexpectedCalls, 0);
    // Both cases are replaced because the search options were left at their defaults.
    QCOMPARE(cellText(rig.editor, 1, 0), QStringLiteral("пёс и пёс"));
    QCOMPARE(cellText(rig.editor, 1, 1), QStringLiteral("пёсик"));
    // The protected run and the refused header cell stay.
    QCOMPARE(cellText(rig.editor, 1, 2), QStringLiteral("пёс кот"));
    QCOMPARE(cellText(rig.editor, 0, 0), QStringLiteral("Этап кот"));
    QCOMPARE(cellText(rig.editor, 2, 1), QStringLiteral("пёс"));
    // 5 counts the replaced matches: two in (1,0) and one each in (1,1), (1,2) and (2,1). The
    // protected run and the header cell hold two more that stay.
    QCOMPARE(counted, rt::FindReplaceDialog::replacedText(5, 2));
    QVERIFY(counted.contains(QStringLiteral("Заменено: 5")));
    // Replaced text keeps its styles.
    QCOMPARE(runStyles(rig.editor.cellDocument(2, 1), *rig.editor.styles()), QList<int>{BodyBold});

    // One undo reverts every cell touched by replaceAll together.
    rig.editor.undo();
    QCOMPARE(cellText(rig.editor, 1, 0), QStringLiteral("кот и Кот"));
    QCOMPARE(cellText(rig.editor, 2, 1), QStringLiteral("КОТ"));
    QVERIFY(!rig.editor.canUndo());
}

void TestEditActions::hyperlinkInsertedAndOpenedWithCtrlClick()
{
    TableRig rig;
    rig.show();
    // Selects all six letters of "ничего", which the dialog receives as its link text.
    QVERIFY(rig.editor.selectInCell(2, 2, 0, 6)); // "ничего"
    rig.dialogs.dialogHandlers.push_back([](QDialog* d) {
        auto* dialog = qobject_cast<rt::HyperlinkDialog*>(d);
        // The handler rejects any dialog that is not the hyperlink dialog or that shows other link
        // text. Such a dialog leaves the cell unchanged and makes the comparisons below fail.
        if (!dialog || dialog->linkText() != QStringLiteral("ничего"))
            return int(QDialog::Rejected);
        dialog->setAddress(QStringLiteral("www.example.ru/урок"));
        dialog->accept();
        return dialog->result();
    });
    rig.edit.action(EA::InsertHyperlink)->trigger();
    QCOMPARE(rig.dialogs.unexpectedCalls, 0);
    QTextDocument* doc = rig.editor.cellDocument(2, 2);
    QCOMPARE(doc->toPlainText(), QStringLiteral("ничего"));
    QTextCursor probe(doc);
    // Position 3 lies inside the linked word, so the char format there carries the anchor.
    probe.setPosition(3);
    QCOMPARE(probe.charFormat().anchorHref(), QStringLiteral("http://www.example.ru/урок"));
    // The link run resolves to a text style with underline set.
    QVERIFY(rig.editor.styles()->textStyle(rig.editor.styles()->resolveText(probe.charFormat())).underline);
    // Undo removes the anchor and redo puts it back, so the Ctrl+click below finds a link.
    rig.editor.undo();
    probe.setPosition(3);
    QVERIFY(probe.charFormat().anchorHref().isEmpty());
    rig.editor.redo();

    // A plain click edits; Ctrl+click opens through the dialogs.
    rig.editor.closeEditor();
    // An offset of (12, 10) from the cell's top left corner lands on the linked text. anchorAt
    // confirms it before the click.
    const QPoint at = rig.editor.cellViewportRect(2, 2).topLeft() + QPoint(12, 10);
    QCOMPARE(rig.editor.anchorAt(at), QStringLiteral("http://www.example.ru/урок"));
    // With Ctrl held, the click opens the address through the fake dialogs and records the URL
    // instead of starting to edit.
    QTest::mouseClick(rig.editor.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    QCOMPARE(rig.dialogs.openedUrls.size(), 1);
    QCOMPARE(rig.dialogs.openedUrls.first(), QUrl(QStringLiteral("http://www.example.ru/урок")));

    // Addresses that would start a local program are not opened.
    rt::LinkOpener opener(rig.target, rig.dialogs);
    rig.dialogs.messageAnswers = {QMessageBox::Ok};
    // A file URL to a program is refused. It shows one message and adds nothing to the opened
    // URLs.
    QVERIFY(!opener.open(QStringLiteral("file:///usr/bin/xterm")));
    QCOMPARE(rig.dialogs.openedUrls.size(), 1);
    QCOMPARE(rig.dialogs.messages.size(), 1);
}

void TestEditActions::pictureScaledToTheCell()
{
    TableRig rig;
    rig.show();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("рисунок.png"));
    // A 2000 x 500 picture is wider than the cell, so insertion must scale it down while keeping
    // the 4 : 1 ratio.
    pictureFile(path, 2000, 500);
    QVERIFY(rig.editor.EditCell(2, 0));
    // The queued file answer stands in for the open-file dialog the action shows.
    rig.dialogs.fileAnswers.push_back(Dialogs::FileAnswer{path, {}});
    rig.edit.action(EA::InsertPicture)->trigger();
    QCOMPARE(rig.dialogs.unexpectedCalls, 0);
    QTextDocument* doc = rig.editor.cellDocument(2, 0);
    QTextImageFormat image;
    // Scans the fragments of the cell's first block for the image, leaving an invalid format if
    // none is found.
    for (auto it = doc->begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat())
            image = it.fragment().charFormat().toImageFormat();
    }
    QVERIFY(image.isValid());
    QVERIFY(image.width() > 0);
    // The image may not be wider than the cell document's text width.
    QVERIFY(image.width() <= doc->textWidth());
    // 2000 / 500 gives 4, so the ratio after scaling must still round to 4.
    QCOMPARE(qRound(image.width() / image.height()), 4); // aspect kept
    rig.editor.undo();
    QCOMPARE(cellText(rig.editor, 2, 0), QStringLiteral("пёс"));
}

void TestEditActions::badPictureIsRefusedWithMessage()
{
    TableRig rig;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("не-рисунок.png"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file's contents are not a valid picture, so insertPictureFile must fail.
    f.write("\x89PNG\r\n\x1a\n but not a picture");
    f.close();
    QVERIFY(rig.editor.EditCell(2, 0));
    rig.dialogs.messageAnswers = {QMessageBox::Ok};
    // The call reports failure with one warning message and leaves the cell and the undo stack
    // untouched.
    QVERIFY(!rig.edit.insertPictureFile(path));
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages.first().icon, Dialogs::Icon::Warning);
    QCOMPARE(cellText(rig.editor, 2, 0), QStringLiteral("пёс"));
    QVERIFY(!rig.editor.canUndo());
}

void TestEditActions::listsToggleAndSettings()
{
    TableRig rig;
    QVERIFY(rig.editor.EditCell(2, 0));
    QTextDocument* doc = rig.editor.cellDocument(2, 0);
    // Numbering makes the cell's first block a list item and checks Numbering but not Bullets.
    rig.format.action(FA::Numbering)->trigger();
    QVERIFY(doc->begin().textList());
    QVERIFY(rig.format.action(FA::Numbering)->isChecked());
    QVERIFY(!rig.format.action(FA::Bullets)->isChecked());
    // Bullets replace the numbering; bullets again remove the list.
    rig.format.action(FA::Bullets)->trigger();
    QCOMPARE(rig.target.currentListStyle()->kind, rt::ListKind::Bullet);
    rig.format.action(FA::Bullets)->trigger();
    QVERIFY(!doc->begin().textList());
    QVERIFY(!rig.format.action(FA::Bullets)->isChecked());

    // The list settings dialog is found only through its child object names. If a box is missing,
    // the handler rejects, and the checks below fail.
    rig.dialogs.dialogHandlers.push_back([](QDialog* d) {
        auto* box = d->findChild<QComboBox*>(QStringLiteral("ListKindBox"));
        auto* start = d->findChild<QSpinBox*>(QStringLiteral("ListStartBox"));
        auto* indent = d->findChild<QDoubleSpinBox*>(QStringLiteral("ListIndentBox"));
        if (!box || !start || !indent)
            return int(QDialog::Rejected);
        // The kind box stores each list kind as item data, so the index is found from the enum
        // value.
        box->setCurrentIndex(box->findData(int(rt::ListKind::UpperRoman)));
        start->setValue(4);
        indent->setValue(30);
        return int(QDialog::Accepted);
    });
    rig.format.action(FA::ListSettings)->trigger();
    QCOMPARE(rig.dialogs.unexpectedCalls, 0);
    const std::optional<rt::ListStyle> list = rig.target.currentListStyle();
    QVERIFY(list);
    QCOMPARE(list->kind, rt::ListKind::UpperRoman);
    QCOMPARE(list->startFrom, 4);
    QCOMPARE(list->indentPt, 30.0);
    // The list is a style of the sheet, as the document keeps it.
    const rt::Document back = rig.editor.toDocument();
    bool found = false;
    for (const rt::ListStyle& s : back.styles.lists)
        found = found || (s.kind == rt::ListKind::UpperRoman && s.startFrom == 4);
    QVERIFY(found);
    // One undo removes the list set up by the settings dialog. This works because the earlier
    // Bullets toggle had already left no list.
    rig.editor.undo();
    QVERIFY(!doc->begin().textList());
}

void TestEditActions::tablePropertiesThroughTheDialog()
{
    TableRig rig;
    // Selects the 2 x 2 block from (1,1) to (2,2). Row 0 and column 0 must stay unchanged.
    rig.editor.selectCells(1, 1, 2, 2);
    rig.dialogs.dialogHandlers.push_back([](QDialog* d) {
        auto* dialog = qobject_cast<rt::TablePropertiesDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        // Starts from the choice the dialog shows and applies it to the selected cells only, with
        // 2 pt blue borders on top and bottom and a light yellow fill.
        rt::TablePropertiesDialog::Choice choice = dialog->choice();
        choice.wholeTable = false;
        choice.borderWidthPt = 2;
        choice.borderColor = QColor(Qt::blue);
        choice.left = choice.right = false;
        choice.cellBackground = QColor(255, 255, 200);
        dialog->setChoice(choice);
        return int(QDialog::Accepted);
    });
    const rt::TableProperties tableBefore = rig.editor.tableProperties();
    rig.edit.action(EA::TableProperties)->trigger();
    QCOMPARE(rig.dialogs.unexpectedCalls, 0);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const rt::CellProperties p = rig.editor.cellProperties(r, c);
            // Cells outside the block keep an invalid background colour and no borders.
            const bool selected = r >= 1 && c >= 1;
            QCOMPARE(p.background, selected ? QColor(255, 255, 200) : QColor());
            QCOMPARE(p.hasBorders, selected);
        }
    }
    const rt::TablePropertiesDialog::Choice seen =
        rt::TablePropertiesDialog::describe(rig.editor, rig.editor.selectedCells());
    QCOMPARE(seen.borderWidthPt, 2.0);
    QCOMPARE(seen.borderColor, QColor(Qt::blue));
    QVERIFY(!seen.left && seen.top && !seen.right && seen.bottom);
    // Table properties are untouched because wholeTable was false.
    QVERIFY(rig.editor.tableProperties() == tableBefore);
    rig.editor.undo();
    for (int r = 1; r < 3; ++r) {
        for (int c = 1; c < 3; ++c)
            QVERIFY(!rig.editor.cellProperties(r, c).hasBorders);
    }
    QVERIFY(!rig.editor.canUndo());
}

void TestEditActions::textColorThroughTheDialog()
{
    TableRig rig;
    // Selects "кот" at the start of cell (1,0), so recolouring splits the cell into two runs.
    QVERIFY(rig.editor.selectInCell(1, 0, 0, 3));
    // Counts dialogFinished emissions. The only one expected comes from the colour dialog and
    // carries the TextColor action.
    QSignalSpy finished(&rig.format, &FA::dialogFinished);
    rig.dialogs.dialogHandlers.push_back([](QDialog* d) {
        auto* dialog = qobject_cast<QColorDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->setCurrentColor(QColor(10, 120, 20));
        return int(QDialog::Accepted);
    });
    // "Other colour" opens the colour dialog, and the handler answers with a fixed green.
    rig.format.colorMenu(FA::TextColor)->chooseOther();
    QCOMPARE(rig.dialogs.unexpectedCalls, 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<QAction*>(), rig.format.action(FA::TextColor));
    rt::StyleSheet& sheet = *rig.editor.styles();
    const QList<int> styles = runStyles(rig.editor.cellDocument(1, 0), sheet);
    QCOMPARE(styles.size(), 2);
    QCOMPARE(sheet.textStyle(styles[0]).color, QColor(10, 120, 20));
    // The untouched rest " и Кот" keeps Body.
    QCOMPARE(styles[1], int(Body));
    // Only the colour changed.
    rt::TextStyle expected = sheet.textStyle(Body);
    expected.color = QColor(10, 120, 20);
    QVERIFY(sheet.textStyle(styles[0]) == expected);

    // A palette colour of the background drop-down; then "no fill".
    QVERIFY(rig.editor.selectInCell(2, 0, 0, 3));
    // Picking a palette colour sets the background of the selected "пёс".
    rig.format.colorMenu(FA::TextBackColor)->pick(QColor(Qt::yellow));
    QCOMPARE(sheet.textStyle(runStyles(rig.editor.cellDocument(2, 0), sheet).first()).background,
             QColor(Qt::yellow));
    // An invalid QColor means no fill. Removing the fill brings the run back to the plain Body
    // style instead of a copy of it.
    rig.format.colorMenu(FA::TextBackColor)->pick(QColor());
    QCOMPARE(runStyles(rig.editor.cellDocument(2, 0), sheet), QList<int>{Body});
}

void TestEditActions::tableFontCommandChangesBothStyles()
{
    TableRig rig;
    rt::StyleSheet& sheet = *rig.editor.styles();
    const rt::TextStyle firstBefore = sheet.textStyle(Body);
    const rt::TextStyle secondBefore = sheet.textStyle(Marked);
    // Style count before the command, used below to show that the styles were changed in place and
    // none were added.
    const int count = sheet.textStyleCount();
    rig.dialogs.dialogHandlers.push_back([](QDialog* d) {
        auto* dialog = qobject_cast<QFontDialog*>(d);
        // Rejects unless the dialog opens with a 12 pt font. Any other starting size makes run
        // return false and fails the check below.
        if (!dialog || dialog->currentFont().pointSizeF() != 12)
            return int(QDialog::Rejected);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(15);
        f.setItalic(true);
        dialog->setCurrentFont(f);
        return int(QDialog::Accepted);
    });
    QVERIFY(rt::TableFontCommand::run(rig.editor, rig.dialogs, Body, Marked));
    QCOMPARE(rig.dialogs.unexpectedCalls, 0);
    QCOMPARE(sheet.textStyleCount(), count); // changed in place
    // Both styles take the chosen family, size and italic. Bold stays off, and colour, background,
    // underline, strike-out and charset keep their earlier values.
    for (auto [index, before] : {std::pair{int(Body), firstBefore}, std::pair{int(Marked), secondBefore}}) {
        const rt::TextStyle s = sheet.textStyle(index);
        QCOMPARE(s.family, QStringLiteral("DejaVu Sans"));
        QCOMPARE(s.sizePt, 15.0);
        QVERIFY(s.italic);
        QVERIFY(!s.bold);
        QCOMPARE(s.color, before.color);
        QCOMPARE(s.background, before.background);
        QCOMPARE(s.underline, before.underline);
        QCOMPARE(s.strikeOut, before.strikeOut);
        QCOMPARE(s.charset, before.charset);
    }
    // Every run in the style shows the new font.
    QTextCursor c(rig.editor.cellDocument(2, 0));
    c.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(c.charFormat().fontPointSize(), 15.0);
    QVERIFY(c.charFormat().fontItalic());

    // One undo restores both styles, which makes the command a single step.
    rig.editor.undo();
    QVERIFY(sheet.textStyle(Body) == firstBefore);
    QVERIFY(sheet.textStyle(Marked) == secondBefore);
    QVERIFY(!rig.editor.canUndo());
}

void TestEditActions::tableFontCommandCancelled()
{
    TableRig rig;
    const rt::StyleTables before = rig.editor.styles()->tables();
    rig.dialogs.dialogHandlers.push_back([](QDialog* d) {
        // The font is changed but the dialog is rejected, so nothing may be applied.
        if (auto* dialog = qobject_cast<QFontDialog*>(d))
            dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        return int(QDialog::Rejected);
    });
    // Cancelling makes run return false and leaves the style tables equal and the undo stack
    // empty.
    QVERIFY(!rt::TableFontCommand::run(rig.editor, rig.dialogs, Body, Marked));
    QCOMPARE(rig.dialogs.unexpectedCalls, 0);
    QCOMPARE(rig.editor.styles()->tables(), before);
    QVERIFY(!rig.editor.canUndo());
}

void TestEditActions::tableFontCommandKeepsASubstitutedFace()
{
    TableRig rig;
    rt::StyleSheet& sheet = *rig.editor.styles();
    const QString family = sheet.textStyle(Body).family;
    // The fixture family is not installed. QFontInfo reports another family, which is the face
    // actually drawn.
    QVERIFY(QFontInfo(QFont(family)).family() != family); // drawn with a substitute
    // Only bold is chosen: the face shown (the substitute) is left alone.
    rig.dialogs.dialogHandlers.push_back([](QDialog* d) {
        auto* dialog = qobject_cast<QFontDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        QFont f = dialog->currentFont();
        // With the style name cleared, setBold alone decides the weight.
        f.setStyleName(QString()); // the style list picks "Bold" from the weight
        f.setBold(true);
        dialog->setCurrentFont(f);
        return int(QDialog::Accepted);
    });
    // Both style arguments are Body, so the command changes only that one style.
    QVERIFY(rt::TableFontCommand::run(rig.editor, rig.dialogs, Body, Body));
    // The stored family stays the fixture's name and is not replaced by the substitute the dialog
    // showed.
    QCOMPARE(sheet.textStyle(Body).family, family);
    QVERIFY(sheet.textStyle(Body).bold);
}

void TestEditActions::lockedFlowEditor()
{
    FakeDialogs dialogs;
    rt::FlowEditor editor;
    rt::Document doc;
    doc.styles = richStyles();
    doc.body.push_back(para(Plain, {text(Body, QStringLiteral("Тема урока"))}));
    editor.loadDocument(doc);
    // Locked before the targets are built, so the actions take the locked state from the start.
    editor.setLocked(true);
    rt::FlowEditorTarget target(&editor);
    EA edit(target, dialogs);
    FA format(target, dialogs);

    QTextCursor c = editor.textCursor();
    c.setPosition(0);
    // Selects "Тема", characters 0 to 4, and the selection is kept for the paste at the end.
    c.setPosition(4, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    QApplication::clipboard()->setText(QStringLiteral("вставка"));

    // Formatting works while locked.
    QVERIFY(format.action(FA::Bold)->isEnabled());
    format.action(FA::Bold)->trigger();
    QTextCursor probe(editor.document());
    probe.setPosition(2);
    // Position 2 lies inside the selection, so its run must resolve to a bold style.
    QVERIFY(editor.styles()->textStyle(editor.styles()->resolveText(probe.charFormat())).bold);
    format.action(FA::AlignCenter)->trigger();
    QCOMPARE(editor.document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);

    // Typing, pasting, cutting and insertions do not.
    for (EA::Id id : {EA::Paste, EA::Cut, EA::InsertParagraphSign, EA::InsertHyperlink, EA::InsertPicture,
                      EA::InsertSymbol, EA::Replace})
        QVERIFY2(!edit.action(id)->isEnabled(), qPrintable(edit.action(id)->text()));
    QVERIFY(edit.action(EA::Copy)->isEnabled());
    // Calling the methods and typing directly must also change nothing, so the lock does not
    // depend only on disabled actions.
    edit.insertParagraphSign();
    target.paste();
    target.cut();
    QTest::keyClicks(&editor, QStringLiteral("xyz"));
    QCOMPARE(editor.toPlainText(), QStringLiteral("Тема урока"));

    // Unlocking enables Paste again. The clipboard text then replaces the still selected "Тема",
    // giving "вставка урока".
    editor.setLocked(false);
    QVERIFY(edit.action(EA::Paste)->isEnabled());
    edit.action(EA::Paste)->trigger();
    QCOMPARE(editor.toPlainText(), QStringLiteral("вставка урока"));
}

void TestEditActions::toolBarsInOrder_data()
{
    QTest::addColumn<int>("bar");
    // The hint of each button in turn; a name where the windows' code finds
    // the button by it ("name=hint"). Boxes are "[name]".
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("table editing bar")
        << 0
        << QStringList{QStringLiteral(""),
                       QStringLiteral("Повторить"),
                       QStringLiteral("Вырезать"),
                       QStringLiteral("Копировать"),
                       QStringLiteral("Вставить"),
                       QStringLiteral("Вставить изображение"),
                       QStringLiteral("Вставить гиперссылку"),
                       QStringLiteral("ToolButton51=Вставить значёк параграфа"),
                       QStringLiteral("Вставить символ"),
                       QStringLiteral("Найти"),
                       QStringLiteral("Найти и заменить"),
                       QStringLiteral("Вертикальное выравнивание по умолчанию"),
                       QStringLiteral("Вертикальное выравниваие по верхнему краю"),
                       QStringLiteral("Вертикальное выравнивание по середине"),
                       QStringLiteral("Вертикальное выравнивание по нижнему краю"),
                       QStringLiteral("Показать символ конца строки"),
                       QStringLiteral("ToolButton61=Проверка орфографии")};
    QTest::newRow("table formatting bar") << 1
                                          << QStringList{QStringLiteral("[RVFontComboBox1]"),
                                                         QStringLiteral("[RVFontSizeComboBox1]"),
                                                         QStringLiteral("Увеличить размер шрифта на единицу"),
                                                         QStringLiteral("Уменьшить размер шрифта на единицу"),
                                                         QStringLiteral("Цвет шрифта"),
                                                         QStringLiteral("Цвет фона текста"),
                                                         QStringLiteral("Полужирный"),
                                                         QStringLiteral("Курсив"),
                                                         QStringLiteral("Подчёркнутый"),
                                                         QStringLiteral("Нижний индекс"),
                                                         QStringLiteral("Верхний индекс"),
                                                         QStringLiteral("Нумерованный список"),
                                                         QStringLiteral("Маркированный список"),
                                                         QStringLiteral("Текст по левому краю"),
                                                         QStringLiteral("Текст по центру"),
                                                         QStringLiteral("Текст по правому краю"),
                                                         QStringLiteral("Текст по ширине")};
    // In the template bar every button has an object name. Undo's entry uses the action text with
    // its mnemonic.
    QTest::newRow("title template bar")
        << 2
        << QStringList{QStringLiteral("ToolButton1=&Отменить"),
                       QStringLiteral("ToolButton2=Повторить"),
                       QStringLiteral("[RVFontComboBox1]"),
                       QStringLiteral("[RVFontSizeComboBox1]"),
                       QStringLiteral("ToolButton26=Увеличить размер"),
                       QStringLiteral("ToolButton27=Уменьшить размер"),
                       QStringLiteral("ToolButton29=Цвет текста"),
                       QStringLiteral("ToolButton30=Цвет фона текста"),
                       QStringLiteral("ToolButton40=Полужирный"),
                       QStringLiteral("ToolButton41=Курсив"),
                       QStringLiteral("ToolButton42=Подчёркнутый"),
                       QStringLiteral("ToolButton38=Нумерованный список"),
                       QStringLiteral("ToolButton37=Маркированный список"),
                       QStringLiteral("ToolButton32=Выровнять по левому краю"),
                       QStringLiteral("ToolButton33=Выровнять по центру"),
                       QStringLiteral("ToolButton34=Выровнять по правому краю"),
                       QStringLiteral("ToolButton35=Выровнять по ширине")};
}

void TestEditActions::toolBarsInOrder()
{
    QFETCH(int, bar);
    QFETCH(QStringList, expected);
    TableRig rig;
    rig.show();
    // A separate tool bar is shown so each button is mapped and can receive a tool tip event.
    QToolBar toolBar;
    toolBar.show();
    if (bar == 0)
        rt::FormatToolBar::fillTableEditBar(&toolBar, rig.edit);
    else if (bar == 1)
        rt::FormatToolBar::fillTableFormatBar(&toolBar, rig.format);
    else
        rt::FormatToolBar::fillTemplateBar(&toolBar, rig.edit, rig.format);
    QStringList seen;
    // Separators are skipped. Every other action must have a widget, either a tool button or a
    // named box.
    for (QAction* a : toolBar.actions()) {
        if (a->isSeparator())
            continue;
        QWidget* w = toolBar.widgetForAction(a);
        QVERIFY(w);
        if (auto* button = qobject_cast<QToolButton*>(w)) {
            // Each button needs an icon that can draw a 22 x 22 pixmap.
            QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
            QVERIFY2(!a->icon().pixmap(22, 22).isNull(), qPrintable(a->text()));
            // The hint the button shows; a caption stands for it where the
            // window shows one.
            QToolTip::hideText();
            QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(button, &tip);
            // On the template bar Undo shows its caption, so its text is used in place of the tool
            // tip.
            const QString hint = bar == 2 && a == rig.edit.action(EA::Undo) ? a->text() : QToolTip::text();
            // Buttons with an object name are written as "name=hint" so the expected list can
            // check the names.
            seen.append(button->objectName().isEmpty() ? hint
                                                       : button->objectName() + QLatin1Char('=') + hint);
        } else {
            seen.append(QLatin1Char('[') + w->objectName() + QLatin1Char(']'));
        }
    }
    QCOMPARE(seen, expected);
    if (bar == 2)
        QCOMPARE(rig.format.action(FA::ListSettings)->text(), QStringLiteral("&Настроить список"));
}

// Creates the QApplication that the widgets, clipboard and tool tips need, then runs every slot of
// TestEditActions.
QTEST_MAIN(TestEditActions)
#include "tst_editactions.moc"
