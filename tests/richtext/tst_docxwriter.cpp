// Tests of the DOCX writer: the package read back by independent readers
// (libarchive, QXmlStreamReader, python-docx) and laid out by LibreOffice.

#include "bench/common/LessonTableGenerator.h"
#include "common/TestEnv.h"
#include "richtext/formats/DocxWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <map>

using namespace rt;

// Registers Document with the meta-type system, which QTest::addColumn<Document> and QFETCH need
// for the data-driven structure tests.
Q_DECLARE_METATYPE(rt::Document)

namespace {

// ---------------------------------------------------------------- fixtures

Paragraph para(std::vector<Item> items, int paraNo = 0)
{
    // A paragraph in the given paragraph style; its list fields keep their defaults.
    Paragraph p;
    p.paraNo = paraNo;
    p.items = std::move(items);
    return p;
}

TextItem text(int styleNo, const QString& s, const QString& href = {})
{
    // The field order is style, text, link target, protection; items made here are not protected.
    return TextItem{styleNo, s, href, false};
}

QByteArray imageBytes(const QColor& color, QSize size, const char* format)
{
    // Encodes a solid-colour image of the given pixel size in the given format; the BMP made this
    // way lets the tests check that non-PNG data ends up stored as PNG.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void setCellText(Table& t, int r, int c, const QStringList& paragraphs, int styleNo)
{
    Cell& cell = t.at(r, c);
    // The previous body, including the cell's default paragraph, is replaced with one paragraph
    // per string.
    cell.body.clear();
    for (const QString& s : paragraphs)
        cell.body.push_back(para({text(styleNo, s)}));
}

// Indexes of the text styles the fixture adds.
struct FixtureStyles
{
    // Indexes into the document's text-style table, as returned by findOrAppendText.
    int plain, title, italic, marked, sub, sup, link;
};

// A document that uses every feature the writer supports.
Document featureDocument()
{
    Document doc;
    FixtureStyles s;
    // Each style starts as Times New Roman 12 pt, is changed by the lambda, and is then looked up
    // or appended; the returned index is what items refer to.
    auto style = [&](auto change) {
        TextStyle t;
        t.family = QStringLiteral("Times New Roman");
        t.sizePt = 12;
        change(t);
        return doc.styles.findOrAppendText(t);
    };
    // The plain style keeps just the family and size.
    s.plain = style([](TextStyle&) {});
    s.title = style([](TextStyle& t) {
        t.bold = true;
        t.sizePt = 14;
        t.color = QColor(0xc0, 0, 0);
    });
    s.italic = style([](TextStyle& t) {
        t.family = QStringLiteral("Arial");
        t.sizePt = 11;
        t.italic = t.underline = t.strikeOut = true;
    });
    s.marked = style([](TextStyle& t) { t.background = QColor(0xff, 0xff, 0); });
    s.sub = style([](TextStyle& t) { t.script = ScriptPosition::Subscript; });
    s.sup = style([](TextStyle& t) { t.script = ScriptPosition::Superscript; });
    s.link = style([](TextStyle& t) {
        t.underline = true;
        t.color = QColor(0, 0, 0xff);
    });

    // Paragraph styles are added the same way, and their indexes go into Paragraph::paraNo.
    ParaStyle right;
    right.align = HAlign::Right;
    const int pRight = doc.styles.findOrAppendPara(right);
    ParaStyle justified;
    justified.align = HAlign::Justify;
    justified.leftIndentPt = 36;
    justified.rightIndentPt = 18;
    justified.firstIndentPt = 24;
    justified.spaceBeforePt = 6;
    justified.spaceAfterPt = 12;
    // 150 % reads back as a line spacing of 1.5 in readBackParagraphFormat.
    justified.lineSpacingPercent = 150;
    const int pJustified = doc.styles.findOrAppendPara(justified);
    ParaStyle hanging;
    hanging.leftIndentPt = 36;
    // A negative first-line indent gives a hanging indent; it reads back as -18.
    hanging.firstIndentPt = -18;
    const int pHanging = doc.styles.findOrAppendPara(hanging);

    ListStyle bullets;
    bullets.kind = ListKind::Bullet;
    const int lBullet = doc.styles.findOrAppendList(bullets);
    ListStyle decimal;
    decimal.kind = ListKind::Decimal;
    // startFrom 3 makes the first item read "3.", and the 24 pt indent reads back as 480 twips of
    // left indent and of hanging.
    decimal.startFrom = 3;
    decimal.indentPt = 24;
    const int lDecimal = doc.styles.findOrAppendList(decimal);
    ListStyle letters;
    letters.kind = ListKind::LowerAlpha;
    // The suffix replaces the default period, giving the level text "%1)".
    letters.suffix = QStringLiteral(")");
    const int lLetters = doc.styles.findOrAppendList(letters);
    ListStyle roman;
    roman.kind = ListKind::UpperRoman;
    const int lRoman = doc.styles.findOrAppendList(roman);

    Body& b = doc.body;
    // Paragraph style 1 reads back as centered in readBackParagraphFormat.
    b.push_back(para({text(s.title, QStringLiteral("Заголовок документа"))}, 1));
    b.push_back(para({text(s.plain, QStringLiteral("Обычный текст, ")),
                      text(s.title, QStringLiteral("жирный")), text(s.plain, QStringLiteral(" и ")),
                      text(s.italic, QStringLiteral("курсив")), text(s.plain, QStringLiteral("."))},
                     pJustified));
    b.push_back(para({text(s.plain, QStringLiteral("H")), text(s.sub, QStringLiteral("2")),
                      text(s.plain, QStringLiteral("O и x")), text(s.sup, QStringLiteral("2"))},
                     pRight));
    b.push_back(para({text(s.marked, QStringLiteral("Выделенный фон"))}, pHanging));
    // The tab and the line break read back as \t and \n inside one paragraph; the break carries
    // the style of the text around it.
    b.push_back(para({text(s.plain, QStringLiteral("Колонка\tпосле табуляции")), LineBreakItem{s.plain},
                      text(s.plain, QStringLiteral("Вторая строка"))}));
    b.push_back(
        para({text(s.plain, QStringLiteral("Ссылка: ")),
              text(s.link, QStringLiteral("пример"), QStringLiteral("https://example.org/путь?a=1&b=2")),
              text(s.plain, QStringLiteral("."))}));
    // A C0 control, a vertical tab, a non-character and a lone high surrogate are embedded; none
    // may reach the file, so the read-back text shows only the visible characters.
    b.push_back(
        para({text(s.plain, QStringLiteral("Знаки <тег> & \"кавычки\" 'апостроф'") + QChar(0x01) +
                                QChar(0x0b) + QChar(0xfffe) + QChar(0xd800) + QStringLiteral(" конец"))}));

    // 40 by 20 pixels shown at 60 by 30 points: 60 × 12700 = 762000 and 30 × 12700 = 381000 EMU
    // are the extents read back.
    PictureItem red{imageBytes(Qt::red, {40, 20}, "PNG"), QStringLiteral("png"), 60, 30, s.plain};
    // A 0 by 0 size falls back to the pixel size: 16 px at 96 dpi is 16 × 9525 = 152400 EMU each
    // way.
    PictureItem blue{imageBytes(Qt::blue, {16, 16}, "BMP"), QStringLiteral("bmp"), 0, 0, s.plain};
    // The red picture appears twice, which gives three drawings in the main part.
    b.push_back(para({text(s.plain, QStringLiteral("Рисунки: ")), red, blue, red}));

    auto listItem = [&](int list, int level, const QString& t) {
        Paragraph p = para({text(s.plain, t)});
        p.listNo = list;
        p.listLevel = level;
        return p;
    };
    // The nested bullet is level 1 of the same list; the two decimal items share one numbering
    // that starts at 3.
    b.push_back(listItem(lBullet, 0, QStringLiteral("Маркер первый")));
    b.push_back(listItem(lBullet, 1, QStringLiteral("Маркер вложенный")));
    b.push_back(listItem(lDecimal, 0, QStringLiteral("Номер три")));
    b.push_back(listItem(lDecimal, 0, QStringLiteral("Номер четыре")));
    b.push_back(listItem(lLetters, 0, QStringLiteral("Буква а")));
    b.push_back(listItem(lRoman, 0, QStringLiteral("Римская один")));

    // The page break before this paragraph starts the second page of the PDF.
    Paragraph second = para({text(s.title, QStringLiteral("Вторая страница"))});
    second.pageBreakBefore = true;
    b.push_back(second);

    // Four columns of 100, 80, 80 and 120 pt become a grid of 2000, 1600, 1600 and 2400 twips; the
    // first row repeats as a header.
    Table t = Table::make(4, 4);
    t.headerRows = 1;
    t.columnWidthsPt = {100, 80, 80, 120};
    // Border widths are written in eighths of a point: 1.5 pt gives sz 12 on the outer edges and
    // 0.5 pt gives sz 4 inside.
    t.outerBorder = BorderSide{1.5, Qt::black};
    t.cellBorder = BorderSide{0.5, Qt::darkGray};
    t.cellPaddingPt = 3;
    // Layout: in row 0 the first header spans columns 0 and 1, and (1, 0) spans rows 1 and 2. (1,
    // 2) is a 2 by 2 block over rows 1–2 and columns 2–3. Row 3 holds a cell ending in a nested
    // table and three plain cells.
    benchgen::mergeBlock(t, 0, 0, 1, 2);
    setCellText(t, 0, 0, {QStringLiteral("Заголовок A")}, s.title);
    setCellText(t, 0, 2, {QStringLiteral("Заголовок C")}, s.title);
    setCellText(t, 0, 3, {QStringLiteral("Заголовок D")}, s.title);
    benchgen::mergeBlock(t, 1, 0, 2, 1);
    setCellText(t, 1, 0, {QStringLiteral("По вертикали")}, s.plain);
    t.at(1, 0).valign = VAlign::Middle;
    t.at(1, 0).background = QColor(0xdd, 0xee, 0xff);
    setCellText(t, 1, 1, {QStringLiteral("B1")}, s.plain);
    benchgen::mergeBlock(t, 1, 2, 2, 2);
    setCellText(t, 1, 2, {QStringLiteral("Блок 2×2")}, s.plain);
    // Borders set on this cell replace the table's for the block; they read back as sz 16, 4, nil
    // and 96 in readBackCellFormat.
    Cell& block = t.at(1, 2);
    block.hasBorders = true;
    block.borders.top = BorderSide{2, Qt::red};
    block.borders.left = BorderSide{0.05, Qt::black}; // thinner than anything visible
    block.borders.bottom = BorderSide{0, Qt::black};  // no line
    block.borders.right = BorderSide{20, Qt::black};  // wider than the format allows
    setCellText(t, 2, 1, {QStringLiteral("B2")}, s.plain);
    t.at(2, 1).valign = VAlign::Bottom;
    // The third argument gives every column that width in points, so the nested table has its own
    // 2-column grid.
    Table nested = Table::make(2, 2, 40);
    setCellText(nested, 0, 0, {QStringLiteral("n11")}, s.plain);
    setCellText(nested, 0, 1, {QStringLiteral("n12")}, s.plain);
    setCellText(nested, 1, 0, {QStringLiteral("n21")}, s.plain);
    setCellText(nested, 1, 1, {QStringLiteral("n22")}, s.plain);
    setCellText(t, 3, 0, {QStringLiteral("Вложенная")}, s.plain);
    // The Table converts to a Block here; because the cell's last block is a table, the writer has
    // to follow it with a paragraph.
    t.at(3, 0).body.push_back(nested); // the cell ends with a table
    setCellText(t, 3, 1, {QStringLiteral("D1")}, s.plain);
    setCellText(t, 3, 2, {QStringLiteral("D2")}, s.plain);
    setCellText(t, 3, 3, {QStringLiteral("D3a"), QStringLiteral("D3b")}, s.plain);
    b.push_back(t);

    // A second top-level table with its own page break; the writer separates it from the first one
    // with a paragraph, which readBackParagraphs sees as an empty paragraph.
    Table last = Table::make(1, 2, 150);
    setCellText(last, 0, 0, {QStringLiteral("Последняя таблица")}, s.plain);
    setCellText(last, 0, 1, {QStringLiteral("конец")}, s.plain);
    last.pageBreakBefore = true;
    b.push_back(last); // the body ends with a table
    return doc;
}

// The four margins all differ, so a swapped pair would show in readBackSection; page numbers add
// the footer part and its relationship.
DocxSection portraitSection()
{
    DocxSection s;
    s.leftMarginPt = 70;
    s.topMarginPt = 50;
    s.rightMarginPt = 40;
    s.bottomMarginPt = 60;
    s.pageNumbers = true;
    s.footerFontFamily = QStringLiteral("Arial");
    s.footerFontSizePt = 9;
    return s;
}

// A4 given in landscape order with the landscape flag: still A4 landscape.
DocxSection landscapeSection()
{
    // The dimensions are already landscape; readBackSection expects them to stay 841.9 by 595.3
    // rather than be swapped again.
    DocxSection s;
    s.paperWidthPt = 841.89;
    s.paperHeightPt = 595.28;
    s.landscape = true;
    s.leftMarginPt = s.rightMarginPt = 20;
    s.topMarginPt = s.bottomMarginPt = 30;
    return s;
}

// Fixed properties, including a fixed creation time, keep the output the same from call to call,
// which sameInputSameBytes relies on. On failure only a warning is printed, and whatever reached
// the buffer is returned.
QByteArray writeToBytes(const Document& doc, const DocxSection& section = {}, int level = 6)
{
    DocxWriter writer;
    writer.setSection(section);
    writer.setCompressionLevel(level);
    DocxProperties props;
    props.title = QStringLiteral("Проверка");
    props.author = QStringLiteral("Учитель");
    props.application = QStringLiteral("Sovarel");
    props.created = QDateTime(QDate(2024, 9, 1), QTime(8, 30), Qt::UTC);
    writer.setProperties(props);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writer.write(doc, &buffer))
        qWarning() << writer.errorString();
    return buffer.data();
}

// ---------------------------------------------------------------- readers

struct ZipEntry
{
    QString name;
    QByteArray data;
};

// Reads an archive with libarchive: an implementation independent of ours.
std::vector<ZipEntry> unzip(const QByteArray& bytes, QString* error = nullptr)
{
    // Entries are returned in archive order, which packageEntries relies on to check the first
    // entry.
    std::vector<ZipEntry> out;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    // A package that cannot be opened gives an empty list, with the reason in error.
    if (archive_read_open_memory(a, bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK) {
        if (error)
            *error = QString::fromUtf8(archive_error_string(a));
        archive_read_free(a);
        return out;
    }
    archive_entry* entry = nullptr;
    int rc;
    // Each entry is read in 64 KiB chunks; a data error stops at the current entry, which is not
    // added, and ends the walk.
    while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        ZipEntry e;
        e.name = QString::fromUtf8(archive_entry_pathname(entry));
        char buffer[65536];
        la_ssize_t n;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
            e.data.append(buffer, qsizetype(n));
        if (n < 0) {
            if (error)
                *error = QString::fromUtf8(archive_error_string(a));
            break;
        }
        out.push_back(std::move(e));
    }
    // Any end other than ARCHIVE_EOF counts as an error, but a message already set by a failed
    // data read is kept.
    if (rc != ARCHIVE_EOF && error && error->isEmpty())
        *error = QString::fromUtf8(archive_error_string(a));
    archive_read_free(a);
    return out;
}

QByteArray entry(const std::vector<ZipEntry>& entries, const QString& name)
{
    // Returns an empty array when no entry has that name, so callers treat an empty result as a
    // missing part.
    for (const ZipEntry& e : entries) {
        if (e.name == name)
            return e.data;
    }
    return {};
}

// The text of every w:t, w:tab and w:br of a part, in document order.
QString bodyText(const QByteArray& xml)
{
    QString out;
    QXmlStreamReader r(xml);
    // readElementText takes the whole w:t up to its end tag; w:tab and w:br add the characters a
    // reader shows for them, giving a text comparable with python-docx's.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.qualifiedName() == u"w:t")
            out += r.readElementText();
        else if (r.qualifiedName() == u"w:tab")
            out += u'\t';
        else if (r.qualifiedName() == u"w:br")
            out += u'\n';
    }
    return out;
}

