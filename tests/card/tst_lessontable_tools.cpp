/*
 * Qt Test cases for the lesson table tab's toolbars, menus and commands in the main window. Most
 * tests start from Window, which shows the form, switches to the table tab, stops the caret timer
 * and loads a one-stage card. They then trigger actions from LessonTableTools, MainCommands or
 * tool buttons and check cell text, character formats, cell properties, style tables and undo
 * steps. FakeDialogs answers dialogs: handlers pushed onto dialogHandlers run in place of exec,
 * fileAnswers answer file choosers, and execClasses and unexpectedCalls show which dialogs were
 * opened. The remaining tests cover the insertion of files in several encodings, replace-all
 * protection of the header, asynchronous spell marking and shortcuts limited to the table tab.
 */
#include "LessonTableFixtures.h"
#include "app/AppTestSupport.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"
#include "richtext/SpellFixtures.h"

#include "app/Main.h"
#include "app/MainCommands.h"
#include "card/LessonTableTools.h"
#include "richtext/formats/DocumentWriter.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/widgets/EditActions.h"
#include "richtext/widgets/FindReplaceDialog.h"
#include "richtext/widgets/FormatActions.h"

#include <QAction>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace lessontest;
using EA = rt::EditActions;
using FA = rt::FormatActions;

namespace {

// Same options as the start-up tests: only the program path is set.
TForm1::Options options()
{
    TForm1::Options o;
    o.programPath = QStringLiteral("/opt/sovarel/bin/sovarel");
    return o;
}

// The first character's format of a cell.
QTextCharFormat firstCharFormat(const LessonTable& lt, int row, int col)
{
    // The cursor starts at position 0, and QTextCursor::charFormat reports the character before
    // the cursor, so one NextCharacter step is needed to read the first character rather than the
    // block's format.
    QTextCursor c(lt.RichViewEdit1->cellDocument(row, col));
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat();
}

// The main window after its first-shown work, on the "Таблица" tab, with a
// card of one stage with two rows ("a", "b" in column 4) loaded.
struct Window
{
    // Construction order matters: the card extension is registered before FormShow, and the caret
    // timer is stopped so it cannot move the caret or reopen the editor while a test runs. Passing
    // false keeps the fresh start-up table.
    explicit Window(bool loadCard = true)
    {
        apptest::registerCardExtension();
        w.FormShow();
        w.PageControl1->setCurrentIndex(1);
        lt = w.lessonTable;
        tools = w.lessonTools;
        lt->TimerSetupCarretTable->stop();
        if (loadCard)
            lt->RichViewEdit1->loadDocument(
                card({Stage{QStringLiteral("1"), {QStringLiteral("a"), QStringLiteral("b")}}}));
    }

    // Members are built in declaration order, so the environment and the fake dialogs exist before
    // the window that takes them in its constructor.
    TestEnv env;
    FakeDialogs dialogs;
    TForm1 w{dialogs, options()};
    // Both pointers are filled by the constructor body and point at objects the window holds.
    LessonTable* lt = nullptr;
    LessonTableTools* tools = nullptr;
};

// Hints of a bar's items in order: an action's hint, a box's object name.
QStringList hints(const QToolBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        QWidget* w = bar->widgetForAction(a);
        // A plain action's widget is its QToolButton, so only other widgets, such as the font
        // combo boxes, are listed by object name; everything else is listed by its tooltip.
        if (w && !qobject_cast<QToolButton*>(w))
            out << w->objectName();
        else
            out << a->toolTip();
    }
    return out;
}

// Accepts the font dialog with `font`.
std::function<int(QDialog*)> chooseFont(const QFont& font, bool accept = true)
{
    // The handler runs in place of exec. With accept false it still sets the font and then
    // rejects, so the cancelled case checks that the choice is thrown away.
    return [font, accept](QDialog* d) {
        if (auto* dialog = qobject_cast<QFontDialog*>(d))
            dialog->setCurrentFont(font);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
}

} // namespace

