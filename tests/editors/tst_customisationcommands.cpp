/*
 * Drives the main window's customisation commands end to end, on a copy of the staged data. Each
 * phrase-list command opens the phrase editor modally on its file in the data directory. OK in the
 * editor extends only the edited menu and leaves the card saved. Making the subject placeholder
 * bold in the title template makes the filled-in subject bold in the composed general view and
 * marks the card changed. Started sets every answer to "Нет" and creates the window; each test
 * then calls start.
 */
#include "TemplateFixtures.h"
#include "TypeText.h"
#include "common/MainWindowFixture.h"

#include "app/Main.h"
#include "app/MainCommands.h"
#include "card/GeneralView.h"
#include "card/PhraseMenus.h"
#include "card/TitlePage.h"
#include "compose/CardComposer.h"
#include "editors/EditTitle2.h"
#include "editors/PhraseEditor.h"
#include "editors/TitleTemplateEditor.h"
#include "formats/PhraseListFile.h"
#include "richtext/widgets/FlowEditor.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

namespace {

// The main window; every question is answered "Нет".
struct Started : MainWindowFixture
{
    Started()
    {
        // Set before create(), since start-up may already ask questions.
        dialogs.defaultMessageAnswer = QMessageBox::No;
        create();
    }

    QAction* phraseCommand(int list) const { return command(MainCommands::phraseListEditor(list)); }

    QStringList menuPhrases(int list) const
    {
        QStringList out;
        // Menus are compared by the phrase PhraseMenus::phraseOf gives for each action, not by the
        // action's display text.
        for (const QAction* item : w->phraseMenus->menu(list)->actions())
            out << PhraseMenus::phraseOf(item);
        return out;
    }
};

} // namespace

class TestCustomisationCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phraseCommandsOpenTheirLists_data();
    void phraseCommandsOpenTheirLists();
    void okRebuildsThePhraseMenus();
    void boldPlaceholderReachesTheGeneralView();
};

void TestCustomisationCommands::phraseCommandsOpenTheirLists_data()
{
    QTest::addColumn<int>("list");
    // Each row is named after its list's file, so a failing row points at that file.
    for (int i = 0; i < PhraseMenus::kCount; ++i)
        QTest::newRow(PhraseMenus::lists()[std::size_t(i)].fileName) << i;
}

void TestCustomisationCommands::phraseCommandsOpenTheirLists()
{
    QFETCH(int, list);
    Started s;
    QVERIFY(s.start());
    QAction* command = s.phraseCommand(list);
    QVERIFY(command->isEnabled());
    command->trigger();
    TForm2* editor = s.w->Form2;
    QVERIFY(editor->isVisible());
    // The main window cannot be used while the editor is open.
    QCOMPARE(QApplication::activeModalWidget(), editor);
    QVERIFY(editor->windowTitle().endsWith(QLatin1Char('"') + TForm2::listName(list) + QLatin1Char('"')));
    const QString file = QString::fromLatin1(PhraseMenus::lists()[std::size_t(list)].fileName);
    // The editor works on the copy in the data directory's Menu folder. The shipped list must be
    // non-empty, so the comparison checks something.
    QCOMPARE(editor->listPath(), s.env.dataDir() + QStringLiteral("Menu/") + file);
    QStringList shipped;
    QVERIFY(PhraseListFile().readFile(editor->listPath(), shipped));
    QVERIFY(!shipped.isEmpty());
    QCOMPARE(editor->phrases(), shipped);
    editor->CanBtn->click();
    // Cancel closes the editor and releases the modal block on the main window.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestCustomisationCommands::okRebuildsThePhraseMenus()
{
    Started s;
    QVERIFY(s.start());
    const QStringList stages = s.menuPhrases(0);
    const QStringList teacher = s.menuPhrases(1);
    QVERIFY(!stages.isEmpty());
    s.w->commands()->action(MainCommands::EditStagePhrases)->trigger();
    TForm2* editor = s.w->Form2;
    editor->BitBtn1->click();
    // The phrase contains &, and the menu must still give it back literally through phraseOf.
    typeText(editor->Form3->Edit1, QStringLiteral("Подведение итогов & домашнее задание"));
    QTest::keyClick(editor->Form3->Edit1, Qt::Key_Return);
    editor->BitBtn3->click();
    QVERIFY(!editor->isVisible());
    // Only the stages menu grows, by the new phrase at its end. The teacher menu is unchanged.
    QCOMPARE(s.menuPhrases(0), stages + QStringList{QStringLiteral("Подведение итогов & домашнее задание")});
    QCOMPARE(s.menuPhrases(1), teacher);
    // Editing a phrase list does not mark the card as changed.
    QVERIFY(s.w->card().Saved());
}

void TestCustomisationCommands::boldPlaceholderReachesTheGeneralView()
{
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.w->commands()->action(MainCommands::TitleTemplate)->isEnabled());
    s.w->commands()->action(MainCommands::TitleTemplate)->trigger();
    TForm13* form = s.w->Form13;
    QVERIFY(form->isVisible());
    QVERIFY(form->RichViewEdit1->isLocked());
    // The card it edits cannot be replaced under it: the main window waits.
    QCOMPARE(QApplication::activeModalWidget(), form);
    // The template editor shows the subject placeholder as text, so it can be found and selected
    // like any other text.
    const QTextCursor found = form->RichViewEdit1->document()->find(CardComposer::kSubject);
    QVERIFY(!found.isNull());
    form->RichViewEdit1->setTextCursor(found);
    form->findChild<QToolButton*>(QStringLiteral("ToolButton40"))->click();
    s.w->titleTemplateEditor->BitBtn2->click();
    QVERIFY(!form->isVisible());

    // Filling the subject and rebuilding the view replaces the placeholder. The run holding the
    // subject must keep the bold style given to the placeholder.
    s.w->titlePage->setSubject(QStringLiteral("Математика"));
    s.w->card().UpdateScaleRichView();
    const rt::Document& composed = s.w->generalView->document();
    QVERIFY(templatetest::findRun(composed.body, QStringLiteral("Математика")));
    QVERIFY(templatetest::styleOf(composed, QStringLiteral("Математика")).bold);
    // Restyling the template changes the card.
    QVERIFY(!s.w->card().Saved());
}

QTEST_MAIN(TestCustomisationCommands)
#include "tst_customisationcommands.moc"
