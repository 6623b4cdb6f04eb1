/*
 * Tests how a lesson card's title part is filled from title-page data and joined with the lesson
 * table. Most tests build a template from plain paragraphs (fixtureTemplate) or read the shipped
 * Title.tmp, pass it with a TitlePageData through CardComposer::TitlePart, and compare the result
 * flattened to text by lines(). Data-driven cases cover each placeholder and the forms-of-work and
 * equipment lists. Other tests check that replacement keeps run formatting, that blank lines are
 * dropped, how the table is placed and sized on pages, and how Composition drives a GeneralView.
 * emptyTitle fixes the date, so every expected list can hold "15.09.2025".
 */
#include "common/TestEnv.h"

#include "bench/common/LessonTableGenerator.h"
#include "card/Composition.h"
#include "card/GeneralView.h"
#include "compose/CardComposer.h"
#include "editors/EditTitle2.h"
#include "formats/PaperSetting.h"
#include "formats/TitlePageData.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/layout/PagedDocument.h"
#include "richtext/widgets/PagedView.h"

#include <QFile>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

using Runs = QList<std::pair<int, QString>>; // (text style, text)

// Builds one paragraph with one unprotected text item per run, in the order given; paraNo keeps
// its default.
rt::Paragraph para(const Runs& runs)
{
    rt::Paragraph p;
    for (const auto& [style, text] : runs)
        p.items.push_back(rt::TextItem{style, text, QString(), false});
    return p;
}

// A template with every placeholder and label, labels in bold (style 1),
// placeholders in style 0, the lesson number alone on its line.
rt::Document fixtureTemplate()
{
    rt::Document doc;
    rt::TextStyle bold;
    bold.bold = true;
    // The returned index b goes on every label run; placeholder runs use index 0, the document's
    // first text style.
    const int b = doc.styles.findOrAppendText(bold);
    const auto add = [&](const Runs& runs) { doc.body.push_back(para(runs)); };
    add({{b, QStringLiteral("Предмет: ")}, {0, QStringLiteral("название_предмета")}});
    add({{b, QStringLiteral("Класс: ")}, {0, QStringLiteral("№№")}});
    add({{0, QStringLiteral("%%")}});
    add({{0, QStringLiteral("дд.мм.гггг")}});
    add({{0, QStringLiteral("Вместо этого текста будет отображена тема вашего урока")}});
    add({{b, QStringLiteral("Тип урока: ")}, {0, QStringLiteral("Тип проводимого урока")}});
    // Three groups of five numbered lines, e.g. "Развивающая_Цель 3", fifteen paragraphs in all;
    // the placeholders cases expect the composer to find and replace these texts.
    for (const char* group : {"Образовательная_Цель", "Развивающая_Цель", "Воспитательная_Цель"}) {
        for (int i = 1; i <= 5; ++i)
            add({{0, QStringLiteral("%1 %2").arg(QString::fromUtf8(group)).arg(i)}});
    }
    add({{b, QStringLiteral("Межпредметные связи:")}});
    add({{0, QStringLiteral("Список межпредметных связей, задействованных при проведения урока")}});
    add({{b, QStringLiteral("Дидактические средства:")}});
    add({{0, QStringLiteral("Список дидактических средств")}});
    add({{b, QStringLiteral("Формы работы на уроке:")}});
    add({{0, QStringLiteral("Список форм работы на уроке")}});
    add({{b, QStringLiteral("Оборудование: ")},
         {0, QStringLiteral("Список оборудования для задействования на уроке")}});
    return doc;
}

// The paragraphs of a body as text, cells of tables included (a cell's
// paragraphs prefixed with "|").
QStringList lines(const rt::Body& body, const QString& prefix = QString())
{
    QStringList out;
    for (const rt::Block& block : body) {
        if (block.isTable()) {
            for (const rt::Cell& cell : block.table().cells) {
                // Covered cells belong to a merged block, so skipping them shows the merged cell's
                // text once.
                if (!cell.covered)
                    out += lines(cell.body, prefix + QLatin1Char('|'));
            }
            continue;
        }
        QString text;
        for (const rt::Item& item : block.paragraph().items) {
            if (const auto* t = std::get_if<rt::TextItem>(&item))
                text += t->text;
        }
        out << prefix + text;
    }
    return out;
}

