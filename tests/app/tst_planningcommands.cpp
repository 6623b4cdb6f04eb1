// The lesson planning aids in the main window: "Этапы по типу урока…" from
// the menu and the table's panel, the strip under the table with the lesson
// length kept in the settings file, and "Проверить карту…" with its
// "Перейти".

#include "AppTestSupport.h"
#include "card/LessonTableFixtures.h"
#include "common/MainWindowFixture.h"

#include "app/Main.h"
#include "app/MainCommands.h"
#include "card/CardCheckWindow.h"
#include "card/LessonPlanStrip.h"
#include "card/LessonPlanning.h"
#include "card/LessonTypeDialog.h"
#include "card/StagePresets.h"
#include "card/TitlePage.h"
#include "card/TitlePageLists.h"
#include "richtext/widgets/TableEditor.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace lessontest;

namespace {

const QString kNewKnowledge = TitlePageLists::lessonTypes().at(0);

// The main window, started, with its lesson table at hand.
struct Started : MainWindowFixture
{
    // Null until start() succeeds; afterwards it points at the main window's lesson table.
    LessonTable* lt = nullptr;
    // The lesson table's rich-text editor, taken in start(). Tests use it for cells, undo and the
    // caret.
    rt::TableEditor* e = nullptr;

    // Returns false if the base fixture could not start. Returns true only when the fresh card
    // counts as saved and no message box was shown during startup. The table's caret timer is
    // stopped before any test step runs.
    bool start()
    {
        if (!MainWindowFixture::start())
            return false;
        lt = w->lessonTable;
        e = lt->RichViewEdit1;
        lt->TimerSetupCarretTable->stop();
        return w->card().Saved() && dialogs.messages.isEmpty();
    }

    // The lesson type chosen from the title page's list, as a user does.
    void chooseLessonType(int type) const
    {
        // The index is the position in the title page's list of lesson types: 0 is the first type,
        // and 5 is "Контрольный урок" as a later test notes. The combo is set directly rather than
        // through a title page setter.
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("ComboBox6"));
        combo->setCurrentIndex(type);
    }
    LessonPlanStrip* strip() const { return w->lessonPlanning->strip(); }
    QString presetPath(int type) const { return w->lessonPlanning->presetPath(type); }
};

} // namespace

class TestPlanningCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandsAreThere();
    void stagesOnANewCard();
    void stagesAskBeforeReplacing();
    void typedTypeIsChosenInADialog();
    void badStageFiles_data();
    void badStageFiles();
    void lessonLengthIsASetting();
    void cardCheckOnANewCard();
};

// Checks both commands' texts and enabled state, that both sit in the service menu, the table
// panel's SpeedButton5 icon and tooltip, and where the strip is shown.
void TestPlanningCommands::commandsAreThere()
{
    Started s;
    QVERIFY(s.start());
    MainCommands* c = s.w->commands();
    QCOMPARE(c->action(MainCommands::StagesByLessonType)->text(), QStringLiteral("Этапы по типу урока…"));
    QCOMPARE(c->action(MainCommands::CheckCard)->text(), QStringLiteral("Проверить карту…"));
    QVERIFY(c->action(MainCommands::StagesByLessonType)->isEnabled() &&
            c->action(MainCommands::CheckCard)->isEnabled());
    QVERIFY(
        c->menu(MainCommands::ServiceMenu)->actions().contains(c->action(MainCommands::StagesByLessonType)));
    QVERIFY(c->menu(MainCommands::ServiceMenu)->actions().contains(c->action(MainCommands::CheckCard)));
    QToolButton* button = s.lt->SpeedButton5;
    QVERIFY(!button->icon().isNull());
    QVERIFY(button->toolTip().startsWith(QStringLiteral("Этапы по типу урока")));
    // The strip lies under the table on the "Таблица" tab only.
    QVERIFY(s.w->TabSheet2->isAncestorOf(s.strip()));
    // Index 1 is the table tab. The strip is visible only while that tab is current, and hidden on
    // tab 0.
    s.w->PageControl1->setCurrentIndex(1);
    QVERIFY(s.strip()->isVisible());
    s.w->PageControl1->setCurrentIndex(0);
    QVERIFY(!s.strip()->isVisible());
}

