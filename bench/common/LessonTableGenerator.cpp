/*
 * Generates reproducible synthetic lesson tables. Each table has an 11-column grid with three
 * merged header rows, followed by one or two rows per stage. Body cells are filled from a fixed
 * word list by a Mersenne Twister seeded from the shape, so equal shapes yield equal documents.
 * Three text styles are registered in the document first, and cells refer to them by the returned
 * indices. mergeBlock records spans on a block's main cell and marks the others covered; setText
 * and para build single-paragraph cells.
 */
#include "LessonTableGenerator.h"

#include <QStringList>

#include <random>

namespace benchgen {

namespace {

// Vocabulary for the random sentences, picked by rng() % size.
const QStringList kWords = {QStringLiteral("учитель"),
                            QStringLiteral("предлагает"),
                            QStringLiteral("обучающимся"),
                            QStringLiteral("выполнить"),
                            QStringLiteral("задание"),
                            QStringLiteral("по"),
                            QStringLiteral("учебнику"),
                            QStringLiteral("и"),
                            QStringLiteral("сравнить"),
                            QStringLiteral("результаты"),
                            QStringLiteral("с"),
                            QStringLiteral("эталоном"),
                            QStringLiteral("формулируют"),
                            QStringLiteral("цель"),
                            QStringLiteral("урока"),
                            QStringLiteral("работают"),
                            QStringLiteral("в"),
                            QStringLiteral("парах"),
                            QStringLiteral("отвечают"),
                            QStringLiteral("на"),
                            QStringLiteral("вопросы"),
                            QStringLiteral("осознают"),
                            QStringLiteral("значимость"),
                            QStringLiteral("знаний"),
                            QStringLiteral("планируют"),
                            QStringLiteral("свою"),
                            QStringLiteral("деятельность"),
                            QStringLiteral("анализируют"),
                            QStringLiteral("информацию"),
                            QStringLiteral("слушают"),
                            QStringLiteral("собеседника"),
                            QStringLiteral("аргументируют"),
                            QStringLiteral("мнение")};

// Stage names, reused in a cycle: the ninth stage gets the first name again.
const QStringList kStages = {QStringLiteral("Организационный момент"),
                             QStringLiteral("Актуализация знаний"),
                             QStringLiteral("Целеполагание"),
                             QStringLiteral("Открытие нового знания"),
                             QStringLiteral("Первичное закрепление"),
                             QStringLiteral("Самостоятельная работа"),
                             QStringLiteral("Рефлексия"),
                             QStringLiteral("Домашнее задание")};

rt::Paragraph para(int paraNo, int styleNo, const QString& text)
{
    rt::Paragraph p;
    p.paraNo = paraNo;
    p.items.push_back(rt::TextItem{styleNo, text, QString(), false});
    return p;
}

void setText(rt::Table& t, int r, int c, const QString& text, int styleNo, int paraNo = 1)
{
    rt::Cell& cell = t.at(r, c);
    // The cell's previous body is discarded, so a cell keeps only the last text set.
    cell.body.clear();
    cell.body.push_back(para(paraNo, styleNo, text));
    cell.valign = rt::VAlign::Middle;
}

} // namespace

void mergeBlock(rt::Table& table, int row, int col, int rowSpan, int colSpan)
{
    // Every cell of the block except the top-left one gets covered, zero spans and an empty body.
    // The main cell keeps its body. Example: mergeBlock(t, 0, 4, 1, 2) covers cell (0, 5) and
    // gives cell (0, 4) a column span of 2. Callers here keep each block inside the table.
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c) {
            rt::Cell& cell = table.at(r, c);
            if (r == row && c == col)
                continue;
            cell.covered = true;
            cell.rowSpan = 0;
            cell.colSpan = 0;
            cell.body.clear();
        }
    }
    table.at(row, col).rowSpan = rowSpan;
    table.at(row, col).colSpan = colSpan;
}