// Runs a program to its end; the output, or an empty string when it failed.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr,
            QString* errors = nullptr)
{
    // 600000 ms is ten minutes, which also bounds a LibreOffice conversion.
    QProcess p;
    p.start(program, args);
    // A program that fails to start or runs past the timeout gives -1 and no output.
    if (!p.waitForStarted() || !p.waitForFinished(600000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    // A crash also reports -1. Standard output is returned whatever the exit code, so callers that
    // care check exitCode.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A Python that has python-docx, or empty.
QString pythonWithDocx()
{
    // The fixed path is tried first and then a search of PATH; the first interpreter that can
    // import docx is used.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        const QString exe = QStandardPaths::findExecutable(candidate);
        if (exe.isEmpty())
            continue;
        int code = -1;
        run(exe, {QStringLiteral("-c"), QStringLiteral("import docx")}, &code);
        if (code == 0)
            return exe;
    }
    return {};
}

// ------------------------------------------------ the schema's child order

// Children of these elements must follow the order of the schema; the lists
// name every child the writer may use, in that order.
const std::map<QString, QStringList>& childOrder()
{
    // Built once on first call and shared by every order check.
    static const std::map<QString, QStringList> order = {
        {QStringLiteral("w:pPr"),
         {"w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr", "w:widowControl",
          "w:numPr", "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs", "w:suppressAutoHyphens",
          "w:spacing", "w:ind", "w:contextualSpacing", "w:jc", "w:textDirection", "w:outlineLvl", "w:rPr"}},
        {QStringLiteral("w:rPr"),
         {"w:rStyle",    "w:rFonts",   "w:b",       "w:bCs",       "w:i",         "w:iCs",     "w:caps",
          "w:smallCaps", "w:strike",   "w:dstrike", "w:vanish",    "w:color",     "w:spacing", "w:w",
          "w:kern",      "w:position", "w:sz",      "w:szCs",      "w:highlight", "w:u",       "w:effect",
          "w:bdr",       "w:shd",      "w:fitText", "w:vertAlign", "w:lang"}},
        {QStringLiteral("w:tblPr"),
         {"w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblW", "w:jc", "w:tblCellSpacing",
          "w:tblInd", "w:tblBorders", "w:shd", "w:tblLayout", "w:tblCellMar", "w:tblLook"}},
        {QStringLiteral("w:tblBorders"),
         {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}},
        {QStringLiteral("w:tblCellMar"), {"w:top", "w:left", "w:bottom", "w:right"}},
        {QStringLiteral("w:tcPr"),
         {"w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders", "w:shd", "w:noWrap",
          "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark"}},
        {QStringLiteral("w:tcBorders"),
         {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV", "w:tl2br", "w:tr2bl"}},
        {QStringLiteral("w:tbl"), {"w:tblPr", "w:tblGrid", "w:tr"}},
        {QStringLiteral("w:tr"), {"w:tblPrEx", "w:trPr", "w:tc"}},
        {QStringLiteral("w:sectPr"), {"w:headerReference",
                                      "w:footerReference",
                                      "w:footnotePr",
                                      "w:endnotePr",
                                      "w:type",
                                      "w:pgSz",
                                      "w:pgMar",
                                      "w:paperSrc",
                                      "w:pgBorders",
                                      "w:lnNumType",
                                      "w:pgNumType",
                                      "w:cols",
                                      "w:formProt",
                                      "w:vAlign",
                                      "w:noEndnote",
                                      "w:titlePg",
                                      "w:textDirection",
                                      "w:bidi",
                                      "w:rtlGutter",
                                      "w:docGrid"}},
        {QStringLiteral("w:lvl"),
         {"w:start", "w:numFmt", "w:lvlRestart", "w:pStyle", "w:isLgl", "w:suff", "w:lvlText",
          "w:lvlPicBulletId", "w:legacy", "w:lvlJc", "w:pPr", "w:rPr"}},
        {QStringLiteral("w:abstractNum"),
         {"w:nsid", "w:multiLevelType", "w:tmpl", "w:name", "w:styleLink", "w:numStyleLink", "w:lvl"}},
        {QStringLiteral("w:numbering"), {"w:numPicBullet", "w:abstractNum", "w:num"}},
        {QStringLiteral("w:style"),
         {"w:name", "w:aliases", "w:basedOn", "w:next", "w:link", "w:autoRedefine", "w:hidden",
          "w:uiPriority", "w:semiHidden", "w:unhideWhenUsed", "w:qFormat", "w:locked", "w:pPr", "w:rPr",
          "w:tblPr", "w:trPr", "w:tcPr"}},
        {QStringLiteral("w:settings"),
         {"w:writeProtection", "w:view", "w:zoom", "w:defaultTabStop", "w:autoHyphenation",
          "w:consecutiveHyphenLimit", "w:hyphenationZone", "w:doNotHyphenateCaps",
          "w:characterSpacingControl", "w:compat", "w:rsids", "w:themeFontLang", "w:clrSchemeMapping",
          "w:decimalSymbol", "w:listSeparator"}},
        {QStringLiteral("wp:inline"),
         {"wp:extent", "wp:effectExtent", "wp:docPr", "wp:cNvGraphicFramePr", "a:graphic"}},
        {QStringLiteral("pic:pic"), {"pic:nvPicPr", "pic:blipFill", "pic:spPr"}},
    };
    return order;
}

// Every violation of the order above in one part, as readable lines.
QStringList orderViolations(const QByteArray& xml)
{
    // Each open element keeps the schema index of its last accepted child. A child with a lower
    // index is out of order, and one missing from the list is unexpected. Equal indexes pass, so
    // repeated children such as w:tr or w:lvl are allowed. For example, w:gridSpan (index 2) after
    // w:vMerge (index 4) in a w:tcPr is reported as out of order.
    QStringList problems;
    struct Frame
    {
        QString name;
        int lastIndex = -1;
    };
    std::vector<Frame> stack;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = r.qualifiedName().toString();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                // Only children of elements that have a rule are checked, but every element is
                // pushed so the stack mirrors the nesting.
                const auto rule = childOrder().find(parent.name);
                if (rule != childOrder().end()) {
                    const int index = int(rule->second.indexOf(name));
                    if (index < 0)
                        problems << QStringLiteral("%1 not expected in %2").arg(name, parent.name);
                    else if (index < parent.lastIndex)
                        problems << QStringLiteral("%1 out of order in %2").arg(name, parent.name);
                    else
                        parent.lastIndex = index;
                }
            }
            stack.push_back({name, -1});
        } else if (token == QXmlStreamReader::EndElement) {
            stack.pop_back();
        }
    }
    // A part that is not well-formed stops the reader early, and its error is returned as one more
    // problem, so this check also covers well-formedness.
    if (r.hasError())
        problems << r.errorString();
    return problems;
}

// ------------------------------------------------- table grid consistency

// Checks every table of a part: each row covers the grid exactly, and each
// continued vertical merge sits below a merge of the same column and span.
QStringList gridViolations(const QByteArray& xml, int* tables)
{
    // Tables nest, so each open w:tbl has its own state on a stack. The span, merge kind and
    // w:tcPr flag belong to the cell being read and are reset at each w:tc.
    QStringList problems;
    struct TableState
    {
        int gridCols = 0;
        int row = -1;
        int col = 0;
        // Merges started or continued in the previous row, keyed by starting grid column; a
        // continuation is valid only below one of these with the same span.
        std::map<int, int> openMerges; // grid column -> span of the merge running there
        // Merges of the current row, which become the open merges when the row ends.
        std::map<int, int> mergesThisRow;
    };
    std::vector<TableState> stack;
    int span = 1;
    QString vMerge;
    bool inTcPr = false;
    QXmlStreamReader r(xml);
    *tables = 0;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        const auto name = r.qualifiedName();
        if (token == QXmlStreamReader::StartElement) {
            if (name == u"w:tbl") {
                stack.push_back({});
                ++*tables;
            } else if (stack.empty()) {
                // Content outside any table is skipped.
                continue;
            } else if (name == u"w:gridCol") {
                ++stack.back().gridCols;
            } else if (name == u"w:tr") {
                TableState& t = stack.back();
                ++t.row;
                t.col = 0;
                t.mergesThisRow.clear();
            } else if (name == u"w:tc") {
                // A cell without w:gridSpan spans one column, and without w:vMerge it is not a
                // merge.
                span = 1;
                vMerge = QStringLiteral("none");
            } else if (name == u"w:tcPr") {
                inTcPr = true;
            } else if (inTcPr && name == u"w:gridSpan") {
                span = r.attributes().value(QLatin1String("w:val")).toInt();
            } else if (inTcPr && name == u"w:vMerge") {
                const auto v = r.attributes().value(QLatin1String("w:val"));
                // A w:vMerge without w:val means continue, as the format defines.
                vMerge = v.isEmpty() ? QStringLiteral("continue") : v.toString();
            }
        } else if (token == QXmlStreamReader::EndElement && !stack.empty()) {
            TableState& t = stack.back();
            // A cell is checked and counted when its w:tcPr closes, so a cell written without
            // w:tcPr would not advance the column and its row would be reported as short.
            if (name == u"w:tcPr") {
                inTcPr = false;
                const QString where =
                    QStringLiteral("table %1 row %2 col %3").arg(*tables).arg(t.row).arg(t.col);
                if (span < 1)
                    problems << where + QStringLiteral(": span %1").arg(span);
                // Example: a restart at column 2 with span 2 in row 1 records {2: 2}; in row 2, a
                // continuation at column 2 must have span 2 or it is reported.
                if (vMerge == u"continue") {
                    const auto open = t.openMerges.find(t.col);
                    if (open == t.openMerges.end() || open->second != span)
                        problems << where + QStringLiteral(": continued merge without a start above");
                    else
                        t.mergesThisRow[t.col] = span;
                } else if (vMerge == u"restart") {
                    t.mergesThisRow[t.col] = span;
                }
                // A zero or negative span is reported above but still advances one column, so the
                // rest of the row can be checked.
                t.col += std::max(1, span);
            } else if (name == u"w:tr") {
                // The spans of each row must add up to the number of w:gridCol entries.
                if (t.col != t.gridCols)
                    problems << QStringLiteral("table %1 row %2 covers %3 of %4 grid columns")
                                    .arg(*tables)
                                    .arg(t.row)
                                    .arg(t.col)
                                    .arg(t.gridCols);
                // Only merges started or continued in this row stay open, so a plain cell ends the
                // merge in its column.
                t.openMerges = t.mergesThisRow;
            } else if (name == u"w:tbl") {
                stack.pop_back();
            }
        }
    }
    return problems;
}