// The lesson table tab's toolbars, menus and commands in the main window.
class TestLessonTableTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolbarsInOrderWithHintsAndIcons_data();
    void toolbarsInOrderWithHintsAndIcons();
    void formattingAppliesToEverySelectedCell();
    void tableFontChangesHeaderStyleAndStageNumbersTogether_data();
    void tableFontChangesHeaderStyleAndStageNumbersTogether();
    void tableFontOutsideTheTableDoesNothing();
    void paragraphSignIsOneUndoStep();
    void insertFileIntoTheCurrentCell_data();
    void insertFileIntoTheCurrentCell();
    void replaceAllKeepsTheHeader();
    void tableSettingsMenuAndServiceMenuRunTheCommands();
    void misspelledWordsAreUnderlinedInCells();
    void shortcutsActOnlyOnTheTableTab();
};

// Each row gives a toolbar's object name and its items in on-screen order, separators left out;
// combo boxes appear by object name, all other items by tooltip.
void TestLessonTableTools::toolbarsInOrderWithHintsAndIcons_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ToolBar2") << QStringLiteral("ToolBar2")
                              << QStringList{"Отменить",
                                             "Повторить",
                                             "Вырезать",
                                             "Копировать",
                                             "Вставить",
                                             "Вставить изображение",
                                             "Вставить гиперссылку",
                                             "Вставить значёк параграфа",
                                             "Вставить символ",
                                             "Найти",
                                             "Найти и заменить",
                                             "Вертикальное выравнивание по умолчанию",
                                             "Вертикальное выравниваие по верхнему краю",
                                             "Вертикальное выравнивание по середине",
                                             "Вертикальное выравнивание по нижнему краю",
                                             "Показать символ конца строки",
                                             "Проверка орфографии"};
    QTest::newRow("ToolBar3") << QStringLiteral("ToolBar3")
                              << QStringList{"RVFontComboBox1",
                                             "RVFontSizeComboBox1",
                                             "Увеличить размер шрифта на единицу",
                                             "Уменьшить размер шрифта на единицу",
                                             "Цвет шрифта",
                                             "Цвет фона текста",
                                             "Полужирный",
                                             "Курсив",
                                             "Подчёркнутый",
                                             "Нижний индекс",
                                             "Верхний индекс",
                                             "Нумерованный список",
                                             "Маркированный список",
                                             "Текст по левому краю",
                                             "Текст по центру",
                                             "Текст по правому краю",
                                             "Текст по ширине"};
}

