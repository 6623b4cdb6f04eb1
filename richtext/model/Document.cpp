/*
 * Implements the style-table lookups, the table helpers and the column fitting of the document
 * model. Style lookups are linear scans that return the first equal entry. The find-or-append
 * methods reuse that index, so a table gains no duplicate of a style it already holds.
 * Table::layoutWidths runs columnWidths first, which fills in default widths, and then passes the
 * result to fitColumnWidths when the table is fitted.
 */
#include "richtext/model/Document.h"

#include <algorithm>

namespace rt {

// The text styles are all 10 pt and differ only in weight, underline and colour. Paragraph style 0
// is a default ParaStyle, so index 0 exists in both the text and paragraph tables, as the model
// requires.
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
    add("Normal text", false, false, 10, Qt::black);
    add("Heading", true, false, 10, Qt::blue);
    add("Subheading", true, false, 10, Qt::darkBlue);
    add("Keywords", false, false, 10, Qt::darkRed);
    add("Jump 1", false, true, 10, Qt::darkGreen);
    add("Jump 2", false, true, 10, Qt::darkGreen);
    t.para.push_back(ParaStyle{});
    ParaStyle centered;
    centered.name = QStringLiteral("Centered");
    centered.align = HAlign::Center;
    t.para.push_back(centered);
    return t;
}

// Equality covers every property, the name included, so a style that differs only in name is not
// found; of several equal styles, the first wins.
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

// A new style goes at the end, so indices already handed out stay valid.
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
            // E.g. a main cell at (0,0) spanning 2×2, queried at (1,1): (1,1), (1,0) and (0,1) are
            // covered and skipped; (0,0) has 0+2 > 1 for both row and column, so {0,0} is
            // returned.
            if (r + cell.rowSpan > row && c + cell.colSpan > col)
                return {r, c};
        }
    }
    // Reached only when no uncovered cell up and to the left spans the position.
    return {row, col};
}

// Every cell keeps Cell's defaults (a main cell with spans of 1) and gets the one paragraph a body
// needs.
Table Table::make(int rows, int cols, double columnWidthPt)
{
    Table t;
    t.rows = rows;
    t.cols = cols;
    t.columnWidthsPt.assign(std::size_t(cols), columnWidthPt);
    t.cells.resize(std::size_t(rows) * cols);
    for (Cell& c : t.cells)
        c.body.push_back(emptyParagraph());
    return t;
}

std::vector<double> Table::columnWidths() const
{
    // std::max turns a negative `cols` into an empty vector; stored widths beyond `cols` are
    // ignored.
    std::vector<double> widths(std::size_t(std::max(0, cols)), 72.0);
    for (std::size_t c = 0; c < widths.size() && c < columnWidthsPt.size(); ++c) {
        if (columnWidthsPt[c] > 0)
            widths[c] = columnWidthsPt[c];
    }
    return widths;
}

std::vector<double> Table::layoutWidths(double availablePt) const
{
    const std::vector<double> widths = columnWidths();
    return fitToWidth ? fitColumnWidths(widths, availablePt) : widths;
}

std::vector<double> fitColumnWidths(const std::vector<double>& widths, double total, double minimum)
{
    const std::size_t n = widths.size();
    std::vector<double> out(n, 0);
    // A NaN total also returns zeros here, because !(total > 0) holds for NaN.
    if (n == 0 || !(total > 0))
        return out;
    // E.g. 4 columns in 60 pt with minimum 18: 72 ≥ 60, so each column gets 15.
    if (!(minimum > 0) || minimum * double(n) >= total) {
        std::fill(out.begin(), out.end(), total / double(n));
        return out;
    }
    // Columns held at the minimum drop out of the sharing, which may push
    // others below it in turn: at most n rounds.
    std::vector<bool> held(n, false);
    // E.g. widths {10, 90, 100}, total 200, minimum 18: round 0 gives 10, 90, 100 and holds the
    // first column; round 1 shares 182 over weight 190, giving 18, 86.2 and 95.8; nothing changes,
    // so the loop stops with a sum of 200.
    for (std::size_t round = 0; round <= n; ++round) {
        double share = total;
        double weight = 0;
        double freeColumns = 0;
        for (std::size_t c = 0; c < n; ++c) {
            if (held[c]) {
                share -= minimum;
            } else {
                weight += std::max(0.0, widths[c]);
                ++freeColumns;
            }
        }
        bool changed = false;
        for (std::size_t c = 0; c < n; ++c) {
            if (held[c]) {
                out[c] = minimum;
                continue;
            }
            // Negative widths weigh 0; when all free widths are 0, the free columns split the
            // share evenly.
            out[c] = weight > 0 ? share * std::max(0.0, widths[c]) / weight : share / freeColumns;
            if (out[c] < minimum) {
                held[c] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    return out;
}

// The item has no link and is not protected, so mergeTextRuns, replaceText and
// removeBlankParagraphs may join or remove it.
Paragraph emptyParagraph(int paraNo, int styleNo)
{
    Paragraph p;
    p.paraNo = paraNo;
    p.items.push_back(TextItem{styleNo, QString(), QString(), false});
    return p;
}

} // namespace rt