// Checks the blocks of the body and of every cell: tables never touch (they
// would be read as one), and each ends with a paragraph.
QStringList blockViolations(const QByteArray& xml)
{
    // Tracks the direct block children of w:body and of each w:tc by element depth. w:sectPr and
    // other children are not recorded, so only paragraphs and tables decide what a container ends
    // with.
    QStringList problems;
    struct Container
    {
        QString name;
        QString lastChild;
    };
    std::vector<Container> stack;
    int depth = 0;
    std::vector<int> containerDepth;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = r.qualifiedName().toString();
            // Only elements exactly one level below the innermost container count, which leaves
            // out paragraphs inside nested tables.
            if (!containerDepth.empty() && containerDepth.back() == depth - 1 &&
                (name == u"w:p" || name == u"w:tbl")) {
                Container& c = stack.back();
                if (name == u"w:tbl" && c.lastChild == u"w:tbl")
                    problems << QStringLiteral("two tables touch in %1").arg(c.name);
                c.lastChild = name;
            }
            if (name == u"w:body" || name == u"w:tc") {
                stack.push_back({name, QString()});
                containerDepth.push_back(depth);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // A container that ends with a table, or holds no block at all, is reported.
            if (!containerDepth.empty() && containerDepth.back() == depth) {
                if (stack.back().lastChild != u"w:p")
                    problems << QStringLiteral("%1 does not end with a paragraph").arg(stack.back().name);
                stack.pop_back();
                containerDepth.pop_back();
            }
            --depth;
        }
    }
    return problems;
}

// A device that takes `room` bytes and then refuses.
class FullDevice : public QIODevice
{
public:
    // Opened write-only at once, so the writer's writes reach writeData without it opening the
    // device itself.
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        // A write that does not fit fails whole, with nothing taken; room shrinks only by accepted
        // writes.
        if (len > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_room -= len;
        return len;
    }

private:
    qint64 m_room;
};

} // namespace

// Shared fixtures are built once in initTestCase. Tests that need python-docx, LibreOffice or the
// PDF tools skip themselves when those programs are missing.
class TestDocxWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the slots and fills the shared members below.
    void initTestCase();

    void packageEntries();
    void partsAreWellFormed();
    void relationshipsResolve();
    void childrenFollowSchemaOrder();
    void tableStructure_data();
    void tableStructure();
    void textEscaping_data();
    void textEscaping();
    void sameInputSameBytes();
    void unusualInput_data();
    void unusualInput();
    void hyperlinkTargets_data();
    void hyperlinkTargets();
    void tablePageBreak_data();
    void tablePageBreak();
    void fittedTableTakesTheTextWidth_data();
    void fittedTableTakesTheTextWidth();
    void hyphenationAndRunLanguages();

    void readBackParagraphs();
    void readBackRuns_data();
    void readBackRuns();
    void readBackParagraphFormat_data();
    void readBackParagraphFormat();
    void readBackLists_data();
    void readBackLists();
    void readBackHyperlinkAndPictures();
    void readBackTable();
    void readBackMergedCells_data();
    void readBackMergedCells();
    void readBackCellFormat();
    void readBackBodyEndsWithParagraph();
    void readBackSection_data();
    void readBackSection();

    void writeFileFailures_data();
    void writeFileFailures();
    void writeFileReplacesExisting();
    void deviceFailure();

    void libreOfficeLessonTable();
    void libreOfficeFeatureDocument();

private:
    // described returns the helper script's JSON for one written file; block and featureTable pick
    // parts of the feature file's description.
    QJsonObject described(const QString& which);
    QJsonObject block(const QString& which, const QString& textStart);
    QJsonObject featureTable();
    // Converts a DOCX file in place and returns the path the PDF is expected at.
    QString convertToPdf(const QString& docx);

    // Holds the written packages, the converted PDFs and the LibreOffice profile.
    QTemporaryDir m_dir;
    Document m_feature;
    // The package written from m_feature with portraitSection; m_featureEntries is its unzipped
    // content, which most package tests inspect.
    QByteArray m_featureBytes;
    std::vector<ZipEntry> m_featureEntries;
    // Empty when no interpreter with python-docx was found; REQUIRE_PYTHON then skips.
    QString m_python;
    // Keyed by the base names of the written files, "feature" and "landscape".
    std::map<QString, QJsonObject> m_described;
};

