/*
 * Tests the title template editor window through its widgets. A Window fixture builds the form
 * with the default template loaded and wraps it in TitleTemplateEditor with fake dialogs. Each
 * test calls open(), selects template text with QTextDocument::find and clicks toolbar buttons by
 * object name. It then compares whole documents, styles and the edit's lock. The tests cover these
 * rules: while the editor is open the wording cannot change but formatting and undo/redo work; OK
 * keeps the restyling; Cancel restores the template captured at the first open(); reset asks first
 * and reloads the default file; the bottom buttons track the window width.
 */
#include "TemplateFixtures.h"
#include "TypeText.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "compose/CardComposer.h"
#include "editors/EditTitle2.h"
#include "editors/TitleTemplateEditor.h"
#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/FormatActions.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

using templatetest::styleOf;

namespace {

using StyleCheck = std::function<bool(const rt::TextStyle&)>;

// A template file as the template editor holds it once loaded.
rt::Document loaded(const QString& path)
{
    // Uses a fresh form so the result is the document exactly as loading produces it; a failed
    // load only warns and still returns the form's document, so the comparison fails rather than
    // the test aborting.
    TForm13 form;
    if (!form.LoadTemplate(path))
        qWarning("cannot read %s", qPrintable(path));
    return form.templateDocument();
}

// The title template window with its controls, holding the default
// template as at start-up.
struct Window
{
    TestEnv env;
    FakeDialogs dialogs;
    QString defaultTemplate = env.dataDir() + QStringLiteral("Title.tmp");
    TForm13 form;
    // Members initialize in declaration order, so env, dialogs and the template path all exist
    // before the editor is constructed with them.
    TitleTemplateEditor editor{form, dialogs, defaultTemplate};

    // The template is loaded before any open(), so a test can capture the card's state as it was
    // before the editor was opened.
    Window() { form.LoadTemplate(defaultTemplate); }

    rt::FlowEditor* edit() const { return form.RichViewEdit1; }
    rt::Document doc() const { return form.templateDocument(); }
    // Selects the first occurrence of `text` in the template.
    bool select(const QString& text) const
    {
        // find returns a null cursor when the text is absent; otherwise the cursor spans the
        // match, so setting it selects that text.
        const QTextCursor found = edit()->document()->find(text);
        if (found.isNull())
            return false;
        edit()->setTextCursor(found);
        return true;
    }
    QToolButton* button(const char* name) const
    {
        return form.findChild<QToolButton*>(QString::fromLatin1(name));
    }
    void press(const char* name) const
    {
        QToolButton* b = button(name);
        // QVERIFY2 returns only from press, not from the calling test; the test is marked failed
        // but the caller goes on.
        QVERIFY2(b, name);
        b->click();
    }
};

} // namespace

class TestTitleTemplateEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowLayoutAndTexts();
    void lockKeepsTheWording_data();
    void lockKeepsTheWording();
    void formattingWorksWhileLocked_data();
    void formattingWorksWhileLocked();
    void okKeepsTheRestylingAndUnlocks();
    void cancelRestoresTheTemplateOfTheOpening();
    void reset_data();
    void reset();
    void resetWithoutDefaultKeepsTheTemplate();
    void buttonsFollowTheWindowsWidth_data();
    void buttonsFollowTheWindowsWidth();
};

