#pragma once

// The document model of the rich-text engine.
//
// A document is a list of items kept in paragraphs, with its text, paragraph
// and list styles held in tables and referred to by index, as the card files
// and the composition of the general view rely on: a text item carries the
// index of its text style, a paragraph the index of its paragraph style.
// Tables are blocks of the body; every cell holds a body of its own.
//
// This is plain data: the file format reads and writes it, the builders turn
// it into QTextDocument content for the editors, the paged view, printing and
// export, and the editors turn their content back into it.
//
// Lengths are in points (1/72 inch) throughout.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <variant>
#include <vector>

namespace rt {

enum class ScriptPosition { Normal, Subscript, Superscript };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Default, Top, Middle, Bottom }; // Default: the table's (top)
enum class ListKind { Bullet, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

struct TextStyle
{
    QString name; // may be empty; styles are found by index, some also by name
    QString family = QStringLiteral("Arial");
    double sizePt = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = QColor(Qt::black);
    QColor background; // invalid: none
    ScriptPosition script = ScriptPosition::Normal;
    int charset = 1; // Windows character set of the font (1: default), kept for round trips

    // Two styles are equal when every property, the name included, is equal.
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct ParaStyle
{
    QString name;
    HAlign align = HAlign::Left;
    double leftIndentPt = 0;
    double rightIndentPt = 0;
    double firstIndentPt = 0;
    double spaceBeforePt = 0;
    double spaceAfterPt = 0;
    int lineSpacingPercent = 100;

    friend bool operator==(const ParaStyle&, const ParaStyle&) = default;
};

struct ListStyle
{
    QString name;
    ListKind kind = ListKind::Decimal;
    int startFrom = 1;
    double indentPt = 18; // per level
    QString bullet = QStringLiteral("\u2022");
    QString suffix = QStringLiteral(".");

    friend bool operator==(const ListStyle&, const ListStyle&) = default;
};

// The style tables of one document. Index 0 of the text and paragraph
// tables always exists.
struct StyleTables
{
    std::vector<TextStyle> text;
    std::vector<ParaStyle> para;
    std::vector<ListStyle> lists;

    // The editor's built-in set: six text styles ("Normal text", "Heading",
    // "Subheading", "Keywords", "Jump 1", "Jump 2") and two paragraph styles
    // (0 unnamed and left-aligned, 1 "Centered").
    static StyleTables defaults();

    int findText(const TextStyle& style) const; // -1 when absent
    int findPara(const ParaStyle& style) const;
    int findTextByName(const QString& name) const;
    // Index of an equal style, appending the style when none is equal.
    int findOrAppendText(const TextStyle& style);
    int findOrAppendPara(const ParaStyle& style);
    int findOrAppendList(const ListStyle& style);

    friend bool operator==(const StyleTables&, const StyleTables&) = default;
};

struct TextItem
{
    int styleNo = 0;
    QString text;         // no line or paragraph breaks inside
    QString href;         // a hyperlink target, empty for plain text
    bool protect = false; // delete-protected: no editing command removes it

    friend bool operator==(const TextItem&, const TextItem&) = default;
};

struct PictureItem
{
    QByteArray data; // the encoded image as stored (PNG, JPEG, ...)
    QString format;  // "png", "jpeg", "bmp", "gif"
    double widthPt = 0;
    double heightPt = 0;
    int styleNo = 0; // the text style around it (for the caret's style)

    friend bool operator==(const PictureItem&, const PictureItem&) = default;
};

// A line break inside a paragraph.
struct LineBreakItem
{
    int styleNo = 0;

    friend bool operator==(const LineBreakItem&, const LineBreakItem&) = default;
};

using Item = std::variant<TextItem, PictureItem, LineBreakItem>;

struct Paragraph
{
    int paraNo = 0;
    int listNo = -1; // index into StyleTables::lists, -1: no list
    int listLevel = 0;
    bool pageBreakBefore = false;
    // At least one item; an empty paragraph holds one empty text item.
    std::vector<Item> items;

    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

struct Block;
using Body = std::vector<Block>;

struct BorderSide
{
    double widthPt = 0.75; // 0: no line
    QColor color = QColor(Qt::black);