rt::Document makeLessonTable(const LessonTableShape& shape)
{
    rt::Document doc;
    rt::TextStyle header;
    header.family = QStringLiteral("Times New Roman");
    header.sizePt = 12;
    header.bold = true;
    const int headerStyle = doc.styles.findOrAppendText(header);
    // This style differs from the header style only by its name, and is used for the stage
    // numbers.
    rt::TextStyle autoTable = header;
    autoTable.name = QStringLiteral("AutoTableStyle");
    const int numberStyle = doc.styles.findOrAppendText(autoTable);
    rt::TextStyle mainAuto;
    mainAuto.name = QStringLiteral("MainAutoTableStyle");
    mainAuto.family = QStringLiteral("Times New Roman");
    mainAuto.sizePt = 12;
    const int bodyStyle = doc.styles.findOrAppendText(mainAuto);

    // Three header rows, plus one row per stage and two for the last stage of each group of
    // twoRowEvery. Example: 10 stages with twoRowEvery 3 give stages 2, 5 and 8 two rows, so 3 +
    // 10 + 3 = 16 rows. A twoRowEvery of 0 gives single rows. The row loop below must use the same
    // condition.
    int rows = 3;
    for (int s = 0; s < shape.stages; ++s)
        rows += (shape.twoRowEvery > 0 && s % shape.twoRowEvery == shape.twoRowEvery - 1) ? 2 : 1;

    rt::Table t = rt::Table::make(rows, 11);
    t.headerRows = 3;
    t.columnWidthsPt = {28, 88, 44, 88, 118, 118, 80, 64, 64, 64, 64};

    // Columns 0 to 3 and 6 span all three header rows. "Деятельность" spans columns 4 and 5, and
    // its two sub-headings each span rows 1 and 2. The results block spans columns 7 to 10: column
    // 7 spans rows 1 and 2, and columns 8 to 10 are merged in row 1 above three row-2 headings.
    for (int c : {0, 1, 2, 3, 6})
        mergeBlock(t, 0, c, 3, 1);
    mergeBlock(t, 0, 4, 1, 2);
    mergeBlock(t, 1, 4, 2, 1);
    mergeBlock(t, 1, 5, 2, 1);
    mergeBlock(t, 0, 7, 1, 4);
    mergeBlock(t, 1, 7, 2, 1);
    mergeBlock(t, 1, 8, 1, 3);
    const QList<std::pair<std::pair<int, int>, QString>> headers = {
        {{0, 0}, QStringLiteral("№")},
        {{0, 1}, QStringLiteral("Этап урока")},
        {{0, 2}, QStringLiteral("Время, мин")},
        {{0, 3}, QStringLiteral("Цель этапа")},
        {{0, 4}, QStringLiteral("Деятельность")},
        {{1, 4}, QStringLiteral("учителя")},
        {{1, 5}, QStringLiteral("обучающихся")},
        {{0, 6}, QStringLiteral("Формы работы / средства")},
        {{0, 7}, QStringLiteral("Планируемые результаты (УУД)")},
        {{1, 7}, QStringLiteral("Личностные")},
        {{1, 8}, QStringLiteral("Метапредметные")},
        {{2, 8}, QStringLiteral("Регулятивные")},
        {{2, 9}, QStringLiteral("Познавательные")},
        {{2, 10}, QStringLiteral("Коммуникативные")}};
    // Each listed position is the top-left cell of its block, so the texts land only in main
    // cells.
    for (const auto& h : headers)
        setText(t, h.first.first, h.first.second, h.second, headerStyle);

    // The fixed seed makes the text reproducible, but only while the order of rng calls stays the
    // same; reordering the fills changes every later cell.
    std::mt19937 rng(shape.seed);
    auto sentence = [&](int words) {
        QStringList out;
        for (int i = 0; i < words; ++i)
            out.append(kWords.at(int(rng() % kWords.size())));
        QString s = out.join(QLatin1Char(' '));
        // s is never empty here, because each caller asks for at least one word.
        s[0] = s.at(0).toUpper();
        // A QString, not a string builder that would refer to `s` after return.
        return QString(s + QLatin1Char('.'));
    };
    auto fill = [&](int r, int c) {
        rt::Cell& cell = t.at(r, c);
        cell.body.clear();
        // Two or three paragraphs, each holding one to three words.
        const int paragraphs = 2 + int(rng() % 2);
        for (int p = 0; p < paragraphs; ++p)
            cell.body.push_back(para(0, bodyStyle, sentence(1 + int(rng() % 3))));
    };

    int row = 3;
    for (int s = 0; s < shape.stages; ++s) {
        const bool twoRows = shape.twoRowEvery > 0 && s % shape.twoRowEvery == shape.twoRowEvery - 1;
        const int span = twoRows ? 2 : 1;
        // In a two-row stage, the number, stage name, time, goal and forms columns span both rows.
        // The activity and result columns get a separate cell in each row.
        if (span > 1) {
            for (int c : {0, 1, 2, 3, 6})
                mergeBlock(t, row, c, span, 1);
        }
        setText(t, row, 0, QString::number(s + 1), numberStyle);
        // This relies on setText having just put exactly one paragraph with one TextItem into the
        // number cell.
        std::get<rt::TextItem>(t.at(row, 0).body.front().paragraph().items.front()).protect = true;
        setText(t, row, 1, kStages.at(s % kStages.size()), bodyStyle, 0);
        // Minutes from 1 to 10.
        setText(t, row, 2, QString::number(1 + int(rng() % 10)), bodyStyle, 1);
        fill(row, 3);
        fill(row, 6);
        for (int r = row; r < row + span; ++r) {
            for (int c : {4, 5, 7, 8, 9, 10})
                fill(r, c);
        }
        row += span;
    }
    doc.body.push_back(std::move(t));
    doc.body.push_back(rt::emptyParagraph());
    return doc;
}

} // namespace benchgen
