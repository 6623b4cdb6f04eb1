/*
 * Tests the Main.xml title page format. MainXml::lines gives the ordered text lines of a
 * TitlePageData, write encodes them with CRLF endings as Windows-1251, or as UTF-8 with a
 * byte-order mark when needed, and read parses bytes back into a page. Cases cover exact line
 * order, the choice of encoding, lossless round trips, purpose groups dropping prompt rows,
 * equipment and "other" handling, and values that look like closing lines. Others check line
 * breaks inside values, foreign line endings, damaged input that must leave the target untouched,
 * device lists cut off at end of file, and date parsing.
 */
#include "common/TitlePageSamples.h"
#include "formats/MainXml.h"
#include "platform/TextCodec.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TD = TitlePageData;

namespace {

// Rows holding this prompt text count as unfilled and are left out when a group is written.
const QString Prompt = TD::RowPrompt;

// Appends CRLF after each line and encodes the text as Windows-1251 where possible, else UTF-8, to
// build inputs by hand.
QByteArray crlf(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines)
        text += l + u"\r\n"_s;
    return TextCodec::encodeAnsiOrUtf8(text);
}

// Writes then reads a page; on failure it warns and returns a default page, so the caller's
// comparison fails visibly.
TD readBack(const TD& d)
{
    TD back;
    QString error;
    if (!MainXml::read(MainXml::write(d), back, &error))
        qWarning("read failed: %s", qPrintable(error));
    return back;
}

} // namespace

class TestMainXml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheLinesInOrder();
    void writesWindows1251WithCrLf();
    void roundTrip_data();
    void roundTrip();
    void groupsAreCompacted();
    void noPurposes();
    void allEquipmentWithEmptyOther();
    void otherUntickedWritesNothing();
    void characterOutsideWindows1251();
    void closingLinesAsValues_data();
    void closingLinesAsValues();
    void lineBreaksBecomeBlanks();
    void readsOtherLineEnds();
    void damaged_data();
    void damaged();
    void devicesEndAtEndOfFile();
    void dates_data();
    void dates();
};

void TestMainXml::writesTheLinesInOrder()
{
    // Groups list only their filled rows (pedagogic results has none here), and the trailing blank
    // in the lesson type value is kept.
    const QStringList expected = {u"<name>"_s,
                                  u"Математика"_s,
                                  u"</name>"_s,
                                  u"<class>"_s,
                                  u"5"_s,
                                  u"</class>"_s,
                                  u"<lesson_num>"_s,
                                  u"3"_s,
                                  u"</lesson_num>"_s,
                                  u"<date>"_s,
                                  u"14.12.2015"_s,
                                  u"</date>"_s,
                                  u"<subject>"_s,
                                  u"Сложение дробей"_s,
                                  u"</subject>"_s,
                                  u"<type_lesson>"_s,
                                  u"Комбинированный урок "_s,
                                  u"</type_lesson>"_s,
                                  u"<eduresults>"_s,
                                  u"Закрепить"_s,
                                  u"Подвести к выводу"_s,
                                  u"</eduresults>"_s,
                                  u"<develop_results>"_s,
                                  u"Развивать интерес к предмету"_s,
                                  u"</develop_results>"_s,
                                  u"<pedagogic_results>"_s,
                                  u"</pedagogic_results>"_s,
                                  u"<interdisciplinary>"_s,
                                  u"Физика"_s,
                                  u"</interdisciplinary>"_s,
                                  u"<didactic_agents>"_s,
                                  u"Учебник"_s,
                                  u"</didactic_agents>"_s,
                                  u"<forms_work>"_s,
                                  u"Фронтальная"_s,
                                  u"В парах"_s,
                                  u"</forms_work>"_s,
                                  u"<devices>"_s,
                                  u"Компьютер"_s,
                                  u"Интерактивная доска"_s,
                                  u"</devices>"_s,
                                  u"<other_devices>"_s,
                                  u"Карточки"_s,
                                  u"</other_devices>"_s};
    QCOMPARE(MainXml::lines(filledTitlePage()), expected);
}

