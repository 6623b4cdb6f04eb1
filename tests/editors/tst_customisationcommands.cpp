#include "TemplateFixtures.h"
#include "TypeText.h"
#include "app/AppTestSupport.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/Main.h"
#include "app/MainCommands.h"
#include "card/Composition.h"
#include "card/GeneralView.h"
#include "card/PhraseListFile.h"
#include "card/PhraseMenus.h"
#include "card/TitlePage.h"
#include "editors/EditTitle2.h"
#include "editors/PhraseEditor.h"
#include "editors/TitleTemplateEditor.h"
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

// A started main window in a private world, in which start-up asks nothing.
struct Started
{
    TestEnv env;
    FakeDialogs dialogs;
    std::unique_ptr<TForm1> window;

    Started()
    {
        apptest::registerCardExtension();
        dialogs.defaultMessageAnswer = QMessageBox::No;
        window = std::make_unique<TForm1>(dialogs);
    }

    bool start()
    {
        QSignalSpy shown(window.get(), &TForm1::firstShown);
        window->show();
        return shown.wait(10000);
    }

    QAction* phraseCommand(int list) const
    {
        MainCommands* c = window->commands();
        return std::array<QAction*, 7>{c->N190, c->N191, c->N192, c->N193, c->N194, c->N195, c->N196}.at(
            std::size_t(list));
    }

    QStringList menuPhrases(int list) const
    {
        QStringList out;
        for (const QAction* item : window->phraseMenus->menu(list)->actions())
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
    TForm2* editor = s.window->Form2;
    QVERIFY(editor->isVisible());
    // The main window cannot be used while the editor is open.
    QCOMPARE(QApplication::activeModalWidget(), editor);
    QVERIFY(editor->windowTitle().endsWith(QLatin1Char('"') + TForm2::listName(list) + QLatin1Char('"')));
    const QString file = QString::fromLatin1(PhraseMenus::lists()[std::size_t(list)].fileName);
    QCOMPARE(editor->listPath(), s.env.dataDir() + QStringLiteral("Menu/") + file);
    QStringList shipped;
    QVERIFY(PhraseListFile().readFile(editor->listPath(), shipped));
    QVERIFY(!shipped.isEmpty());
    QCOMPARE(editor->phrases(), shipped);
    editor->CanBtn->click();
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestCustomisationCommands::okRebuildsThePhraseMenus()
{
    Started s;
    QVERIFY(s.start());
    const QStringList stages = s.menuPhrases(0);
    const QStringList teacher = s.menuPhrases(1);
    QVERIFY(!stages.isEmpty());
    s.window->commands()->N190->trigger();
    TForm2* editor = s.window->Form2;
    editor->BitBtn1->click();
    typeText(editor->Form3->Edit1, QStringLiteral("Подведение итогов & домашнее задание"));
    QTest::keyClick(editor->Form3->Edit1, Qt::Key_Return);
    editor->BitBtn3->click();
    QVERIFY(!editor->isVisible());
    QCOMPARE(s.menuPhrases(0), stages + QStringList{QStringLiteral("Подведение итогов & домашнее задание")});
    QCOMPARE(s.menuPhrases(1), teacher);
    QVERIFY(s.window->card().Saved());
}

void TestCustomisationCommands::boldPlaceholderReachesTheGeneralView()
{
    Started s;
    QVERIFY(s.start());
    QVERIFY(s.window->commands()->N22->isEnabled());
    s.window->commands()->N22->trigger();
    TForm13* form = s.window->Form13;
    QVERIFY(form->isVisible());
    QVERIFY(form->RichViewEdit1->isLocked());
    // The card it edits cannot be replaced under it: the main window waits.
    QCOMPARE(QApplication::activeModalWidget(), form);
    const QTextCursor found = form->RichViewEdit1->document()->find(Composition::kSubject);
    QVERIFY(!found.isNull());
    form->RichViewEdit1->setTextCursor(found);
    form->findChild<QToolButton*>(QStringLiteral("ToolButton40"))->click();
    s.window->titleTemplateEditor->BitBtn2->click();
    QVERIFY(!form->isVisible());

    s.window->titlePage->setSubject(QStringLiteral("Математика"));
    s.window->card().UpdateScaleRichView();
    const rt::Document& composed = s.window->generalView->document();
    QVERIFY(templatetest::findRun(composed.body, QStringLiteral("Математика")));
    QVERIFY(templatetest::styleOf(composed, QStringLiteral("Математика")).bold);
    // Restyling the template changes the card.
    QVERIFY(!s.window->card().Saved());
}

QTEST_MAIN(TestCustomisationCommands)
#include "tst_customisationcommands.moc"