void TestDocxWriter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set to look at the written and converted files afterwards.
    if (qEnvironmentVariableIsSet("SOVAREL_KEEP_TEST_FILES")) {
        // Auto-removal is turned off so the files stay for inspection.
        m_dir.setAutoRemove(false);
        qInfo() << "files kept in" << m_dir.path();
    }
    // Later tests compare with these bytes, so they are written once with the portrait section.
    m_feature = featureDocument();
    m_featureBytes = writeToBytes(m_feature, portraitSection());
    QVERIFY(!m_featureBytes.isEmpty());
    QString error;
    m_featureEntries = unzip(m_featureBytes, &error);
    // An unreadable package stops the whole test case here.
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Files for the outside readers.
    const std::vector<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("feature"), m_featureBytes},
        {QStringLiteral("landscape"), writeToBytes(m_feature, landscapeSection())},
    };
    QStringList paths;
    // The order of this list is the order of the JSON array the script returns.
    for (const auto& [name, bytes] : files) {
        QFile f(m_dir.filePath(name + QStringLiteral(".docx")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        paths << f.fileName();
    }
    m_python = pythonWithDocx();
    // Without python-docx the read-back tests skip, while the package and LibreOffice tests still
    // run.
    if (m_python.isEmpty())
        return;
    int code = -1;
    QString errors;
    // One run of the helper script describes both files; a failing script fails the setup with its
    // error output.
    const QString json = run(
        m_python,
        QStringList{TestEnv::sourceDir() + QStringLiteral("/tests/richtext/docx/describe_docx.py")} + paths,
        &code, &errors);
    QVERIFY2(code == 0, qPrintable(errors));
    // Element i of the array describes files[i].
    const QJsonArray all = QJsonDocument::fromJson(json.toUtf8()).array();
    QCOMPARE(all.size(), qsizetype(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i)
        m_described[files[i].first] = all.at(qsizetype(i)).toObject();
}

QJsonObject TestDocxWriter::described(const QString& which)
{
    // An absent entry gives an empty object, so lookups in it give undefined values rather than
    // failing.
    return m_described.count(which) ? m_described.at(which) : QJsonObject();
}

// The first top-level block whose text starts with `textStart`.
QJsonObject TestDocxWriter::block(const QString& which, const QString& textStart)
{
    // Only top-level paragraphs are searched; text inside tables is not matched.
    for (const QJsonValue& v : described(which).value(QLatin1String("blocks")).toArray()) {
        const QJsonObject b = v.toObject();
        if (b.value(QLatin1String("kind")).toString() == u"paragraph" &&
            b.value(QLatin1String("text")).toString().startsWith(textStart))
            return b;
    }
    return {};
}

QJsonObject TestDocxWriter::featureTable()
{
    // The first top-level table is the 4 by 4 fixture table, which precedes the final one.
    for (const QJsonValue& v :
         described(QStringLiteral("feature")).value(QLatin1String("blocks")).toArray()) {
        if (v.toObject().value(QLatin1String("kind")).toString() == u"table")
            return v.toObject();
    }
    return {};
}

// Wrapped in do/while so the macro acts as one statement; QSKIP returns from the calling slot.
#define REQUIRE_PYTHON()                                                                                     \
    do {                                                                                                     \
        if (m_python.isEmpty())                                                                              \
            QSKIP("python3 with python-docx is not installed (Debian package python3-docx)");                \
    } while (false)

// ---------------------------------------------------------------- package

void TestDocxWriter::packageEntries()
{
    QStringList names;
    for (const ZipEntry& e : m_featureEntries)
        names << e.name;
    // The content-types part has to come first in the package.
    QCOMPARE(names.value(0), QStringLiteral("[Content_Types].xml"));
    for (const char* required : {"_rels/.rels", "word/document.xml", "word/styles.xml", "word/settings.xml",
                                 "word/numbering.xml", "word/fontTable.xml", "word/footer1.xml",
                                 "word/_rels/document.xml.rels", "docProps/core.xml", "docProps/app.xml"})
        QVERIFY2(names.contains(QString::fromLatin1(required)), required);
    QCOMPARE(names.filter(QStringLiteral("word/media/")).size(), 2); // the repeated picture is stored once
    // removeDuplicates returns the number it removed, so 0 means no name occurs twice.
    QCOMPARE(names.removeDuplicates(), 0);

    // Without lists and page numbers there is neither numbering nor footer.
    Document plain;
    // A document with one empty paragraph, no list and the default section, which has no page
    // numbers.
    plain.body.push_back(emptyParagraph());
    const auto entries = unzip(writeToBytes(plain));
    QVERIFY(!entries.empty());
    for (const ZipEntry& e : entries) {
        QVERIFY(e.name != u"word/numbering.xml");
        QVERIFY(e.name != u"word/footer1.xml");
    }
    QVERIFY(!entry(entries, QStringLiteral("word/_rels/document.xml.rels")).contains("footer"));
}

void TestDocxWriter::partsAreWellFormed()
{
    // Counts the XML parts: the ten required parts plus the content types give 11, and the media
    // files are skipped by extension.
    int xmlParts = 0;
    for (const ZipEntry& e : m_featureEntries) {
        if (!e.name.endsWith(u".xml") && !e.name.endsWith(u".rels"))
            continue;
        ++xmlParts;
        // Every XML part must start with exactly this declaration.
        QVERIFY2(e.data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"),
                 qPrintable(e.name));
        QXmlStreamReader r(e.data);
        while (!r.atEnd())
            r.readNext();
        QVERIFY2(!r.hasError(), qPrintable(e.name + QStringLiteral(": ") + r.errorString()));
    }
    QCOMPARE(xmlParts, 11);
}

void TestDocxWriter::relationshipsResolve()
{
    // Relationship ids of the main part, with their targets.
    std::map<QString, QString> rels;
    QXmlStreamReader r(entry(m_featureEntries, QStringLiteral("word/_rels/document.xml.rels")));
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"Relationship")
            continue;
        const auto a = r.attributes();
        const QString target = a.value(QLatin1String("Target")).toString();
        // emplace fails on a repeated id, so the ids must be unique.
        QVERIFY(rels.emplace(a.value(QLatin1String("Id")).toString(), target).second);
        // Internal targets are relative to word/ and must name an entry of the package; external
        // ones, such as the hyperlink, are not resolved.
        if (a.value(QLatin1String("TargetMode")) != u"External")
            QVERIFY2(!entry(m_featureEntries, QStringLiteral("word/") + target).isEmpty(),
                     qPrintable(target));
    }
    QVERIFY(rels.size() >= 7);

    // Every reference of the main part has its relationship.
    int references = 0;
    QXmlStreamReader d(entry(m_featureEntries, QStringLiteral("word/document.xml")));
    while (!d.atEnd()) {
        if (d.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamAttribute& a : d.attributes()) {
            // r:id covers the footer reference and the hyperlink and r:embed the pictures; each
            // must name a relationship read above.
            if (a.qualifiedName() == u"r:id" || a.qualifiedName() == u"r:embed") {
                ++references;
                QVERIFY2(rels.count(a.value().toString()), qPrintable(a.value().toString()));
            }
        }
    }
    QCOMPARE(references, 5); // footer, hyperlink, three pictures

    // Every part has a content type.
    const QByteArray types = entry(m_featureEntries, QStringLiteral("[Content_Types].xml"));
    for (const ZipEntry& e : m_featureEntries) {
        if (e.name == u"[Content_Types].xml")
            continue;
        // The extension is the text after the last dot of the entry name.
        const QString ext = e.name.section(u'.', -1);
        // A part passes with either an Override for its own name or a Default for its extension.
        QVERIFY2(types.contains(("PartName=\"/" + e.name + "\"").toUtf8()) ||
                     types.contains(("Extension=\"" + ext + "\"").toUtf8()),
                 qPrintable(e.name));
    }
}

void TestDocxWriter::childrenFollowSchemaOrder()
{
    // .rels parts are skipped, as no rule covers their elements.
    for (const ZipEntry& e : m_featureEntries) {
        if (!e.name.endsWith(u".xml"))
            continue;
        const QStringList problems = orderViolations(e.data);
        QVERIFY2(problems.isEmpty(), qPrintable(e.name + QStringLiteral(": ") + problems.join(u"; ")));
    }
}

void TestDocxWriter::tableStructure_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<int>("tables");

    // The feature document has three tables: the 4 by 4 one, the one nested in it, and the final
    // one.
    QTest::newRow("every feature") << featureDocument() << 3;
    QTest::newRow("lesson table") << benchgen::makeLessonTable({20, 3, 7}) << 1;

    // A covered position no main cell reaches, a span past the last column,
    // and a row span past the last row: the grid stays whole.
    Document broken;
    Table t = Table::make(3, 3);
    t.at(0, 1).covered = true;
    // gridViolations reports any span below 1, so these zero spans must not reach the file as they
    // are.
    t.at(0, 1).rowSpan = t.at(0, 1).colSpan = 0;
    t.at(1, 1).colSpan = 5;
    t.at(2, 0).rowSpan = 4;
    t.columnWidthsPt = {50}; // fewer widths than columns
    broken.body.push_back(t);
    QTest::newRow("inconsistent spans") << broken << 1;

    // Fewer cells than rows times columns.
    Document shortTable;
    Table s = Table::make(2, 3);
    // The cell vector is cut to four of six, leaving the second row two cells short; the written
    // grid must still be complete.
    s.cells.resize(4);
    shortTable.body.push_back(s);
    QTest::newRow("missing cells") << shortTable << 1;

    // Tables next to each other, an empty table between them, and a cell
    // whose only block is an empty table.
    Document touching;
    Table a = Table::make(1, 2);
    // The expected count of 3 shows that neither empty Table is written as a w:tbl; the cell left
    // without a block must still end with a paragraph.
    a.at(0, 1).body = {Table()};
    // Three non-empty top-level tables in a row must be separated by paragraphs, which
    // blockViolations checks.
    touching.body = {a, Table::make(2, 1), Table(), Table::make(1, 1)};
    QTest::newRow("touching tables") << touching << 3;
}

void TestDocxWriter::tableStructure()
{
    QFETCH(Document, document);
    QFETCH(int, tables);
    const auto entries = unzip(writeToBytes(document));
    int found = 0;
    const QByteArray xml = entry(entries, QStringLiteral("word/document.xml"));
    // Both checks run on the main part only, and the problems from either are reported together.
    const QStringList problems = gridViolations(xml, &found) + blockViolations(xml);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n")));
    QCOMPARE(found, tables);
}

void TestDocxWriter::textEscaping_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Markup characters, including a closing w:t tag, must come back as plain text after XML
    // escaping.
    QTest::newRow("markup") << QStringLiteral("a < b && c > d </w:t>")
                            << QStringLiteral("a < b && c > d </w:t>");
    QTest::newRow("quotes") << QStringLiteral("\"двойные\" и 'одинарные'")
                            << QStringLiteral("\"двойные\" и 'одинарные'");
    // These C0 controls, among them NUL, backspace, vertical tab and form feed, are removed
    // completely.
    QTest::newRow("controls dropped") << QStringLiteral("a") + QChar(0) + QChar(1) + QChar(8) + QChar(0x0b) +
                                             QChar(0x0c) + QChar(0x1f) + QStringLiteral("b")
                                      << QStringLiteral("ab");
    QTest::newRow("non-characters dropped")
        << QStringLiteral("x") + QChar(0xfffe) + QChar(0xffff) + QStringLiteral("y") << QStringLiteral("xy");
    // A high surrogate followed by a plain letter and a trailing low surrogate are both unpaired
    // and dropped.
    QTest::newRow("lone surrogates dropped")
        << QStringLiteral("x") + QChar(0xd83d) + QStringLiteral("y") + QChar(0xde00) << QStringLiteral("xy");
    // A proper surrogate pair, one character outside the basic plane, is kept.
    QTest::newRow("pair kept") << QStringLiteral("смайл 😀!") << QStringLiteral("смайл 😀!");
    // Line feed, CR LF and the line separator each become one break, read back as \n; the tab
    // becomes a w:tab.
    QTest::newRow("tab and breaks") << QStringLiteral("a\tb\nc\r\nd\u2028e")
                                    << QStringLiteral("a\tb\nc\nd\ne");
    // Leading, doubled and trailing blanks survive, which needs xml:space="preserve" on the w:t.
    QTest::newRow("blanks kept") << QStringLiteral("  два  пробела ") << QStringLiteral("  два  пробела ");
}

void TestDocxWriter::textEscaping()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    Document doc;
    doc.body.push_back(para({text(0, input)}));
    const QByteArray xml = entry(unzip(writeToBytes(doc)), QStringLiteral("word/document.xml"));
    // The part must parse without error before its text is compared.
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    QCOMPARE(bodyText(xml), expected);
    // Only the row whose expected text starts with a blank checks for the preserve attribute.
    if (expected.startsWith(u' '))
        QVERIFY(xml.contains("xml:space=\"preserve\""));
}

