/*
 * Checks an already built Document against the format's limits and consistency rules before it is
 * used: the style tables first, then the body recursively through paragraphs, tables and cell
 * bodies. Each check stops at the first problem and calls fail, which writes a Russian message
 * into m_error, prefixed with the location path kept in m_where, and returns false. Scope objects
 * push a path entry when they are created and pop it when they are destroyed, so the path matches
 * the current nesting even on early returns. A single node counter covers styles, blocks, items
 * and cells and caps the total work; validate resets all of this state, so one validator can be
 * reused.
 */
#include "richtext/formats/DocumentValidator.h"

#include "richtext/formats/DocumentFormat.h"

#include <QStringList>

#include <cmath>

namespace rt {

namespace {

using F = DocumentFormat;

// A value passes only if it is finite and inside the closed range [lo, hi]; for example,
// inRange(0, 0, max) is true, while NaN and infinities always fail.
bool inRange(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

// Turns zero-based indices into the one-based numbers shown to the user, in the nominative form;
// for example, row 0, column 2 gives "строка 1, столбец 3".
QString cellName(int row, int col)
{
    return QStringLiteral("ячейка (строка %1, столбец %2)").arg(row + 1).arg(col + 1);
}

// Uses the same one-based numbering in the prepositional form, for use after "в" in messages.
QString inCell(int row, int col)
{
    return QStringLiteral("ячейке (строка %1, столбец %2)").arg(row + 1).arg(col + 1);
}

} // namespace

// Keeps the location path while a nested part is checked.
class DocumentValidator::Scope
{
public:
    // Keeps a reference to the validator's path and appends one entry. Copying is disabled, so
    // each entry is popped exactly once, in reverse order of the nested scopes.
    Scope(DocumentValidator& v, Where::Kind kind, int a, int b = 0) : m_where(v.m_where)
    {
        m_where.push_back({kind, a, b});
    }
    ~Scope() { m_where.pop_back(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    std::vector<Where>& m_where;
};

// Resets the error, the path and the node count so that nothing carries over from an earlier run.
// It keeps a pointer to the style tables for checkParagraph's index checks. Styles are checked
// first because the body's style numbers are compared against the sizes of those tables. The body
// starts at depth 0, so top-level tables are at depth 1.
bool DocumentValidator::validate(const Document& doc)
{
    m_error.clear();
    m_where.clear();
    m_nodes = 0;
    m_styles = &doc.styles;
    return checkStyles(doc.styles) && checkBody(doc.body, 0);
}

// Joins the path from the outermost entry inward. For example, the path [Block 2, Cell (0,1)]
// gives "блок 3, ячейка (строка 1, столбец 2): " followed by what; an empty path gives just what.
// Style entries show their index as stored, while blocks and cells are shown one-based.
bool DocumentValidator::fail(const QString& what)
{
    QStringList parts;
    for (const Where& w : m_where) {
        switch (w.kind) {
        case Where::TextStyle:
            parts.append(QStringLiteral("стиль текста %1").arg(w.a));
            break;
        case Where::ParaStyle:
            parts.append(QStringLiteral("стиль абзаца %1").arg(w.a));
            break;
        case Where::ListStyle:
            parts.append(QStringLiteral("стиль списка %1").arg(w.a));
            break;
        case Where::Block:
            parts.append(QStringLiteral("блок %1").arg(w.a + 1));
            break;
        case Where::Cell:
            parts.append(cellName(w.a, w.b));
            break;
        }
    }
    m_error = parts.isEmpty() ? what : parts.join(QStringLiteral(", ")) + QStringLiteral(": ") + what;
    return false;
}

bool DocumentValidator::countNode()
{
    // The counter is incremented before the comparison, so exactly maxNodes nodes pass and the
    // next one fails.
    if (++m_nodes > F::maxNodes)
        return fail(QStringLiteral("в документе больше %1 элементов").arg(F::maxNodes));
    return true;
}

bool DocumentValidator::checkStyles(const StyleTables& styles)
{
    // The text and paragraph tables need at least one entry, because every paragraph and item must
    // point into them. The list table may be empty, since listNo -1 means no list. The counts are
    // checked before the loops, so each loop runs over a bounded table.
    auto checkCount = [&](std::size_t count, std::size_t min, const QString& kind) {
        if (count < min)
            return fail(QStringLiteral("нет ни одного стиля %1").arg(kind));
        if (count > std::size_t(F::maxStylesPerTable))
            return fail(QStringLiteral("стилей %1 больше %2").arg(kind).arg(F::maxStylesPerTable));
        return true;
    };
    if (!checkCount(styles.text.size(), 1, QStringLiteral("текста")) ||
        !checkCount(styles.para.size(), 1, QStringLiteral("абзаца")) ||
        !checkCount(styles.lists.size(), 0, QStringLiteral("списка")))
        return false;
    // A name must be within the length limit and contain only characters the format accepts as XML
    // text.
    auto checkName = [&](const QString& name, int max, const QString& what) {
        if (name.size() > max)
            return fail(QStringLiteral("%1 длиннее %2 знаков").arg(what).arg(max));
        if (!F::isXmlText(name))
            return fail(QStringLiteral("%1 содержит недопустимые символы").arg(what));
        return true;
    };
    for (std::size_t i = 0; i < styles.text.size(); ++i) {
        Scope scope(*this, Where::TextStyle, int(i));
        const TextStyle& s = styles.text[i];
        if (!countNode() || !checkName(s.name, F::maxNameLength, QStringLiteral("имя")) ||
            !checkName(s.family, F::maxNameLength, QStringLiteral("имя шрифта")))
            return false;
        if (!inRange(s.sizePt, F::minFontSizePt, F::maxFontSizePt))
            return fail(QStringLiteral("недопустимый размер шрифта"));
        // The charset must fit in one byte (0 to 255).
        if (s.charset < 0 || s.charset > 255)
            return fail(QStringLiteral("недопустимая кодировка шрифта"));
        // Enums are checked by their integer value, so a value cast in from outside the named
        // range is rejected.
        if (int(s.script) < 0 || int(s.script) > int(ScriptPosition::Superscript))
            return fail(QStringLiteral("недопустимое положение текста"));
    }
    for (std::size_t i = 0; i < styles.para.size(); ++i) {
        Scope scope(*this, Where::ParaStyle, int(i));
        const ParaStyle& s = styles.para[i];
        if (!countNode() || !checkName(s.name, F::maxNameLength, QStringLiteral("имя")))
            return false;
        if (int(s.align) < 0 || int(s.align) > int(HAlign::Justify))
            return fail(QStringLiteral("недопустимое выравнивание"));
        // Indents may be negative, down to -maxLengthPt, but the spacing before and after a
        // paragraph must lie between 0 and maxLengthPt.
        if (!inRange(s.leftIndentPt, -F::maxLengthPt, F::maxLengthPt) ||
            !inRange(s.rightIndentPt, -F::maxLengthPt, F::maxLengthPt) ||
            !inRange(s.firstIndentPt, -F::maxLengthPt, F::maxLengthPt) ||
            !inRange(s.spaceBeforePt, 0, F::maxLengthPt) || !inRange(s.spaceAfterPt, 0, F::maxLengthPt))
            return fail(QStringLiteral("недопустимый отступ"));
        if (s.lineSpacingPercent < F::minLineSpacingPercent ||
            s.lineSpacingPercent > F::maxLineSpacingPercent)
            return fail(QStringLiteral("недопустимый междустрочный интервал"));
    }
    for (std::size_t i = 0; i < styles.lists.size(); ++i) {
        Scope scope(*this, Where::ListStyle, int(i));
        const ListStyle& s = styles.lists[i];
        if (!countNode() || !checkName(s.name, F::maxNameLength, QStringLiteral("имя")) ||
            !checkName(s.bullet, F::maxMarkerLength, QStringLiteral("маркер")) ||
            !checkName(s.suffix, F::maxMarkerLength, QStringLiteral("знак после номера")))
            return false;
        if (int(s.kind) < 0 || int(s.kind) > int(ListKind::UpperRoman))
            return fail(QStringLiteral("недопустимый вид списка"));
        if (s.startFrom < 0 || s.startFrom > F::maxListStart)
            return fail(QStringLiteral("недопустимый начальный номер"));
        if (!inRange(s.indentPt, 0, F::maxLengthPt))
            return fail(QStringLiteral("недопустимый отступ"));
    }
    return true;
}

bool DocumentValidator::checkBody(const Body& body, int depth)
{
    for (std::size_t b = 0; b < body.size(); ++b) {
        // Each block counts as a node before its content is checked. Only tables increase depth;
        // cell bodies reuse the depth of their table, so depth counts table nesting alone.
        Scope scope(*this, Where::Block, int(b));
        if (!countNode())
            return false;
        const bool ok = body[b].isParagraph() ? checkParagraph(body[b].paragraph())
                                              : checkTable(body[b].table(), depth + 1);
        if (!ok)
            return false;
    }
    return true;
}

bool DocumentValidator::checkParagraph(const Paragraph& p)
{
    const int paraCount = int(m_styles->para.size());
    const int textCount = int(m_styles->text.size());
    // paraNo must index the paragraph table. listNo may be -1 for no list, or an index into the
    // list table.
    if (p.paraNo < 0 || p.paraNo >= paraCount)
        return fail(
            QStringLiteral("номер стиля абзаца %1 вне диапазона (стилей %2)").arg(p.paraNo).arg(paraCount));
    if (p.listNo < -1 || p.listNo >= int(m_styles->lists.size()))
        return fail(QStringLiteral("номер стиля списка %1 вне диапазона").arg(p.listNo));
    if (p.listLevel < 0 || p.listLevel > F::maxListLevel)
        return fail(QStringLiteral("недопустимый уровень списка %1").arg(p.listLevel));
    // A paragraph needs at least one item. Each item counts as a node, and every kind of item must
    // name a valid text style.
    if (p.items.empty())
        return fail(QStringLiteral("абзац без содержимого"));
    for (std::size_t i = 0; i < p.items.size(); ++i) {
        if (!countNode())
            return false;
        const Item& item = p.items[i];
        int styleNo = 0;
        if (const auto* t = std::get_if<TextItem>(&item)) {
            styleNo = t->styleNo;
            if (t->href.size() > F::maxHrefLength || !F::isXmlText(t->href))
                return fail(QStringLiteral("недопустимая ссылка"));
        } else if (const auto* pic = std::get_if<PictureItem>(&item)) {
            styleNo = pic->styleNo;
            if (pic->data.size() > F::maxPictureBytes)
                return fail(QStringLiteral("рисунок больше %1 МБ").arg(F::maxPictureBytes / (1024 * 1024)));
            if (pic->format.size() > F::maxMarkerLength || !F::isXmlText(pic->format))
                return fail(QStringLiteral("недопустимый формат рисунка"));
            if (!inRange(pic->widthPt, 0, F::maxLengthPt) || !inRange(pic->heightPt, 0, F::maxLengthPt))
                return fail(QStringLiteral("недопустимый размер рисунка"));
        } else {
            // Any item that is neither text nor a picture is read as a LineBreakItem.
            styleNo = std::get<LineBreakItem>(item).styleNo;
        }
        if (styleNo < 0 || styleNo >= textCount)
            return fail(QStringLiteral("номер стиля текста %1 вне диапазона (стилей %2)")
                            .arg(styleNo)
                            .arg(textCount));
    }
    return true;
}

bool DocumentValidator::checkTable(const Table& t, int depth)
{
    // The checks run in order. Depth and size come first; the cell count must equal rows × cols
    // before at(r, c) is used; checkGrid runs before the cell loop, so covered flags are known to
    // be consistent. For example, a table inside a top-level table's cell is at depth 2.
    if (depth > F::maxTableDepth)
        return fail(QStringLiteral("таблицы вложены глубже %1 уровней").arg(F::maxTableDepth));
    if (!F::tableSizeAllowed(t.rows, t.cols))
        return fail(QStringLiteral("недопустимый размер таблицы %1 × %2").arg(t.rows).arg(t.cols));
    // The product is computed in size_t, so large rows and cols values cannot overflow int.
    if (t.cells.size() != std::size_t(t.rows) * std::size_t(t.cols))
        return fail(QStringLiteral("число ячеек не равно %1 × %2").arg(t.rows).arg(t.cols));
    if (t.columnWidthsPt.size() != std::size_t(t.cols))
        return fail(QStringLiteral("ширины заданы не для всех столбцов"));
    for (double w : t.columnWidthsPt) {
        if (!inRange(w, 0, F::maxLengthPt))
            return fail(QStringLiteral("недопустимая ширина столбца"));
    }
    if (t.headerRows < 0 || t.headerRows > t.rows)
        return fail(QStringLiteral("недопустимое число строк заголовка"));
    if (!inRange(t.cellPaddingPt, 0, F::maxLengthPt))
        return fail(QStringLiteral("недопустимые поля ячеек"));
    auto borderOk = [](const BorderSide& s) { return inRange(s.widthPt, 0, F::maxBorderWidthPt); };
    if (!borderOk(t.outerBorder) || !borderOk(t.cellBorder))
        return fail(QStringLiteral("недопустимая толщина рамки"));
    if (!checkGrid(t))
        return false;
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.cols; ++c) {
            const Cell& cell = t.at(r, c);
            Scope scope(*this, Where::Cell, r, c);
            if (!countNode())
                return false;
            if (int(cell.valign) < 0 || int(cell.valign) > int(VAlign::Bottom))
                return fail(QStringLiteral("недопустимое вертикальное выравнивание"));
            if (cell.hasBorders && (!borderOk(cell.borders.left) || !borderOk(cell.borders.top) ||
                                    !borderOk(cell.borders.right) || !borderOk(cell.borders.bottom)))
                return fail(QStringLiteral("недопустимая толщина рамки"));
            // Covered cells are still counted and have their borders checked, but they have no
            // body to visit. Every main cell must hold at least one block.
            if (cell.covered)
                continue;
            if (cell.body.empty())
                return fail(QStringLiteral("пустая ячейка без абзаца"));
            if (!checkBody(cell.body, depth))
                return false;
        }
    }
    return true;
}

// Every main cell's block lies inside the grid, blocks do not overlap, and a
// position is marked covered exactly when another cell's block spans it.
bool DocumentValidator::checkGrid(const Table& t)
{
    // owner[i] holds the index of the main cell whose block covers position i, or -1 if none does.
    // The row-major scan reaches a block's top-left cell before any position it covers, so owner
    // is set before those positions are examined. For example, in a 2×2 table, if cell (0,0) has
    // rowSpan 2 and colSpan 1, then owner[0] and owner[2] become 0, and cell (1,0) must be
    // covered.
    std::vector<int> owner(t.cells.size(), -1);
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.cols; ++c) {
            const int index = r * t.cols + c;
            const Cell& cell = t.cells[std::size_t(index)];
            if (cell.covered) {
                if (cell.rowSpan != 0 || cell.colSpan != 0 || !cell.body.empty())
                    return fail(cellName(r, c) +
                                QStringLiteral(": поглощённая ячейка с содержимым или размером"));
                if (owner[std::size_t(index)] < 0)
                    return fail(cellName(r, c) +
                                QStringLiteral(": поглощённая ячейка не входит ни в одно объединение"));
                continue;
            }
            // A main cell inside an earlier block was reported with that block.
            if (cell.rowSpan < 1 || cell.colSpan < 1 || cell.rowSpan > t.rows - r ||
                cell.colSpan > t.cols - c)
                return fail(cellName(r, c) + QStringLiteral(": объединение выходит за пределы таблицы"));
            for (int rr = r; rr < r + cell.rowSpan; ++rr) {
                for (int cc = c; cc < c + cell.colSpan; ++cc) {
                    const int i = rr * t.cols + cc;
                    // A position that already has an owner belongs to an earlier block, so the two
                    // blocks overlap.
                    if (owner[std::size_t(i)] >= 0)
                        return fail(cellName(r, c) + QStringLiteral(": объединение перекрывает другое"));
                    // Every position in the block other than its top-left cell must be marked
                    // covered.
                    if (i != index && !t.cells[std::size_t(i)].covered)
                        return fail(cellName(rr, cc) + QStringLiteral(" входит в объединение, начатое в ") +
                                    inCell(r, c) + QStringLiteral(", но не поглощена им"));
                    owner[std::size_t(i)] = index;
                }
            }
        }
    }
    return true;
}

} // namespace rt