// Only the date is set; every other field keeps TitlePageData's defaults, and kEmptyLines records
// what those defaults leave of the fixture.
TitlePageData emptyTitle()
{
    TitlePageData d;
    d.date = QDate(2025, 9, 15);
    return d;
}

// What the empty title page leaves of the fixture.
const QStringList kEmptyLines = {QStringLiteral("Предмет: название_предмета"), QStringLiteral("Класс: №№"),
                                 QStringLiteral("1"), QStringLiteral("15.09.2025")};

using Change = std::function<void(TitlePageData&)>;

// The single-value placeholders; the shipped-template tests require each to occur exactly once and
// to be gone after filling.
const QStringList kPlaceholders = {
    CardComposer::kSubject,    CardComposer::kClass,    CardComposer::kLessonNumber,
    CardComposer::kDate,       CardComposer::kTopic,    CardComposer::kLessonType,
    CardComposer::kCrossLinks, CardComposer::kDidactic, CardComposer::kFormsOfWork,
    CardComposer::kEquipment,
};
// Labels that should vanish together with an empty value;
// shippedTemplateLeavesNoStrayLinesWhenEmpty compares them trimmed.
const QStringList kLabels = {CardComposer::kLessonTypeLabel, CardComposer::kCrossLinksLabel,
                             CardComposer::kDidacticLabel, CardComposer::kFormsOfWorkLabel,
                             CardComposer::kEquipmentLabel};

// Each constant is a pattern that takes the row number through arg(), giving fifteen strings,
// group by group and rows 1 to 5 within each group.
QStringList purposePlaceholders()
{
    QStringList out;
    for (const QString* p :
         {&CardComposer::kEducational, &CardComposer::kDevelopmental, &CardComposer::kUpbringing}) {
        for (int i = 1; i <= 5; ++i)
            out << p->arg(i);
    }
    return out;
}

// Reads from the source tree, not the staged data. A file that won't open gives an empty document;
// a failed read only logs the reader's error and returns whatever was read, so callers check the
// body themselves.
rt::Document readShippedTemplate()
{
    QFile file(TestEnv::sourceDir() + QStringLiteral("/data/Title.tmp"));
    rt::Document doc;
    if (!file.open(QIODevice::ReadOnly))
        return doc;
    rt::DocumentReader reader;
    if (!reader.read(&file, doc))
        qWarning() << reader.errorString();
    return doc;
}

// The number of text items holding `text` (any letter case) and whether one
// item holds it more than once.
int itemsHolding(const rt::Body& body, const QString& text)
{
    // Adds up occurrences, not items: an item holding the text twice adds 2, so a total of 1 means
    // a single occurrence in a single item.
    int count = 0;
    for (const rt::Block& block : body) {
        if (block.isTable()) {
            // Unlike lines(), covered cells are searched too, so text hidden in a covered cell
            // still counts.
            for (const rt::Cell& cell : block.table().cells)
                count += itemsHolding(cell.body, text);
            continue;
        }
        for (const rt::Item& item : block.paragraph().items) {
            if (const auto* t = std::get_if<rt::TextItem>(&item))
                count += int(t->text.count(text, Qt::CaseInsensitive));
        }
    }
    return count;
}