void TestDocxWriter::sameInputSameBytes()
{
    // A new fixture with the same section must give byte-identical output, so nothing that differs
    // between calls may reach the package.
    const QByteArray again = writeToBytes(featureDocument(), portraitSection());
    QCOMPARE(again, m_featureBytes);

    // Each compression level gives a package with the same content.
    const auto fast = unzip(writeToBytes(m_feature, portraitSection(), 1));
    // Level 1 changes only the compression: the same entries in the same order with the same
    // uncompressed data.
    QCOMPARE(fast.size(), m_featureEntries.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        QCOMPARE(fast[i].name, m_featureEntries[i].name);
        QCOMPARE(fast[i].data, m_featureEntries[i].data);
    }
}

void TestDocxWriter::unusualInput_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<QString>("text");

    Document bare;
    // A style with an empty family, an invalid colour and size 0 must still give runs with a size,
    // as checked at the end of unusualInput.
    TextStyle noColour;
    noColour.family.clear();
    noColour.color = QColor();
    noColour.sizePt = 0;
    noColour.background = QColor(255, 0, 0, 0); // fully transparent: no shading
    bare.styles.text = {noColour};
    bare.body.push_back(para({text(0, QStringLiteral("без цвета"))}));
    QTest::newRow("style without colour, family or size") << bare << "без цвета";

    Document outOfRange;
    // Style numbers 99 and -5, a break in style -1, paragraph style 42, list 7 and level 20 all
    // point outside the tables; the text must still be written, with the break as \n.
    Paragraph p = para({text(99, QStringLiteral("а")), LineBreakItem{-1}, text(-5, QStringLiteral("б"))}, 42);
    p.listNo = 7; // no such list
    p.listLevel = 20;
    outOfRange.body.push_back(p);
    QTest::newRow("indexes out of range") << outOfRange << "а\nб";

    Document noStyles;
    // Without any text or paragraph style, even index 0 points at nothing.
    noStyles.styles.text.clear();
    noStyles.styles.para.clear();
    noStyles.body.push_back(para({text(0, QStringLiteral("стили"))}));
    QTest::newRow("empty style tables") << noStyles << "стили";

    Document emptyItems;
    // A paragraph with no items and one whose first item is empty: only "x" is text.
    emptyItems.body.push_back(Paragraph());
    emptyItems.body.push_back(para({text(0, QString()), text(0, QStringLiteral("x"))}));
    QTest::newRow("paragraphs without text") << emptyItems << "x";

    // An empty body must still give a w:body that ends with a paragraph, as blockViolations
    // demands.
    QTest::newRow("empty body") << Document() << "";

    // Bytes that are not an image in any format: the text on both sides must survive, whatever
    // happens to the picture.
    Document notPicture;
    notPicture.body.push_back(para({text(0, QStringLiteral("до ")),
                                    PictureItem{QByteArray("not an image"), QStringLiteral("png"), 10, 10, 0},
                                    text(0, QStringLiteral("после"))}));
    QTest::newRow("picture that is no picture") << notPicture << "до после";

    Document invisibleBorders;
    Table t = Table::make(1, 1);
    // A transparent outer border, a negative cell-border width, negative padding and a negative
    // column width.
    t.outerBorder.color = QColor(0, 0, 0, 0);
    t.cellBorder.widthPt = -1;
    t.cellPaddingPt = -3;
    t.columnWidthsPt = {-10};
    setCellText(t, 0, 0, {QStringLiteral("ячейка")}, 0);
    invisibleBorders.body.push_back(t);
    QTest::newRow("odd table values") << invisibleBorders << "ячейка";
}

void TestDocxWriter::unusualInput()
{
    QFETCH(Document, document);
    QFETCH(QString, text);
    // Each row is written with the default section and compression level 6.
    const auto entries = unzip(writeToBytes(document));
    QVERIFY(!entries.empty());
    for (const ZipEntry& e : entries) {
        if (!e.name.endsWith(u".xml") && !e.name.endsWith(u".rels"))
            continue;
        // orderViolations also reports XML errors, so every part, .rels included, must at least
        // parse.
        const QStringList problems = orderViolations(e.data);
        QVERIFY2(problems.isEmpty(), qPrintable(e.name + QStringLiteral(": ") + problems.join(u"; ")));
    }
    const QByteArray xml = entry(entries, QStringLiteral("word/document.xml"));
    // Pictures and empty items give no text, so only the visible characters are compared.
    QCOMPARE(bodyText(xml), text);
    int tables = 0;
    // The same grid and block checks as tableStructure; only the last row has a table.
    const QStringList problems = gridViolations(xml, &tables) + blockViolations(xml);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n")));
    // Every run and paragraph mark keeps a size, even where the style has none.
    QCOMPARE(xml.count("<w:rPr>"), xml.count("<w:sz "));
}

void TestDocxWriter::hyperlinkTargets_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("target"); // empty: written as plain text

    // A query with & is kept as it is in the relationship target, escaped only as XML.
    QTest::newRow("plain") << "https://example.org/a?b=1&c=2"
                           << "https://example.org/a?b=1&c=2";
    QTest::newRow("blank encoded") << "https://example.org/a b"
                                   << "https://example.org/a%20b";
    // Non-ASCII characters are percent-encoded as UTF-8 bytes.
    QTest::newRow("cyrillic path") << "https://example.org/урок"
                                   << "https://example.org/%D1%83%D1%80%D0%BE%D0%BA";
    QTest::newRow("mail") << "mailto:uchitel@example.org"
                          << "mailto:uchitel@example.org";
    // The control character is removed rather than encoded.
    QTest::newRow("control characters dropped")
        << QStringLiteral("https://example.org/\x01x") << "https://example.org/x";
    // A URL that does not parse is not linked, and its text is written as plain runs.
    QTest::newRow("invalid") << "http://[::1"
                             << "";
}

void TestDocxWriter::hyperlinkTargets()
{
    QFETCH(QString, href);
    QFETCH(QString, target);
    Document doc;
    // Two links to one target share a relationship; text between them is no link.
    doc.body.push_back(para({text(0, QStringLiteral("один"), href), text(0, QStringLiteral(" и ")),
                             text(0, QStringLiteral("два"), href)}));
    // Both link items share one href, with plain text between them.
    const auto entries = unzip(writeToBytes(doc));
    const QByteArray rels = entry(entries, QStringLiteral("word/_rels/document.xml.rels"));
    const QByteArray xml = entry(entries, QStringLiteral("word/document.xml"));
    // One external relationship however many runs link to the target, and none when the target is
    // invalid.
    QCOMPARE(rels.count("TargetMode=\"External\""), target.isEmpty() ? 0 : 1);
    // Two separate w:hyperlink elements, one for each linked item.
    QCOMPARE(xml.count("<w:hyperlink "), target.isEmpty() ? 0 : 2);
    if (!target.isEmpty()) {
        QXmlStreamReader r(rels);
        QString found;
        while (!r.atEnd()) {
            // The last external relationship found is taken, which is the only one.
            if (r.readNext() == QXmlStreamReader::StartElement &&
                r.attributes().value(QLatin1String("TargetMode")) == u"External")
                found = r.attributes().value(QLatin1String("Target")).toString();
        }
        QCOMPARE(found, target);
    }
    // The text reads the same whether or not the links were written.
    QCOMPARE(bodyText(xml), QStringLiteral("один и два"));
}

void TestDocxWriter::tablePageBreak_data()
{
    QTest::addColumn<bool>("paragraphBefore");
    QTest::addColumn<int>("breaks");

    QTest::newRow("after a paragraph") << true << 1;
    QTest::newRow("first in the body") << false << 0; // would only add a blank page
}

void TestDocxWriter::tablePageBreak()
{
    QFETCH(bool, paragraphBefore);
    QFETCH(int, breaks);
    Document doc;
    if (paragraphBefore)
        doc.body.push_back(emptyParagraph());
    Table t = Table::make(2, 2);
    t.pageBreakBefore = true;
    Table inner = Table::make(1, 1);
    inner.pageBreakBefore = true; // means nothing inside a cell
    t.at(1, 1).body.push_back(inner);
    doc.body.push_back(t);
    const QByteArray xml = entry(unzip(writeToBytes(doc)), QStringLiteral("word/document.xml"));
    // The inner table's flag is ignored, so at most the outer table's break is written.
    QCOMPARE(xml.count("<w:pageBreakBefore/>"), qsizetype(breaks));
    // The break sits in a paragraph inside the table's first cell, so it comes after the first
    // w:tc in the part.
    if (breaks)
        QVERIFY(xml.indexOf("<w:pageBreakBefore/>") > xml.indexOf("<w:tc>"));
}

void TestDocxWriter::fittedTableTakesTheTextWidth_data()
{
    QTest::addColumn<double>("paperW");
    QTest::addColumn<double>("paperH");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("margin");
    // Points per centimetre, about 28.35.
    const double cm = 72 / 2.54;
    // Text width trace: 595.28 − 2 × 56.69 = 481.89 pt, which is 9638 twips.
    QTest::newRow("A4 portrait 2 cm") << 595.28 << 841.89 << false << 2 * cm;
    QTest::newRow("A5 portrait 1 cm") << 419.53 << 595.28 << false << cm;
    // A very small margin on a landscape page gives the widest text area of these rows.
    QTest::newRow("A4 landscape 0.21 cm") << 595.28 << 841.89 << true << 0.21 * cm;
    QTest::newRow("Letter landscape 1 in") << 612.0 << 792.0 << true << 72.0;
    QTest::newRow("A6 portrait 1 cm") << 297.64 << 419.53 << false << cm;
}

void TestDocxWriter::fittedTableTakesTheTextWidth()
{
    QFETCH(double, paperW);
    QFETCH(double, paperH);
    QFETCH(bool, landscape);
    QFETCH(double, margin);
    DocxSection section;
    section.paperWidthPt = paperW;
    section.paperHeightPt = paperH;
    section.landscape = landscape;
    section.leftMarginPt = section.rightMarginPt = margin;
    Document doc = benchgen::makeLessonTable({2, 2, 1});
    Table& lesson = doc.body.front().table();
    lesson.fitToWidth = true;
    // The inner table also asks for fitting, yet its 300 pt columns must stay at 6000 twips each.
    Table inner = Table::make(1, 2, 300); // a nested table keeps its own widths
    inner.fitToWidth = true;
    lesson.at(3, 4).body.push_back(inner);
    const QByteArray xml = entry(unzip(writeToBytes(doc, section)), QStringLiteral("word/document.xml"));

    // The top table: the whole text width in the grid, marked as 100 %.
    const qint64 text = qRound64((section.pageSizePt().width() - 2 * margin) * 20);
    // depth counts open w:tbl elements: 1 inside the top table, more inside nested ones.
    QXmlStreamReader r(xml);
    int depth = 0;
    qint64 grid = 0;
    int columns = 0;
    QList<qint64> innerGrid;
    QString topWidth;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.qualifiedName() == u"w:tbl")
            ++depth;
        else if (r.isEndElement() && r.qualifiedName() == u"w:tbl")
            --depth;
        else if (r.isStartElement() && r.qualifiedName() == u"w:tblW" && depth == 1)
            topWidth = r.attributes().value(QLatin1String("w:type")).toString() + u' ' +
                       r.attributes().value(QLatin1String("w:w")).toString();
        else if (r.isStartElement() && r.qualifiedName() == u"w:gridCol") {
            // The grid columns of the top table are summed, and those of any nested table are
            // collected one by one.
            const qint64 w = r.attributes().value(QLatin1String("w:w")).toLongLong();
            if (depth == 1) {
                grid += w;
                ++columns;
            } else {
                innerGrid << w;
            }
        }
    }
    QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    // pct 5000 is 100 %, since the unit is fiftieths of a percent.
    QCOMPARE(topWidth, QStringLiteral("pct 5000"));
    QCOMPARE(columns, lesson.cols);
    // One twip of tolerance allows for rounding when the width is spread over the columns.
    QVERIFY2(std::abs(grid - text) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(grid).arg(text)));
    // 300 pt at 20 twips per point, unchanged by the outer table's fitting.
    QCOMPARE(innerGrid, (QList<qint64>{6000, 6000}));
}