void TestLessonTableTools::toolbarsInOrderWithHintsAndIcons()
{
    QFETCH(QString, bar);
    QFETCH(QStringList, expected);
    Window win;
    auto* toolBar = win.w.TabSheet2->findChild<QToolBar*>(bar);
    QVERIFY(toolBar);
    QCOMPARE(hints(toolBar), expected);
    // Every action shown as a tool button must carry an icon; the failure message names its
    // tooltip.
    for (QAction* a : toolBar->actions()) {
        if (!a->isSeparator() && qobject_cast<QToolButton*>(toolBar->widgetForAction(a)))
            QVERIFY2(!a->icon().isNull(), qPrintable(a->toolTip()));
    }
    if (bar == QLatin1String("ToolBar2")) {
        QCOMPARE(toolBar->actions().first()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(win.w.findChild<QToolButton*>(QStringLiteral("ToolButton51"))->defaultAction()->toolTip(),
                 QStringLiteral("Вставить значёк параграфа"));
        QCOMPARE(win.w.findChild<QToolButton*>(QStringLiteral("ToolButton61"))->defaultAction()->shortcut(),
                 QKeySequence(QStringLiteral("F7")));
    } else {
        // Each list button drops down the list settings.
        for (FA::Id id : {FA::Numbering, FA::Bullets}) {
            auto* button =
                qobject_cast<QToolButton*>(toolBar->widgetForAction(win.tools->format().action(id)));
            QVERIFY(button);
            // The drop-down menu may be set on the button itself or on its default action, and
            // either is accepted.
            QMenu* menu = button->menu() ? button->menu() : button->defaultAction()->menu();
            QVERIFY(menu);
            QVERIFY(menu->actions().contains(win.tools->format().action(FA::ListSettings)));
        }
    }
}

void TestLessonTableTools::formattingAppliesToEverySelectedCell()
{
    Window win;
    rt::TableEditor* e = win.lt->RichViewEdit1;
    // Selects the block of rows 3–4 by columns 4–5: four cells, of which column 4 holds the card's
    // "a" and "b".
    e->selectCells(3, 4, 4, 5);
    QVERIFY(e->hasCellSelection());

    win.tools->format().action(FA::Bold)->trigger();
    // Bold is only checked in column 4, the column that holds text.
    QVERIFY(firstCharFormat(*win.lt, 3, 4).fontWeight() >= QFont::Bold);
    QVERIFY(firstCharFormat(*win.lt, 4, 4).fontWeight() >= QFont::Bold);

    win.tools->edit().action(EA::VAlignMiddle)->trigger();
    for (int row : {3, 4})
        for (int col : {4, 5})
            QCOMPARE(e->cellProperties(row, col).valign, rt::VAlign::Middle);
    // Cells outside the selection keep theirs.
    QVERIFY(e->cellProperties(3, 7).valign != rt::VAlign::Middle);

    // Each toolbar command is one undo step.
    win.tools->edit().action(EA::Undo)->trigger();
    // The first undo takes back only the alignment, across all four cells, and leaves bold in
    // place; the second removes bold from both cells. This shows that each command spanning
    // several cells is a single undo step.
    QVERIFY(e->cellProperties(3, 4).valign != rt::VAlign::Middle);
    QVERIFY(firstCharFormat(*win.lt, 4, 4).fontWeight() >= QFont::Bold);
    win.tools->edit().action(EA::Undo)->trigger();
    QVERIFY(firstCharFormat(*win.lt, 3, 4).fontWeight() < QFont::Bold);
    QVERIFY(firstCharFormat(*win.lt, 4, 4).fontWeight() < QFont::Bold);
}

void TestLessonTableTools::tableFontChangesHeaderStyleAndStageNumbersTogether_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TestLessonTableTools::tableFontChangesHeaderStyleAndStageNumbersTogether()
{
    QFETCH(bool, accept);
    // The fresh start-up table is used, whose header and stage-number styles are the ones the
    // command changes.
    Window win(false); // the fresh table of start-up
    rt::StyleSheet* sheet = win.lt->RichViewEdit1->styles();
    const int header = win.tools->headerTextStyle();
    const int numbers = win.tools->autoTableStyle();
    QVERIFY(header >= 0);
    QCOMPARE(numbers, win.lt->StyleAutoTableNum);
    QVERIFY(header != numbers);
    // This snapshot of the style tables is what the cancelled case must find unchanged.
    const rt::StyleTables before = sheet->tables();
    QVERIFY(!sheet->textStyle(header).italic && !sheet->textStyle(numbers).italic);

    QFont chosen(QStringLiteral("DejaVu Sans"), 15);
    chosen.setItalic(true);
    // The handler is queued before the command, and execClasses having one entry confirms that
    // exactly one dialog was opened.
    win.dialogs.dialogHandlers.push_back(chooseFont(chosen, accept));
    // The caret must be inside the table for the command to act; the next test covers the case
    // where it is not.
    QVERIFY(win.lt->RichViewEdit1->EditCell(3, 1));
    win.w.commands()->action(MainCommands::TableFont)->trigger(); // "Шрифт и начертание"
    QCOMPARE(win.dialogs.unexpectedCalls, 0);
    QCOMPARE(win.dialogs.execClasses.size(), 1);

    if (!accept) {
        QVERIFY(sheet->tables() == before);
        return;
    }
    for (int index : {header, numbers}) {
        QVERIFY(sheet->textStyle(index).italic);
        QCOMPARE(sheet->textStyle(index).sizePt, 15.0);
        QCOMPARE(sheet->textStyle(index).family, QStringLiteral("DejaVu Sans"));
    }
    // The header text and the stage number show it at once.
    QVERIFY(firstCharFormat(*win.lt, 0, 0).fontItalic());
    QVERIFY(firstCharFormat(*win.lt, 3, 0).fontItalic());
    QCOMPARE(firstCharFormat(*win.lt, 3, 0).fontPointSize(), 15.0);
}

void TestLessonTableTools::tableFontOutsideTheTableDoesNothing()
{
    Window win;
    // With the editor closed, the caret is outside the table, and N181 must open no dialog and
    // change no style.
    win.lt->RichViewEdit1->closeEditor();
    const rt::StyleTables before = win.lt->RichViewEdit1->styles()->tables();
    win.tools->N181->trigger();
    QVERIFY(win.dialogs.execClasses.isEmpty());
    QCOMPARE(win.dialogs.unexpectedCalls, 0);
    QVERIFY(win.lt->RichViewEdit1->styles()->tables() == before);
}

void TestLessonTableTools::paragraphSignIsOneUndoStep()
{
    Window win;
    rt::TableEditor* e = win.lt->RichViewEdit1;
    auto* button = win.w.findChild<QToolButton*>(QStringLiteral("ToolButton51"));
    QVERIFY(button);

    // With no cell being edited, the paragraph-sign button changes nothing.
    e->closeEditor();
    button->defaultAction()->trigger();
    QCOMPARE(cellText(*win.lt, 3, 4), QStringLiteral("a"));

    QVERIFY(e->EditCell(3, 4));
    QTextCursor c = e->textCursor();
    c.movePosition(QTextCursor::End);
    e->setTextCursor(c);
    // With the caret at the end of "a", the section sign U+00A7 is appended. A single undo removes
    // it and leaves no undo history, so the insertion is exactly one step.
    button->defaultAction()->trigger();
    QCOMPARE(cellText(*win.lt, 3, 4), QStringLiteral("a\u00A7"));
    QVERIFY(e->canUndo());
    e->undo();
    QCOMPARE(cellText(*win.lt, 3, 4), QStringLiteral("a"));
    QVERIFY(!e->canUndo());
}

void TestLessonTableTools::insertFileIntoTheCurrentCell_data()
{
    QTest::addColumn<QString>("fileName");
    // Rows cover the program's own document format, UTF-8 text, the same text in Windows-1251 with
    // the same expected result, and HTML whose bold markup should arrive as plain text ("Из "
    // followed by the text).
    QTest::addColumn<QByteArray>("content"); // empty: a document of the program's format
    QTest::addColumn<QString>("expected");
    const QString text = QStringLiteral("Ёлка, урок");
    QStringEncoder cp1251("Windows-1251");
    const QByteArray html = QByteArray("<html><head><meta charset=\"utf-8\"></head><body><p>Из <b>") +
                            text.toUtf8() + "</b></p></body></html>";
    QTest::newRow("document") << QStringLiteral("part.rvf") << QByteArray() << QStringLiteral("Из документа");
    QTest::newRow("UTF-8 text") << QStringLiteral("part.txt") << text.toUtf8() << text;
    QTest::newRow("Windows-1251 text") << QStringLiteral("part.txt") << QByteArray(cp1251(text)) << text;
    QTest::newRow("HTML") << QStringLiteral("part.html") << html << QString(QStringLiteral("Из ") + text);
}

void TestLessonTableTools::insertFileIntoTheCurrentCell()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    Window win;
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    // An empty content column means the test writes a document itself: one paragraph using style
    // indexes 0 and 0, with the table's own style tables, serialized by DocumentWriter.
    if (content.isEmpty()) {
        rt::Document doc;
        doc.styles = win.lt->RichViewEdit1->styles()->tables();
        doc.body.push_back(textParagraph(0, 0, QStringLiteral("Из документа")));
        content = rt::DocumentWriter().toByteArray(doc);
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    // The caret goes to the end of cell (4, 4), which holds "b", so the file's text must follow
    // "b". simplified() makes the comparison ignore differences in whitespace runs.
    QVERIFY(win.lt->RichViewEdit1->EditCell(4, 4));
    QTextCursor c = win.lt->RichViewEdit1->textCursor();
    c.movePosition(QTextCursor::End);
    win.lt->RichViewEdit1->setTextCursor(c);
    // This answer stands in for the file chooser that InsertFile opens.
    win.dialogs.fileAnswers.push_back(Dialogs::FileAnswer{path, {}});
    win.w.commands()->action(MainCommands::InsertFile)->trigger(); // "Вставка" / "Файл..."
    QCOMPARE(win.dialogs.unexpectedCalls, 0);
    QVERIFY(win.dialogs.messages.isEmpty());
    QCOMPARE(cellText(*win.lt, 4, 4).simplified(), QString(QStringLiteral("b") + expected).simplified());
    // The neighbouring cell must keep its "a", so the insertion touched only the current cell.
    QCOMPARE(cellText(*win.lt, 3, 4), QStringLiteral("a"));
}

void TestLessonTableTools::replaceAllKeepsTheHeader()
{
    Window win;
    rt::TableEditor* e = win.lt->RichViewEdit1;
    // A word of the header, also typed into two body cells.
    rt::CellPos header{-1, -1};
    QString word;
    // Header cells are scanned row by row until one yields a word: index i maps to row i /
    // kColumns and column i % kColumns.
    for (int i = 0; i < LessonTable::kHeaderRows * LessonTable::kColumns && word.isEmpty(); ++i) {
        header = {i / LessonTable::kColumns, i % LessonTable::kColumns};
        word = cellText(*win.lt, header.row, header.col)
                   .split(QRegularExpression(QStringLiteral("[^\\w]+"),
                                             QRegularExpression::UseUnicodePropertiesOption),
                          Qt::SkipEmptyParts)
                   .value(0);
    }
    QVERIFY(!word.isEmpty());
    const QString headerBefore = cellText(*win.lt, header.row, header.col);
    // The word is planted twice in (3, 4), once in (4, 5), and once in the stage-number cell (3,
    // 0) with the auto-numbering style.
    e->setCellContent(3, 4, {textParagraph(0, 0, word + QStringLiteral(" и ") + word)});
    e->setCellContent(4, 5, {textParagraph(0, 0, word)});
    // A stage number is guarded as well.
    e->setCellContent(3, 0, {textParagraph(0, win.tools->autoTableStyle(), word)});

    // Ok answers the message box that reports the count, and lastMessageText captures its text
    // inside the handler.
    win.dialogs.defaultMessageAnswer = QMessageBox::Ok;
    QString counted;
    win.dialogs.dialogHandlers.push_back([&](QDialog* d) {
        auto* dialog = qobject_cast<rt::FindReplaceDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        // The first line edit is taken as the search field and the second as the replacement
        // field.
        dialog->findChildren<QLineEdit*>().at(0)->setText(word);
        dialog->findChildren<QLineEdit*>().at(1)->setText(QStringLiteral("ЗАМЕНА"));
        dialog->replaceAll();
        counted = win.dialogs.lastMessageText();
        return int(QDialog::Rejected);
    });
    QVERIFY(e->EditCell(4, 4));
    win.w.commands()->action(MainCommands::Replace)->trigger();
    QCOMPARE(win.dialogs.unexpectedCalls, 0);
    // Four replaced in the body (the card's stage title "<word> 1" too); the
    // header's and the stage number's matches are counted as refused.
    QVERIFY2(counted.startsWith(rt::FindReplaceDialog::replacedText(4, 0)), qPrintable(counted));
    QVERIFY2(counted.contains(QStringLiteral("Не заменено")), qPrintable(counted));
    QCOMPARE(cellText(*win.lt, 3, 4), QStringLiteral("ЗАМЕНА и ЗАМЕНА"));
    QCOMPARE(cellText(*win.lt, 4, 5), QStringLiteral("ЗАМЕНА"));
    QCOMPARE(cellText(*win.lt, 3, 1), QStringLiteral("ЗАМЕНА 1"));
    QCOMPARE(cellText(*win.lt, header.row, header.col), headerBefore);
    QCOMPARE(cellText(*win.lt, 3, 0), word);
}

void TestLessonTableTools::tableSettingsMenuAndServiceMenuRunTheCommands()
{
    Window win;
    // The table settings menu holds exactly these two items, in this order.
    QCOMPARE(win.lt->TablePropMenu->actions(), (QList<QAction*>{win.tools->N180, win.tools->N181}));
    QCOMPARE(win.tools->N180->text(), QStringLiteral("Настройка границ и фона"));
    QCOMPARE(win.tools->N181->text(), QStringLiteral("Настройка шрифта"));
    QVERIFY(win.lt->SpeedButton3->isEnabled());

    // Both borders-and-background items open the table properties dialog.
    for (QAction* item : {win.tools->N180, win.w.commands()->action(MainCommands::TableBorders)}) {
        win.dialogs.dialogHandlers.push_back([](QDialog*) { return int(QDialog::Rejected); });
        item->trigger();
    }
    QCOMPARE(win.dialogs.unexpectedCalls, 0);
    QCOMPARE(win.dialogs.execClasses, (QList<QString>{QStringLiteral("rt::TablePropertiesDialog"),
                                                      QStringLiteral("rt::TablePropertiesDialog")}));
}

void TestLessonTableTools::misspelledWordsAreUnderlinedInCells()
{
    TestEnv env;
    // The dictionary is written to the data directory before the window exists, so the spell
    // checker finds it when it loads.
    QVERIFY(spellfixtures::writeDictionary(env.dataDir(), QStringLiteral("xx_TEST"),
                                           spellfixtures::lessonWords()));
    apptest::registerCardExtension();
    FakeDialogs dialogs;
    TForm1 w(dialogs, options());
    w.FormShow();
    LessonTable* lt = w.lessonTable;
    lt->TimerSetupCarretTable->stop();
    // Loading may take time; the wait is bounded at 10000 ms, and the state must then be Ready.
    QVERIFY(w.lessonTools->RVHunSpell1->waitUntilLoaded(10000));
    QCOMPARE(w.lessonTools->RVHunSpell1->state(), rt::SpellChecker::State::Ready);
    lt->RichViewEdit1->setCellContent(3, 4, {textParagraph(0, 0, QStringLiteral("урок превет мир"))});
    lt->RichViewEdit1->setCellContent(3, 5, {textParagraph(0, 0, QStringLiteral("класс recieve"))});
    // QTRY_COMPARE polls because marking happens after the content is set. Each cell mixes words
    // expected to pass with one expected to be marked.
    QTRY_COMPARE(spellfixtures::markedWords(lt->RichViewEdit1->cellDocument(3, 4)), QStringList{"превет"});
    QTRY_COMPARE(spellfixtures::markedWords(lt->RichViewEdit1->cellDocument(3, 5)), QStringList{"recieve"});
}

// Ctrl+B, F7 or Ctrl+F typed into a title page field must not format or
// search the table, which is not even shown then.
void TestLessonTableTools::shortcutsActOnlyOnTheTableTab()
{
    Window win;
    // The window must be shown and active for key clicks to go through shortcut handling.
    win.w.show();
    QVERIFY(QTest::qWaitForWindowActive(&win.w));
    QSignalSpy bold(win.tools->format().action(FA::Bold), &QAction::triggered);
    QSignalSpy find(win.tools->edit().action(EA::Find), &QAction::triggered);

    // On the title page tab, Ctrl+B and Ctrl+F typed into a field must leave both spies at zero.
    win.w.PageControl1->setCurrentIndex(0);
    auto* field = win.w.TabSheet1->findChild<QLineEdit*>();
    QVERIFY(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(bold.count(), 0);
    QCOMPARE(find.count(), 0);

    // Back on the table tab, the same Ctrl+B triggers bold once, so the earlier zero counts come
    // from the tab, not from a missing shortcut.
    win.w.PageControl1->setCurrentIndex(1);
    win.lt->RichViewEdit1->setFocus();
    QTest::keyClick(win.lt->RichViewEdit1, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(bold.count(), 1);
}

QTEST_MAIN(TestLessonTableTools)
#include "tst_lessontable_tools.moc"