void TestPlanningCommands::stagesOnANewCard()
{
    Started s;
    QVERIFY(s.start());
    s.chooseLessonType(0);
    // The card is marked saved here, so the later !Saved() check shows that the stage fill itself
    // changed the card.
    s.w->card().markSaved();
    s.command(MainCommands::StagesByLessonType)->trigger();
    QVERIFY(s.dialogs.messages.isEmpty());
    QCOMPARE(s.w->PageControl1->currentIndex(), 1);
    // Type 0 gives ten stages, one row each after the header rows. Stage 1 is row 3 and stage 10
    // is row 12, which the next checks use.
    QCOMPARE(s.e->rowCount(), LessonTable::kHeaderRows + 10);
    QCOMPARE(describe(*s.lt), QStringLiteral("1:_ 2:_ 3:_ 4:_ 5:_ 6:_ 7:_ 8:_ 9:_ 10:_"));
    QCOMPARE(cellText(*s.lt, 3, 1), QStringLiteral("Организационный момент"));
    QCOMPARE(cellText(*s.lt, 12, 1), QStringLiteral("Домашнее задание"));
    // QTRY_COMPARE polls, because the strip's figures are not checked as updating in the same call
    // as the fill. The ten stage times add up to the 45-minute length.
    QTRY_COMPARE(s.strip()->TimeLabel->text(), QStringLiteral("Время: 45 из 45 мин"));
    QVERIFY(s.strip()->MissingLabel->text().isEmpty());
    QVERIFY(!s.w->card().Saved());

    // Removing a time: the figure drops and the stage is named.
    QCOMPARE(cellText(*s.lt, 5, 2), QStringLiteral("5"));
    QVERIFY(s.e->EditCell(5, 2));
    QTextCursor c = s.e->textCursor();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    QTRY_COMPARE(s.strip()->TimeLabel->text(), QStringLiteral("Время: 40 из 45 мин"));
    QCOMPARE(s.strip()->MissingLabel->text(), QStringLiteral("без времени: этап 3"));

    // The fill is one undo step after the removal.
    s.e->undo();
    QTRY_COMPARE(s.strip()->TimeLabel->text(), QStringLiteral("Время: 45 из 45 мин"));
    s.e->undo();
    QCOMPARE(describe(*s.lt), QStringLiteral("1:_"));
    QTRY_COMPARE(s.strip()->TimeLabel->text(), QStringLiteral("Время: 0 из 45 мин"));
    QVERIFY(s.w->card().Saved());
}

// The table holds typed text, so the command asks before replacing it. "No" leaves the table as it
// was; "Yes" puts in the eight stages of "Контрольный урок".
void TestPlanningCommands::stagesAskBeforeReplacing()
{
    Started s;
    QVERIFY(s.start());
    s.chooseLessonType(5); // "Контрольный урок"
    s.w->PageControl1->setCurrentIndex(1);
    QVERIFY(s.e->EditCell(3, 4));
    s.e->textCursor().insertText(QStringLiteral("Свой текст"));
    const QString before = describe(*s.lt);

    // Queued answers for the fake message boxes, used in order. This one declines the replacement.
    s.dialogs.messageAnswers = {QMessageBox::No};
    s.lt->SpeedButton5->click();
    QCOMPARE(s.dialogs.messages.size(), 1);
    const FakeDialogs::MessageCall& asked = s.dialogs.messages.constLast();
    QCOMPARE(asked.icon, Dialogs::Icon::Question);
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(asked.text.contains(QStringLiteral("«Контрольный урок»")));
    QCOMPARE(describe(*s.lt), before);
    QCOMPARE(cellText(*s.lt, 3, 4), QStringLiteral("Свой текст"));

    s.dialogs.messageAnswers = {QMessageBox::Yes};
    s.lt->SpeedButton5->click();
    QCOMPARE(s.dialogs.messages.size(), 2);
    QCOMPARE(s.e->rowCount(), LessonTable::kHeaderRows + 8);
    QCOMPARE(cellText(*s.lt, 6, 1), QStringLiteral("Выполнение контрольной работы"));
    QCOMPARE(cellText(*s.lt, 6, 2), QStringLiteral("28"));
    // A single undo brings back the typed text, so the replacement is one undo step.
    s.e->undo();
    QCOMPARE(cellText(*s.lt, 3, 4), QStringLiteral("Свой текст"));
}

