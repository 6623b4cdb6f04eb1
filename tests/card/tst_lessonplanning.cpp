// The lesson planning aids on their own: the minutes a time cell holds, the
// time and УУД figures of a table with sub-stages, the strip that shows them,
// the stage files of the lesson types and their fill, the card check.

#include "LessonTableFixtures.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "card/CardCheck.h"
#include "card/LessonFigures.h"
#include "card/LessonMinutes.h"
#include "card/LessonPlanStrip.h"
#include "card/LessonPlanning.h"
#include "card/PhraseMenus.h"
#include "card/StagePresets.h"
#include "card/TitlePage.h"
#include "card/TitlePageLists.h"
#include "formats/PhraseListFile.h"
#include "platform/TextCodec.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/spelling/SpellEngine.h"
#include "richtext/spelling/SpellWords.h"
#include "richtext/widgets/TableEditor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

using namespace lessontest;
using Kind = LessonMinutes::Kind;

// Registers the enum with Qt's meta-type system, so that QTest::addColumn<Kind> and QFETCH can
// carry it through QVariant in the data-driven minutes test.
Q_DECLARE_METATYPE(LessonMinutes::Kind)

namespace {

// A lesson table on the shipped template whose start-up caret restore is
// out of the way.
struct Table
{
    // Stopping the timer before any step runs keeps a queued caret restore from firing later,
    // inside the QTRY_ loops that spin the event loop, and moving the caret or the editing state
    // the tests check.
    Table() { lt.TimerSetupCarretTable->stop(); }

    // Declared before lt because members are built in declaration order and lt takes a reference
    // to dialogs. Moving this line below lt would hand lt an object that has not been constructed
    // yet.
    FakeDialogs dialogs;
    LessonTable lt{dialogs};
    // Read from lt in its initializer, so it depends on lt being declared above it.
    rt::TableEditor* e = lt.RichViewEdit1;

    void setText(int row, int col, const QString& text) const
    {
        // std::max turns a negative lookup result into style 0, so the paragraph always gets a
        // usable text style index.
        const int style = e->styles()->findTextByName(QStringLiteral("MainAutoTableStyle"));
        // The cell's whole content is replaced by exactly one paragraph. An empty QString
        // therefore leaves a cell with an empty paragraph, which is how tests clear a name or a
        // time.
        e->setCellContent(row, col, {textParagraph(0, std::max(0, style), text)});
    }
    // Reads back the plain text of a cell through the fixture helper, so assertions compare
    // strings rather than paragraph structures.
    QString text(int row, int col) const { return cellText(lt, row, col); }
};

// Stages 1, 2 (two rows) and 3 with times "10", "3–5" (one merged cell for
// both rows of stage 2) and "пять".
bool loadThreeStages(Table& t)
{
    // Stage 1 lands on row 3, stage 2's two sub-rows on rows 4 and 5, and stage 3 on row 6. Every
    // row and column number used with this table below relies on that layout.
    if (!loadCard(t.lt, card({Stage{QStringLiteral("1"), {QStringLiteral("a")}},
                              Stage{QStringLiteral("2"), {QStringLiteral("b1"), QStringLiteral("b2")}},
                              Stage{QStringLiteral("3"), {QStringLiteral("c")}}})))
        return false;
    // Column 2 holds the time. Row 4 is the main cell of stage 2's merged time cell, so "3–5"
    // covers both of its sub-rows. The three times are read as 10 + 5 (upper end) + nothing, which
    // gives the 15 minutes the tests expect.
    t.setText(3, 2, QStringLiteral("10"));
    t.setText(4, 2, QStringLiteral("3–5"));
    t.setText(6, 2, QStringLiteral("пять"));
    return true;
}

// The bool result of readFile is dropped. Callers notice a failed read through the stage count
// they check, either non-empty or at least 7.
QList<StagePresets::Stage> shippedStages(int type)
{
    StagePresets reader;
    QList<StagePresets::Stage> stages;
    reader.readFile(TestEnv::stagedDataDir() + StagePresets::folderName() + QLatin1Char('/') +
                        StagePresets::types().at(type).fileName,
                    stages);
    return stages;
}

// Keeps only the message texts, in order, so a whole findings list can be compared against one
// QStringList.
QStringList texts(const QList<CardFinding>& findings)
{
    QStringList out;
    for (const CardFinding& f : findings)
        out << f.text;
    return out;
}

} // namespace

// QTest runs these slots in declaration order. Each *_data slot supplies the rows for the slot of
// the same name without the suffix.
class TestLessonPlanning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void minutes_data();
    void minutes();
    void figuresOfATableWithSubStages();
    void timeOfSubStagesWithTheirOwnCells();
    void stripFollowsTheTable();
    void stripGoesToAGroup();
    void stripLength();

    void presetLines_data();
    void presetLines();
    void presetFileFaults();
    void shippedPresets_data();
    void shippedPresets();
    void scaledMinutes_data();
    void scaledMinutes();
    void typeOfTheTitlePageField_data();
    void typeOfTheTitlePageField();
    void fillForEveryLessonType_data();
    void fillForEveryLessonType();
    void fillReplacesTheBodyAsOneUndoStep();
    void contentOfATable();

    void cardCheckFindings();
    void cardCheckOnAFilledCard();

    void shippedPhraseLists_data();
    void shippedPhraseLists();
    void shippedWordsPassTheSpellCheck_data();
    void shippedWordsPassTheSpellCheck();
};

// ---------------------------------------------------------------------------
// Minutes.

