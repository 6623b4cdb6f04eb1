/*
 * Qt Test cases for the main window's first showing, each building its own TestEnv, FakeDialogs
 * and TForm1, calling FormShow and then inspecting the lesson table, the phrase menus, the tab
 * control, the card's saved flag and the stored settings. A working start-up leaves a one-stage
 * table with the caret placed, filled phrase menus, the first tab current and a maximized window.
 * An unusable template stops start-up right after the table step, with no message shown. The last
 * tests drive the finished window: a tab change, a phrase menu item and the table's row buttons.
 */
#include "LessonTableFixtures.h"
#include "app/AppTestSupport.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/Main.h"
#include "card/PhraseMenus.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace lessontest;

namespace {

// Options carrying only the program path; every test builds its window from these.
TForm1::Options options()
{
    TForm1::Options o;
    o.programPath = QStringLiteral("/opt/sovarel/bin/sovarel");
    return o;
}

} // namespace

// The lesson table and the phrase menus in the main window's start-up.
class TestLessonTableStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpPreparesTableAndMenus();
    void unusableTemplateStopsStartUpQuietly_data();
    void unusableTemplateStopsStartUpQuietly();
    void enteringTheTableTabPlacesTheCaret();
    void phraseChosenFromTheMenuLandsInTheTable();
    void rowCommandsMarkTheCardUnsaved();
};

// The numbers are what a fresh start-up leaves: four table rows, the caret in cell (3, 1), no undo
// history, the first tab current, an unmodified card and the stored ShutdownAppNormal flag at "0".
void TestLessonTableStartup::startUpPreparesTableAndMenus()
{
    TestEnv env;
    apptest::registerCardExtension();
    FakeDialogs dialogs;
    TForm1 w(dialogs, options());
    // The spy is attached before FormShow, so the count of one proves firstShown is emitted
    // exactly once per showing.
    QSignalSpy shown(&w, &TForm1::firstShown);
    w.FormShow();
    QCOMPARE(shown.size(), 1);
    LessonTable* lt = w.lessonTable;
    QVERIFY(lt);
    QCOMPARE(lt->RichViewEdit1->rowCount(), 4);
    QCOMPARE(describe(*lt), QStringLiteral("1:_"));
    QCOMPARE(lt->RichViewEdit1->currentCell(), (rt::CellPos{3, 1}));
    QVERIFY(!lt->RichViewEdit1->canUndo());
    QVERIFY(lt->SpeedButton4->text().isEmpty());
    QVERIFY(!lt->SelectFont);
    QVERIFY(!lt->SpeedButton2->isHidden());
    // Every phrase menu is built from the shipped lists.
    for (int i = 0; i < PhraseMenus::kCount; ++i)
        QVERIFY(!w.phraseMenus->menu(i)->actions().isEmpty());
    // The menu found by object name is the very object PhraseMenus hands out, so lookups by name
    // and through PhraseMenus reach the same menu.
    QCOMPARE(w.findChild<QMenu*>(QStringLiteral("ContentLessMenu")), w.phraseMenus->ContentLessMenu());
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    QVERIFY(w.card().Saved());
    QCOMPARE(apptest::stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QVERIFY(dialogs.messages.isEmpty());
}

// Each row is one template that start-up cannot use: an empty byte array means no file at all, the
// others are a non-XML text, XML cut off inside the styles, a body that opens with a paragraph,
// and a body with no table.
void TestLessonTableStartup::unusableTemplateStopsStartUpQuietly_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a document") << QByteArray("this is not the document format");
    QTest::newRow("truncated") << QByteArray(
        "<?xml version=\"1.0\"?><sovarel-document version=\"1.0\"><text-styles>");
    QTest::newRow("paragraph before the table")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sovarel-document version=\"1.0\">"
                      "<text-styles><text-style/></text-styles><para-styles><para-style/></para-styles>"
                      "<body><p><t>text</t></p><table rows=\"1\" cols=\"1\"><column width=\"20\"/>"
                      "<row><cell><p><t/></p></cell></row></table></body></sovarel-document>");
    QTest::newRow("no table at all") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sovarel-document version=\"1.0\">"
        "<text-styles><text-style/></text-styles><para-styles><para-style/></para-styles>"
        "<body><p><t>text</t></p></body></sovarel-document>");
}

