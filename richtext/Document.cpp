/*
 * Builds the default style tables and new table grids, and looks styles up by full equality or by
 * name. Paragraphs and items refer to styles by their position in these vectors, so the
 * find-or-append helpers only ever add at the end and existing indexes stay valid.
 */
#include "Document.h"

namespace rt {

StyleTables StyleTables::defaults()
{
    StyleTables t;
    auto add = [&](const char* name, bool bold, bool underline, double size, QColor color) {
        TextStyle s;
        s.name = QString::fromLatin1(name);
        s.bold = bold;
        s.underline = underline;
        s.sizePt = size;
        s.color = color;
        t.text.push_back(s);
    };
    // The order fixes each style's index: Heading is text style 1 and Centered is paragraph style
    // 1.
    add("Normal text", false, false, 10, Qt::black);
    add("Heading", true, false, 10, Qt::blue);
    add("Subheading", true, false, 10, Qt::darkBlue);
    add("Keywords", false, false, 10, Qt::darkRed);
    add("Jump 1", false, true, 10, Qt::darkGreen);
    add("Jump 2", false, true, 10, Qt::darkGreen);
    // Paragraph style 0 is a default-constructed ParaStyle.
    t.para.push_back(ParaStyle{});
    ParaStyle centered;
    centered.name = QStringLiteral("Centered");
    centered.align = HAlign::Center;
    t.para.push_back(centered);
    return t;
}

// A linear search in which the first equal entry wins, so duplicates resolve to the lowest index;
// -1 when absent.
int StyleTables::findText(const TextStyle& style) const
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == style)
            return int(i);
    }
    return -1;
}

int StyleTables::findPara(const ParaStyle& style) const
{
    for (std::size_t i = 0; i < para.size(); ++i) {
        if (para[i] == style)
            return int(i);
    }
    return -1;
}

int StyleTables::findTextByName(const QString& name) const
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i].name == name)
            return int(i);
    }
    return -1;
}

// Returns the index of an equal style or appends a new one; with six styles present, a new one
// gets index 6.
int StyleTables::findOrAppendText(const TextStyle& style)
{
    const int i = findText(style);
    if (i >= 0)
        return i;
    text.push_back(style);
    return int(text.size()) - 1;
}

int StyleTables::findOrAppendPara(const ParaStyle& style)
{
    const int i = findPara(style);
    if (i >= 0)
        return i;
    para.push_back(style);
    return int(para.size()) - 1;
}

int StyleTables::findOrAppendList(const ListStyle& style)
{
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i] == style)
            return int(i);
    }
    lists.push_back(style);
    return int(lists.size()) - 1;
}

std::pair<int, int> Table::mainCellOf(int row, int col) const
{
    // Walk up and left to the nearest main cell whose span reaches the position.
    for (int r = row; r >= 0; --r) {
        for (int c = col; c >= 0; --c) {
            const Cell& cell = at(r, c);
            if (cell.covered)
                continue;
            // Covered cells are skipped. The first main cell found scanning up and left whose span
            // reaches the position wins: a 2×2 cell at (1,1) is returned for (2,2) because 1 + 2 >
            // 2 in both directions. If none reaches it, the position itself is returned.
            if (r + cell.rowSpan > row && c + cell.colSpan > col)
                return {r, c};
        }
    }
    return {row, col};
}

Table Table::make(int rows, int cols, double columnWidthPt)
{
    Table t;
    t.rows = rows;
    t.cols = cols;
    t.columnWidthsPt.assign(std::size_t(cols), columnWidthPt);
    // rows × cols cells, each given one empty paragraph so no cell body starts empty.
    t.cells.resize(std::size_t(rows) * cols);
    for (Cell& c : t.cells)
        c.body.push_back(emptyParagraph());
    return t;
}

Paragraph emptyParagraph(int paraNo, int styleNo)
{
    Paragraph p;
    p.paraNo = paraNo;
    p.items.push_back(TextItem{styleNo, QString(), QString(), false});
    return p;
}

} // namespace rt