void TestLessonPlanning::minutes_data()
{
    // The minutes are expected in tenths. For example, "5,5" gives 55 and "1,25" (12.5 tenths)
    // rounds to 13.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("tenths");
    QTest::newRow("number") << "5" << Kind::Read << 50;
    QTest::newRow("with unit") << "5 мин" << Kind::Read << 50;
    QTest::newRow("unit with point") << "12 мин." << Kind::Read << 120;
    QTest::newRow("about") << "~5" << Kind::Read << 50;
    QTest::newRow("up to") << "до 7" << Kind::Read << 70;
    QTest::newRow("decimal comma") << "5,5" << Kind::Read << 55;
    QTest::newRow("decimal point") << "0.5" << Kind::Read << 5;
    QTest::newRow("decimal rounded") << "1,25" << Kind::Read << 13;
    // For a range, the upper end counts. Both dash kinds, a spaced em dash, "до", a reversed range
    // and an open range all come out as 5 minutes.
    QTest::newRow("en dash range") << "3–5" << Kind::Read << 50;
    QTest::newRow("hyphen range") << "3-5" << Kind::Read << 50;
    QTest::newRow("spaced em dash range") << "3 — 5 мин" << Kind::Read << 50;
    QTest::newRow("range with до") << "3 до 5" << Kind::Read << 50;
    QTest::newRow("range upside down") << "5-3" << Kind::Read << 50;
    QTest::newRow("open range") << "5–" << Kind::Read << 50;
    // A comma followed by a blank separates a list rather than a decimal part, so only the first
    // number is read. Likewise, only the first line of "2\n3" counts.
    QTest::newRow("list, not a fraction") << "5, 6" << Kind::Read << 50;
    QTest::newRow("text before") << "около 4 мин" << Kind::Read << 40;
    QTest::newRow("two lines") << "2\n3" << Kind::Read << 20;
    QTest::newRow("zero") << "0" << Kind::Read << 0;
    // Values above the limit are clamped to kMaxMinutes rather than rejected.
    QTest::newRow("huge") << "123456789" << Kind::Read << LessonMinutes::kMaxMinutes * 10;
    QTest::newRow("word") << "пять" << Kind::Unreadable << 0;
    QTest::newRow("text") << "по ходу урока" << Kind::Unreadable << 0;
    QTest::newRow("empty") << "" << Kind::Empty << 0;
    // A no-break space and line breaks count as blanks, giving Empty rather than Unreadable.
    QTest::newRow("blanks") << " \u00A0\n " << Kind::Empty << 0;
}

void TestLessonPlanning::minutes()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(int, tenths);
    // kind and tenths are compared separately, so an Unreadable or Empty row must also report 0
    // tenths.
    const LessonMinutes m = LessonMinutes::parse(text);
    QCOMPARE(m.kind, kind);
    QCOMPARE(m.tenths, tenths);
}

// ---------------------------------------------------------------------------
// Figures and the strip.

void TestLessonPlanning::figuresOfATableWithSubStages()
{
    Table t;
    QVERIFY(loadThreeStages(t));
    // Planned results: personal in the second row of stage 2 only, cognitive
    // in stage 3; a blank cell does not count.
    t.setText(5, 7, QStringLiteral("Проявляют интерес"));
    // Stage 3 gets a text in column 9, and stage 1's column 8 gets only blanks. The blanks must
    // not mark that column's group as planned.
    t.setText(6, 9, QStringLiteral("Анализируют"));
    t.setText(3, 8, QStringLiteral("  "));

    // Figures for a 45-minute lesson. Stage 2 starts at row 4 and spans 2 rows, while stages 1 and
    // 3 span one row each.
    const LessonFigures f = LessonFigures::of(*t.e, 45);
    QCOMPARE(f.stages.size(), 3);
    QCOMPARE(f.stages.at(1).row, 4);
    QCOMPARE(f.stages.at(1).rows, 2);
    // The merged time cell of stage 2 counts once, at its upper end.
    QCOMPARE(f.stages.at(1).tenths, 50);
    // 10 minutes from stage 1 plus 5 from stage 2's merged cell make 15 minutes (150 tenths).
    // Stage 3's "пять" adds nothing and is reported as unreadable rather than as missing.
    QCOMPARE(f.totalTenths, 150);
    QCOMPARE(f.timeText(), QStringLiteral("Время: 15 из 45 мин"));
    QCOMPARE(f.stages.at(2).time, Kind::Unreadable);
    QCOMPARE(f.unreadableTimes(), QStringList{QStringLiteral("3 («пять»)")});
    QVERIFY(f.stagesWithoutTime().isEmpty());
    // One entry per group, holding the first row where that group is planned, or -1 if none. Entry
    // 0 is row 5 (column 7 in stage 2's second sub-row), entry 2 is row 6 (column 9), and the
    // blank-only column gives -1.
    QCOMPARE(f.groupRow, (std::array<int, 4>{5, -1, 6, -1}));
    // 45 − 15 = 30 minutes left undistributed.
    QVERIFY(f.timeToolTip().contains(QStringLiteral("Не распределено: 30 мин")));
    QVERIFY(f.timeToolTip().contains(QStringLiteral("не прочитано как минуты: этап 3 («пять»)")));

    // Over the lesson's length.
    const LessonFigures short35 = LessonFigures::of(*t.e, 10);
    // With a 10-minute lesson, the same 15 minutes are 5 minutes (50 tenths) over.
    QCOMPARE(short35.overTenths(), 50);
    QVERIFY(short35.timeToolTip().contains(QStringLiteral("Больше длительности урока на 5 мин")));
}

