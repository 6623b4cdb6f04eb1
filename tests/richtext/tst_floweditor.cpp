#include "RichTextFixtures.h"

#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/widgets/FlowEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using namespace fixtures;

namespace {

// "ab" + protected "123" + "cd" in Body.
rt::Document protectedDoc()
{
    // Plain-text offsets used by the rows: "ab" is 0–1, "123" is 2–4, "cd" is 5–6, the paragraph
    // break is 7 and "next" is 8–11, so 12 is the end.
    rt::Document doc;
    doc.styles = richStyles();
    doc.body.push_back(
        para(Plain, {text(Body, QStringLiteral("ab")), text(Body, QStringLiteral("123"), {}, true),
                     text(Body, QStringLiteral("cd"))}));
    doc.body.push_back(para(Plain, {text(Body, QStringLiteral("next"))}));
    return doc;
}

// Anchor at from, caret at to; from == to gives a bare caret.
void setSelection(QTextEdit& e, int from, int to)
{
    QTextCursor c = e.textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
}

// Only the first key combination of the sequence is sent, with the platform's binding resolved by
// QKeySequence.
void sendKey(QWidget* w, const QKeySequence& seq)
{
    const QKeyCombination k = seq[0];
    QTest::keyClick(w, k.key(), k.keyboardModifiers());
}

} // namespace

class TestFlowEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadReplacesStylesAndGivesBack();
    void protectedRunSurvives_data();
    void protectedRunSurvives();
    void editsBesideProtectedRun_data();
    void editsBesideProtectedRun();
    void typingAfterProtectedRunIsNotProtected();
    void lockKeepsText_data();
    void lockKeepsText();
    void lockAllowsCaretSelectionAndFormatting();
    void pasteBetweenEditorsKeepsStyles();
    void styleChangeInPlaceShows();
};

void TestFlowEditor::loadReplacesStylesAndGivesBack()
{
    rt::FlowEditor e;
    const rt::Document doc = everyFeature();
    e.loadDocument(doc);
    QCOMPARE(e.styles()->tables(), doc.styles);
    // Loading must leave nothing to undo.
    QVERIFY(!e.document()->isUndoAvailable());
    const rt::Document back = e.toDocument();
    QCOMPARE(back.styles, doc.styles);
    QVERIFY(back.body == doc.body);

    // A second document with fewer styles replaces them all.
    rt::Document small;
    // This document has no styles of its own; afterwards the editor reports 6 text styles, not the
    // rich set, so loading replaces the styles rather than merging them.
    small.body.push_back(para(1, {text(2, QStringLiteral("x"))}));
    e.loadDocument(small);
    QCOMPARE(e.styles()->textStyleCount(), 6);
    QCOMPARE(e.toDocument().body, small.body);
}

void TestFlowEditor::protectedRunSurvives_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("from"); // selection (from == to: caret)
    QTest::addColumn<int>("to");

    // Every row touches the run at 2–5. Delete at 2 hits '1', Backspace at 5 hits '3', and 1..6 or
    // 3..4 overlap it. 0..7 and 0..12 cover it, and carets at 3 or 4 sit inside it.
    QTest::newRow("Delete before it") << "Delete" << 2 << 2;
    QTest::newRow("Backspace after it") << "Backspace" << 5 << 5;
    QTest::newRow("Ctrl+Backspace") << "DeleteStartOfWord" << 5 << 5;
    QTest::newRow("Ctrl+Delete") << "DeleteEndOfWord" << 2 << 2;
    QTest::newRow("Delete on selection") << "Delete" << 1 << 6;
    QTest::newRow("Backspace on selection") << "Backspace" << 3 << 4;
    QTest::newRow("typing over selection") << "type" << 0 << 7;
    QTest::newRow("Enter over selection") << "Enter" << 4 << 5;
    QTest::newRow("Ctrl+X") << "CutKey" << 1 << 3;
    QTest::newRow("cut slot") << "cut" << 0 << 9;
    QTest::newRow("paste over selection") << "paste" << 2 << 5;
    QTest::newRow("input method over selection") << "ime" << 1 << 4;
    QTest::newRow("input method replacing it") << "imeReplace" << 5 << 5;
    QTest::newRow("select all and delete") << "Delete" << 0 << 12;
    QTest::newRow("typing into its middle") << "type" << 3 << 3;
    QTest::newRow("pasting into its middle") << "paste" << 4 << 4;
    QTest::newRow("input method into its middle") << "ime" << 4 << 4;
}