// A typed lesson type that is not in the list makes the command ask for a type in a
// LessonTypeDialog. Cancelling changes nothing. Choosing a type puts in its stages but leaves the
// typed text on the title page.
void TestPlanningCommands::typedTypeIsChosenInADialog()
{
    Started s;
    QVERIFY(s.start());
    s.w->titlePage->setLessonType(QStringLiteral("Урок-путешествие"));
    QString question;
    // Cancelled: nothing happens.
    s.dialogs.dialogHandlers.push_back([&](QDialog* d) {
        question = d->findChild<QLabel*>(QStringLiteral("QuestionLabel"))->text();
        return int(QDialog::Rejected);
    });
    s.command(MainCommands::StagesByLessonType)->trigger();
    QVERIFY(question.contains(QStringLiteral("«Урок-путешествие»")));
    QCOMPARE(describe(*s.lt), QStringLiteral("1:_"));
    QVERIFY(s.dialogs.messages.isEmpty());

    // Chosen: the twelve types are offered; the chosen one's stages go in
    // and the title page keeps what the teacher typed.
    int offered = 0;
    s.dialogs.dialogHandlers.push_back([&](QDialog* d) {
        auto* dialog = qobject_cast<LessonTypeDialog*>(d);
        offered = dialog->TypeList->count();
        // Row 10 of the twelve offered types. Its stages put "Выполнение лабораторной работы" in
        // row 8, that is, stage 6.
        dialog->TypeList->setCurrentRow(10); // "Лабораторный практикум"
        return int(QDialog::Accepted);
    });
    s.command(MainCommands::StagesByLessonType)->trigger();
    QCOMPARE(offered, 12);
    QCOMPARE(cellText(*s.lt, 8, 1), QStringLiteral("Выполнение лабораторной работы"));
    QCOMPARE(s.w->titlePage->data().lessonType, QStringLiteral("Урок-путешествие"));
}

void TestPlanningCommands::badStageFiles_data()
{
    // Each row gives the bytes written over type 0's preset file and the reason the warning must
    // name.
    QTest::addColumn<QByteArray>("content"); // empty: the file is missing
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << "файл не найден";
    QTest::newRow("junk line") << QByteArray("Организационный момент | 1 | Цель\nчто-то не то\n")
                               << "строка 2: нет разделителя «|»";
    // Ten bytes past StagePresets::kMaxFileSize.
    QTest::newRow("too big") << QByteArray(StagePresets::kMaxFileSize + 10, '#') << "файл слишком большой";
}

// The table holds typed text, yet exactly one message appears: the warning. So the preset file is
// read before any replace question. The table and the undo state must stay as they were.
void TestPlanningCommands::badStageFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    Started s;
    QVERIFY(s.start());
    s.chooseLessonType(0);
    const QString path = s.presetPath(0);
    // QVERIFY on the removal requires that type 0's preset file exists after startup.
    QVERIFY(QFile::remove(path));
    if (!content.isEmpty())
        QVERIFY(TestEnv::writeFile(path, content));
    s.w->PageControl1->setCurrentIndex(1);
    QVERIFY(s.e->EditCell(3, 4));
    s.e->textCursor().insertText(QStringLiteral("Свой текст"));
    // Recorded so the final check shows that the failed command added no undo step.
    const bool couldUndo = s.e->canUndo();

    s.dialogs.messageAnswers = {QMessageBox::Ok};
    s.command(MainCommands::StagesByLessonType)->trigger();
    QCOMPARE(s.dialogs.messages.size(), 1);
    const FakeDialogs::MessageCall& m = s.dialogs.messages.constFirst();
    QCOMPARE(m.icon, Dialogs::Icon::Warning);
    QVERIFY2(m.text.contains(path) && m.text.contains(reason), qPrintable(m.text));
    QVERIFY(m.text.contains(QStringLiteral("Таблица не изменена.")));
    QCOMPARE(describe(*s.lt), QStringLiteral("1:Свой текст"));
    QCOMPARE(s.e->canUndo(), couldUndo);
}