    friend bool operator==(const BorderSide&, const BorderSide&) = default;
};

struct CellBorders
{
    BorderSide left, top, right, bottom;

    friend bool operator==(const CellBorders&, const CellBorders&) = default;
};

struct Cell
{
    // A main cell has spans of at least 1; a position covered by another
    // cell's span has `covered` set, spans of 0 and an empty body.
    int rowSpan = 1;
    int colSpan = 1;
    bool covered = false;
    Body body;
    VAlign valign = VAlign::Default;
    QColor background;       // invalid: the table's
    bool hasBorders = false; // false: the table's cell borders apply
    CellBorders borders;

    friend bool operator==(const Cell&, const Cell&);
};

struct Table
{
    int rows = 0;
    int cols = 0;
    int headerRows = 0;                 // rows repeated at the top of every page
    std::vector<double> columnWidthsPt; // one per column
    std::vector<Cell> cells;            // rows * cols, row by row
    BorderSide outerBorder;             // the frame around the table
    BorderSide cellBorder;              // the lines between cells
    double cellPaddingPt = 2;
    QColor background; // invalid: none
    bool pageBreakBefore = false;
    // The column widths are proportions: laid out on a page, the table is
    // exactly as wide as the text area (see fitColumnWidths).
    bool fitToWidth = false;

    Cell& at(int row, int col) { return cells[std::size_t(row) * cols + col]; }
    const Cell& at(int row, int col) const { return cells[std::size_t(row) * cols + col]; }
    // Row and column of the main cell covering a position (the position itself
    // when it is a main cell).
    std::pair<int, int> mainCellOf(int row, int col) const;
    // A table of empty main cells, each holding one empty paragraph.
    static Table make(int rows, int cols, double columnWidthPt = 72);
    // One width per column, a missing or non-positive one taken as 72.
    std::vector<double> columnWidths() const;
    // The column widths it is laid out with where `availablePt` is the width
    // of the text area: fitted to it when `fitToWidth`, as stored otherwise.
    std::vector<double> layoutWidths(double availablePt) const;

    friend bool operator==(const Table&, const Table&) = default;
};

struct Block : std::variant<Paragraph, Table>
{
    using std::variant<Paragraph, Table>::variant;

    bool isParagraph() const { return std::holds_alternative<Paragraph>(*this); }
    bool isTable() const { return std::holds_alternative<Table>(*this); }
    Paragraph& paragraph() { return std::get<Paragraph>(*this); }
    const Paragraph& paragraph() const { return std::get<Paragraph>(*this); }
    Table& table() { return std::get<Table>(*this); }
    const Table& table() const { return std::get<Table>(*this); }

    friend bool operator==(const Block& a, const Block& b)
    {
        using Base = std::variant<Paragraph, Table>;
        return static_cast<const Base&>(a) == static_cast<const Base&>(b);
    }
};

inline bool operator==(const Cell& a, const Cell& b)
{
    return a.rowSpan == b.rowSpan && a.colSpan == b.colSpan && a.covered == b.covered && a.body == b.body &&
           a.valign == b.valign && a.background == b.background && a.hasBorders == b.hasBorders &&
           (!a.hasBorders || a.borders == b.borders);
}

struct Document
{
    StyleTables styles = StyleTables::defaults();
    Body body;

    friend bool operator==(const Document&, const Document&) = default;
};

// An empty paragraph: one empty text item in the given styles.
Paragraph emptyParagraph(int paraNo = 0, int styleNo = 0);

// The narrowest column a fitted table gives: room for a stage number or a
// "№" in 12-point type and the cell padding.
inline constexpr double kMinFittedColumnPt = 18;

// Widths in the proportions of `widths` that add up to exactly `total`. A
// column that would be narrower than `minimum` gets `minimum` and the others
// share the rest in their proportions; when `total` cannot give every column
// `minimum`, the columns share it equally.
std::vector<double> fitColumnWidths(const std::vector<double>& widths, double total,
                                    double minimum = kMinFittedColumnPt);

} // namespace rt