void TestDocxWriter::hyphenationAndRunLanguages()
{
    Document doc;
    Paragraph p;
    // A Cyrillic run, a Latin run, and a run of digits and blanks only.
    p.items = {TextItem{0, QStringLiteral("Организационный момент"), {}, false},
               TextItem{1, QStringLiteral("Warm-up"), {}, false},
               TextItem{0, QStringLiteral(" 12:30 "), {}, false}};
    doc.body.push_back(p);
    const std::vector<ZipEntry> entries = unzip(writeToBytes(doc));
    const QByteArray settings = entry(entries, QStringLiteral("word/settings.xml"));
    // Hyphenation is switched on for the document, but capitalised words are left alone.
    QVERIFY(settings.contains("<w:autoHyphenation/>"));
    QVERIFY(settings.contains("<w:doNotHyphenateCaps/>"));
    const QByteArray xml = entry(entries, QStringLiteral("word/document.xml"));
    // The language is set per run from its script: one Russian and one English run.
    QCOMPARE(xml.count("<w:lang w:val=\"ru-RU\"/>"), 1);
    QCOMPARE(xml.count("<w:lang w:val=\"en-US\"/>"), 1);
    QCOMPARE(xml.count("<w:lang "), 2); // digits and blanks take the document's language
    // No soft hyphens are inserted into the text, so breaking words depends on the automatic
    // hyphenation setting alone.
    QVERIFY(!QString::fromUtf8(xml).contains(QChar(0x00AD)));
}

// ---------------------------------------------------------- python-docx

void TestDocxWriter::readBackParagraphs()
{
    REQUIRE_PYTHON();
    const QJsonObject d = described(QStringLiteral("feature"));
    QCOMPARE(d.value(QLatin1String("zipBadEntry")), QJsonValue(QJsonValue::Null));
    // The core properties set in writeToBytes come back as title and author.
    QCOMPARE(d.value(QLatin1String("title")).toString(), QStringLiteral("Проверка"));
    QCOMPARE(d.value(QLatin1String("author")).toString(), QStringLiteral("Учитель"));
    QStringList texts;
    for (const QJsonValue& v : d.value(QLatin1String("blocks")).toArray()) {
        if (v.toObject().value(QLatin1String("kind")).toString() == u"paragraph")
            texts << v.toObject().value(QLatin1String("text")).toString();
    }
    // Paragraph texts in body order: runs are joined, the tab and line break appear as \t and \n,
    // and the dropped control characters leave no trace. The pictures add no text.
    const QStringList expected = {
        QStringLiteral("Заголовок документа"),
        QStringLiteral("Обычный текст, жирный и курсив."),
        QStringLiteral("H2O и x2"),
        QStringLiteral("Выделенный фон"),
        QStringLiteral("Колонка\tпосле табуляции\nВторая строка"),
        QStringLiteral("Ссылка: пример."),
        QStringLiteral("Знаки <тег> & \"кавычки\" 'апостроф' конец"),
        QStringLiteral("Рисунки: "),
        QStringLiteral("Маркер первый"),
        QStringLiteral("Маркер вложенный"),
        QStringLiteral("Номер три"),
        QStringLiteral("Номер четыре"),
        QStringLiteral("Буква а"),
        QStringLiteral("Римская один"),
        QStringLiteral("Вторая страница"),
        QString(), // between the two tables
        QString(), // after the final table
    };
    QCOMPARE(texts, expected);
}

void TestDocxWriter::readBackRuns_data()
{
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<QString>("run");
    QTest::addColumn<int>("occurrence"); // of runs with that text in the paragraph
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("flags"); // b i u s sub sup
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("shading");

    // Adds one row; the shading defaults to empty, meaning none.
    const auto row = [](const char* name, const QString& paragraph, const QString& run, int occurrence,
                        const char* font, double size, const char* flags, const char* color,
                        const char* shading = "") {
        QTest::newRow(name) << paragraph << run << occurrence << QString::fromLatin1(font) << size
                            << QString::fromLatin1(flags) << QString::fromLatin1(color)
                            << QString::fromLatin1(shading);
    };
    const QString title = QStringLiteral("Заголовок документа");
    const QString mixed = QStringLiteral("Обычный текст");
    const QString chem = QStringLiteral("H2O");
    const char* times = "Times New Roman";
    // The title and the bold word share one style, so they read back alike: bold, 14 pt, dark red.
    row("title", title, title, 0, times, 14, "b", "C00000");
    row("plain", mixed, QStringLiteral("Обычный текст, "), 0, times, 12, "", "000000");
    row("bold", mixed, QStringLiteral("жирный"), 0, times, 14, "b", "C00000");
    row("italic etc", mixed, QStringLiteral("курсив"), 0, "Arial", 11, "i u s", "000000");
    // The H2O paragraph holds two runs with the text "2": occurrence 0 is the subscript and 1 the
    // superscript.
    row("subscript", chem, QStringLiteral("2"), 0, times, 12, "sub", "000000");
    row("superscript", chem, QStringLiteral("2"), 1, times, 12, "sup", "000000");
    row("background", QStringLiteral("Выделенный"), QStringLiteral("Выделенный фон"), 0, times, 12, "",
        "000000", "FFFF00");
    // The link style is blue and underlined.
    row("link", QStringLiteral("Ссылка"), QStringLiteral("пример"), 0, times, 12, "u", "0000FF");
}

void TestDocxWriter::readBackRuns()
{
    REQUIRE_PYTHON();
    QFETCH(QString, paragraph);
    QFETCH(QString, run);
    QFETCH(int, occurrence);
    QFETCH(QString, font);
    QFETCH(double, size);
    QFETCH(QString, flags);
    QFETCH(QString, color);
    QFETCH(QString, shading);

    const QJsonObject p = block(QStringLiteral("feature"), paragraph);
    QVERIFY2(!p.isEmpty(), qPrintable(paragraph));
    QJsonObject r;
    for (const QJsonValue& v : p.value(QLatin1String("runs")).toArray()) {
        // occurrence counts down with each run whose text matches; the run reached when it hits
        // zero is the one checked.
        if (v.toObject().value(QLatin1String("text")).toString() == run && occurrence-- == 0) {
            r = v.toObject();
            break;
        }
    }
    QVERIFY2(!r.isEmpty(), qPrintable(run));
    QCOMPARE(r.value(QLatin1String("font")).toString(), font);
    // The family must also be set for the East Asian and complex-script slots, not only the Latin
    // one.
    QCOMPARE(r.value(QLatin1String("fontEastAsia")).toString(), font);
    QCOMPARE(r.value(QLatin1String("fontCs")).toString(), font);
    QCOMPARE(r.value(QLatin1String("size")).toDouble(), size);
    const QStringList set = flags.split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(r.value(QLatin1String("bold")).toBool(), set.contains(u"b"));
    QCOMPARE(r.value(QLatin1String("italic")).toBool(), set.contains(u"i"));
    QCOMPARE(r.value(QLatin1String("underline")).toBool(), set.contains(u"u"));
    QCOMPARE(r.value(QLatin1String("strike")).toBool(), set.contains(u"s"));
    QCOMPARE(r.value(QLatin1String("subscript")).toBool(), set.contains(u"sub"));
    QCOMPARE(r.value(QLatin1String("superscript")).toBool(), set.contains(u"sup"));
    QCOMPARE(r.value(QLatin1String("color")).toString(), color);
    QCOMPARE(r.value(QLatin1String("shading")).toString(), shading);
}

void TestDocxWriter::readBackParagraphFormat_data()
{
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<QString>("alignment");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("firstLine");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<double>("lineSpacing");
    QTest::addColumn<bool>("pageBreakBefore");

    // -1: not set (the defaults apply)
    QTest::newRow("centered") << "Заголовок документа"
                              << "CENTER" << -1.0 << -1.0 << -1.0 << -1.0 << -1.0 << -1.0 << false;
    // Indents and spacing come back in points as set in the style, and 150 % line spacing reads as
    // 1.5.
    QTest::newRow("justified") << "Обычный текст"
                               << "JUSTIFY" << 36.0 << 18.0 << 24.0 << 6.0 << 12.0 << 1.5 << false;
    QTest::newRow("right") << "H2O"
                           << "RIGHT" << -1.0 << -1.0 << -1.0 << -1.0 << -1.0 << -1.0 << false;
    // No alignment is written; the right indent reads back as 0 rather than unset, and the
    // first-line indent as -18 for the hanging indent.
    QTest::newRow("hanging") << "Выделенный"
                             << "" << 36.0 << 0.0 << -18.0 << -1.0 << -1.0 << -1.0 << false;
    QTest::newRow("page break") << "Вторая страница"
                                << "" << -1.0 << -1.0 << -1.0 << -1.0 << -1.0 << -1.0 << true;
}

void TestDocxWriter::readBackParagraphFormat()
{
    REQUIRE_PYTHON();
    QFETCH(QString, paragraph);
    QFETCH(QString, alignment);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, firstLine);
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(double, lineSpacing);
    QFETCH(bool, pageBreakBefore);
    const QJsonObject p = block(QStringLiteral("feature"), paragraph);
    QVERIFY(!p.isEmpty());
    // A missing value is null in the JSON and maps to -1, which the table above uses to mean not
    // set.
    const auto number = [&](const char* key) {
        const QJsonValue v = p.value(QLatin1String(key));
        return v.isNull() ? -1.0 : v.toDouble();
    };
    QCOMPARE(p.value(QLatin1String("alignment")).toString(), alignment);
    QCOMPARE(number("leftIndent"), left);
    QCOMPARE(number("rightIndent"), right);
    QCOMPARE(number("firstLineIndent"), firstLine);
    QCOMPARE(number("spaceBefore"), before);
    QCOMPARE(number("spaceAfter"), after);
    QCOMPARE(number("lineSpacing"), lineSpacing);
    QCOMPARE(p.value(QLatin1String("pageBreakBefore")).toBool(), pageBreakBefore);
}

