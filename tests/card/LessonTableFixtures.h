#pragma once

#include "common/TestEnv.h"

#include "bench/common/LessonTableGenerator.h"
#include "card/LessonTable.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/widgets/TableEditor.h"

#include <QFile>
#include <QStringList>
#include <QTextDocument>

// Lesson tables for the tests: the shipped template's header with body rows
// described compactly, and a compact description of a table back.
namespace lessontest {

// One stage: the text of its number cell and one label per row (the label
// is the text of the row's teacher-activity cell, column 4).
struct Stage
{
    QString number;
    QStringList labels;
};

inline rt::Document shippedTemplate()
{
    rt::Document doc;
    QFile file(TestEnv::stagedDataDir() + QStringLiteral("template.tmp"));
    if (!file.open(QIODevice::ReadOnly))
        return doc;
    rt::DocumentReader().read(&file, doc);
    return doc;
}

inline rt::Paragraph textParagraph(int paraNo, int styleNo, const QString& text, bool protect = false)
{
    rt::Paragraph p;
    p.paraNo = paraNo;
    p.items.push_back(rt::TextItem{styleNo, text, QString(), protect});
    return p;
}

// A card as the program makes it: the template's styles followed by the
// automatic ones, the template's header, and the given stages.
inline rt::Document card(const QList<Stage>& stages)
{
    rt::Document doc = shippedTemplate();
    rt::TextStyle number;
    number.name = QStringLiteral("AutoTableStyle");
    number.family = QStringLiteral("Times New Roman");
    number.sizePt = 12;
    number.bold = true;
    doc.styles.text.push_back(number);
    const int numberStyle = int(doc.styles.text.size()) - 1;
    rt::TextStyle body = number;
    body.name = QStringLiteral("MainAutoTableStyle");
    body.bold = false;
    doc.styles.text.push_back(body);
    const int bodyStyle = int(doc.styles.text.size()) - 1;

    rt::Table& t = doc.body.front().table();
    int rows = t.rows;
    for (const Stage& s : stages)
        rows += int(s.labels.size());
    std::vector<rt::Cell> cells = t.cells;
    cells.resize(std::size_t(rows) * std::size_t(t.cols));
    for (std::size_t i = t.cells.size(); i < cells.size(); ++i)
        cells[i].body = {rt::emptyParagraph(0, bodyStyle)};
    t.cells = std::move(cells);
    const int first = t.rows;
    t.rows = rows;
    int r = first;
    for (const Stage& s : stages) {
        const int span = int(s.labels.size());
        if (span > 1) {
            for (int c : {0, 1, 2, 3, 6})
                benchgen::mergeBlock(t, r, c, span, 1);
        }
        t.at(r, 0).body = {textParagraph(1, numberStyle, s.number, true)};
        t.at(r, 0).valign = rt::VAlign::Middle;
        t.at(r, 1).body = {textParagraph(0, bodyStyle, QStringLiteral("Этап ") + s.number)};
        for (int i = 0; i < span; ++i)
            t.at(r + i, 4).body = {textParagraph(0, bodyStyle, s.labels.at(i))};
        r += span;
    }
    return doc;
}

// Loads a card as opening a card file does, after the fresh table of
// start-up has set the number style's index.
inline bool loadCard(LessonTable& lt, const rt::Document& doc)
{
    if (!lt.loadTemplate(doc))
        return false;
    lt.StyleAutoTableNum = lt.RichViewEdit1->styles()->findTextByName(QStringLiteral("AutoTableStyle"));
    lt.NumStage = 0;
    return true;
}

inline QString cellText(const LessonTable& lt, int row, int col)
{
    return lt.RichViewEdit1->cellDocument(row, col)->toPlainText();
}

// The body as "number[xSpan]:label,label ..." per stage, "_" for an empty
// label; e.g. "1:a 2x2:b,c 3:d".
inline QString describe(const LessonTable& lt)
{
    const rt::TableEditor* e = lt.RichViewEdit1;
    QStringList stages;
    QStringList labels;
    QString head;
    auto flush = [&] {
        if (!head.isNull())
            stages << head + QLatin1Char(':') + labels.join(QLatin1Char(','));
        labels.clear();
    };
    for (int r = LessonTable::kHeaderRows; r < e->rowCount(); ++r) {
        if (e->isMainCell(r, 0)) {
            flush();
            head = cellText(lt, r, 0);
            if (e->rowSpan(r, 0) > 1)
                head += QStringLiteral("x%1").arg(e->rowSpan(r, 0));
        }
        const QString label = cellText(lt, r, 4);
        labels << (label.isEmpty() ? QStringLiteral("_") : label);
    }
    flush();
    return stages.join(QLatin1Char(' '));
}

} // namespace lessontest