void TestFlowEditor::protectedRunSurvives()
{
    QFETCH(QString, action);
    QFETCH(int, from);
    QFETCH(int, to);
    rt::FlowEditor e;
    e.loadDocument(protectedDoc());
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    setSelection(e, from, to);
    // Gives the paste rows something to insert.
    QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
    QSignalSpy refused(&e, &rt::RichTextEdit::protectedEditRefused);

    if (action == QLatin1String("Delete"))
        QTest::keyClick(&e, Qt::Key_Delete);
    else if (action == QLatin1String("Backspace"))
        QTest::keyClick(&e, Qt::Key_Backspace);
    else if (action == QLatin1String("DeleteStartOfWord"))
        sendKey(&e, QKeySequence(QKeySequence::DeleteStartOfWord));
    else if (action == QLatin1String("DeleteEndOfWord"))
        sendKey(&e, QKeySequence(QKeySequence::DeleteEndOfWord));
    else if (action == QLatin1String("type"))
        QTest::keyClicks(&e, QStringLiteral("z"));
    else if (action == QLatin1String("Enter"))
        QTest::keyClick(&e, Qt::Key_Return);
    else if (action == QLatin1String("CutKey"))
        sendKey(&e, QKeySequence(QKeySequence::Cut));
    else if (action == QLatin1String("cut"))
        e.cut();
    else if (action == QLatin1String("paste"))
        e.paste();
    else if (action == QLatin1String("ime")) {
        QInputMethodEvent ev(QString(), {});
        ev.setCommitString(QStringLiteral("ё"));
        QApplication::sendEvent(&e, &ev);
    } else if (action == QLatin1String("imeReplace")) {
        QInputMethodEvent ev(QString(), {});
        // Replacement starts 3 characters before the caret at 5 and is 3 long, so it targets
        // exactly "123".
        ev.setCommitString(QStringLiteral("ё"), -3, 3);
        QApplication::sendEvent(&e, &ev);
    }
    const QString text = e.toPlainText();
    QVERIFY2(text.contains(QStringLiteral("123")), qPrintable(text));
    // Each row must be refused at least once, not silently ignored.
    QVERIFY(refused.count() >= 1);
    // What was protected is still protected.
    const rt::Document back = e.toDocument();
    bool found = false;
    // found reflects the last item containing "123", which must be exactly "123" and still
    // protected, so it was not merged with neighbouring text.
    for (const rt::Item& item : back.body.at(0).paragraph().items) {
        if (const auto* t = std::get_if<rt::TextItem>(&item); t && t->text.contains(QStringLiteral("123")))
            found = t->protect && t->text == QStringLiteral("123");
    }
    QVERIFY(found);
}

void TestFlowEditor::editsBesideProtectedRun_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("expected");

    // The guard refuses only what touches the run.
    QTest::newRow("Backspace before it") << "Backspace" << 2 << "a123cd\nnext";
    QTest::newRow("Delete after it") << "Delete" << 5 << "ab123d\nnext";
    QTest::newRow("Backspace joins the next paragraph") << "Backspace" << 8 << "ab123cdnext";
}

void TestFlowEditor::editsBesideProtectedRun()
{
    QFETCH(QString, key);
    QFETCH(int, pos);
    QFETCH(QString, expected);
    rt::FlowEditor e;
    e.loadDocument(protectedDoc());
    setSelection(e, pos, pos);
    QTest::keyClick(&e, key == QLatin1String("Delete") ? Qt::Key_Delete : Qt::Key_Backspace);
    QCOMPARE(e.toPlainText(), expected);
}