void TestLessonPlanning::timeOfSubStagesWithTheirOwnCells()
{
    // A card whose sub-stages keep a time cell of their own (not merged):
    // each adds up; a stage with no time at all is named.
    rt::Document doc = card({Stage{QStringLiteral("1"), {QStringLiteral("a"), QStringLiteral("b")}},
                             Stage{QStringLiteral("2"), {QStringLiteral("c")}},
                             Stage{QStringLiteral("7"), {QStringLiteral("d")}}});
    // Un-merges stage 1's time cell: the upper cell covers one row again, and the cell it covered
    // becomes a fresh cell of its own.
    rt::Table& table = doc.body.front().table();
    table.at(3, 2).rowSpan = 1;
    table.at(4, 2) = rt::Cell{};
    table.at(3, 2).body = {textParagraph(1, 0, QStringLiteral("2,5"))};
    table.at(4, 2).body = {textParagraph(1, 0, QStringLiteral("4"))};
    Table t;
    QVERIFY(loadCard(t.lt, doc));
    const LessonFigures f = LessonFigures::of(*t.e, 40);
    // 2,5 + 4 = 6,5 minutes (65 tenths) from stage 1's two cells. Stages 2 and 7 have empty time
    // cells, so they are named by the number in their first column, not by their position.
    QCOMPARE(f.totalTenths, 65);
    QCOMPARE(f.timeText(), QStringLiteral("Время: 6,5 из 40 мин"));
    QCOMPARE(f.stagesWithoutTime(), (QStringList{QStringLiteral("2"), QStringLiteral("7")}));
    QCOMPARE(f.withoutTimeText(), QStringLiteral("без времени: этапы 2, 7"));
}

void TestLessonPlanning::stripFollowsTheTable()
{
    Table t;
    QVERIFY(loadThreeStages(t));
    // The strip reads the table it is given at construction. The first assertions show it has
    // figures before any edit.
    LessonPlanStrip strip(t.lt);
    strip.show();
    QCOMPARE(strip.TimeLabel->text(), QStringLiteral("Время: 15 из 45 мин"));
    QVERIFY(strip.MissingLabel->text().isEmpty());
    QVERIFY(strip.TimeLabel->toolTip().contains(QStringLiteral("«пять»")));

    // Typing a time: the figure follows, and goes red over the length.
    QVERIFY(t.e->EditCell(6, 2));
    QTextCursor c = t.e->textCursor();
    c.select(QTextCursor::Document);
    c.insertText(QStringLiteral("40"));
    // QTRY_ polls while running the event loop, because the strip may update after the edit
    // returns rather than at once.
    QTRY_COMPARE(strip.TimeLabel->text(), QStringLiteral("Время: 55 из 45 мин"));
    QVERIFY(strip.TimeLabel->styleSheet().contains(QStringLiteral("color")));
    QVERIFY(strip.TimeLabel->toolTip().contains(QStringLiteral("Больше длительности урока на 10 мин")));

    // Removing a time names the stage.
    c.select(QTextCursor::Document);
    // With stage 3's time emptied, the total is back to 15. The stage now counts as missing rather
    // than unreadable, and the over-length colour is dropped.
    c.removeSelectedText();
    QTRY_COMPARE(strip.TimeLabel->text(), QStringLiteral("Время: 15 из 45 мин"));
    QCOMPARE(strip.MissingLabel->text(), QStringLiteral("без времени: этап 3"));
    QVERIFY(!strip.TimeLabel->styleSheet().contains(QStringLiteral("color")));

    // The group marks follow typing.
    QToolButton* regulative = strip.GroupButtons[LessonFigures::Regulative];
    // The regulative column (8) is blank in every stage, so its button ends with the dash mark.
    QVERIFY(regulative->text().endsWith(QStringLiteral("—")));
    // Row 5, column 8: stage 2's second sub-row in the regulative column. One typed word marks the
    // group as planned, and the undo at 460 unmarks it.
    QVERIFY(t.e->EditCell(5, 8));
    t.e->textCursor().insertText(QStringLiteral("Планируют"));
    QTRY_VERIFY(regulative->text().endsWith(QStringLiteral("✓")));
    QCOMPARE(regulative->text(), QStringLiteral("Р ✓"));
    t.e->undo();
    QTRY_COMPARE(regulative->text(), QStringLiteral("Р —"));

    // A new card's table replaces the old: the strip counts it.
    QVERIFY(t.lt.loadTemplate(shippedTemplate()));
    QVERIFY(t.lt.PrepareFreshTable());
    QTRY_COMPARE(strip.TimeLabel->text(), QStringLiteral("Время: 0 из 45 мин"));
    QCOMPARE(strip.MissingLabel->text(), QStringLiteral("без времени: этап 1"));
}

void TestLessonPlanning::stripGoesToAGroup()
{
    Table t;
    QVERIFY(loadThreeStages(t));
    t.setText(5, 7, QStringLiteral("Проявляют интерес"));
    // Marks the table clean after setup, so the isClean check at the end tests only what the
    // button clicks did.
    t.e->setClean();
    LessonPlanStrip strip(t.lt);
    strip.show();
    // Planned nowhere: the first stage's cell of the column.
    strip.GroupButtons[LessonFigures::Communicative]->click();
    QVERIFY(t.e->isEditing());
    QCOMPARE(t.e->currentCell(), (rt::CellPos{3, 10}));
    // Planned: where it first is.
    strip.GroupButtons[LessonFigures::Personal]->click();
    QCOMPARE(t.e->currentCell(), (rt::CellPos{5, 7}));
    // Going there changes nothing.
    QVERIFY(t.e->isClean());
}