void TestDocxWriter::readBackLists_data()
{
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("levelText");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("left");    // twips
    QTest::addColumn<int>("hanging"); // twips

    // Level-0 bullets: 360 twips of left indent with 360 hanging.
    QTest::newRow("bullet") << "Маркер первый" << 0 << "bullet"
                            << "\u2022" << 1 << 360 << 360;
    // Level 1 doubles the left indent to 720 twips and keeps the same hanging.
    QTest::newRow("bullet nested") << "Маркер вложенный" << 1 << "bullet"
                                   << "\u2022" << 1 << 720 << 360;
    // The decimal list starts at 3, with its 24 pt indent as 480 twips.
    QTest::newRow("decimal from 3") << "Номер три" << 0 << "decimal"
                                    << "%1." << 3 << 480 << 480;
    QTest::newRow("letters") << "Буква а" << 0 << "lowerLetter"
                             << "%1)" << 1 << 360 << 360;
    QTest::newRow("roman") << "Римская один" << 0 << "upperRoman"
                           << "%1." << 1 << 360 << 360;
}

void TestDocxWriter::readBackLists()
{
    REQUIRE_PYTHON();
    QFETCH(QString, paragraph);
    QFETCH(int, level);
    QFETCH(QString, format);
    QFETCH(QString, levelText);
    QFETCH(int, start);
    QFETCH(int, left);
    QFETCH(int, hanging);
    const QJsonObject p = block(QStringLiteral("feature"), paragraph);
    QVERIFY(!p.isEmpty());
    QCOMPARE(p.value(QLatin1String("ilvl")).toInt(), level);
    const int numId = p.value(QLatin1String("numId")).toInt();
    QJsonObject definition;
    for (const QJsonValue& v :
         described(QStringLiteral("feature")).value(QLatin1String("numbering")).toArray()) {
        if (v.toObject().value(QLatin1String("numId")).toInt() == numId)
            definition = v.toObject();
    }
    QVERIFY2(!definition.isEmpty(), "the paragraph's numbering definition is missing");
    const QJsonArray levels = definition.value(QLatin1String("levels")).toArray();
    // The paragraph's numbering definition carries nine levels, more than the list uses.
    QCOMPARE(levels.size(), 9);
    const QJsonObject l = levels.at(level).toObject();
    QCOMPARE(l.value(QLatin1String("numFmt")).toString(), format);
    QCOMPARE(l.value(QLatin1String("lvlText")).toString(), levelText);
    QCOMPARE(l.value(QLatin1String("start")).toInt(), start);
    QCOMPARE(l.value(QLatin1String("left")).toInt(), left);
    QCOMPARE(l.value(QLatin1String("hanging")).toInt(), hanging);
}

void TestDocxWriter::readBackHyperlinkAndPictures()
{
    REQUIRE_PYTHON();
    const QJsonArray links =
        block(QStringLiteral("feature"), QStringLiteral("Ссылка")).value(QLatin1String("links")).toArray();
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.at(0).toObject().value(QLatin1String("text")).toString(), QStringLiteral("пример"));
    // The targets are compared as decoded URLs, since the file holds the target percent-encoded.
    QCOMPARE(QUrl::fromEncoded(links.at(0).toObject().value(QLatin1String("target")).toString().toLatin1()),
             QUrl(QStringLiteral("https://example.org/путь?a=1&b=2")));

    const QJsonObject d = described(QStringLiteral("feature"));
    QStringList types;
    for (const QJsonValue& v : d.value(QLatin1String("pictures")).toArray())
        types << v.toObject().value(QLatin1String("contentType")).toString();
    // Sorted so the check does not depend on the order of the media.
    types.sort();
    QCOMPARE(types,
             QStringList({QStringLiteral("image/png"), QStringLiteral("image/png")})); // BMP became PNG
    // Extents in EMU: the given size, the pixel size at 96 dpi, the given size again.
    QCOMPARE(
        d.value(QLatin1String("extents")).toArray(),
        QJsonArray({QJsonArray{762000, 381000}, QJsonArray{152400, 152400}, QJsonArray{762000, 381000}}));
}

void TestDocxWriter::readBackTable()
{
    REQUIRE_PYTHON();
    const QJsonObject t = featureTable();
    QCOMPARE(t.value(QLatin1String("rows")).toInt(), 4);
    QCOMPARE(t.value(QLatin1String("cols")).toInt(), 4);
    // Column widths in twips, 20 per point.
    QCOMPARE(t.value(QLatin1String("grid")).toArray(), QJsonArray({2000, 1600, 1600, 2400}));
    QJsonArray header;
    for (const QJsonValue& row : t.value(QLatin1String("rowInfo")).toArray())
        header.append(row.toObject().value(QLatin1String("header")));
    // Only the first row is marked as a repeated header.
    QCOMPARE(header, QJsonArray({true, false, false, false}));
    const QJsonObject borders = t.value(QLatin1String("borders")).toObject();
    // Outer top border: 1.5 pt is 12 eighths of a point. Inner horizontal border: 0.5 pt is 4.
    QCOMPARE(borders.value(QLatin1String("top")).toObject().value(QLatin1String("sz")).toString(),
             QStringLiteral("12"));
    QCOMPARE(borders.value(QLatin1String("insideH")).toObject().value(QLatin1String("sz")).toString(),
             QStringLiteral("4"));
}

void TestDocxWriter::readBackMergedCells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("shown"); // what python-docx shows at the grid position

    // python-docx shows a horizontally merged cell's text at each of its grid columns.
    QTest::newRow("header span, left") << 0 << 0 << "Заголовок A";
    QTest::newRow("header span, right") << 0 << 1 << "Заголовок A";
    QTest::newRow("header after span") << 0 << 2 << "Заголовок C";
    // A vertical merge shows the text of its first row in the continued rows as well.
    QTest::newRow("vertical, first row") << 1 << 0 << "По вертикали";
    QTest::newRow("vertical, second row") << 2 << 0 << "По вертикали";
    QTest::newRow("block, top left") << 1 << 2 << "Блок 2×2";
    QTest::newRow("block, bottom right") << 2 << 3 << "Блок 2×2";
    QTest::newRow("beside the block") << 2 << 1 << "B2";
    // The paragraphs of a cell are joined with line feeds.
    QTest::newRow("two paragraphs") << 3 << 3 << "D3a\nD3b";
}

void TestDocxWriter::readBackMergedCells()
{
    REQUIRE_PYTHON();
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, shown);
    const QJsonArray grid = featureTable().value(QLatin1String("shown")).toArray();
    QCOMPARE(grid.at(row).toArray().at(col).toString(), shown);
}

void TestDocxWriter::readBackCellFormat()
{
    REQUIRE_PYTHON();
    const QJsonArray rows = featureTable().value(QLatin1String("rowInfo")).toArray();
    // i indexes the w:tc elements of the row, not grid columns: in row 2, index 1 is B2 and index
    // 2 is the continued 2 by 2 block.
    const auto cell = [&](int r, int i) {
        return rows.at(r).toObject().value(QLatin1String("cells")).toArray().at(i).toObject();
    };

    QCOMPARE(cell(0, 0).value(QLatin1String("gridSpan")).toInt(), 2);
    const QJsonObject vertical = cell(1, 0);
    QCOMPARE(vertical.value(QLatin1String("vMerge")).toString(), QStringLiteral("restart"));
    // VAlign::Middle is written as center.
    QCOMPARE(vertical.value(QLatin1String("vAlign")).toString(), QStringLiteral("center"));
    QCOMPARE(vertical.value(QLatin1String("shading")).toString(), QStringLiteral("DDEEFF"));
    QCOMPARE(cell(2, 0).value(QLatin1String("vMerge")).toString(), QStringLiteral("continue"));
    QCOMPARE(cell(2, 1).value(QLatin1String("vAlign")).toString(), QStringLiteral("bottom"));

    const QJsonObject block = cell(1, 2);
    QCOMPARE(block.value(QLatin1String("gridSpan")).toInt(), 2);
    QCOMPARE(block.value(QLatin1String("vMerge")).toString(), QStringLiteral("restart"));
    const QJsonObject borders = block.value(QLatin1String("borders")).toObject();
    // 2 pt is 16 eighths of a point.
    QCOMPARE(borders.value(QLatin1String("top")).toObject().value(QLatin1String("sz")).toString(),
             QStringLiteral("16"));
    // The 0.05 pt line comes back as 4, that is, half a point.
    QCOMPARE(borders.value(QLatin1String("left")).toObject().value(QLatin1String("sz")).toString(),
             QStringLiteral("4"));
    // A zero width is written as no border.
    QCOMPARE(borders.value(QLatin1String("bottom")).toObject().value(QLatin1String("val")).toString(),
             QStringLiteral("nil"));
    // 20 pt comes back as 96, that is, 12 points.
    QCOMPARE(borders.value(QLatin1String("right")).toObject().value(QLatin1String("sz")).toString(),
             QStringLiteral("96"));
    // The continuation of the block repeats its column span, as gridViolations requires.
    const QJsonObject continued = cell(2, 2);
    QCOMPARE(continued.value(QLatin1String("gridSpan")).toInt(), 2);
    QCOMPARE(continued.value(QLatin1String("vMerge")).toString(), QStringLiteral("continue"));

    const QJsonObject withNested = cell(3, 0);
    QCOMPARE(withNested.value(QLatin1String("nestedTables")).toArray().size(), 1);
    const QJsonObject nested = withNested.value(QLatin1String("nestedTables")).toArray().at(0).toObject();
    QCOMPARE(nested.value(QLatin1String("shown")).toArray(),
             QJsonArray({QJsonArray{"n11", "n12"}, QJsonArray{"n21", "n22"}}));
    // Every cell, including the one whose last block is the nested table, ends with a paragraph.
    for (const QJsonValue& row : rows) {
        for (const QJsonValue& c : row.toObject().value(QLatin1String("cells")).toArray())
            QVERIFY(c.toObject().value(QLatin1String("endsWithParagraph")).toBool());
    }
}

void TestDocxWriter::readBackBodyEndsWithParagraph()
{
    REQUIRE_PYTHON();
    const QJsonArray blocks = described(QStringLiteral("feature")).value(QLatin1String("blocks")).toArray();
    // The body ends with the final table followed by the paragraph the writer adds after it.
    QCOMPARE(blocks.last().toObject().value(QLatin1String("kind")).toString(), QStringLiteral("paragraph"));
    QCOMPARE(blocks.at(blocks.size() - 2).toObject().value(QLatin1String("kind")).toString(),
             QStringLiteral("table"));
}

void TestDocxWriter::readBackSection_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<QList<double>>("margins"); // left, top, right, bottom
    QTest::addColumn<QString>("footer");

    // A4 portrait in points, rounded to one decimal by the script; the footer holds a PAGE field.
    QTest::newRow("portrait with page numbers")
        << "feature" << 595.3 << 841.9 << "portrait" << QList<double>{70, 50, 40, 60} << "PAGE";
    // Landscape without page numbers, so there is no footer field.
    QTest::newRow("landscape") << "landscape" << 841.9 << 595.3 << "landscape"
                               << QList<double>{20, 30, 20, 30} << "";
}