// The first block starts with 40 stored and picks 90 in the strip. The second block shows that a
// stored 50 is not taken and the length falls back to 45.
void TestPlanningCommands::lessonLengthIsASetting()
{
    {
        Started s;
        // Stored before start(), so the strip reads 40 when the window starts.
        apptest::store(s.env, "LessonLength", QStringLiteral("40"));
        QVERIFY(s.start());
        QCOMPARE(s.strip()->lessonLength(), 40);
        QCOMPARE(s.strip()->TimeLabel->text(), QStringLiteral("Время: 0 из 40 мин"));
        // A length chosen in the strip is kept, and the stages are scaled to it.
        const int index = s.strip()->LengthBox->findData(90);
        s.strip()->LengthBox->setCurrentIndex(index);
        // In Qt, setCurrentIndex alone does not emit activated(), which is the user-choice signal.
        // The test emits it by hand so the choice gets stored.
        Q_EMIT s.strip()->LengthBox->activated(index);
        QCOMPARE(apptest::stored(s.env, "LessonLength"), QStringLiteral("90"));
        s.chooseLessonType(8); // "Комбинированный урок"
        s.command(MainCommands::StagesByLessonType)->trigger();
        // The stages of "Комбинированный урок" are scaled to fill 90 minutes. Stage 5 (row 7)
        // comes to 24 minutes.
        QTRY_COMPARE(s.strip()->TimeLabel->text(), QStringLiteral("Время: 90 из 90 мин"));
        QCOMPARE(cellText(*s.lt, 7, 1), QStringLiteral("Изучение нового материала"));
        QCOMPARE(cellText(*s.lt, 7, 2), QStringLiteral("24"));
    }
    {
        Started s;
        apptest::store(s.env, "LessonLength", QStringLiteral("50"));
        QVERIFY(s.start());
        QCOMPARE(s.strip()->lessonLength(), 45);
    }
}

// On a new card the check gives thirteen findings. goButton(n) belongs to finding n: 2 is the
// topic, 5 the developmental goals, 8 stage 1's time and 12 the communicative column.
void TestPlanningCommands::cardCheckOnANewCard()
{
    Started s;
    QVERIFY(s.start());
    s.command(MainCommands::CheckCard)->trigger();
    CardCheckWindow* window = s.w->lessonPlanning->checkWindow();
    QVERIFY(window->isVisible());
    QStringList texts;
    for (const CardFinding& f : window->findings())
        texts << f.text;
    const QStringList expected = {
        "Не выбран предмет: на титульном листе будет напечатано «название_предмета».",
        "Не выбран класс: на титульном листе будет напечатано «№№».",
        "Не указана тема урока.",
        "Не выбран тип урока: строки «Тип урока» на титульном листе не будет.",
        "Не указаны образовательные цели.",
        "Не указаны развивающие цели.",
        "Не указаны воспитательные цели.",
        "Этап 1: не указано название.",
        "Этап 1: не указано время.",
        "Не запланированы личностные УУД (столбец «Личностные»).",
        "Не запланированы регулятивные УУД (столбец «Регулятивные»).",
        "Не запланированы познавательные УУД (столбец «Познавательные»).",
        "Не запланированы коммуникативные УУД (столбец «Коммуникативные»).",
    };
    QCOMPARE(texts, expected);
    // The findings tree holds two more top-level items than there are findings.
    QCOMPARE(window->Findings->topLevelItemCount(), 2 + int(expected.size()));

    // "Перейти" on the topic: the title page with the focus in the field.
    window->goButton(2)->click();
    QCOMPARE(s.w->PageControl1->currentIndex(), 0);
    QCOMPARE(s.w->focusWidget(), s.w->findChild<QWidget*>(QStringLiteral("Edit1")));
    // On the purposes: the group's "Добавить".
    window->goButton(5)->click();
    QCOMPARE(s.w->focusWidget(),
             static_cast<QWidget*>(s.w->titlePage->addButton(TitlePageData::Developmental)));
    // On a stage's time: the table with the caret in the cell.
    window->goButton(8)->click();
    QCOMPARE(s.w->PageControl1->currentIndex(), 1);
    QVERIFY(s.e->isEditing());
    // Stage 1 is table row 3, and column 2 is its time.
    QCOMPARE(s.e->currentCell(), (rt::CellPos{3, 2}));
    window->goButton(12)->click();
    // The communicative UUD finding jumps to column 10 of stage 1's row.
    QCOMPARE(s.e->currentCell(), (rt::CellPos{3, 10}));
    // Nothing was changed by the check or the jumps.
    QVERIFY(s.w->card().Saved());

    // Checked again after the topic is typed, that finding is gone.
    s.w->titlePage->setTopic(QStringLiteral("Сила трения"));
    window->RecheckButton->click();
    // Typing the topic and rechecking drops only the "Не указана тема урока." finding, which
    // leaves twelve.
    QCOMPARE(window->findings().size(), expected.size() - 1);
    // A new card closes the window: its findings were about the old one.
    s.dialogs.defaultMessageAnswer = QMessageBox::No;
    s.command(MainCommands::New)->trigger();
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(TestPlanningCommands)
#include "tst_planningcommands.moc"