void TestFlowEditor::typingAfterProtectedRunIsNotProtected()
{
    rt::FlowEditor e;
    e.loadDocument(protectedDoc());
    setSelection(e, 5, 5); // right after "123": the caret takes its format
    QTest::keyClicks(&e, QStringLiteral("45"));
    QTest::keyClick(&e, Qt::Key_Return);
    QTest::keyClicks(&e, QStringLiteral("z"));
    // "45" lands after "123" in the first paragraph; Enter splits before "cd", and "z" starts the
    // second paragraph.
    QCOMPARE(e.toPlainText(), QStringLiteral("ab12345\nzcd\nnext"));
    const auto& items = e.toDocument().body.at(0).paragraph().items;
    // Items are "ab" at 0, "123" at 1 and "45" at 2.
    QCOMPARE(std::get<rt::TextItem>(items.at(1)).text, QStringLiteral("123"));
    QVERIFY(std::get<rt::TextItem>(items.at(1)).protect);
    QCOMPARE(std::get<rt::TextItem>(items.at(2)).text, QStringLiteral("45"));
    QVERIFY(!std::get<rt::TextItem>(items.at(2)).protect);
    QVERIFY(!std::get<rt::TextItem>(e.toDocument().body.at(1).paragraph().items.at(0)).protect);
    // Typed text after a protected run can itself be deleted.
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Backspace);
    QCOMPARE(e.toPlainText(), QStringLiteral("ab1234cd\nnext"));
}