void TestMainXml::writesWindows1251WithCrLf()
{
    TD d; // prompts everywhere: written as they stand
    d.date = QDate(2024, 9, 1);
    const QByteArray bytes = MainXml::write(d);
    // The default subject prompt follows the first tag directly, in Windows-1251 bytes without a
    // byte-order mark.
    QVERIFY(
        bytes.startsWith("<name>\r\n\xc2\xfb\xe1\xe5\xf0\xe8\xf2\xe5 \xe8\xe7 \xf1\xef\xe8\xf1\xea\xe0\r\n"));
    QVERIFY(bytes.endsWith("</devices>\r\n<other_devices>\r\n</other_devices>\r\n"));
    // 36 = 18 lines for the six single fields, plus 2 for each of the four purpose groups, 3 each
    // for the two single-value sections, and 2 each for the device sections; an equal '\n' count
    // proves there is no bare LF.
    QCOMPARE(bytes.count("\r\n"), 36); // the shortest complete file
    QCOMPARE(bytes.count('\n'), 36);
    QVERIFY(bytes.contains("\r\n01.09.2024\r\n"));
    // A default page writes lesson number 1.
    QVERIFY(bytes.contains("\r\n1\r\n</lesson_num>"));
}

void TestMainXml::roundTrip_data()
{
    QTest::addColumn<TD>("page");
    QTest::newRow("filled") << filledTitlePage();
    TD full = filledTitlePage();
    // Fills every group up to TD::MaxRows with distinct text.
    for (int g = 0; g < TD::GroupCount; ++g) {
        full.counts[g] = TD::MaxRows[g];
        for (int i = 0; i < TD::MaxRows[g]; ++i)
            full.rows[g][i] = u"Цель %1.%2"_s.arg(g).arg(i);
    }
    full.projector = true;
    QTest::newRow("every row, every box (59 lines)") << full;
    TD special = filledTitlePage();
    special.subject = u"Алгебра <и> начала & анализа"_s;
    // Leading and trailing blanks and a no-break space must survive unchanged; crossLinks is an
    // empty string.
    special.topic = u"  пробелы по краям \u00a0"_s;
    special.crossLinks = QString();
    special.lessonType = TD::LessonTypePrompt;
    QTest::newRow("markup characters, blanks, prompts") << special;
}

void TestMainXml::roundTrip()
{
    QFETCH(TD, page);
    QCOMPARE(readBack(page), page);
    // The filled page's 44 lines hold 5 group rows; replacing them with 19 and adding one line for
    // the projector gives 59.
    if (page.counts == std::array<int, 4>{5, 5, 5, 4})
        QCOMPARE(MainXml::lines(page).size(), 59);
}

// Rows A, the prompt and B: A and B on two lines; read back as two rows.
void TestMainXml::groupsAreCompacted()
{
    TD d = filledTitlePage();
    d.counts[TD::Educational] = 3;
    d.rows[TD::Educational][0] = u"A"_s;
    d.rows[TD::Educational][1] = Prompt;
    d.rows[TD::Educational][2] = u"B"_s;
    d.rows[TD::Educational][3] = u"hidden but typed"_s; // only the text decides
    d.rows[TD::Educational][4] = QString();
    const QStringList lines = MainXml::lines(d);
    const qsizetype open = lines.indexOf(u"<eduresults>"_s);
    // The prompt row is dropped and the three texts are written one after another.
    QCOMPARE(lines.mid(open, 5),
             (QStringList{u"<eduresults>"_s, u"A"_s, u"B"_s, u"hidden but typed"_s, u"</eduresults>"_s}));

    const TD back = readBack(d);
    // On reading, rows are packed to the front, the count is the number of lines read, and the
    // unused tail gets the prompt.
    QCOMPARE(back.counts[TD::Educational], 3);
    QCOMPARE(back.rows[TD::Educational][0], u"A"_s);
    QCOMPARE(back.rows[TD::Educational][1], u"B"_s);
    QCOMPARE(back.rows[TD::Educational][2], u"hidden but typed"_s);
    QCOMPARE(back.rows[TD::Educational][3], Prompt);
    QCOMPARE(back.rows[TD::Educational][4], Prompt);
}

void TestMainXml::noPurposes()
{
    TD d = filledTitlePage();
    d.counts = {0, 0, 0, 0};
    for (auto& group : d.rows)
        group.fill(Prompt);
    const QStringList lines = MainXml::lines(d);
    const qsizetype open = lines.indexOf(u"<eduresults>"_s);
    // A group with no rows writes its opening and closing lines next to each other.
    QCOMPARE(lines.at(open + 1), u"</eduresults>"_s);
    const TD back = readBack(d);
    QCOMPARE(back.counts, (std::array<int, 4>{0, 0, 0, 0}));
    QCOMPARE(back.rows[TD::Educational][0], Prompt);
}