// Fills every field with long text to load the layout: each purpose row gets its own suffix, e.g.
// "(цель 2.3)" for g = 1, i = 2; all four forms-of-work rows are set; every equipment box is
// ticked and "other" has a text.
TitlePageData fullTitle()
{
    TitlePageData d = emptyTitle();
    d.subject = QStringLiteral("Математика");
    d.schoolClass = QStringLiteral("5");
    d.lessonNumber = QStringLiteral("3");
    d.topic = QStringLiteral("Сложение и вычитание обыкновенных дробей с одинаковыми знаменателями");
    // The value ends in a no-break space and a space, so trailing blanks reach the composer.
    d.lessonType = QStringLiteral("Урок обобщения и систематизации предметных знаний\u00a0 ");
    for (int g = 0; g < 3; ++g) {
        for (int i = 0; i < 5; ++i)
            d.rows[g][i] =
                QStringLiteral("Дать почувствовать, увидеть, что решая и выполняя всё более сложные "
                               "задачи, они продвигаются в развитии (цель %1.%2)")
                    .arg(g + 1)
                    .arg(i + 1);
        // All five rows of each purpose group are filled, and the counts say five rows are in use.
        d.counts[g] = 5;
    }
    for (int i = 0; i < 4; ++i)
        d.rows[TitlePageData::FormsOfWork][i] = QStringLiteral("Групповая");
    d.counts[TitlePageData::FormsOfWork] = 4;
    d.crossLinks = QStringLiteral("история, русский язык, литература");
    d.didacticMeans = QStringLiteral("учебник, раздаточный материал, презентация");
    // A chained assignment: all four equipment ticks become true.
    d.computer = d.projector = d.whiteboard = d.other = true;
    d.otherText = QStringLiteral("документ-камера");
    return d;
}

} // namespace