void TestTitleTemplateEditor::windowLayoutAndTexts()
{
    Window w;
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Редактирование шаблона титульного листа"));
    QVERIFY(
        w.form.findChild<QLabel*>(QStringLiteral("Label1"))
            ->text()
            .startsWith(QStringLiteral("В этом мастере вы можете задать настройки шрифта и выравнивания")));
    QCOMPARE(w.editor.Button1->text(), QStringLiteral("Сбросить настройки шаблона"));
    QCOMPARE(w.editor.BitBtn2->text(), QStringLiteral("OK"));
    QCOMPARE(w.editor.BitBtn1->text(), QStringLiteral("Отмена"));
    QCOMPARE(w.form.findChild<QToolBar*>(QStringLiteral("ToolBar3")), w.editor.ToolBar3);
    // The bar in its order, with the window's own hints.
    const QList<std::pair<const char*, QString>> bar = {
        {"ToolButton1", QString()},
        {"ToolButton2", QString()},
        {"ToolButton26", QStringLiteral("Увеличить размер")},
        {"ToolButton27", QStringLiteral("Уменьшить размер")},
        {"ToolButton29", QStringLiteral("Цвет текста")},
        {"ToolButton30", QStringLiteral("Цвет фона текста")},
        {"ToolButton40", QStringLiteral("Полужирный")},
        {"ToolButton41", QStringLiteral("Курсив")},
        {"ToolButton42", QStringLiteral("Подчёркнутый")},
        {"ToolButton38", QStringLiteral("Нумерованный список")},
        {"ToolButton37", QStringLiteral("Маркированный список")},
        {"ToolButton32", QStringLiteral("Выровнять по левому краю")},
        {"ToolButton33", QStringLiteral("Выровнять по центру")},
        {"ToolButton34", QStringLiteral("Выровнять по правому краю")},
        {"ToolButton35", QStringLiteral("Выровнять по ширине")},
    };
    // Starting at -1 lets a button at x = 0 pass; each later button must lie strictly to the
    // right, which checks the bar's order.
    int lastX = -1;
    // Positions are only meaningful once the window is shown and laid out.
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    for (const auto& [name, hint] : bar) {
        QToolButton* b = w.button(name);
        QVERIFY2(b, name);
        // An empty hint means no tooltip is checked for that button.
        if (!hint.isEmpty())
            QCOMPARE(b->toolTip(), hint);
        QVERIFY2(b->x() > lastX, name);
        lastX = b->x();
    }
    QVERIFY(w.form.findChild<QWidget*>(QStringLiteral("RVFontComboBox1")));
    QVERIFY(w.form.findChild<QWidget*>(QStringLiteral("RVFontSizeComboBox1")));
}