void TestMainXml::allEquipmentWithEmptyOther()
{
    TD d = filledTitlePage();
    d.computer = d.projector = d.whiteboard = true;
    d.other = true;
    d.otherText.clear();
    // With every box ticked, the three device lines come in fixed order, then an empty line stands
    // for the empty other text, which still reads back as other ticked.
    QCOMPARE(MainXml::lines(d).mid(MainXml::lines(d).indexOf(u"<devices>"_s)),
             (QStringList{u"<devices>"_s, u"Компьютер"_s, u"Проектор"_s, u"Интерактивная доска"_s,
                          u"</devices>"_s, u"<other_devices>"_s, QString(), u"</other_devices>"_s}));
    const TD back = readBack(d);
    QVERIFY(back.computer && back.projector && back.whiteboard && back.other);
    QCOMPARE(back.otherText, QString());
}

void TestMainXml::otherUntickedWritesNothing()
{
    TD d = filledTitlePage();
    d.other = false;
    d.otherText = u"Остался текст"_s;
    // With other unticked, its text is neither written nor read back, so the section holds no
    // line.
    QCOMPARE(MainXml::lines(d).mid(MainXml::lines(d).size() - 2),
             (QStringList{u"<other_devices>"_s, u"</other_devices>"_s}));
    const TD back = readBack(d);
    QVERIFY(!back.other);
    QCOMPARE(back.otherText, QString());
}

// A Greek letter in the topic makes the whole entry UTF-8 with a byte-order
// mark, and it comes back unchanged.
void TestMainXml::characterOutsideWindows1251()
{
    TD d = filledTitlePage();
    d.topic = u"Угол α и число π"_s;
    const QByteArray bytes = MainXml::write(d);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF<name>\r\n"));
    QVERIFY(bytes.contains(u"Угол α и число π"_s.toUtf8()));
    QCOMPARE(readBack(d), d);

    // Text whose Windows-1251 bytes would also pass for UTF-8 ("Сё" is
    // D1 B8, a UTF-8 letter) gets the mark too, or it would read back wrong.
    TD ambiguous;
    ambiguous.subject = u"Сё"_s;
    ambiguous.schoolClass = u"1"_s;
    ambiguous.lessonType = u"СёСё"_s;
    ambiguous.date = QDate(2015, 1, 1);
    // Checks the premise: the Windows-1251 bytes of these lines would also pass as valid UTF-8.
    QVERIFY(TextCodec::isValidUtf8(TextCodec::toWindows1251(MainXml::lines(ambiguous).join(u"\r\n"_s))));
    QVERIFY(MainXml::write(ambiguous).startsWith("\xEF\xBB\xBF"));
    QCOMPARE(readBack(ambiguous), ambiguous);
}

void TestMainXml::closingLinesAsValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("its own closing line") << u"</eduresults>"_s;
    QTest::newRow("another group's") << u"</forms_work>"_s;
    QTest::newRow("devices end") << u"</devices>"_s;
    QTest::newRow("other devices") << u"</other_devices>"_s;
    // A value already starting with the escape mark, and the mark alone, check that escaping
    // itself round trips.
    QTest::newRow("already marked") << QString(QChar(MainXml::kEscapeMark)) + u"</eduresults>"_s;
    QTest::newRow("mark alone") << QString(QChar(MainXml::kEscapeMark));
}

// A value that reads as a compared line must neither end its group early nor
// shift the lines after it; it comes back unchanged wherever it stands.
void TestMainXml::closingLinesAsValues()
{
    QFETCH(QString, value);
    TD d = filledTitlePage();
    // The same value sits in a purpose group, in forms of work, in the other text and in a single
    // field at once.
    d.rows[TD::Educational][0] = value;
    d.rows[TD::FormsOfWork][1] = value;
    d.otherText = value;
    d.subject = value;
    QCOMPARE(readBack(d), d);
}

void TestMainXml::lineBreaksBecomeBlanks()
{
    TD d = filledTitlePage();
    d.topic = u"первая\r\nвторая\nтретья\rчетвёртая\u2029пятая"_s; // U+2029 ends no line
    d.rows[TD::Educational][0] = u"A\nB"_s;
    const QStringList lines = MainXml::lines(d);
    // Each line break inside a value becomes one blank, with CRLF counting as a single break, so
    // the line count matches the unmodified page.
    QCOMPARE(lines.size(), MainXml::lines(filledTitlePage()).size());
    QCOMPARE(lines.at(13), u"первая вторая третья четвёртая\u2029пятая"_s);
    const TD back = readBack(d);
    QCOMPARE(back.topic, u"первая вторая третья четвёртая\u2029пятая"_s);
    QCOMPARE(back.rows[TD::Educational][0], u"A B"_s);
    // The next row is untouched, so the broken value did not spill into a second row.
    QCOMPARE(back.rows[TD::Educational][1], u"Подвести к выводу"_s);
}