void TestLessonPlanning::stripLength()
{
    Table t;
    QVERIFY(loadThreeStages(t));
    LessonPlanStrip strip(t.lt);
    QSignalSpy chosen(&strip, &LessonPlanStrip::lessonLengthChosen);
    strip.setLessonLength(40);
    QCOMPARE(strip.TimeLabel->text(), QStringLiteral("Время: 15 из 40 мин"));
    QCOMPARE(strip.LengthBox->currentText(), QStringLiteral("40 мин"));
    // A length the program does not offer falls back to 45.
    strip.setLessonLength(50);
    QCOMPARE(strip.lessonLength(), 45);
    QCOMPARE(chosen.count(), 0);
    // The user's choice is reported.
    QCOMPARE(strip.LengthBox->count(), 5);
    strip.LengthBox->setCurrentIndex(4);
    // setCurrentIndex alone does not emit QComboBox::activated, which Qt emits only for user
    // choices, so the test emits it to stand for the user. Entry 4 is 90 minutes.
    Q_EMIT strip.LengthBox->activated(4);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 90);
    QCOMPARE(strip.TimeLabel->text(), QStringLiteral("Время: 15 из 90 мин"));
}

// ---------------------------------------------------------------------------
// Stage files.

void TestLessonPlanning::presetLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: read
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("minutes");

    // Fields are separated by '|', and blanks around them are dropped. The goal field may be
    // empty.
    const QByteArray two = "Организационный момент | 2 | Настроить на работу\n"
                           "Рефлексия|3 мин|\n";
    const QStringList names = {QStringLiteral("Организационный момент"), QStringLiteral("Рефлексия")};
    QTest::newRow("plain") << two << QString() << names << QList<int>{2, 3};
    // A UTF-8 BOM, '#' comment lines, blank lines and CR LF endings are all skipped. The names
    // read must still equal the plain case.
    QTest::newRow("comments, blanks, CR LF, BOM")
        << QByteArray("\xEF\xBB\xBF# этапы\r\n\r\n  Организационный момент|2|x\r\n   \r\nРефлексия | 3 |\r\n")
        << QString() << names << QList<int>{2, 3};
    QTest::newRow("Windows-1251") << TextCodec::toWindows1251(QString::fromUtf8(two)) << QString() << names
                                  << QList<int>{2, 3};
    QTest::newRow("no goal field") << QByteArray("Рефлексия | 3\n") << QString()
                                   << QStringList{QStringLiteral("Рефлексия")} << QList<int>{3};
    // Only the first two bars split fields, so further bars stay inside the goal and the line
    // still reads.
    QTest::newRow("bar in the goal") << QByteArray("Этап | 3 | цель | ещё\n") << QString()
                                     << QStringList{QStringLiteral("Этап")} << QList<int>{3};
    QTest::newRow("no separator") << QByteArray("Организационный момент 2\n") << "строка 1: нет разделителя"
                                  << QStringList() << QList<int>();
    QTest::newRow("minutes in words")
        << QByteArray("# x\nЭтап | пять | цель\n") << "строка 2: время этапа «пять» — не целое число минут"
        << QStringList() << QList<int>();
    QTest::newRow("no minutes") << QByteArray("Этап | | цель\n") << "строка 1: не указано время этапа"
                                << QStringList() << QList<int>();
    QTest::newRow("no name") << QByteArray("Этап|1|\n | 2 | цель\n") << "строка 2: нет названия этапа"
                             << QStringList() << QList<int>();
    // 301 minutes is over the per-stage limit.
    QTest::newRow("too many minutes")
        << QByteArray("Этап | 301 |\n") << "строка 1: у этапа 301 мин" << QStringList() << QList<int>();
    QTest::newRow("long name") << QByteArray(QByteArray(400, 'a') + "|1|\n")
                               << "строка 1: название этапа длиннее" << QStringList() << QList<int>();
    QTest::newRow("control characters")
        << QByteArray("Этап\x01 | 1 |\n") << "строка 1: в строке есть управляющие" << QStringList()
        << QList<int>();
    // The explicit length of 11 keeps the embedded zero bytes. Built from a plain char pointer,
    // the QByteArray would stop at the first zero.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << "это не текстовый файл"
                            << QStringList() << QList<int>();
    QTest::newRow("only comments") << QByteArray("# nothing\n\n") << "в файле нет ни одного этапа"
                                   << QStringList() << QList<int>();
    QTest::newRow("all zero") << QByteArray("А | 0 |\nБ | 0 |\n") << "у всех этапов время 0 мин"
                              << QStringList() << QList<int>();
    QByteArray many;
    // i runs from 0 to kMaxStages inclusive, which writes one stage more than allowed. The message
    // expected below ties that limit to 40.
    for (int i = 0; i <= StagePresets::kMaxStages; ++i)
        many += "Этап | 1 |\n";
    QTest::newRow("too many stages") << many << "в файле больше 40 этапов" << QStringList() << QList<int>();
}