void TestDocxWriter::readBackSection()
{
    REQUIRE_PYTHON();
    QFETCH(QString, which);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, orientation);
    QFETCH(QList<double>, margins);
    QFETCH(QString, footer);
    const QJsonArray sections = described(which).value(QLatin1String("sections")).toArray();
    // One section covers the whole document.
    QCOMPARE(sections.size(), 1);
    const QJsonObject s = sections.at(0).toObject();
    QCOMPARE(s.value(QLatin1String("pageWidth")).toDouble(), width);
    QCOMPARE(s.value(QLatin1String("pageHeight")).toDouble(), height);
    QCOMPARE(s.value(QLatin1String("orientation")).toString(), orientation);
    QCOMPARE(s.value(QLatin1String("left")).toDouble(), margins[0]);
    QCOMPARE(s.value(QLatin1String("top")).toDouble(), margins[1]);
    QCOMPARE(s.value(QLatin1String("right")).toDouble(), margins[2]);
    QCOMPARE(s.value(QLatin1String("bottom")).toDouble(), margins[3]);
    QCOMPARE(s.value(QLatin1String("footerField")).toString(), footer);
    // The page-number footer is centred.
    if (!footer.isEmpty())
        QCOMPARE(s.value(QLatin1String("footerAlignment")).toString(), QStringLiteral("CENTER"));
}

// ------------------------------------------------------------- failures

void TestDocxWriter::writeFileFailures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("messagePart");

    // Each row gives a path that cannot be written and a fragment the error message must contain.
    QTest::newRow("missing folder") << "нет/такой/папки/карта.docx"
                                    << "не существует";
    QTest::newRow("parent is a file") << "file.txt/карта.docx"
                                      << "не является папкой";
    QTest::newRow("target is a folder") << "folder"
                                        << "это папка";
}

void TestDocxWriter::writeFileFailures()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, messagePart);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The listing before the attempt, hidden files included, shows afterwards whether a failed
    // write left anything behind.
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    DocxWriter writer;
    const QString path = dir.filePath(relativePath);
    // writeFile must fail and report why in errorString.
    QVERIFY(!writer.writeFile(m_feature, path));
    QVERIFY2(writer.errorString().contains(messagePart), qPrintable(writer.errorString()));
    // The folder named as the target stays a folder, and no other path becomes one.
    QVERIFY(QFileInfo(path).isDir() == (relativePath == u"folder"));
    // No temporary or partial file is left in the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

void TestDocxWriter::writeFileReplacesExisting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("карта.docx"));
    QFile old(path);
    // A file with unrelated content sits at the target path.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    DocxWriter writer;
    writer.setSection(portraitSection());
    // Writing over an existing file succeeds.
    QVERIFY2(writer.writeFile(m_feature, path), qPrintable(writer.errorString()));
    QFile result(path);
    QVERIFY(result.open(QIODevice::ReadOnly));
    const auto entries = unzip(result.readAll());
    // The new file is a complete package with as many entries as the fixture's.
    QCOMPARE(entries.size(), m_featureEntries.size());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("карта.docx")});
}

void TestDocxWriter::deviceFailure()
{
    DocxWriter writer;
    // A full write into a buffer gives the package size used to place the last refusal.
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    QVERIFY(writer.write(m_feature, &whole));
    // Refusals at the start, inside the first entry, and in the central directory.
    for (qint64 room : {qint64(0), qint64(100), whole.size() - 10}) {
        // The writer object is reused for each attempt; each failure must report the write-error
        // prefix rather than pass as a success.
        FullDevice device(room);
        QVERIFY(!writer.write(m_feature, &device));
        QVERIFY2(writer.errorString().startsWith(QStringLiteral("Ошибка записи файла")),
                 qPrintable(writer.errorString()));
    }
    // A QBuffer that was never opened must also make write fail, with a message.
    QBuffer closed;
    QVERIFY(!writer.write(m_feature, &closed));
    QVERIFY(!writer.errorString().isEmpty());
}

// ------------------------------------------------------------ LibreOffice

QString TestDocxWriter::convertToPdf(const QString& docx)
{
    // Without LibreOffice an empty path is returned.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return {};
    // The PDF is written next to the DOCX file.
    const QString outDir = QFileInfo(docx).absolutePath();
    int code = -1;
    QString errors;
    // A separate LibreOffice profile inside the temporary directory keeps conversions apart from
    // any user profile.
    run(soffice,
        {QStringLiteral("-env:UserInstallation=") +
             QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("lo-profile"))).toString(),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
         QStringLiteral("--outdir"), outDir, docx},
        &code, &errors);
    const QString pdf = outDir + u'/' + QFileInfo(docx).completeBaseName() + QStringLiteral(".pdf");
    // Failures are only logged; the path is returned anyway, and the caller's checks on the PDF
    // then fail.
    if (code != 0 || !QFileInfo::exists(pdf))
        qWarning() << "soffice failed" << code << errors;
    return pdf;
}

#define REQUIRE_LIBREOFFICE_AND_POPPLER()                                                                    \
    do {                                                                                                     \
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())                             \
            QSKIP("LibreOffice is not installed (Debian package libreoffice-writer-nogui)");                 \
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())                             \
            QSKIP("pdfinfo and pdftotext are not installed (Debian package poppler-utils)");                 \
    } while (false)

// The page count and page size in points, left at zero when pdfinfo gave nothing usable.
struct PdfInfo
{
    int pages = 0;
    double width = 0;
    double height = 0;
};

PdfInfo pdfInfo(const QString& pdf)
{
    PdfInfo info;
    const QString out = run(QStringLiteral("pdfinfo"), {pdf});
    // A field that does not match captures an empty string, which converts to 0.
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    info.pages = pages.captured(1).toInt();
    info.width = size.captured(1).toDouble();
    info.height = size.captured(2).toDouble();
    return info;
}

QString pageText(const QString& pdf, int page)
{
    // -f and -l select the single page, -layout keeps the columns apart, and "-" sends the text to
    // standard output.
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

void TestDocxWriter::libreOfficeLessonTable()
{
    REQUIRE_LIBREOFFICE_AND_POPPLER();
    const Document lesson = benchgen::makeLessonTable();
    DocxSection section;
    // Landscape A4 with margins of about one centimetre, as 28.35 pt is 1 cm, plus a page-number
    // footer.
    section.landscape = true;
    section.leftMarginPt = section.rightMarginPt = section.topMarginPt = section.bottomMarginPt = 28.35;
    section.pageNumbers = true;
    const QString path = m_dir.filePath(QStringLiteral("lesson.docx"));
    DocxWriter writer;
    writer.setSection(section);
    QVERIFY2(writer.writeFile(lesson, path), qPrintable(writer.errorString()));

    const QString pdf = convertToPdf(path);
    const PdfInfo info = pdfInfo(pdf);
    QVERIFY2(qAbs(info.width - 841.9) < 1 && qAbs(info.height - 595.3) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(info.width).arg(info.height)));
    // 203 rows of dense text in narrow columns: a few rows per page at most,
    // never everything on a handful of pages nor one row per several pages.
    const int rows = lesson.body.front().table().rows;
    // Bounds: more pages than a tenth of the rows, and fewer pages than rows.
    QVERIFY2(info.pages > rows / 10 && info.pages < rows, qPrintable(QString::number(info.pages)));

    // The header rows repeat on every page, and every stage is there in order.
    int nextStage = 1;
    for (int page = 1; page <= info.pages; ++page) {
        const QString text = pageText(pdf, page);
        for (const QString& header :
             {QStringLiteral("Этап урока"), QStringLiteral("Деятельность"), QStringLiteral("обучающихся"),
              QStringLiteral("Лич")}) // "Лич-ност-ные": hyphenated
            QVERIFY2(text.contains(header),
                     qPrintable(QStringLiteral("page %1 lacks %2").arg(page).arg(header)));
        // A stage starts a line with its number followed by text. nextStage advances only on the
        // next expected number, so other numbers on a page, or repeated ones, do not count.
        const QRegularExpression stageStart(QStringLiteral("^\\s*(\\d+)\\s+\\S"),
                                            QRegularExpression::MultilineOption);
        auto it = stageStart.globalMatch(text);
        while (it.hasNext()) {
            const int number = it.next().captured(1).toInt();
            if (number == nextStage)
                ++nextStage;
        }
        // The page number in the footer, last on the page.
        QCOMPARE(text.trimmed().split(u'\n').last().trimmed(), QString::number(page));
    }
    // All 150 stages were seen, in order, across the pages.
    QCOMPARE(nextStage - 1, 150);
}

void TestDocxWriter::libreOfficeFeatureDocument()
{
    REQUIRE_LIBREOFFICE_AND_POPPLER();
    // The feature file was written in initTestCase.
    const QString pdf = convertToPdf(m_dir.filePath(QStringLiteral("feature.docx")));
    const PdfInfo info = pdfInfo(pdf);
    // Three pages: the paragraph with the page break starts one, and the last table another.
    QCOMPARE(info.pages, 3);
    QVERIFY(qAbs(info.width - 595.3) < 1 && qAbs(info.height - 841.9) < 1);

    QStringList pages;
    for (int page = 1; page <= info.pages; ++page)
        pages << pageText(pdf, page);
    // simplified collapses the layout's runs of blanks so phrases match; the list numbers come
    // from the numbering definitions, with the decimal list starting at 3.
    for (const QString& expected :
         {QStringLiteral("Заголовок документа"), QStringLiteral("Знаки <тег> & \"кавычки\" 'апостроф' конец"),
          QStringLiteral("3. Номер три"), QStringLiteral("4. Номер четыре"), QStringLiteral("a) Буква а"),
          QStringLiteral("I. Римская один"), QStringLiteral("Маркер первый")})
        QVERIFY2(pages[0].simplified().contains(expected), qPrintable(expected));
    // The paragraph and the table that start a new page.
    QVERIFY(!pages[0].contains(QStringLiteral("Вторая страница")));
    // The second page begins with the paragraph that carries the page break.
    QVERIFY(pages[1].trimmed().startsWith(QStringLiteral("Вторая страница")));
    for (const QString& expected : {QStringLiteral("Заголовок A"), QStringLiteral("По вертикали"),
                                    QStringLiteral("Блок 2×2"), QStringLiteral("n22")})
        QVERIFY2(pages[1].contains(expected), qPrintable(expected));
    // The last table starts the third page.
    QVERIFY(pages[2].trimmed().startsWith(QStringLiteral("Последняя таблица")));
    // The page number, last on every page.
    for (int page = 1; page <= info.pages; ++page)
        QCOMPARE(pages[page - 1].trimmed().split(u'\n').last().trimmed(), QString::number(page));

    // pdfimages is optional; without it the picture count is not checked.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty()) {
        const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                       .split(u'\n', Qt::SkipEmptyParts)
                                       .mid(2); // two header lines
        // Three images: the red picture twice and the blue one once.
        QCOMPARE(images.size(), 3);
    }
}

// Generates main with a QCoreApplication.
QTEST_GUILESS_MAIN(TestDocxWriter)
#include "tst_docxwriter.moc"