// Qt Test case: each private slot is a test, and a slot named with "_data" supplies the rows for
// the slot of the same name.
class TestComposition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholders_data()
    {
        // A Change is applied to emptyTitle; expected holds the lines of the title part built from
        // fixtureTemplate.
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("expected");
        // Returns a copy of the list with the line inserted at the given index. Index 4 comes
        // right after the date in kEmptyLines, so text that the template places later lands from
        // there on, in template order.
        const auto with = [](QStringList l, int at, const QString& line) {
            l.insert(at, line);
            return l;
        };
        QTest::newRow("empty title page") << Change([](TitlePageData&) {}) << kEmptyLines;
        QTest::newRow("subject and class chosen") << Change([](TitlePageData& d) {
            d.subject = QStringLiteral("Физика");
            d.schoolClass = QStringLiteral("7");
        }) << QStringList{"Предмет: Физика", "Класс: 7", "1", "15.09.2025"};
        // Compared with the first row, an empty subject or class removes the placeholder and keeps
        // the label, e.g. "Предмет: ".
        QTest::newRow("subject and class emptied delete the placeholders") << Change([](TitlePageData& d) {
            d.subject.clear();
            d.schoolClass.clear();
        }) << QStringList{"Предмет: ", "Класс: ", "1", "15.09.2025"};
        // The lesson number placeholder is the only run on its line, so an empty number removes
        // the whole paragraph and three lines remain.
        QTest::newRow("empty lesson number takes its line along")
            << Change([](TitlePageData& d) { d.lessonNumber.clear(); })
            << QStringList{"Предмет: название_предмета", "Класс: №№", "15.09.2025"};
        QTest::newRow("topic") << Change([](TitlePageData& d) { d.topic = QStringLiteral("Дроби"); })
                               << with(kEmptyLines, 4, QStringLiteral("Дроби"));
        // Label and value are both kept, and so is the value's trailing space.
        QTest::newRow("lesson type with its blanks")
            << Change([](TitlePageData& d) { d.lessonType = QStringLiteral("Контрольный урок "); })
            << with(kEmptyLines, 4, QStringLiteral("Тип урока: Контрольный урок "));
        // With no lesson type, the label goes as well and the output matches the empty title page.
        QTest::newRow("lesson type cleared")
            << Change([](TitlePageData& d) { d.lessonType.clear(); }) << kEmptyLines;
        QTest::newRow("only the first educational purpose") << Change([](TitlePageData& d) {
            d.rows[TitlePageData::Educational][0] = QStringLiteral("Закрепить");
            d.counts[TitlePageData::Educational] = 1;
        }) << with(kEmptyLines, 4, QStringLiteral("Закрепить"));
        // counts says 2, but the expected lines show rows 0 and 2: the row holding RowPrompt is
        // skipped, and the count does not cut row 2 off.
        QTest::newRow("a removed row holds its prompt and shows nothing")
            << Change([](TitlePageData& d) {
                   d.rows[TitlePageData::Developmental][0] = QStringLiteral("Учить сравнивать");
                   d.rows[TitlePageData::Developmental][1] = TitlePageData::RowPrompt;
                   d.rows[TitlePageData::Developmental][2] = QStringLiteral("Развивать эмоции учащихся ");
                   d.counts[TitlePageData::Developmental] = 2;
               })
            << with(with(kEmptyLines, 4, QStringLiteral("Учить сравнивать")), 5,
                    QStringLiteral("Развивать эмоции учащихся "));
        // The counts are not set here, yet rows 1 and 4 both appear, in row order rather than in
        // the order they were assigned.
        QTest::newRow("upbringing purposes keep their rows' order") << Change([](TitlePageData& d) {
            d.rows[TitlePageData::Upbringing][4] = QStringLiteral("пятая");
            d.rows[TitlePageData::Upbringing][1] = QStringLiteral("вторая");
        }) << with(with(kEmptyLines, 4, QStringLiteral("вторая")), 5, QStringLiteral("пятая"));
        QTest::newRow("cross-subject links keep their label")
            << Change([](TitlePageData& d) { d.crossLinks = QStringLiteral("история"); })
            << with(with(kEmptyLines, 4, QStringLiteral("Межпредметные связи:")), 5,
                    QStringLiteral("история"));
        QTest::newRow("didactic means keep their label")
            << Change([](TitlePageData& d) { d.didacticMeans = QStringLiteral("учебник"); })
            << with(with(kEmptyLines, 4, QStringLiteral("Дидактические средства:")), 5,
                    QStringLiteral("учебник"));
        // The filled rows are joined with ", " into one value on the line after the label, as
        // FormsOfWorkList returns them.
        QTest::newRow("forms of work rows 1 and 3")
            << Change([](TitlePageData& d) {
                   d.rows[TitlePageData::FormsOfWork][0] = QStringLiteral("Индивидуальная");
                   d.rows[TitlePageData::FormsOfWork][2] = QStringLiteral("В парах");
               })
            << with(with(kEmptyLines, 4, QStringLiteral("Формы работы на уроке:")), 5,
                    QStringLiteral("Индивидуальная, В парах"));
        // A ticked "other" with empty text adds nothing, so only the projector is listed.
        QTest::newRow("equipment: projector and an empty other") << Change([](TitlePageData& d) {
            d.projector = true;
            d.other = true;
        }) << with(kEmptyLines, 4, QStringLiteral("Оборудование: проектор"));
        QTest::newRow("equipment: only an empty other deletes label and placeholder")
            << Change([](TitlePageData& d) { d.other = true; }) << kEmptyLines;
        // Replacement goes over the document one placeholder at a time, so text put in by an
        // earlier placeholder, here the topic, is searched for later ones: the topic's
        // "Образовательная_Цель 1" turns into "Закрепить".
        QTest::newRow("a topic holding a later placeholder is altered by it") << Change([](TitlePageData& d) {
            d.topic = QStringLiteral("Тема: Образовательная_Цель 1");
            d.rows[TitlePageData::Educational][0] = QStringLiteral("Закрепить");
        }) << with(with(kEmptyLines, 4, QStringLiteral("Тема: Закрепить")), 5, QStringLiteral("Закрепить"));
    }

    void placeholders()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, expected);
        TitlePageData data = emptyTitle();
        change(data);
        // TitlePart gets a fresh template on each run, so no row sees another row's changes.
        const rt::Document title = CardComposer::TitlePart(fixtureTemplate(), data);
        QCOMPARE(lines(title.body), expected);
    }

    void formsOfWork_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("expected");
        // A row holding the prompt counts as unused; "only the fourth" shows that an empty string
        // is skipped as well.
        const QString p = TitlePageData::RowPrompt;
        // With no row in use the list is an empty QString, not the bare separator.
        QTest::newRow("none") << QStringList{p, p, p, p} << QString();
        QTest::newRow("all four") << QStringList{"Индивидуальная", "Фронтальная", "В парах", "Групповая"}
                                  << QStringLiteral("Индивидуальная, Фронтальная, В парах, Групповая");
        QTest::newRow("1 and 3") << QStringList{"Индивидуальная", p, "В парах", p}
                                 << QStringLiteral("Индивидуальная, В парах");
        QTest::newRow("only the fourth") << QStringList{p, "", p, "Групповая"} << QStringLiteral("Групповая");
        QTest::newRow("third and fourth")
            << QStringList{p, p, "В парах", "Групповая"} << QStringLiteral("В парах, Групповая");
    }

    void formsOfWork()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, expected);
        TitlePageData data = emptyTitle();
        for (int i = 0; i < 4; ++i)
            data.rows[TitlePageData::FormsOfWork][i] = rows.at(i);
        QCOMPARE(CardComposer::FormsOfWorkList(data), expected);
    }

    // The list order is fixed: computer, projector, whiteboard, then the other text. The other
    // text appears only when "other" is ticked, and an empty one adds nothing.
    void equipment_data()
    {
        QTest::addColumn<bool>("computer");
        QTest::addColumn<bool>("projector");
        QTest::addColumn<bool>("whiteboard");
        QTest::addColumn<bool>("other");
        QTest::addColumn<QString>("otherText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << false << false << false << false << ""
                                 << "";
        QTest::newRow("computer and projector") << true << true << false << false << ""
                                                << "компьютер, проектор";
        QTest::newRow("projector, empty other") << false << true << false << true << ""
                                                << "проектор";
        QTest::newRow("only an empty other") << false << false << false << true << ""
                                             << "";
        QTest::newRow("everything") << true << true << true << true << "ноутбук"
                                    << "компьютер, проектор, интерактивная доска, ноутбук";
        QTest::newRow("other text without its tick") << false << false << true << false << "ноутбук"
                                                     << "интерактивная доска";
    }

    void equipment()
    {
        QFETCH(bool, computer);
        QFETCH(bool, projector);
        QFETCH(bool, whiteboard);
        QFETCH(bool, other);
        QFETCH(QString, otherText);
        QFETCH(QString, expected);
        TitlePageData data = emptyTitle();
        data.computer = computer;
        data.projector = projector;
        data.whiteboard = whiteboard;
        data.other = other;
        data.otherText = otherText;
        QCOMPARE(CardComposer::EquipmentList(data), expected);
    }

    // Shows that matching ignores letter case and that the value replaces text inside the same
    // run.
    void replacementKeepsFormattingAndIgnoresCase()
    {
        // Capitals in the template, the placeholder bold and red.
        rt::Document doc;
        rt::TextStyle red;
        red.bold = true;
        red.color = Qt::red;
        const int style = doc.styles.findOrAppendText(red);
        doc.body.push_back(
            para({{0, QStringLiteral("Предмет: ")}, {style, QStringLiteral("НАЗВАНИЕ_ПРЕДМЕТА")}}));
        TitlePageData data = emptyTitle();
        data.subject = QStringLiteral("Химия");
        CardComposer::FillPlaceholders(doc, data);
        QCOMPARE(lines(doc.body), QStringList{"Предмет: Химия"});
        const auto& items = doc.body.front().paragraph().items;
        // Still two items, and the second keeps the red bold style index, so the value takes the
        // placeholder's formatting.
        QCOMPARE(items.size(), std::size_t(2));
        QCOMPARE(std::get<rt::TextItem>(items[1]).styleNo, style);
    }

    // A placeholder split over two runs of different style is not found, so its text stays as it
    // was.
    void placeholderSplitAcrossFormatsIsNotFound()
    {
        rt::Document doc;
        rt::TextStyle bold;
        bold.bold = true;
        const int b = doc.styles.findOrAppendText(bold);
        doc.body.push_back(para({{0, QStringLiteral("название_")}, {b, QStringLiteral("предмета")}}));
        TitlePageData data = emptyTitle();
        data.subject = QStringLiteral("Химия");
        CardComposer::FillPlaceholders(doc, data);
        QCOMPARE(lines(doc.body), QStringList{"название_предмета"});
    }

    void blankLinesInsideCells()
    {
        // The template's own empty lines go, in cells too; a cell that holds
        // only one empty line keeps it.
        rt::Document doc;
        doc.body.push_back(para({{0, QString()}}));
        doc.body.push_back(para({{0, QStringLiteral("Цели")}}));
        rt::Table t = rt::Table::make(1, 2);
        t.at(0, 0).body = {para({{0, QString()}}), para({{0, QStringLiteral("Образовательная_Цель 1")}}),
                           para({{0, QString()}})};
        t.at(0, 1).body = {para({{0, QString()}})};
        doc.body.push_back(t);
        doc.body.push_back(para({{0, QString()}}));
        // The expected result keeps "Цели" and the table and drops the document's own empty
        // paragraphs, two blocks in all. Cell (0,0) keeps only its filled line, which empties when
        // the purpose is not set; cell (0,1) keeps its single empty line. Both cells show as "|".
        const rt::Document title = CardComposer::TitlePart(doc, emptyTitle());
        QCOMPARE(lines(title.body), (QStringList{"Цели", "|", "|"}));
        QCOMPARE(title.body.size(), std::size_t(2));
        QCOMPARE(title.body.back().table().at(0, 0).body.size(), std::size_t(1));
    }

    // GeneralViewDocument appends the table's blocks after the title's blocks, and the first table
    // block is flagged to start a new page and to fit the width; pagination then puts the date on
    // the first page and the table's header text only on the second.
    void tableStartsOnANewPage()
    {
        rt::Document title = CardComposer::TitlePart(fixtureTemplate(), emptyTitle());
        const rt::Document table = benchgen::makeLessonTable({3, 2, 1});
        const rt::Document all = CardComposer::GeneralViewDocument(title, table);
        QCOMPARE(all.body.size(), title.body.size() + table.body.size());
        QVERIFY(all.body[title.body.size()].isTable());
        QVERIFY(all.body[title.body.size()].table().pageBreakBefore);
        QVERIFY(all.body[title.body.size()].table().fitToWidth);

        rt::PagedDocument pages;
        pages.setDocument(all);
        QVERIFY(pages.pageCount() >= 2);
        QVERIFY(pages.pageText(0).contains(QStringLiteral("15.09.2025")));
        QVERIFY(!pages.pageText(0).contains(QStringLiteral("Деятельность")));
        QVERIFY(pages.pageText(1).contains(QStringLiteral("Деятельность")));
    }

    // A template that fails to load leaves an empty document.
    void missingTemplateGivesTheTableAlone()
    {
        TForm13 form;
        QVERIFY(!form.LoadTemplate(QStringLiteral("/nonexistent/Title.tmp")));
        const rt::Document table = benchgen::makeLessonTable({2, 2, 1});
        const rt::Document all = CardComposer::GeneralViewDocument(
            CardComposer::TitlePart(form.templateDocument(), emptyTitle()), table);
        rt::Document fitted = table;
        fitted.body.front().table().fitToWidth = true;
        // The whole result must equal the generated table with only fitToWidth changed, so an
        // empty title part adds no blocks and changes no other table flag.
        QCOMPARE(all, fitted);
    }

    // The lesson table takes the text width of every page: every cell lies
    // inside the text area and the table reaches from margin to margin.
    void lessonTableTakesTheTextWidth_data()
    {
        QTest::addColumn<int>("paper"); // QPageSize::PageSizeId
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("marginCm");
        QTest::newRow("A4 landscape 0.21 cm") << int(QPageSize::A4) << true << 0.21;
        QTest::newRow("A4 portrait 2 cm") << int(QPageSize::A4) << false << 2.0;
        QTest::newRow("A4 portrait 1 cm") << int(QPageSize::A4) << false << 1.0;
        QTest::newRow("A5 portrait 1 cm") << int(QPageSize::A5) << false << 1.0;
        QTest::newRow("A5 landscape 1 cm") << int(QPageSize::A5) << true << 1.0;
        QTest::newRow("A6 portrait 1 cm") << int(QPageSize::A6) << false << 1.0;
        QTest::newRow("A3 landscape 2 cm") << int(QPageSize::A3) << true << 2.0;
        QTest::newRow("Letter portrait 2.5 cm") << int(QPageSize::Letter) << false << 2.5;
        QTest::newRow("Legal landscape 1 cm") << int(QPageSize::Legal) << true << 1.0;
        // Under 8 cm of text: the columns are narrow, the text wraps, nothing is cut.
        QTest::newRow("A5 portrait 3.5 cm") << int(QPageSize::A5) << false << 3.5;
    }

    void lessonTableTakesTheTextWidth()
    {
        QFETCH(int, paper);
        QFETCH(bool, landscape);
        QFETCH(double, marginCm);
        // Points per centimetre: 72 points per inch divided by 2.54 cm per inch, about 28.35; a 2
        // cm margin is about 56.7 pt.
        const double cm = 72 / 2.54;
        rt::PageSetup setup;
        setup.paper = QPageSize(QPageSize::PageSizeId(paper));
        setup.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        setup.marginsPt = QMarginsF(marginCm * cm, marginCm * cm, marginCm * cm, marginCm * cm);
        // Makes sure each row's margins fit its page, so a bad row fails here and not in the width
        // checks below.
        QVERIFY(setup.fitsMargins(setup.marginsPt));
        const QRectF text = setup.textRectPt();

        rt::PagedDocument pages;
        pages.setPageSetup(setup);
        pages.setDocument(
            CardComposer::GeneralViewDocument(CardComposer::TitlePart(readShippedTemplate(), fullTitle()),
                                              benchgen::makeLessonTable({6, 2, 1})));
        // Pages with no cells, the title pages, are skipped. On every other page each cell must
        // lie inside the text rectangle, within 0.01 pt, and the cells taken together must reach
        // both edges.
        constexpr double kTolerance = 0.01;
        int tablePages = 0;
        QStringList shown;
        for (int page = 0; page < pages.pageCount(); ++page) {
            const std::vector<QRectF> cells = pages.cellRectsPt(page);
            shown << pages.pageText(page);
            if (cells.empty())
                continue;
            ++tablePages;
            double left = cells.front().left(), right = cells.front().right();
            for (const QRectF& r : cells) {
                QVERIFY2(r.left() >= text.left() - kTolerance && r.right() <= text.right() + kTolerance,
                         qPrintable(QStringLiteral("page %1: cell %2..%3 outside %4..%5")
                                        .arg(page + 1)
                                        .arg(r.left())
                                        .arg(r.right())
                                        .arg(text.left())
                                        .arg(text.right())));
                left = std::min(left, r.left());
                right = std::max(right, r.right());
            }
            QVERIFY(std::abs(left - text.left()) < kTolerance);
            QVERIFY(std::abs(right - text.right()) < kTolerance);
        }
        // At least one page must hold table cells, or the width checks above would pass without
        // testing anything.
        QVERIFY(tablePages >= 1);
        // The right-hand columns are there, header and all.
        const QString all = shown.join(QLatin1Char('\n')).remove(QLatin1Char('-')).remove(QLatin1Char('\n'));
        for (const QString& header : {QStringLiteral("Регулятивные"), QStringLiteral("Познавательные"),
                                      QStringLiteral("Коммуникативные")})
            QVERIFY2(all.contains(header), qPrintable(header));
    }

    // Composition gets one callback for the title data and one for the table. Both capture by
    // reference, so a later change to data shows at the next UpdateScaleRichView call.
    void composeIntoTheGeneralView()
    {
        TForm13 form;
        form.LoadTemplate(fixtureTemplate());
        const rt::Document before = form.templateDocument();
        GeneralView general;
        rt::PagedView* view = general.SRichViewEdit1;
        TitlePageData data = emptyTitle();
        data.topic = QStringLiteral("Дроби");
        const rt::Document table = benchgen::makeLessonTable({4, 2, 1});
        Composition composition(
            form, general, [&] { return data; }, [&] { return table; });

        // Starts in editing mode so the switch to page preview below can be seen.
        view->setDisplayMode(rt::PagedView::DisplayMode::Editing);
        TPaperSetting paper = TPaperSetting::startupDefaults();
        paper.OrientationPaper = QStringLiteral("Portrait");
        paper.PaperFormat = QStringLiteral("A5");
        composition.UpdateScaleRichView(paper);

        QCOMPARE(view->displayMode(), rt::PagedView::DisplayMode::PagePreview);
        QCOMPARE(view->orientation(), QPageLayout::Portrait);
        QCOMPARE(view->paperSize().id(), QPageSize::A5);
        QVERIFY(view->pageNumbersVisible());
        QVERIFY(general.ToolButton62->isChecked());
        // The template stays as it was; the work copy holds the filled title part.
        QCOMPARE(form.templateDocument(), before);
        // The work copy holds the filled template: kEmptyLines with the topic inserted after the
        // date.
        QCOMPARE(lines(form.workCopy().body), with4(kEmptyLines, QStringLiteral("Дроби")));
        QVERIFY(view->pagedDocument().pageText(0).contains(QStringLiteral("Дроби")));
        // The view's document is the work copy followed by the table's blocks.
        QCOMPARE(general.document().body.size(), form.workCopy().body.size() + table.body.size());

        // A title page change shows with the next composition only.
        data.topic = QStringLiteral("Проценты");
        // Nothing has been composed again, so the page still shows the old topic.
        QVERIFY(view->pagedDocument().pageText(0).contains(QStringLiteral("Дроби")));
        composition.UpdateScaleRichView(paper);
        QVERIFY(view->pagedDocument().pageText(0).contains(QStringLiteral("Проценты")));
    }

    // Checks the shipped template at two levels: each placeholder and label occurs exactly once in
    // the file, and after loading it through TForm13 and filling it with fullTitle, no placeholder
    // text is left while the heading and the date are.
    void shippedTemplateHoldsEveryPlaceholderOnce()
    {
        const rt::Document doc = readShippedTemplate();
        QVERIFY(!doc.body.empty());
        for (const QString& text : kPlaceholders + purposePlaceholders() + kLabels)
            QVERIFY2(itemsHolding(doc.body, text) == 1, qPrintable(text));
        // Every run of the template stays one run in the editor: no
        // placeholder is split by the editor's joining of equal runs.
        TForm13 form;
        QVERIFY(form.LoadTemplate(TestEnv::sourceDir() + QStringLiteral("/data/Title.tmp")));
        TitlePageData data = fullTitle();
        const rt::Document title = CardComposer::TitlePart(form.templateDocument(), data);
        const QStringList text = lines(title.body);
        for (const QString& placeholder : kPlaceholders + purposePlaceholders())
            QVERIFY2(!text.join(QLatin1Char('\n')).contains(placeholder), qPrintable(placeholder));
        QVERIFY(text.contains(QStringLiteral("Технологическая карта урока")));
        QVERIFY(text.join(QLatin1Char('\n')).contains(QStringLiteral("15.09.2025")));
    }

    // An empty title page must leave no blank or whitespace-only line, no label and no purpose
    // placeholder; the failure message joins all lines with "/".
    void shippedTemplateLeavesNoStrayLinesWhenEmpty()
    {
        const rt::Document title = CardComposer::TitlePart(readShippedTemplate(), emptyTitle());
        const QStringList text = lines(title.body);
        for (const QString& line : text)
            QVERIFY2(!line.trimmed().isEmpty(), qPrintable(text.join(QLatin1Char('/'))));
        for (const QString& label : kLabels)
            QVERIFY2(!text.join(QLatin1Char('\n')).contains(label.trimmed()), qPrintable(label));
        for (const QString& placeholder : purposePlaceholders())
            QVERIFY(!text.join(QLatin1Char('\n')).contains(placeholder));
    }

    // Uses the page setup's default paper, turned to landscape, with 0.21 cm side margins and 1 cm
    // top and bottom; the fully filled template must fit on one page.
    void shippedTemplateFilledFitsOneLandscapePage()
    {
        rt::PagedDocument pages;
        rt::PageSetup setup;
        setup.orientation = QPageLayout::Landscape;
        const double cm = 72 / 2.54;
        setup.marginsPt = QMarginsF(0.21 * cm, cm, 0.21 * cm, cm);
        pages.setPageSetup(setup);
        pages.setDocument(CardComposer::TitlePart(readShippedTemplate(), fullTitle()));
        QCOMPARE(pages.pageCount(), 1);
    }

private:
    // Same as the with lambda in placeholders_data at index 4, for use in test slots outside that
    // function.
    static QStringList with4(QStringList l, const QString& line)
    {
        l.insert(4, line);
        return l;
    }
};

QTEST_MAIN(TestComposition)
#include "tst_composition.moc"