void TestLessonPlanning::presetLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, minutes);
    StagePresets reader;
    // A sentinel list. If a read fails, the output must come back unchanged rather than partly
    // filled or cleared.
    const QList<StagePresets::Stage> before = {{QStringLiteral("untouched"), 1, QString()}};
    QList<StagePresets::Stage> stages = before;
    const bool ok = reader.read(bytes, stages);
    if (!error.isEmpty()) {
        QVERIFY(!ok);
        // Error messages are matched by prefix, since some go on with details. The full text is
        // printed when the check fails.
        QVERIFY2(reader.errorString().startsWith(error), qPrintable(reader.errorString()));
        QCOMPARE(stages, before);
        return;
    }
    QVERIFY2(ok, qPrintable(reader.errorString()));
    QStringList gotNames;
    QList<int> gotMinutes;
    for (const auto& s : stages) {
        gotNames << s.name;
        gotMinutes << s.minutes;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotMinutes, minutes);
}

void TestLessonPlanning::presetFileFaults()
{
    TestEnv env(false);
    StagePresets reader;
    QList<StagePresets::Stage> stages;
    // A file that does not exist gives "файл не найден" as the whole message.
    QVERIFY(!reader.readFile(env.path(QStringLiteral("нет.txt")), stages));
    QCOMPARE(reader.errorString(), QStringLiteral("файл не найден"));

    const QString big = env.path(QStringLiteral("big.txt"));
    // One byte over kMaxFileSize. The bytes are all '#', so parsed as text the file would be only
    // comments. The "too big" message shows the size is checked before the content.
    QVERIFY(TestEnv::writeFile(big, QByteArray(StagePresets::kMaxFileSize + 1, '#')));
    QVERIFY(!reader.readFile(big, stages));
    QVERIFY(reader.errorString().startsWith(QStringLiteral("файл слишком большой")));

    const QString locked = env.path(QStringLiteral("locked.txt"));
    QVERIFY(TestEnv::writeFile(locked, "Этап | 1 |\n"));
    // Clearing every permission should make the file unreadable. Where the open still succeeds, as
    // for a user who can read any file, the case is skipped because it cannot fail.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    if (QFile(locked).open(QIODevice::ReadOnly))
        QSKIP("running as a user who reads every file");
    QVERIFY(!reader.readFile(locked, stages));
    QVERIFY(reader.errorString().startsWith(QStringLiteral("файл не открывается")));
    // stages was empty before this call and must stay empty after a failed open.
    QVERIFY(stages.isEmpty());
}

void TestLessonPlanning::shippedPresets_data()
{
    QTest::addColumn<int>("type");
    // One row per lesson type, named after its stage file.
    for (int i = 0; i < StagePresets::kTypeCount; ++i)
        QTest::newRow(qPrintable(StagePresets::types().at(i).fileName)) << i;
}

void TestLessonPlanning::shippedPresets()
{
    QFETCH(int, type);
    const QList<StagePresets::Stage> stages = shippedStages(type);
    // Every shipped stage file needs at least 7 stages, each with a goal and a positive time.
    QVERIFY(stages.size() >= 7);
    int sum = 0;
    for (const auto& s : stages) {
        QVERIFY2(!s.goal.isEmpty(), qPrintable(s.name));
        QVERIFY(s.minutes > 0);
        sum += s.minutes;
    }
    // Written for a 45-minute lesson; every lesson starts organised and
    // ends with the homework.
    QCOMPARE(sum, 45);
    QVERIFY(stages.constFirst().name.startsWith(QStringLiteral("Организационный момент")));
    QCOMPARE(stages.constLast().name, QStringLiteral("Домашнее задание"));
}

void TestLessonPlanning::scaledMinutes_data()
{
    QTest::addColumn<QList<int>>("minutes");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("same length") << QList<int>{1, 2, 5, 37} << 45 << QList<int>{1, 2, 5, 37};
    QTest::newRow("double lesson") << QList<int>{1, 2, 5, 37} << 90 << QList<int>{2, 4, 10, 74};
    // Scaled exactly, 35/45 of each time would be 0.78, 1.56, 3.89 and 28.78. The expected row
    // keeps every non-zero stage at one minute at least and still sums to 35.
    QTest::newRow("shorter, one-minute floor") << QList<int>{1, 2, 5, 37} << 35 << QList<int>{1, 1, 4, 29};
    // 10/3 is 3.33 for each stage. Flooring gives 3 + 3 + 3 = 9, and the one minute left goes to
    // the first stage.
    QTest::newRow("largest remainders") << QList<int>{1, 1, 1} << 10 << QList<int>{4, 3, 3};
    QTest::newRow("zero stays zero") << QList<int>{0, 5, 5} << 40 << QList<int>{0, 20, 20};
    // Four one-minute stages share 3 minutes, so the last gets 0. The sum never exceeds the
    // length.
    QTest::newRow("more stages than minutes") << QList<int>{1, 1, 1, 1} << 3 << QList<int>{1, 1, 1, 0};
}

void TestLessonPlanning::scaledMinutes()
{
    QFETCH(QList<int>, minutes);
    QFETCH(int, length);
    QFETCH(QList<int>, expected);
    QList<StagePresets::Stage> stages;
    for (int m : minutes)
        stages.append({QStringLiteral("этап"), m, QString()});
    QCOMPARE(StagePresets::scaledMinutes(stages, length), expected);
}