// LF-only files and UTF-8 without a byte-order mark, as other tools leave them.
void TestMainXml::readsOtherLineEnds()
{
    const QStringList lines = MainXml::lines(filledTitlePage());
    TD back;
    // LF-only UTF-8 without a byte-order mark reads back the same page.
    QVERIFY(MainXml::read((lines.join(u'\n') + u'\n').toUtf8(), back));
    QCOMPARE(back, filledTitlePage());
    TD noFinalEnd;
    // CRLF lines with no final line end are read as well.
    QVERIFY(MainXml::read(TextCodec::toWindows1251(lines.join(u"\r\n"_s)), noFinalEnd));
    QCOMPARE(noFinalEnd, filledTitlePage());
}

void TestMainXml::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Cuts of the default page: one line, the 18 single-field lines, 21 lines stopping inside the
    // second group, and 32 lines ending just before <devices>.
    const QStringList lines = MainXml::lines(TD());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one line") << crlf(lines.mid(0, 1));
    QTest::newRow("single fields only") << crlf(lines.mid(0, 18));
    QTest::newRow("inside the purposes") << crlf(lines.mid(0, 21));
    QTest::newRow("cut before <devices>") << crlf(lines.mid(0, 32));
    QTest::newRow("group never closed") << crlf(lines.mid(0, 18) + QStringList{u"<eduresults>"_s, u"A"_s});
    // The byte-order mark declares UTF-8, so an invalid sequence after it makes the read fail.
    QTest::newRow("invalid UTF-8 after the mark")
        << QByteArray("\xEF\xBB\xBF<name>\r\n\xC3\x28\r\n") + crlf(lines.mid(2));
    // Seven bytes of UTF-16 are an odd length and must be refused.
    QTest::newRow("odd UTF-16") << QByteArray("\xFF\xFE<\0n\0a", 7);
    // One byte over kMaxBytes is refused by size.
    QTest::newRow("too large") << QByteArray(MainXml::kMaxBytes + 1, 'a');
}

void TestMainXml::damaged()
{
    QFETCH(QByteArray, bytes);
    TD d = filledTitlePage();
    QString error;
    // A failed read must report an error and leave the target page exactly as it was.
    QVERIFY(!MainXml::read(bytes, d, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(d, filledTitlePage());
}

void TestMainXml::devicesEndAtEndOfFile()
{
    QStringList lines = MainXml::lines(TD());
    // The first 33 lines end with <devices>; the list then runs to the end of the file without a
    // closing line, and the unknown name ticks nothing.
    lines = lines.mid(0, 33);
    lines << u"Проектор"_s << u"Неизвестное"_s;
    TD d;
    QVERIFY(MainXml::read(crlf(lines), d));
    QVERIFY(d.projector);
    QVERIFY(!d.computer && !d.other);

    // "<other_devices>" at the very end: nothing more to read.
    TD e;
    // 35 lines end right after <other_devices>, so other stays unticked.
    QVERIFY(MainXml::read(crlf(MainXml::lines(TD()).mid(0, 35)), e));
    QVERIFY(!e.other);
}

void TestMainXml::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // Several separators, unpadded day and month, ISO order and surrounding blanks are accepted;
    // text that is not a valid date yields the current date.
    QTest::newRow("card's own") << u"14.12.2015"_s << QDate(2015, 12, 14);
    QTest::newRow("short day and month") << u"4.2.2015"_s << QDate(2015, 2, 4);
    QTest::newRow("ISO") << u"2015-12-14"_s << QDate(2015, 12, 14);
    QTest::newRow("slashes") << u"14/12/2015"_s << QDate(2015, 12, 14);
    QTest::newRow("blanks around") << u" 14.12.2015 "_s << QDate(2015, 12, 14);
    QTest::newRow("no date") << u"сегодня"_s << QDate::currentDate();
    QTest::newRow("impossible day") << u"31.02.2015"_s << QDate::currentDate();
    QTest::newRow("empty") << QString() << QDate::currentDate();
}

void TestMainXml::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QStringList lines = MainXml::lines(filledTitlePage());
    // Index 10 is the value line below <date>.
    lines[10] = text;
    TD d;
    QVERIFY(MainXml::read(crlf(lines), d));
    QCOMPARE(d.date, date);
}

QTEST_MAIN(TestMainXml)
#include "tst_mainxml.moc"