void TestTitleTemplateEditor::lockKeepsTheWording_data()
{
    QTest::addColumn<QString>("input");
    // Each row name selects one of the input paths handled below.
    for (const char* a : {"type", "Delete", "Backspace", "Enter", "paste", "cut", "ime", "drop"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

void TestTitleTemplateEditor::lockKeepsTheWording()
{
    QFETCH(QString, input);
    Window w;
    w.editor.open();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // A formatting command first: it must leave the lock on.
    QVERIFY(w.select(CardComposer::kSubject));
    w.press("ToolButton41");
    const rt::Document before = w.doc();
    QVERIFY(styleOf(before, CardComposer::kSubject).italic);
    // Reselecting the subject makes typing, deleting and pasting act on a real selection.
    QVERIFY(w.select(CardComposer::kSubject));
    w.edit()->setFocus();
    // The clipboard is seeded so that paste has text to insert.
    QApplication::clipboard()->setText(QStringLiteral("ВСТАВКА"));
    if (input == QLatin1String("type")) {
        typeText(w.edit(), QStringLiteral("Математика"));
    } else if (input == QLatin1String("Delete")) {
        QTest::keyClick(w.edit(), Qt::Key_Delete);
    } else if (input == QLatin1String("Backspace")) {
        QTest::keyClick(w.edit(), Qt::Key_Backspace);
    } else if (input == QLatin1String("Enter")) {
        QTest::keyClick(w.edit(), Qt::Key_Return);
    } else if (input == QLatin1String("paste")) {
        // Three paste routes are tried: Ctrl+V, Shift+Insert and a direct paste() call.
        QTest::keyClick(w.edit(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(w.edit(), Qt::Key_Insert, Qt::ShiftModifier);
        w.edit()->paste();
    } else if (input == QLatin1String("cut")) {
        QTest::keyClick(w.edit(), Qt::Key_X, Qt::ControlModifier);
        w.edit()->cut();
    } else if (input == QLatin1String("ime")) {
        // A preedit string is sent first, then an event carrying only a commit string.
        QInputMethodEvent ev(QStringLiteral("пре"), {});
        QApplication::sendEvent(w.edit(), &ev);
        QInputMethodEvent commit(QString(), {});
        commit.setCommitString(QStringLiteral("ё"));
        QApplication::sendEvent(w.edit(), &commit);
    } else if (input == QLatin1String("drop")) {
        // The drop row sends the enter, move and drop events that a real drag delivers, all to the
        // viewport at the cursor.
        QMimeData mime;
        mime.setText(QStringLiteral("брошено"));
        const QPoint at = w.edit()->cursorRect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.edit()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.edit()->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.edit()->viewport(), &drop);
    }
    QVERIFY(w.edit()->isLocked());
    // The whole document is compared, so both the text and the earlier italic must survive.
    QCOMPARE(w.doc(), before);
}

void TestTitleTemplateEditor::formattingWorksWhileLocked_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<StyleCheck>("applied");
    using Check = StyleCheck;
    QTest::newRow("bold") << QByteArray("ToolButton40")
                          << Check([](const rt::TextStyle& s) { return s.bold; });
    QTest::newRow("italic") << QByteArray("ToolButton41")
                            << Check([](const rt::TextStyle& s) { return s.italic; });
    QTest::newRow("underline") << QByteArray("ToolButton42")
                               << Check([](const rt::TextStyle& s) { return s.underline; });
}

void TestTitleTemplateEditor::formattingWorksWhileLocked()
{
    QFETCH(QByteArray, button);
    QFETCH(StyleCheck, applied);
    Window w;
    w.editor.open();
    const QString text = w.edit()->toPlainText();
    // The size and the style's starting value are recorded first, so the test holds whichever way
    // the template styles the topic, because the button toggles it.
    const double size = styleOf(w.doc(), CardComposer::kTopic).sizePt;
    const bool was = applied(styleOf(w.doc(), CardComposer::kTopic));
    QVERIFY(w.select(CardComposer::kTopic));
    w.press(button.constData());
    w.press("ToolButton26"); // one point larger
    QCOMPARE(applied(styleOf(w.doc(), CardComposer::kTopic)), !was);
    // For example, a topic at 14 pt must now be 15 pt.
    QCOMPARE(styleOf(w.doc(), CardComposer::kTopic).sizePt, size + 1);
    QCOMPARE(w.edit()->toPlainText(), text);
    QVERIFY(w.edit()->isLocked());
    // Undo takes the two changes back, redo brings one again.
    w.press("ToolButton1");
    w.press("ToolButton1");
    QCOMPARE(applied(styleOf(w.doc(), CardComposer::kTopic)), was);
    QCOMPARE(styleOf(w.doc(), CardComposer::kTopic).sizePt, size);
    w.press("ToolButton2");
    QCOMPARE(applied(styleOf(w.doc(), CardComposer::kTopic)), !was);
    QVERIFY(w.edit()->isLocked());
}

void TestTitleTemplateEditor::okKeepsTheRestylingAndUnlocks()
{
    Window w;
    w.editor.open();
    QVERIFY(w.edit()->isLocked());
    QVERIFY(w.select(CardComposer::kSubject));
    // Loading the template leaves the document unmodified, so the flag set after Bold comes from
    // the restyling.
    QVERIFY(!w.edit()->document()->isModified());
    w.press("ToolButton40");
    // The card's template changed: the card has something to save.
    QVERIFY(w.edit()->document()->isModified());
    // BitBtn2 is OK.
    w.editor.BitBtn2->click();
    QVERIFY(!w.form.isVisible());
    QVERIFY(!w.edit()->isLocked());
    QVERIFY(styleOf(w.doc(), CardComposer::kSubject).bold);
    QVERIFY(w.edit()->document()->isModified());
    // Opened again: locked again; the close box also unlocks.
    w.editor.open();
    QVERIFY(w.edit()->isLocked());
    // Closing the form itself must unlock just as OK does, and it must keep the bold.
    w.form.close();
    QVERIFY(!w.edit()->isLocked());
    QVERIFY(styleOf(w.doc(), CardComposer::kSubject).bold);
}

void TestTitleTemplateEditor::cancelRestoresTheTemplateOfTheOpening()
{
    // A card whose template has its own styling (the subject in italic).
    Window w;
    QVERIFY(w.select(CardComposer::kSubject));
    w.edit()->applyTextChange([](rt::TextStyle& s) { s.italic = true; });
    const rt::Document cardTemplate = w.doc();
    QVERIFY(cardTemplate != loaded(w.defaultTemplate));

    w.editor.open();
    QVERIFY(w.select(CardComposer::kSubject));
    w.press("ToolButton40");
    QVERIFY(w.select(CardComposer::kTopic));
    w.press("ToolButton33");
    // Opening again while open keeps the first snapshot.
    w.editor.open();
    w.editor.BitBtn1->click();
    QVERIFY(!w.form.isVisible());
    QVERIFY(!w.edit()->isLocked());
    QCOMPARE(w.doc(), cardTemplate);
    QVERIFY(styleOf(w.doc(), CardComposer::kSubject).italic);
    QVERIFY(w.dialogs.messages.isEmpty());
    // The italic made before the opening is still unsaved.
    QVERIFY(w.edit()->document()->isModified());

    // Saved, restyled, cancelled: nothing left to save.
    w.edit()->document()->setModified(false);
    w.editor.open();
    QVERIFY(w.select(CardComposer::kTopic));
    w.press("ToolButton41");
    QVERIFY(w.edit()->document()->isModified());
    w.editor.BitBtn1->click();
    QCOMPARE(w.doc(), cardTemplate);
    QVERIFY(!w.edit()->document()->isModified());
}

void TestTitleTemplateEditor::reset_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("resets");
    QTest::newRow("Yes") << QMessageBox::Yes << true;
    QTest::newRow("No") << QMessageBox::No << false;
}

void TestTitleTemplateEditor::reset()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, resets);
    Window w;
    w.editor.open();
    QVERIFY(w.select(CardComposer::kSubject));
    w.press("ToolButton40");
    const rt::Document restyled = w.doc();
    // The answer is queued before the reset button asks its question.
    w.dialogs.messageAnswers.push_back(answer);
    w.editor.Button1->click();
    QCOMPARE(w.dialogs.messages.size(), 1);
    const FakeDialogs::MessageCall& m = w.dialogs.messages.first();
    QCOMPARE(m.caption, QStringLiteral("Подтверждение сброса шаблона"));
    QCOMPARE(m.text, QStringLiteral("Вы действительно хотите сбросить настройки шаблона?"));
    QCOMPARE(m.icon, Dialogs::Icon::Question);
    QCOMPARE(m.buttons, QMessageBox::Yes | QMessageBox::No);
    // Yes reloads the default file; No leaves the bold subject in place. Either way the earlier
    // Bold keeps the document modified and the window open and locked.
    QCOMPARE(w.doc(), resets ? loaded(w.defaultTemplate) : restyled);
    QVERIFY(w.edit()->document()->isModified());
    QVERIFY(w.form.isVisible());
    QVERIFY(w.edit()->isLocked());
    // A reset can still be taken back with "Отмена".
    w.editor.BitBtn1->click();
    // Nothing was restyled before open(), so the snapshot Cancel restores equals the default
    // template in both rows.
    QCOMPARE(w.doc(), loaded(w.defaultTemplate));
}