void TestLessonPlanning::typeOfTheTitlePageField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("type");
    const QStringList items = TitlePageLists::lessonTypes();
    // Every item of the title page's lesson-type list maps to the type with its own index.
    for (int i = 0; i < items.size(); ++i)
        QTest::newRow(qPrintable(QStringLiteral("item %1").arg(i + 1))) << items.at(i) << i;
    // The item text without trailing blanks, and in other letter case, still matches. The prompt,
    // a typed type and an empty field give -1.
    QTest::newRow("without the trailing blanks") << "Урок усвоения новых знаний" << 0;
    QTest::newRow("other letter case") << "контрольный урок" << 5;
    QTest::newRow("prompt") << TitlePageData::LessonTypePrompt << -1;
    QTest::newRow("typed") << "Урок-путешествие" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestLessonPlanning::typeOfTheTitlePageField()
{
    QFETCH(QString, field);
    QFETCH(int, type);
    QCOMPARE(StagePresets::typeOf(field), type);
    QCOMPARE(StagePresets::types().size(), StagePresets::kTypeCount);
}

void TestLessonPlanning::fillForEveryLessonType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    for (int i = 0; i < StagePresets::kTypeCount; ++i) {
        // Lengths are cycled through the strip's offered lengths by type index, so the rows cover
        // several lesson lengths, not only 45.
        const int length = LessonPlanStrip::lessonLengths().at(i % LessonPlanStrip::lessonLengths().size());
        QTest::newRow(qPrintable(StagePresets::typeName(i) + QStringLiteral(", %1 мин").arg(length)))
            << i << length;
    }
}

void TestLessonPlanning::fillForEveryLessonType()
{
    QFETCH(int, type);
    QFETCH(int, length);
    const QList<StagePresets::Stage> stages = shippedStages(type);
    QVERIFY(!stages.isEmpty());
    Table t;
    QVERIFY(t.lt.loadTemplate(shippedTemplate()));
    QVERIFY(t.lt.PrepareFreshTable());
    // The fresh table starts with no undo history. That lets the later undo be shown to be exactly
    // one step.
    QVERIFY(!t.e->canUndo());

    // The scaled minutes sum to the chosen length, which is why the figure below reads "length of
    // length" with no stage missing time.
    LessonPlanning::fillStages(t.lt, stages, StagePresets::scaledMinutes(stages, length));
    QCOMPARE(t.e->rowCount(), LessonTable::kHeaderRows + int(stages.size()));
    for (int i = 0; i < stages.size(); ++i) {
        const int row = LessonTable::kHeaderRows + i;
        QCOMPARE(t.text(row, 0), QString::number(i + 1));
        QCOMPARE(t.text(row, 1), stages.at(i).name);
        QCOMPARE(t.text(row, 3), stages.at(i).goal);
        // Each stage gets a one-row number cell in column 0, with no merge left over from the
        // template.
        QVERIFY(t.e->isMainCell(row, 0) && t.e->rowSpan(row, 0) == 1);
    }
    const LessonFigures f = LessonFigures::of(*t.e, length);
    QCOMPARE(f.timeText(), QStringLiteral("Время: %1 из %1 мин").arg(length));
    QVERIFY(f.stagesWithoutTime().isEmpty());
    // The time is centred like the column's other cells; the caret is where
    // the teacher goes on: the first stage's teacher activity.
    QCOMPARE(t.e->cellContent(3, 2).at(0).paragraph().paraNo, 1);
    QCOMPARE(t.e->currentCell(), (rt::CellPos{3, 4}));

    // One undo step brings the fresh table back.
    QVERIFY(t.e->canUndo());
    t.e->undo();
    // One undo returns to the fresh table's single empty stage, and no further undo is left.
    QCOMPARE(describe(t.lt), QStringLiteral("1:_"));
    QVERIFY(t.text(3, 1).isEmpty());
    QVERIFY(!t.e->canUndo());
    t.e->redo();
    QCOMPARE(t.e->rowCount(), LessonTable::kHeaderRows + int(stages.size()));
}

void TestLessonPlanning::fillReplacesTheBodyAsOneUndoStep()
{
    Table t;
    QVERIFY(loadThreeStages(t));
    // Marks the clean point, so the undo at 748 can be shown to land exactly on it again.
    t.e->setClean();
    const rt::Document before = t.e->toDocument();
    // Filling must report the change through contentChanged, just as typing does.
    QSignalSpy changed(&t.lt, &LessonTable::contentChanged);
    const QList<StagePresets::Stage> stages = {{QStringLiteral("Первый"), 20, QStringLiteral("Цель")},
                                               {QStringLiteral("Второй"), 25, QString()}};
    // Two stages replace the three loaded ones. The empty goal of "Второй" must leave column 3
    // empty.
    LessonPlanning::fillStages(t.lt, stages, {20, 25});
    QCOMPARE(describe(t.lt), QStringLiteral("1:_ 2:_"));
    QCOMPARE(t.text(4, 1), QStringLiteral("Второй"));
    QCOMPARE(t.text(4, 2), QStringLiteral("25"));
    QVERIFY(t.text(4, 3).isEmpty());
    QVERIFY(!changed.isEmpty());
    QVERIFY(!t.e->isClean());
    t.e->undo();
    // One undo restores the whole old body, including the merged time cell and "пять", and the
    // clean state.
    QCOMPARE(describe(t.lt), QStringLiteral("1:a 2x2:b1,b2 3:c"));
    QCOMPARE(t.text(6, 2), QStringLiteral("пять"));
    QVERIFY(t.e->isClean());
    QVERIFY(t.e->toDocument().body == before.body);
}