void TestLessonTableStartup::unusableTemplateStopsStartUpQuietly()
{
    QFETCH(QByteArray, content);
    TestEnv env;
    const QString path = env.dataDir() + QStringLiteral("template.tmp");
    // Removing first makes the "missing" row start without the file, whatever the data directory
    // held.
    QFile::remove(path);
    if (!content.isEmpty())
        QVERIFY(TestEnv::writeFile(path, content));
    // Storing "1" and an autosave time beforehand lets the test see that later start-up steps
    // never ran: the flag keeps its "1" and the timer stays stopped.
    apptest::store(env, "ShutdownAppNormal", QStringLiteral("1"));
    apptest::store(env, "AutoSaveTime", QStringLiteral("5"));
    FakeDialogs dialogs;
    TForm1 w(dialogs, options());
    QSignalSpy shown(&w, &TForm1::firstShown);
    w.FormShow();
    QCOMPARE(shown.size(), 1);
    QVERIFY(w.formShowDone());
    QVERIFY(dialogs.messages.isEmpty());
    // StyleAutoTableNum stays -1 when no table was loaded.
    QVERIFY(!w.lessonTable->RichViewEdit1->hasTable());
    QCOMPARE(w.lessonTable->StyleAutoTableNum, -1);
    // Nothing after the table step ran.
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    for (int i = 0; i < PhraseMenus::kCount; ++i)
        QVERIFY(w.phraseMenus->menu(i)->actions().isEmpty());
    QVERIFY(!w.AutoSave->isActive());
    QCOMPARE(apptest::stored(env, "ShutdownAppNormal"), QStringLiteral("1"));
    QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    QVERIFY(w.card().Saved());
}

void TestLessonTableStartup::enteringTheTableTabPlacesTheCaret()
{
    TestEnv env;
    apptest::registerCardExtension();
    FakeDialogs dialogs;
    TForm1 w(dialogs, options());
    w.FormShow();
    LessonTable* lt = w.lessonTable;
    // Editing (3, 7) and then closing the editor leaves (3, 7) as the remembered cell, so the tab
    // change must reopen the editor there rather than at the start-up cell (3, 1).
    QVERIFY(lt->RichViewEdit1->EditCell(3, 7));
    lt->RichViewEdit1->closeEditor();
    QVERIFY(!lt->RichViewEdit1->isEditing());
    w.PageControl1->setCurrentIndex(1); // the user's tab change
    QVERIFY(lt->RichViewEdit1->isEditing());
    QCOMPARE(lt->RichViewEdit1->currentCell(), (rt::CellPos{3, 7}));
}

void TestLessonTableStartup::phraseChosenFromTheMenuLandsInTheTable()
{
    TestEnv env;
    apptest::registerCardExtension();
    FakeDialogs dialogs;
    TForm1 w(dialogs, options());
    w.FormShow();
    LessonTable* lt = w.lessonTable;
    QVERIFY(lt->RichViewEdit1->EditCell(3, 4));
    QAction* item = w.phraseMenus->ActivityTeacher()->actions().at(0);
    item->trigger();
    // The chosen phrase is written into the cell being edited, (3, 4).
    QCOMPARE(cellText(*lt, 3, 4), PhraseMenus::phraseOf(item));
    // The non-empty check keeps the comparison meaningful, since an empty phrase would also match
    // an untouched empty cell.
    QVERIFY(!PhraseMenus::phraseOf(item).isEmpty());
}

void TestLessonTableStartup::rowCommandsMarkTheCardUnsaved()
{
    TestEnv env;
    apptest::registerCardExtension();
    FakeDialogs dialogs;
    TForm1 w(dialogs, options());
    w.FormShow();
    QVERIFY(w.card().Saved());
    // SpeedButton1 adds a second stage row ("1:_" becomes "1:_ 2:_") and SpeedButton4 removes it
    // again.
    w.lessonTable->SpeedButton1->click();
    QVERIFY(!w.card().Saved());
    QCOMPARE(describe(*w.lessonTable), QStringLiteral("1:_ 2:_"));
    // Marking the card saved in between makes the second unsaved check depend on the removal
    // alone.
    w.card().markSaved();
    w.lessonTable->SpeedButton4->click();
    QVERIFY(!w.card().Saved());
    QCOMPARE(describe(*w.lessonTable), QStringLiteral("1:_"));
}

QTEST_MAIN(TestLessonTableStartup)
#include "tst_lessontable_startup.moc"