void TestFlowEditor::lockKeepsText_data()
{
    QTest::addColumn<QString>("action");
    // Each action tag becomes its own data row.
    for (const char* a : {"type", "Delete", "Backspace", "Enter", "paste", "cut", "ime", "drop"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

void TestFlowEditor::lockKeepsText()
{
    QFETCH(QString, action);
    rt::FlowEditor e;
    rt::Document doc;
    doc.body.push_back(para(Plain, {text(0, QStringLiteral("название_предмета"))}));
    e.loadDocument(doc);
    e.setLocked(true);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    // Selects "зван" inside the word so that deleting and replacing actions have something to act
    // on.
    setSelection(e, 2, 6);
    QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
    if (action == QLatin1String("type"))
        QTest::keyClicks(&e, QStringLiteral("xyz"));
    else if (action == QLatin1String("Delete"))
        QTest::keyClick(&e, Qt::Key_Delete);
    else if (action == QLatin1String("Backspace"))
        QTest::keyClick(&e, Qt::Key_Backspace);
    else if (action == QLatin1String("Enter"))
        QTest::keyClick(&e, Qt::Key_Return);
    else if (action == QLatin1String("paste")) {
        // Tries both the slot and the shortcut, since either path must be blocked.
        e.paste();
        sendKey(&e, QKeySequence(QKeySequence::Paste));
    } else if (action == QLatin1String("cut")) {
        e.cut();
        sendKey(&e, QKeySequence(QKeySequence::Cut));
    } else if (action == QLatin1String("ime")) {
        QInputMethodEvent ev(QString(), {});
        ev.setCommitString(QStringLiteral("ё"));
        QApplication::sendEvent(&e, &ev);
    } else if (action == QLatin1String("drop")) {
        QMimeData mime;
        mime.setText(QStringLiteral("dropped"));
        // The drop follows a drag-enter at the same viewport point, as in a real drag.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.viewport(), &drop);
    }
    QCOMPARE(e.toPlainText(), QStringLiteral("название_предмета"));
    // Nothing entered the undo stack, not even a change that was later reverted.
    QVERIFY(!e.document()->isUndoAvailable());
}

void TestFlowEditor::lockAllowsCaretSelectionAndFormatting()
{
    rt::FlowEditor e;
    rt::Document doc;
    doc.body.push_back(para(Plain, {text(0, QStringLiteral("Тема урока"))}));
    e.loadDocument(doc);
    e.setLocked(true);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    e.setFocus();
    setSelection(e, 0, 0);
    // Right moves the caret to 1; two Shift+Right presses select positions 1..3, "ем".
    QTest::keyClick(&e, Qt::Key_Right);
    QTest::keyClick(&e, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&e, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(e.textCursor().position(), 3);
    QCOMPARE(e.textCursor().selectedText(), QStringLiteral("ем"));
    // A click places the caret.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, e.cursorRect(QTextCursor(e.document())).center());
    QCOMPARE(e.textCursor().position(), 0);
    // Formatting works on the locked editor, as one undo step.
    setSelection(e, 0, 4);
    // Bolding "Тема" (0..4) splits the paragraph into a bold item and the rest, while the text
    // stays the same.
    e.applyTextChange([](rt::TextStyle& s) { s.bold = true; });
    QVERIFY(e.isLocked());
    const rt::Document back = e.toDocument();
    QCOMPARE(back.body.at(0).paragraph().items.size(), std::size_t(2));
    QVERIFY(
        back.styles.text[std::size_t(std::get<rt::TextItem>(back.body.at(0).paragraph().items[0]).styleNo)]
            .bold);
    QCOMPARE(e.toPlainText(), QStringLiteral("Тема урока"));
    // A single undo brings back one item, so the formatting was one undo step.
    e.undo();
    QCOMPARE(e.toDocument().body.at(0).paragraph().items.size(), std::size_t(1));
}

void TestFlowEditor::pasteBetweenEditorsKeepsStyles()
{
    // Copy in one editor, paste in another with other styles: the text
    // keeps its look, mapped to the target's equal style.
    rt::FlowEditor source;
    source.loadDocument(protectedDoc());
    setSelection(source, 0, 4); // "ab12": includes protected text
    source.copy();
    rt::FlowEditor target;
    rt::Document t;
    t.styles = rt::StyleTables::defaults();
    // The 6 defaults plus these two put Body at 6 and Marked at 7, for 8 styles in all.
    t.styles.text.push_back(richStyles().text[Body]); // Body at index 6 here too
    t.styles.text.push_back(richStyles().text[Marked]);
    t.body.push_back(para(Plain, {text(7, QStringLiteral("xy"))}));
    target.loadDocument(t);
    // Caret between "x" and "y".
    setSelection(target, 1, 1);
    target.paste();
    QCOMPARE(target.toPlainText(), QStringLiteral("xab12y"));
    const rt::Document back = target.toDocument();
    QCOMPARE(back.styles.text.size(), std::size_t(8)); // nothing appended
    const auto& items = back.body.at(0).paragraph().items;
    QCOMPARE(std::get<rt::TextItem>(items.at(1)).styleNo, 6);
    QCOMPARE(std::get<rt::TextItem>(items.at(1)).text, QStringLiteral("ab12"));
    QVERIFY(!std::get<rt::TextItem>(items.at(1)).protect);
    // One undo step removes the paste.
    target.undo();
    QCOMPARE(target.toPlainText(), QStringLiteral("xy"));
}

void TestFlowEditor::styleChangeInPlaceShows()
{
    rt::FlowEditor e;
    e.loadDocument(everyFeature());
    // The style is changed through the editor's own style sheet, and text already shown must pick
    // up the change.
    rt::TextStyle s = e.styles()->textStyle(Body);
    s.sizePt = 20;
    e.styles()->setTextStyle(Body, s);
    QTextCursor c(e.document());
    // One past the start of "Обычный", so the cursor's charFormat is that of its first letter.
    c.setPosition(e.toPlainText().indexOf(QStringLiteral("Обычный")) + 1);
    QCOMPARE(c.charFormat().fontPointSize(), 20.0);
    QCOMPARE(e.toDocument().styles.text[Body].sizePt, 20.0);
}

QTEST_MAIN(TestFlowEditor)
#include "tst_floweditor.moc"