void TestLessonPlanning::contentOfATable()
{
    Table t;
    QVERIFY(t.lt.loadTemplate(shippedTemplate()));
    QVERIFY(t.lt.PrepareFreshTable());
    // A fresh table has no content. After SpeedButton1Click, row 4 is written: blanks in column 5
    // still count as nothing, and a word in column 6 does.
    QVERIFY(!LessonPlanning::hasContent(*t.e));
    t.lt.SpeedButton1Click();
    // Stage numbers alone are no content, blanks neither.
    t.setText(4, 5, QStringLiteral("  "));
    QVERIFY(!LessonPlanning::hasContent(*t.e));
    t.setText(4, 6, QStringLiteral("Фронтальная"));
    QVERIFY(LessonPlanning::hasContent(*t.e));
}

// ---------------------------------------------------------------------------
// Card check.

void TestLessonPlanning::cardCheckFindings()
{
    TitlePage page;
    // The title page is reset first. Class and topic stay unset, the educational group gets one
    // real row and one left at the prompt, the developmental group gets none, and "other
    // equipment" is ticked with nothing named.
    page.resetAll();
    page.setSubject(QStringLiteral("Математика"));
    page.setLessonType(TitlePageLists::lessonTypes().at(0));
    page.appendRow(TitlePageData::Educational, QStringLiteral("Закрепить"));
    page.appendRow(TitlePageData::Educational, TitlePageData::RowPrompt);
    page.appendRow(TitlePageData::Upbringing, TitlePageData::RowPrompt);
    page.setOtherEquipment(true);
    QSignalSpy pageChanged(&page, &TitlePage::changed);

    Table t;
    QVERIFY(loadThreeStages(t));
    // In the table, stage 2 loses its name and its time, and stage 3 keeps "пять". Only columns 7
    // and 9 get planned results. The stage times then total 10 minutes, 35 under 45.
    t.setText(3, 1, QStringLiteral("Организационный момент"));
    t.setText(4, 1, QString());
    t.setText(6, 1, QStringLiteral("Рефлексия"));
    t.setText(4, 2, QString());
    // "Превет" at the start of the cell, "превет" at offset 8, and "превет" again in row 5. The
    // two lowercase ones become one finding that counts one more occurrence.
    t.setText(3, 4, QStringLiteral("Превет, превет и пока"));
    t.setText(5, 5, QStringLiteral("Слушают превет"));
    t.setText(3, 7, QStringLiteral("Проявляют интерес"));
    t.setText(5, 9, QStringLiteral("Анализируют"));
    t.e->setClean();

    rt::SpellChecker spell;
    spell.load(TestEnv::stagedDataDir(), QString());
    CardCheck check(page, *t.e);
    check.setSpellChecker(&spell);
    check.setLessonLength(45);
    const QList<CardFinding> findings = check.run();
    // Checked after run, because spelling findings exist only when the dictionary loaded. Without
    // it the expected list could not match.
    if (spell.state() != rt::SpellChecker::State::Ready)
        QSKIP("the Russian dictionary is not installed");

    const QStringList expected = {
        "Не выбран класс: на титульном листе будет напечатано «№№».",
        "Не указана тема урока.",
        "Образовательные цели: строка 2 не заполнена.",
        "Не указаны развивающие цели.",
        "Не указаны воспитательные цели.",
        "Отмечено «Другое (дополнительное)» оборудование, но не указано, какое.",
        "Этап 2: не указано название.",
        "Этап 2: не указано время.",
        "Этап 3: время «пять» не прочитано как число минут.",
        "На этапы отведено 10 мин — на 35 мин меньше длительности урока (45 мин).",
        "Не запланированы регулятивные УУД (столбец «Регулятивные»).",
        "Не запланированы коммуникативные УУД (столбец «Коммуникативные»).",
        "«Превет» — этап 1, «Деятельность учителя»",
        "«превет» — этап 1, «Деятельность учителя» (и ещё 1 раз)",
    };
    QCOMPARE(texts(findings), expected);

    // Where "Перейти" goes.
    QCOMPARE(findings.at(0).field.data(), page.findChild<QWidget*>(QStringLiteral("ComboBox2")));
    QCOMPARE(findings.at(2).field.data(),
             static_cast<QWidget*>(page.rowField(TitlePageData::Educational, 1)));
    QCOMPARE(findings.at(3).field.data(),
             static_cast<QWidget*>(page.addButton(TitlePageData::Developmental)));
    QCOMPARE(findings.at(4).field.data(), static_cast<QWidget*>(page.rowField(TitlePageData::Upbringing, 0)));
    // Table findings carry a cell. Stage 2's missing time is at (4, 2), and the unplanned
    // communicative group is at its column 10 in the first stage row 3.
    QCOMPARE(findings.at(7).row, 4);
    QCOMPARE(findings.at(7).col, 2);
    QCOMPARE(findings.at(11).row, 3);
    QCOMPARE(findings.at(11).col, 10);
    QCOMPARE(findings.at(13).part, CardFinding::Part::Spelling);
    QCOMPARE(findings.at(13).row, 3);
    // The spelling finding marks "превет" at offset 8, length 6, in stage 1's teacher-activity
    // cell.
    QCOMPARE(findings.at(13).from, 8);
    QCOMPARE(findings.at(13).length, 6);

    // The check changed nothing.
    QVERIFY(t.e->isClean());
    QVERIFY(pageChanged.isEmpty());
    QVERIFY(!t.e->isEditing());
}

