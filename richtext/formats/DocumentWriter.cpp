/*
 * Turns a Document into the bytes of the XML document format and optionally writes them to a
 * device. toByteArray first runs DocumentValidator over the whole document, then a Serializer
 * walks the style tables and the body into a QString through QXmlStreamWriter, recursing through
 * table cells, whose contents are bodies themselves. The XML declaration is prepended, the text is
 * encoded to UTF-8, and the result is checked against the format's size limit. write only adds the
 * device step on top of toByteArray. m_error is cleared at the start of toByteArray and set by
 * whichever step fails first.
 */
#include "richtext/formats/DocumentWriter.h"

#include "richtext/formats/DocumentFormat.h"
#include "richtext/formats/DocumentValidator.h"

#include <QIODevice>
#include <QXmlStreamWriter>

namespace rt {

namespace {

using F = DocumentFormat;

// Serialises a valid document. Element and attribute names are those of
// docs/document-format.md; attributes equal to their "nothing" default are
// left out of paragraphs, items and cells to keep big tables small.
class Serializer
{
public:
    // The text is encoded to UTF-8 once, at the end.
    explicit Serializer(QString* out) : m_xml(out) {}

    // Writes the root element with its version, then the three style tables, then the body, in
    // that fixed order. writeEndDocument closes any element still open.
    void document(const Document& doc)
    {
        // The declaration is written by the caller, with the encoding named.
        m_xml.writeStartElement(QString(F::rootElement));
        m_xml.writeAttribute(QStringLiteral("version"), F::versionString());
        // The newlines are plain character data between elements; they only spread the output over
        // lines.
        newline();
        styles(doc.styles);
        m_xml.writeStartElement(QStringLiteral("body"));
        newline();
        body(doc.body);
        m_xml.writeEndElement();
        newline();
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

    bool hasError() const { return m_xml.hasError(); }

private:
    void newline() { m_xml.writeCharacters(QStringLiteral("\n")); }
    void attr(const QString& name, const QString& value) { m_xml.writeAttribute(name, value); }
    // Numbers go through the format's own numberToString rather than QString::number, so reader
    // and writer agree on the textual form.
    void attrNumber(const QString& name, double value) { attr(name, F::numberToString(value)); }
    void attrInt(const QString& name, int value) { attr(name, QString::number(value)); }
    void attrFlag(const QString& name, bool value)
    {
        // Flags are always written as "1" or "0".
        attr(name, value ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Every style gets all of its attributes, defaults included; only paragraphs, items and cells
    // drop defaults. Styles are written in vector order, so each element's position in its table
    // is the index that "style" and "list" attributes in the body refer to.
    void styles(const StyleTables& s)
    {
        m_xml.writeStartElement(QStringLiteral("text-styles"));
        newline();
        for (const TextStyle& t : s.text) {
            m_xml.writeEmptyElement(QStringLiteral("text-style"));
            attr(QStringLiteral("name"), t.name);
            attr(QStringLiteral("family"), t.family);
            attrNumber(QStringLiteral("size"), t.sizePt);
            attrFlag(QStringLiteral("bold"), t.bold);
            attrFlag(QStringLiteral("italic"), t.italic);
            attrFlag(QStringLiteral("underline"), t.underline);
            attrFlag(QStringLiteral("strike"), t.strikeOut);
            attr(QStringLiteral("color"), F::colorToString(t.color));
            attr(QStringLiteral("background"), F::colorToString(t.background));
            attr(QStringLiteral("script"), QString(F::scriptName(t.script)));
            attrInt(QStringLiteral("charset"), t.charset);
            newline();
        }
        m_xml.writeEndElement();
        newline();

        m_xml.writeStartElement(QStringLiteral("para-styles"));
        newline();
        for (const ParaStyle& p : s.para) {
            m_xml.writeEmptyElement(QStringLiteral("para-style"));
            attr(QStringLiteral("name"), p.name);
            attr(QStringLiteral("align"), QString(F::alignName(p.align)));
            attrNumber(QStringLiteral("left-indent"), p.leftIndentPt);
            attrNumber(QStringLiteral("right-indent"), p.rightIndentPt);
            attrNumber(QStringLiteral("first-indent"), p.firstIndentPt);
            attrNumber(QStringLiteral("space-before"), p.spaceBeforePt);
            attrNumber(QStringLiteral("space-after"), p.spaceAfterPt);
            attrInt(QStringLiteral("line-spacing"), p.lineSpacingPercent);
            newline();
        }
        m_xml.writeEndElement();
        newline();

        m_xml.writeStartElement(QStringLiteral("list-styles"));
        newline();
        for (const ListStyle& l : s.lists) {
            m_xml.writeEmptyElement(QStringLiteral("list-style"));
            attr(QStringLiteral("name"), l.name);
            attr(QStringLiteral("kind"), QString(F::listKindName(l.kind)));
            attrInt(QStringLiteral("start"), l.startFrom);
            attrNumber(QStringLiteral("indent"), l.indentPt);
            attr(QStringLiteral("bullet"), l.bullet);
            attr(QStringLiteral("suffix"), l.suffix);
            newline();
        }
        m_xml.writeEndElement();
        newline();
    }

    // Recursion point: table() calls body() for each non-empty cell, so nested tables are written
    // depth first.
    void body(const Body& blocks)
    {
        for (const Block& b : blocks) {
            if (b.isParagraph())
                paragraph(b.paragraph());
            else
                table(b.table());
        }
    }

    // "style" is always written. "list" is left out when negative, "level" when zero and
    // "page-break" when false, so a reader must treat those absences as -1, 0 and false.
    void paragraph(const Paragraph& p)
    {
        m_xml.writeStartElement(QStringLiteral("p"));
        attrInt(QStringLiteral("style"), p.paraNo);
        if (p.listNo >= 0)
            attrInt(QStringLiteral("list"), p.listNo);
        if (p.listLevel != 0)
            attrInt(QStringLiteral("level"), p.listLevel);
        if (p.pageBreakBefore)
            attrFlag(QStringLiteral("page-break"), true);
        // Each item is a TextItem, a PictureItem or, failing both, a LineBreakItem.
        for (const Item& item : p.items) {
            if (const auto* t = std::get_if<TextItem>(&item)) {
                m_xml.writeStartElement(QStringLiteral("t"));
                attrInt(QStringLiteral("style"), t->styleNo);
                if (!t->href.isEmpty())
                    attr(QStringLiteral("href"), t->href);
                if (t->protect)
                    attrFlag(QStringLiteral("protected"), true);
                text(t->text);
                m_xml.writeEndElement();
            } else if (const auto* pic = std::get_if<PictureItem>(&item)) {
                m_xml.writeStartElement(QStringLiteral("picture"));
                attrInt(QStringLiteral("style"), pic->styleNo);
                attr(QStringLiteral("format"), pic->format);
                attrNumber(QStringLiteral("width"), pic->widthPt);
                attrNumber(QStringLiteral("height"), pic->heightPt);
                // Picture bytes go as Base64 text content of the element, with no line breaks
                // added.
                m_xml.writeCharacters(QString::fromLatin1(pic->data.toBase64()));
                m_xml.writeEndElement();
            } else {
                m_xml.writeEmptyElement(QStringLiteral("br"));
                attrInt(QStringLiteral("style"), std::get<LineBreakItem>(item).styleNo);
            }
        }
        m_xml.writeEndElement();
        newline();
    }

    // Text goes out as it is; the code units XML cannot hold (controls, line
    // ends, which a reader would normalise, and unpaired surrogates) each go
    // as <u c="hex"/>.
    void text(const QString& s)
    {
        // runStart marks the first code unit not yet written. isXmlChar reports through width how
        // many units form the character, so a valid surrogate pair is skipped as one character of
        // width 2. Example "ab\ncd": at i = 2 the run "ab" is written, then <u c="a"/> (lowercase
        // hex, no padding), runStart becomes 3, and "cd" is written after the loop.
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < s.size();) {
            int width = 1;
            if (F::isXmlChar(s, i, &width)) {
                i += width;
                continue;
            }
            if (i > runStart)
                m_xml.writeCharacters(s.mid(runStart, i - runStart));
            m_xml.writeEmptyElement(QStringLiteral("u"));
            // A unit that fails the check is escaped alone, so an unpaired surrogate becomes one
            // <u> element.
            attr(QStringLiteral("c"), QString::number(s.at(i).unicode(), 16));
            ++i;
            runStart = i;
        }
        // When nothing was escaped the whole string goes out in a single call. An empty string
        // also takes this branch.
        if (runStart == 0)
            m_xml.writeCharacters(s);
        else if (runStart < s.size())
            m_xml.writeCharacters(s.mid(runStart));
    }

    void borderAttr(const QString& name, const BorderSide& side) { attr(name, F::borderToString(side)); }

    // A covered cell carries only the covered flag and never spans. Spans of 1, the default
    // alignment, an invalid background and absent borders are all left out.
    void cellAttributes(const Cell& cell)
    {
        if (cell.covered) {
            attrFlag(QStringLiteral("covered"), true);
        } else {
            if (cell.rowSpan != 1)
                attrInt(QStringLiteral("row-span"), cell.rowSpan);
            if (cell.colSpan != 1)
                attrInt(QStringLiteral("col-span"), cell.colSpan);
        }
        if (cell.valign != VAlign::Default)
            attr(QStringLiteral("valign"), QString(F::valignName(cell.valign)));
        if (cell.background.isValid())
            attr(QStringLiteral("background"), F::colorToString(cell.background));
        if (cell.hasBorders) {
            borderAttr(QStringLiteral("border-left"), cell.borders.left);
            borderAttr(QStringLiteral("border-top"), cell.borders.top);
            borderAttr(QStringLiteral("border-right"), cell.borders.right);
            borderAttr(QStringLiteral("border-bottom"), cell.borders.bottom);
        }
    }

    // Table-level attributes are always written except the two flags. Column elements come before
    // the rows.
    void table(const Table& t)
    {
        m_xml.writeStartElement(QStringLiteral("table"));
        attrInt(QStringLiteral("rows"), t.rows);
        attrInt(QStringLiteral("cols"), t.cols);
        attrInt(QStringLiteral("header-rows"), t.headerRows);
        attrNumber(QStringLiteral("padding"), t.cellPaddingPt);
        attr(QStringLiteral("background"), F::colorToString(t.background));
        borderAttr(QStringLiteral("border"), t.outerBorder);
        borderAttr(QStringLiteral("cell-border"), t.cellBorder);
        if (t.pageBreakBefore)
            attrFlag(QStringLiteral("page-break"), true);
        if (t.fitToWidth)
            attrFlag(QStringLiteral("fit-width"), true);
        newline();
        for (double w : t.columnWidthsPt) {
            m_xml.writeEmptyElement(QStringLiteral("column"));
            attrNumber(QStringLiteral("width"), w);
            newline();
        }
        // The loop covers the full rows × cols grid, covered cells included, so every row element
        // holds exactly cols cell elements and a reader can place cells by position.
        for (int r = 0; r < t.rows; ++r) {
            m_xml.writeStartElement(QStringLiteral("row"));
            newline();
            for (int c = 0; c < t.cols; ++c) {
                const Cell& cell = t.at(r, c);
                // A cell with no blocks becomes an empty element, which saves the newline and
                // closing tag in large tables.
                if (cell.body.empty()) {
                    m_xml.writeEmptyElement(QStringLiteral("cell"));
                    cellAttributes(cell);
                } else {
                    m_xml.writeStartElement(QStringLiteral("cell"));
                    cellAttributes(cell);
                    newline();
                    body(cell.body);
                    m_xml.writeEndElement();
                }
                newline();
            }
            m_xml.writeEndElement();
            newline();
        }
        m_xml.writeEndElement();
        newline();
    }

    // Writes into the QString passed to the constructor; nothing is encoded until toByteArray
    // calls toUtf8.
    QXmlStreamWriter m_xml;
};

} // namespace

QByteArray DocumentWriter::toByteArray(const Document& doc)
{
    // Cleared first so that a successful call leaves errorString() empty, even after an earlier
    // failure.
    m_error.clear();
    DocumentValidator validator;
    // Validation comes before any serialisation, so an invalid document costs no XML work and
    // produces no partial output.
    if (!validator.validate(doc)) {
        m_error =
            QStringLiteral("Документ не может быть сохранён: ") + validator.errorString() + QLatin1Char('.');
        return {};
    }
    QString text;
    Serializer serializer(&text);
    serializer.document(doc);
    // Serializer never writes a declaration, so one naming UTF-8 is prepended here to match the
    // toUtf8 encoding.
    const QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text.toUtf8();
    // Checked only after the whole document has been written, since the stream writer keeps its
    // error state until the end.
    if (serializer.hasError()) {
        m_error = QStringLiteral("Документ не может быть сохранён: ошибка записи XML.");
        return {};
    }
    // The limit is measured on the final bytes, declaration included. The message shows it in
    // whole megabytes by integer division, so a limit of 20 × 1024 × 1024 bytes shows as 20.
    if (out.size() > F::maxDocumentBytes) {
        m_error = QStringLiteral("Документ не может быть сохранён: он больше %1 МБ.")
                      .arg(F::maxDocumentBytes / (1024 * 1024));
        return {};
    }
    return out;
}

// Serialises first and touches the device only when the bytes are ready.
bool DocumentWriter::write(const Document& doc, QIODevice* device)
{
    const QByteArray bytes = toByteArray(doc);
    // A successful result always contains at least the declaration, so empty means toByteArray
    // failed and already set m_error.
    if (bytes.isEmpty())
        return false;
    // The device is checked after serialisation, so an invalid document reports its validation
    // error even when no device is given.
    if (!device || !device->isWritable()) {
        m_error = QStringLiteral("Документ не может быть сохранён: файл не открыт для записи.");
        return false;
    }
    // A short write fails the call, but whatever reached the device stays there.
    if (device->write(bytes) != bytes.size()) {
        m_error = QStringLiteral("Документ не может быть сохранён: ") + device->errorString();
        return false;
    }
    return true;
}

} // namespace rt