void TestTitleTemplateEditor::resetWithoutDefaultKeepsTheTemplate()
{
    Window w;
    w.editor.open();
    QVERIFY(w.select(CardComposer::kSubject));
    w.press("ToolButton40");
    const rt::Document restyled = w.doc();
    // With the file gone, the answers are Yes to the confirmation and Ok to the critical error
    // that names the file; the template stays restyled.
    QVERIFY(QFile::remove(w.defaultTemplate));
    w.dialogs.messageAnswers = {QMessageBox::Yes, QMessageBox::Ok};
    w.editor.Button1->click();
    QCOMPARE(w.dialogs.messages.size(), 2);
    QCOMPARE(w.dialogs.messages.last().icon, Dialogs::Icon::Critical);
    QVERIFY(w.dialogs.lastMessageText().contains(QStringLiteral("Title.tmp")));
    QCOMPARE(w.doc(), restyled);
    QVERIFY(w.edit()->isLocked());
}

void TestTitleTemplateEditor::buttonsFollowTheWindowsWidth_data()
{
    QTest::addColumn<int>("width");
    // The first row uses the form's design width, the second a wider window.
    QTest::newRow("as designed") << TForm13::kClientWidth;
    QTest::newRow("wider") << 1400;
}

void TestTitleTemplateEditor::buttonsFollowTheWindowsWidth()
{
    QFETCH(int, width);
    Window w;
    w.editor.open();
    w.form.resize(width, TForm13::kClientHeight);
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // QTRY waits because the resize may take effect only after later events.
    QTRY_COMPARE(w.form.width(), width);
    // Edges are mapped into form coordinates because the buttons may sit inside nested widgets.
    const auto right = [&](QWidget* b) { return b->mapTo(&w.form, QPoint(b->width(), 0)).x(); };
    const auto left = [&](QWidget* b) { return b->mapTo(&w.form, QPoint(0, 0)).x(); };
    // Cancel's right edge sits 20 px from the form's right edge and OK ends 10 px before Cancel;
    // at width 1400 Cancel ends at 1380. The reset button stays within 20 px of the left edge.
    QTRY_COMPARE(right(w.editor.BitBtn1), width - 20);
    QCOMPARE(left(w.editor.BitBtn1) - right(w.editor.BitBtn2), 10);
    QVERIFY(left(w.editor.Button1) < 20);
}

// QTEST_MAIN creates the application and runs each slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTitleTemplateEditor)
#include "tst_titletemplateeditor.moc"