void TestLessonPlanning::cardCheckOnAFilledCard()
{
    TitlePage page;
    page.resetAll();
    page.setSubject(QStringLiteral("Физика"));
    page.setSchoolClass(QStringLiteral("7"));
    page.setTopic(QStringLiteral("Сила трения"));
    page.setLessonType(TitlePageLists::lessonTypes().at(0));
    for (int g = 0; g < 3; ++g)
        page.appendRow(TitlePageData::Group(g), TitlePageLists::rowItems(TitlePageData::Group(g)).at(1));
    Table t;
    QVERIFY(t.lt.loadTemplate(shippedTemplate()));
    QVERIFY(t.lt.PrepareFreshTable());
    // Type 0's stages are scaled to 40 minutes, and each group gets text in row 5 of its own
    // column. The check should then find nothing.
    LessonPlanning::fillStages(t.lt, shippedStages(0), StagePresets::scaledMinutes(shippedStages(0), 40));
    for (int g = 0; g < LessonFigures::kGroupCount; ++g)
        t.setText(5, LessonFigures::groupColumn(g), QStringLiteral("Работают"));
    CardCheck check(page, *t.e);
    check.setLessonLength(40);
    QCOMPARE(texts(check.run()), QStringList());
    // Five minutes off is within the tolerance, six are not.
    check.setLessonLength(45);
    // At 45, the 5-minute gap is within the tolerance and nothing is reported. At 46, the 6-minute
    // gap is.
    QCOMPARE(texts(check.run()), QStringList());
    check.setLessonLength(46);
    QCOMPARE(texts(check.run()),
             QStringList{
                 QStringLiteral("На этапы отведено 40 мин — на 6 мин меньше длительности урока (46 мин).")});
}

// ---------------------------------------------------------------------------
// What the installation ships.

void TestLessonPlanning::shippedPhraseLists_data()
{
    QTest::addColumn<QString>("file");
    // One row per phrase menu list, named by its file name.
    for (const PhraseMenus::List& list : PhraseMenus::lists())
        QTest::newRow(list.fileName) << QString::fromLatin1(list.fileName);
}

void TestLessonPlanning::shippedPhraseLists()
{
    QFETCH(QString, file);
    QStringList phrases;
    PhraseListFile reader;
    QVERIFY2(reader.readFile(TestEnv::stagedDataDir() + QStringLiteral("Menu/") + file, phrases),
             qPrintable(reader.errorString()));
    const QString separator = QStringLiteral("-");
    QStringList real;
    for (int i = 0; i < phrases.size(); ++i) {
        const QString& p = phrases.at(i);
        if (p == separator) {
            // Separators divide groups: none at the ends, never two in a row.
            QVERIFY(i > 0 && i + 1 < phrases.size() && phrases.at(i + 1) != separator);
            continue;
        }
        // Each phrase must be non-empty, have no surrounding blanks, and appear only once in its
        // file.
        QVERIFY2(!p.trimmed().isEmpty() && p == p.trimmed(), qPrintable(file));
        QVERIFY2(!real.contains(p), qPrintable(QStringLiteral("twice: ") + p));
        real << p;
    }
    QVERIFY2(real.size() >= 40, qPrintable(QStringLiteral("%1 phrases").arg(real.size())));
    QVERIFY(phrases.count(separator) >= 4);
}

void TestLessonPlanning::shippedWordsPassTheSpellCheck_data()
{
    QTest::addColumn<QStringList>("texts");
    for (int type = 0; type < StagePresets::kTypeCount; ++type) {
        QStringList texts;
        for (const StagePresets::Stage& s : shippedStages(type))
            texts << s.name << s.goal;
        QTest::newRow(qPrintable(StagePresets::types().at(type).fileName)) << texts;
    }
    for (const PhraseMenus::List& list : PhraseMenus::lists()) {
        QStringList phrases;
        // The read result is dropped here. An unreadable list gives an empty row, which the size
        // check at 933 rejects.
        PhraseListFile().readFile(
            TestEnv::stagedDataDir() + QStringLiteral("Menu/") + QLatin1String(list.fileName), phrases);
        QTest::newRow(list.fileName) << phrases;
    }
    // What the strip and the check write themselves.
    QStringList own;
    for (int g = 0; g < LessonFigures::kGroupCount; ++g)
        own << LessonFigures::groupName(g);
    // Adds the group names and the first lesson type's item, which the strip and the check write
    // on their own.
    own << StagePresets::types().constFirst().item;
    QTest::newRow("strip") << own;
}

void TestLessonPlanning::shippedWordsPassTheSpellCheck()
{
    QFETCH(QStringList, texts);
    QVERIFY(texts.size() > 1);
    const QString data = TestEnv::stagedDataDir();
    rt::SpellEngine engine;
    // The dictionaries and the program's own word list ("programdic.lst"),
    // nothing of the user's.
    engine.load(data, data + QStringLiteral("programdic.lst"));
    if (!engine.dictionaryNames().contains(QStringLiteral("ru_RU")))
        QSKIP("the Russian dictionary is not installed");
    QStringList rejected;
    // Each text is split into words, and each word the engine rejects is collected once. All of
    // them are listed in the failure message.
    for (const QString& text : std::as_const(texts)) {
        for (const rt::SpellWord& w : rt::SpellWords::split(text)) {
            if (!engine.isValid(w.text) && !rejected.contains(w.text))
                rejected << w.text;
        }
    }
    QVERIFY2(rejected.isEmpty(),
             qPrintable(QStringLiteral("not accepted: ") + rejected.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestLessonPlanning)
#include "tst_lessonplanning.moc"
