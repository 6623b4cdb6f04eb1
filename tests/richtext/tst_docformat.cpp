/*
 * Tests the reader and writer of the XML rich-text document format, with the model round trip as
 * the main check. A document that fills every model field with non-default values is written, read
 * back and compared field by field, through byte arrays, files and a buffer positioned past
 * leading junk. Helper builders make model paragraphs, a PNG picture, a minimal valid markup
 * wrapper and nested tables, and data-driven rows bend these into malformed input. Each refusal
 * checks the message text and that a pre-filled sentinel document is left untouched. Writer rows
 * check that models the reader would reject are refused, and a final pass reads fuzz seeds and
 * stored inputs from the source tree and round-trips each one that reads.
 */
#include "bench/common/LessonTableGenerator.h"
#include "common/TestEnv.h"
#include "richtext/formats/DocumentFormat.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/formats/DocumentWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace rt;

namespace {

// Builds a model paragraph from its items and a paragraph style index; every other paragraph field
// keeps its default.
Paragraph para(std::vector<Item> items, int paraNo = 0)
{
    Paragraph p;
    p.paraNo = paraNo;
    p.items = std::move(items);
    return p;
}

// A plain run: no hyperlink and not protected. The aggregate order is style, text, href, protect.
TextItem text(int styleNo, const QString& s)
{
    return TextItem{styleNo, s, QString(), false};
}

// Encodes a 7 x 5 ARGB picture as PNG in memory. The half-transparent fill and the one red pixel
// make the bytes depend on alpha and on pixel position. If saving fails, the result is an empty
// array.
QByteArray pngBytes()
{
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    image.setPixelColor(3, 2, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A document that uses every field of the model with values other than the
// defaults, including text the XML syntax cannot carry as it is.
Document everyFeatureDocument()
{
    Document doc;
    TextStyle fancy;
    // Quotes, apostrophes, angle brackets and an ampersand in an attribute value must all be
    // escaped by the writer and restored by the reader.
    fancy.name = QStringLiteral("Стиль \"<&>\" 'x'");
    fancy.family = QStringLiteral("Times New Roman");
    fancy.sizePt = 12.5;
    fancy.bold = fancy.italic = fancy.underline = fancy.strikeOut = true;
    fancy.color = QColor(0x12, 0x34, 0x56, 0x78);
    fancy.background = QColor::fromRgba64(1, 2, 3, 4); // needs 16-bit channels
    fancy.script = ScriptPosition::Superscript;
    fancy.charset = 204;
    doc.styles.text.push_back(fancy); // 6
    TextStyle sub;
    sub.script = ScriptPosition::Subscript;
    // XML attribute value normalisation turns a literal tab or newline into a space, so these only
    // survive if the writer escapes them.
    sub.name = QStringLiteral("tab\there\nline");
    // 100/3 has no finite binary or decimal form, so the value comes back equal only if numbers
    // are written with full round-trip precision.
    sub.sizePt = 100.0 / 3.0;
    doc.styles.text.push_back(sub); // 7

    ParaStyle ps;
    ps.name = QStringLiteral("Отступы");
    ps.align = HAlign::Justify;
    ps.leftIndentPt = 36.25;
    // Negative right and first-line indents must survive as they are.
    ps.rightIndentPt = -4;
    ps.firstIndentPt = -18;
    ps.spaceBeforePt = 6;
    // 0.1 is not exactly representable in binary, which makes it another precision check.
    ps.spaceAfterPt = 0.1;
    ps.lineSpacingPercent = 150;
    doc.styles.para.push_back(ps); // 2
    ParaStyle right;
    right.align = HAlign::Right;
    doc.styles.para.push_back(right); // 3

    ListStyle bullets;
    bullets.name = QStringLiteral("Маркеры");
    bullets.kind = ListKind::Bullet;
    bullets.bullet = QStringLiteral("\u25aa");
    bullets.suffix = QString();
    bullets.indentPt = 24;
    doc.styles.lists.push_back(bullets);
    ListStyle roman;
    roman.kind = ListKind::UpperRoman;
    // A non-default start number combined with a non-default suffix.
    roman.startFrom = 4;
    roman.suffix = QStringLiteral(")");
    doc.styles.lists.push_back(roman);
    ListStyle alpha;
    alpha.kind = ListKind::LowerAlpha;
    doc.styles.lists.push_back(alpha);
    // Three more list styles: the first two get other numbering kinds and the third stays default,
    // so the document holds six list styles in total.
    ListStyle others[] = {ListStyle{}, ListStyle{}, ListStyle{}};
    others[0].kind = ListKind::UpperAlpha;
    others[1].kind = ListKind::LowerRoman;
    for (const ListStyle& l : others)
        doc.styles.lists.push_back(l);

    // Index 4 lies among the default text styles, which fill indexes 0 to 5 before the fancy style
    // is appended at 6.
    TextItem link = text(4, QStringLiteral("ссылка"));
    link.href = QStringLiteral("https://example.org/?a=1&b=<2>");
    TextItem locked = text(1, QStringLiteral("1"));
    locked.protect = true;
    PictureItem picture{pngBytes(), QStringLiteral("png"), 52.5, 37.5, 6};

    // Paragraph style 2 is the indented one added above. The runs test leading and trailing
    // blanks, the CDATA terminator "]]>" and a tab inside text, and the paragraph also carries a
    // hyperlink, a line break, a protected run and a picture.
    doc.body.push_back(
        para({text(0, QStringLiteral("  Привет, мир!  ")), text(6, QStringLiteral("<&>\"' ]]> \t")), link,
              LineBreakItem{7}, locked, picture},
             2));
    // Code units that XML text cannot hold as they are.
    QString odd = QStringLiteral("a\rb\nc");
    // A C0 control, unpaired surrogates in both orders, a noncharacter and a carriage return
    // cannot appear literally in XML text. The hand-written reading test shows the reader taking
    // such units from u elements with a hex code. The empty run after this one checks that an
    // empty run is kept.
    odd += QChar(0x01);
    odd += QChar(0xD800); // an unpaired surrogate
    odd += QStringLiteral("😀");
    odd += QChar(0xFFFE);
    odd += QChar(0xDC00);
    doc.body.push_back(para({text(3, odd), text(0, QString())}));
    doc.body.push_back(emptyParagraph(1, 5));
    // Levels 0 to 2 each use a different list style, so the first three list styles are referenced
    // from the body.
    for (int level = 0; level < 3; ++level) {
        Paragraph item = para({text(0, QStringLiteral("пункт %1").arg(level))});
        item.listNo = level;
        item.listLevel = level;
        doc.body.push_back(item);
    }
    Paragraph broken = para({text(0, QStringLiteral("с новой страницы"))}, 3);
    broken.pageBreakBefore = true;
    doc.body.push_back(broken);

    // A column width of 0 sits among non-zero widths, and a zero-width cell border has an invalid
    // colour, so defaults are never assumed on reading.
    Table t = Table::make(4, 4, 50);
    t.columnWidthsPt = {28, 90.5, 0, 64};
    t.headerRows = 1;
    t.cellPaddingPt = 3.5;
    t.background = QColor(250, 250, 200);
    t.outerBorder = BorderSide{1.5, QColor(Qt::darkBlue)};
    t.cellBorder = BorderSide{0, QColor()};
    t.pageBreakBefore = true;
    // Three merged blocks of different shapes. The cells they cover must be written in the covered
    // form and rebuilt as such.
    benchgen::mergeBlock(t, 0, 0, 2, 2);
    benchgen::mergeBlock(t, 2, 1, 1, 2);
    benchgen::mergeBlock(t, 1, 3, 3, 1);
    t.at(0, 0).valign = VAlign::Middle;
    t.at(0, 0).background = QColor(Qt::yellow);
    t.at(0, 0).body = {para({text(6, QStringLiteral("объединённая"))}, 1), emptyParagraph()};
    t.at(0, 2).valign = VAlign::Bottom;
    t.at(0, 2).hasBorders = true;
    // Each side has its own width and colour, including zero width, an invalid colour and a very
    // wide side.
    t.at(0, 2).borders = CellBorders{BorderSide{0, Qt::black}, BorderSide{2.25, Qt::red},
                                     BorderSide{0.5, QColor()}, BorderSide{72, QColor(1, 2, 3)}};
    t.at(0, 3).valign = VAlign::Top;
    t.at(0, 3).hasBorders = true; // with default sides
    // A covered position keeps its own properties too.
    t.at(1, 1).valign = VAlign::Bottom;
    t.at(1, 1).background = QColor(Qt::green);
    // A table inside a table inside a table: three levels, well under the nesting limit that the
    // "deep nesting" row tests.
    Table inner = Table::make(2, 2, 30);
    benchgen::mergeBlock(inner, 0, 0, 1, 2);
    inner.at(1, 1).body = {para({text(7, QStringLiteral("вложенная"))})};
    Table innermost = Table::make(1, 1, 10);
    inner.at(1, 0).body = {Block(innermost), emptyParagraph()};
    // Paragraphs before and after the nested table put a table in the middle of a cell body.
    t.at(3, 0).body = {emptyParagraph(), Block(inner), emptyParagraph()};
    t.fitToWidth = true;
    doc.body.push_back(Block(t));
    // The trailing empty paragraph puts a paragraph after the table, so the table is not the last
    // block of the body.
    doc.body.push_back(emptyParagraph());
    return doc;
}

// Writes to a byte array. On failure it logs the writer's error and returns an empty array, which
// callers either check for directly or catch when they compare.
QByteArray write(const Document& doc)
{
    DocumentWriter writer;
    const QByteArray bytes = writer.toByteArray(doc);
    if (bytes.isEmpty())
        qWarning() << writer.errorString();
    return bytes;
}

// A small valid document to build hostile variants from.
QByteArray wrap(const QByteArray& body, const QByteArray& extraStyles = {}, const QByteArray& version = "1.0")
{
    // extraStyles goes right after the paragraph styles, where a list-styles element would go.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sovarel-document version=\"" + version +
           "\">\n<text-styles><text-style name=\"a\"/><text-style name=\"b\"/></text-styles>\n"
           "<para-styles><para-style/></para-styles>" +
           extraStyles + "\n<body>" + body + "</body>\n</sovarel-document>\n";
}

// Wraps a one-run paragraph in depth 1 x 1 tables. For example, depth 2 gives table > row > cell >
// table > row > cell > paragraph, and depth 0 gives the bare paragraph.
QByteArray nestedTables(int depth)
{
    QByteArray inner = "<p><t/></p>";
    for (int i = 0; i < depth; ++i)
        inner =
            "<table rows=\"1\" cols=\"1\"><column width=\"1\"/><row><cell>" + inner + "</cell></row></table>";
    return inner;
}

// A recognisable document given to reads that must fail. Comparing against a fresh copy afterwards
// proves the reader did not touch its output.
Document sentinel()
{
    Document doc;
    doc.body.push_back(para({text(2, QStringLiteral("не трогать"))}));
    return doc;
}

} // namespace

// Each private slot is one test. A slot with the _data suffix supplies rows to the slot of the
// same name.
class TestDocFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Styles and blocks are compared one at a time first, so a failure names the block that
    // differs before the whole-document comparison.
    void everyFeatureRoundTrips()
    {
        const Document doc = everyFeatureDocument();
        const QByteArray bytes = write(doc);
        QVERIFY(!bytes.isEmpty());

        Document back;
        DocumentReader reader;
        QVERIFY2(reader.read(bytes, back), qPrintable(reader.errorString()));
        // A successful read must also leave no error text behind.
        QVERIFY(reader.errorString().isEmpty());
        QCOMPARE(back.styles.text, doc.styles.text);
        QCOMPARE(back.styles.para, doc.styles.para);
        QCOMPARE(back.styles.lists, doc.styles.lists);
        QCOMPARE(back.body.size(), doc.body.size());
        for (std::size_t i = 0; i < doc.body.size(); ++i)
            QVERIFY2(back.body[i] == doc.body[i], qPrintable(QStringLiteral("block %1 differs").arg(i)));
        QVERIFY(back == doc);
        // Writing is deterministic: the same document gives the same bytes.
        QCOMPARE(write(back), bytes);
    }

    void roundTripsThroughFilesAndDevices()
    {
        const Document doc = everyFeatureDocument();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The writer and reader take a QIODevice, so this path goes through a real file opened
        // separately for writing and then for reading.
        QFile file(dir.filePath(QStringLiteral("Title.rvf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        DocumentWriter writer;
        QVERIFY2(writer.write(doc, &file), qPrintable(writer.errorString()));
        file.close();

        QVERIFY(file.open(QIODevice::ReadOnly));
        Document back;
        DocumentReader reader;
        QVERIFY2(reader.read(&file, back), qPrintable(reader.errorString()));
        QVERIFY(back == doc);

        // A device positioned after some leading bytes is read from there.
        QByteArray bytes = "junk" + write(doc);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Skips exactly the four bytes of "junk"; the reader must start at the current position
        // and not at offset 0.
        buffer.seek(4);
        Document fromBuffer;
        QVERIFY2(reader.read(&buffer, fromBuffer), qPrintable(reader.errorString()));
        QVERIFY(fromBuffer == doc);
    }

    void lessonTableRoundTrips()
    {
        // A generated lesson table; the header row count of 3 is checked after the general
        // equality.
        const Document doc = benchgen::makeLessonTable({20, 3, 7});
        Document back;
        DocumentReader reader;
        QVERIFY2(reader.read(write(doc), back), qPrintable(reader.errorString()));
        QVERIFY(back == doc);
        QVERIFY(back.body.front().isTable());
        QCOMPARE(back.body.front().table().headerRows, 3);
    }

    void colorsAndNumbersKeepTheirValue_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("expected");
        // The colour formats: opaque 8-bit as #rrggbb, 8-bit with alpha as #aarrggbb with alpha
        // first (1,2,3,4 gives #04010203), 16-bit channels as four hex digits each in the same
        // order, and an invalid colour as none.
        QTest::newRow("opaque 8-bit") << QColor(0x12, 0xab, 0xff) << QStringLiteral("#12abff");
        QTest::newRow("alpha 8-bit") << QColor(1, 2, 3, 4) << QStringLiteral("#04010203");
        QTest::newRow("16-bit") << QColor::fromRgba64(1, 2, 3) << QStringLiteral("#000100020003");
        QTest::newRow("16-bit alpha")
            << QColor::fromRgba64(1, 2, 3, 4) << QStringLiteral("#0004000100020003");
        QTest::newRow("none") << QColor() << QStringLiteral("none");
    }
    void colorsAndNumbersKeepTheirValue()
    {
        QFETCH(QColor, color);
        QFETCH(QString, expected);
        QCOMPARE(DocumentFormat::colorToString(color), expected);
        const auto back = DocumentFormat::colorFromString(expected);
        QVERIFY(back.has_value());
        // Parsing must give back the same colour, including 16-bit precision and the invalid
        // colour.
        QCOMPARE(*back, color);
        // Each number must survive text conversion exactly, including the thirds, a tiny value, a
        // negative value and many decimals.
        for (double v : {0.1, 1.0 / 3.0, 72.0, -18.5, 1e-7, 19999.999999})
            QCOMPARE(DocumentFormat::numberFromString(DocumentFormat::numberToString(v)),
                     std::optional<double>(v));
    }

    void readsHandWrittenDocumentWithDefaults()
    {
        // Attributes left out take the documented defaults.
        const QByteArray bytes =
            "<sovarel-document version=\"1.0\">"
            "<text-styles><text-style/></text-styles>"
            "<para-styles><para-style align=\"center\"/></para-styles>"
            "<body><p><t>a<u c=\"9\"/><u c=\"d800\"/>b<![CDATA[<c>]]></t><br/></p>"
            "<table rows=\"1\" cols=\"2\"><column width=\"10\"/><column width=\"20\"/>"
            "<row><cell col-span=\"2\"><p><t/></p></cell><cell covered=\"1\"/></row></table>"
            "</body></sovarel-document>";
        // u elements carry a hex code: c="9" is a tab and c="d800" is a lone surrogate. CDATA
        // content is taken literally, and a covered cell with no spans reads with rowSpan 0.
        // Missing attributes give the default style, listNo -1, the default outer border and 2 pt
        // of padding.
        Document doc;
        DocumentReader reader;
        QVERIFY2(reader.read(bytes, doc), qPrintable(reader.errorString()));
        QCOMPARE(doc.styles.text.size(), std::size_t(1));
        QCOMPARE(doc.styles.text[0], TextStyle{});
        QCOMPARE(doc.styles.para[0].align, HAlign::Center);
        QVERIFY(doc.styles.lists.empty());
        const Paragraph& p = doc.body[0].paragraph();
        QCOMPARE(p.listNo, -1);
        QCOMPARE(std::get<TextItem>(p.items[0]).text,
                 QStringLiteral("a\t") + QChar(0xD800) + QStringLiteral("b<c>"));
        QVERIFY(std::holds_alternative<LineBreakItem>(p.items[1]));
        const Table& t = doc.body[1].table();
        QCOMPARE(t.at(0, 0).colSpan, 2);
        QVERIFY(t.at(0, 1).covered);
        QCOMPARE(t.at(0, 1).rowSpan, 0);
        QCOMPARE(t.outerBorder, BorderSide{});
        QCOMPARE(t.cellPaddingPt, 2.0);
    }

    void acceptsByteOrderMarksAndUtf16()
    {
        // Both encodings must decode to the same text. The UTF-8 copy gets a byte order mark in
        // front.
        const QByteArray utf8 = wrap("<p><t>ёжик</t></p>");
        // The declaration names UTF-8, so it is dropped before the text is re-encoded as UTF-16
        // behind the FF FE mark.
        const QByteArray noDeclaration = utf8.mid(utf8.indexOf('\n') + 1);
        const QString text = QString::fromUtf8(noDeclaration);
        QByteArray utf16 = "\xFF\xFE";
        utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        for (const QByteArray& bytes : {QByteArray("\xEF\xBB\xBF" + utf8), utf16}) {
            Document doc;
            DocumentReader reader;
            QVERIFY2(reader.read(bytes, doc), qPrintable(reader.errorString()));
            QCOMPARE(std::get<TextItem>(doc.body[0].paragraph().items[0]).text, QStringLiteral("ёжик"));
        }
    }

    void newerMinorVersionSkipsWhatItDoesNotKnow()
    {
        // Version 1.7 shares major version 1 with the reader, so unknown attributes, elements and
        // enum values are skipped and not refused; under 1.0 the same things fail (see the
        // "unknown element" and "unknown attribute" rows).
        const QByteArray bytes =
            "<sovarel-document version=\"1.7\" future=\"x\">"
            "<text-styles><text-style name=\"n\" glow=\"1\" "
            "script=\"hyperscript\"/><shadow-style/></text-styles>"
            "<para-styles><para-style align=\"distributed\"/></para-styles>"
            "<themes><theme><deep><deeper/></deep></theme></themes>"
            "<body><p style=\"0\" indent-level=\"3\"><t style=\"0\" lang=\"ru\">текст<ruby>x</ruby></t>"
            "<equation>x^2</equation></p><chart/>"
            "<table rows=\"1\" cols=\"1\" shadow=\"1\"><column width=\"5\"/><row height=\"20\">"
            "<cell valign=\"baseline\" rotate=\"90\"><p><t/></p><note/></cell></row><caption/></table>"
            "</body></sovarel-document>";
        Document doc;
        DocumentReader reader;
        QVERIFY2(reader.read(bytes, doc), qPrintable(reader.errorString()));
        // Unknown enum values fall back to defaults, the unknown chart block and equation item are
        // dropped (2 blocks, 1 item), and the ruby child of the run is dropped while its sibling
        // text stays.
        QCOMPARE(doc.styles.text[0].name, QStringLiteral("n"));
        QCOMPARE(doc.styles.text[0].script, ScriptPosition::Normal);
        QCOMPARE(doc.styles.para[0].align, HAlign::Left);
        QCOMPARE(doc.body.size(), std::size_t(2));
        QCOMPARE(doc.body[0].paragraph().items.size(), std::size_t(1));
        QCOMPARE(std::get<TextItem>(doc.body[0].paragraph().items[0]).text, QStringLiteral("текст"));
        QCOMPARE(doc.body[1].table().at(0, 0).valign, VAlign::Default);
    }

    void refusesHostileInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        // Every truncation comes from a real writer output, so it starts as valid markup and
        // breaks part way through.
        const QByteArray valid = write(everyFeatureDocument());
        for (int percent : {1, 10, 35, 50, 75, 90, 99}) {
            QTest::addRow("truncated at %d%%", percent)
                << valid.left(valid.size() * percent / 100) << QStringLiteral("Документ повреждён: ");
        }
        // Cutting only the final two bytes leaves the root element unclosed.
        QTest::newRow("truncated before the last byte")
            << valid.chopped(2) << QStringLiteral("документ обрывается");

        // Empty input and input made only of blanks give the same message.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("файл пуст");
        QTest::newRow("blanks only") << QByteArray(" \r\n\t") << QStringLiteral("файл пуст");
        static constexpr char kNotXml[] = "-8 1 3\n\x01\x02\x03 binary";
        QTest::newRow("not xml") << QByteArray(kNotXml, sizeof kNotXml - 1) << QStringLiteral("разметка XML");
        QTest::newRow("other root") << QByteArray("<html><body/></html>")
                                    << QStringLiteral("корневой элемент «html»");
        QTest::newRow("no version") << QByteArray("<sovarel-document><body/></sovarel-document>")
                                    << QStringLiteral("неизвестная версия формата");
        QTest::newRow("bad version") << wrap("", {}, "1.x")
                                     << QStringLiteral("неизвестная версия формата «1.x»");
        QTest::newRow("newer major version")
            << wrap("<p><t/></p>", {}, "2.0")
            << QStringLiteral("Документ создан более новой версией программы (формат 2.0)");
        QTest::newRow("missing para styles")
            << QByteArray("<sovarel-document version=\"1.0\"><text-styles><text-style/></text-styles>"
                          "<body/></sovarel-document>")
            << QStringLiteral("нет элемента «para-styles»");
        QTest::newRow("no text style")
            << QByteArray("<sovarel-document version=\"1.0\"><text-styles/><para-styles><para-style/>"
                          "</para-styles><body/></sovarel-document>")
            << QStringLiteral("нет ни одного стиля текста");
        // replace turns the single empty body of the wrapper into two sibling bodies.
        QTest::newRow("duplicate body") << wrap("", {}, "1.0").replace("<body></body>", "<body/><body/>")
                                        << QStringLiteral("повторный элемент «body»");
        // Content after the closing root tag is an XML syntax error, not a model error.
        QTest::newRow("trailing element") << wrap("") + "<x/>" << QStringLiteral("разметка XML");
        QTest::newRow("unknown element")
            << wrap("<p><t/><blink/></p>") << QStringLiteral("неизвестный элемент «blink»");
        // A 100000-digit version shows that values quoted in a message are shortened and end with
        // an ellipsis.
        QTest::newRow("long value shown shortened")
            << wrap("", {}, "1." + QByteArray(100000, '9'))
            << QStringLiteral("неизвестная версия формата «1.99999999999999999999999999999999999999…»");
        QTest::newRow("unknown attribute") << wrap("<p colour=\"1\"><t/></p>")
                                           << QStringLiteral("неизвестный атрибут «colour» у элемента «p»");
        QTest::newRow("text outside a run")
            << wrap("<p>loose<t/></p>") << QStringLiteral("текст вне текстового фрагмента");
        QTest::newRow("empty paragraph") << wrap("<p/>") << QStringLiteral("абзац без содержимого");

        // The wrapper defines two text styles, so 2 is the first index out of range, and the
        // message also reports that count.
        QTest::newRow("text style out of range")
            << wrap("<p><t style=\"2\"/></p>")
            << QStringLiteral("номер стиля текста 2 вне диапазона (стилей 2)");
        QTest::newRow("negative text style")
            << wrap("<p><br style=\"-1\"/></p>") << QStringLiteral("номер стиля текста -1 вне диапазона");
        QTest::newRow("para style out of range")
            << wrap("<p style=\"1\"><t/></p>") << QStringLiteral("номер стиля абзаца 1 вне диапазона");
        // The wrapper has no list styles, so even list 0 is out of range.
        QTest::newRow("list style out of range")
            << wrap("<p list=\"0\"><t/></p>") << QStringLiteral("номер стиля списка 0 вне диапазона");
        // Errors inside tables name the cell, with 1-based row and column, and the block inside
        // the cell.
        QTest::newRow("style index in a nested cell")
            << wrap("<table rows=\"1\" cols=\"1\"><column width=\"1\"/><row><cell><p><t "
                    "style=\"9\"/></p></cell>"
                    "</row></table>")
            << QStringLiteral("ячейка (строка 1, столбец 1), блок 1: номер стиля текста 9");
        // A number too large for an int is refused as malformed, not as out of range.
        QTest::newRow("huge style number") << wrap("<p><t style=\"99999999999\"/></p>")
                                           << QStringLiteral("недопустимое число в атрибуте «style»");

        QTest::newRow("bad flag") << wrap("<p><t protected=\"yes\"/></p>")
                                  << QStringLiteral("должен быть 0 или 1");
        // Named colours are not accepted, only the hex forms and none.
        QTest::newRow("bad colour") << wrap("", "<list-styles/>").replace("name=\"a\"", "color=\"red\"")
                                    << QStringLiteral("недопустимый цвет в атрибуте «color»");
        QTest::newRow("infinite size") << wrap("").replace("name=\"a\"", "size=\"inf\"")
                                       << QStringLiteral("недопустимое число в атрибуте «size»");
        // 1e400 overflows a double, so it is refused in the same way as inf.
        QTest::newRow("overflowing size") << wrap("").replace("name=\"a\"", "size=\"1e400\"")
                                          << QStringLiteral("недопустимое число в атрибуте «size»");
        // 5000 is a finite, well-formed number but outside the allowed font sizes.
        QTest::newRow("absurd font size") << wrap("").replace("name=\"a\"", "size=\"5000\"")
                                          << QStringLiteral("недопустимый размер шрифта");
        QTest::newRow("bad enum") << wrap("").replace("<para-style/>", "<para-style align=\"middle\"/>")
                                  << QStringLiteral("недопустимое значение атрибута «align»");
        QTest::newRow("bad character code")
            << wrap("<p><t><u c=\"110000\"/></t></p>") << QStringLiteral("недопустимый код знака");

        // A 2 x 2 table head with both column widths, followed by hand-made rows.
        const QByteArray tableHead =
            "<table rows=\"2\" cols=\"2\"><column width=\"1\"/><column width=\"1\"/>";
        // A column span of 2 starting in column 2 would reach a third column that does not exist.
        QTest::newRow("span leaves the grid")
            << wrap(tableHead + "<row><cell><p><t/></p></cell><cell col-span=\"2\"><p><t/></p></cell></row>"
                                "<row><cell><p><t/></p></cell><cell><p><t/></p></cell></row></table>")
            << QStringLiteral("ячейка (строка 1, столбец 2): объединение выходит за пределы таблицы");
        // The row span from (1,2) reaches (2,2), which the column span starting at (2,1) also
        // claims.
        QTest::newRow("spans overlap")
            << wrap(tableHead +
                    "<row><cell><p><t/></p></cell><cell row-span=\"2\"><p><t/></p></cell></row>"
                    "<row><cell col-span=\"2\"><p><t/></p></cell><cell covered=\"1\"/></row></table>")
            << QStringLiteral("ячейка (строка 2, столбец 1): объединение перекрывает другое");
        // The span from (1,1) reaches (2,1), but that cell is a main cell with its own span
        // instead of a covered one.
        QTest::newRow("span over a main cell")
            << wrap(tableHead +
                    "<row><cell row-span=\"2\"><p><t/></p></cell><cell><p><t/></p></cell></row>"
                    "<row><cell col-span=\"2\"><p><t/></p></cell><cell covered=\"1\"/></row></table>")
            << QStringLiteral(
                   "ячейка (строка 2, столбец 1) входит в объединение, начатое в ячейке (строка 1, "
                   "столбец 1), но не поглощена им");
        QTest::newRow("covered cell outside any span")
            << wrap(tableHead + "<row><cell><p><t/></p></cell><cell covered=\"1\"/></row>"
                                "<row><cell><p><t/></p></cell><cell><p><t/></p></cell></row></table>")
            << QStringLiteral("поглощённая ячейка не входит ни в одно объединение");
        QTest::newRow("spanned cell not covered")
            << wrap(tableHead + "<row><cell col-span=\"2\"><p><t/></p></cell><cell><p><t/></p></cell></row>"
                                "<row><cell><p><t/></p></cell><cell><p><t/></p></cell></row></table>")
            << QStringLiteral("ячейка (строка 1, столбец 2) входит в объединение");
        QTest::newRow("covered cell with content")
            << wrap(tableHead +
                    "<row><cell col-span=\"2\"><p><t/></p></cell><cell covered=\"1\"><p><t/></p></cell>"
                    "</row><row><cell><p><t/></p></cell><cell><p><t/></p></cell></row></table>")
            << QStringLiteral("поглощённая ячейка с содержимым");
        // A span of zero is reported with the same message as a span leaving the grid.
        QTest::newRow("zero span")
            << wrap(tableHead + "<row><cell row-span=\"0\"><p><t/></p></cell><cell><p><t/></p></cell></row>"
                                "<row><cell><p><t/></p></cell><cell><p><t/></p></cell></row></table>")
            << QStringLiteral("объединение выходит за пределы таблицы");
        QTest::newRow("cell without paragraph")
            << wrap(tableHead + "<row><cell/><cell><p><t/></p></cell></row>"
                                "<row><cell><p><t/></p></cell><cell><p><t/></p></cell></row></table>")
            << QStringLiteral("пустая ячейка без абзаца");
        QTest::newRow("too many rows")
            << wrap(tableHead + "<row><cell><p><t/></p></cell><cell><p><t/></p></cell></row>"
                                "<row><cell><p><t/></p></cell><cell><p><t/></p></cell></row><row/></table>")
            << QStringLiteral("в таблице больше 2 строк");
        QTest::newRow("too few rows")
            << wrap(tableHead + "<row><cell><p><t/></p></cell><cell><p><t/></p></cell>"
                                "</row></table>")
            << QStringLiteral("в таблице 1 строк вместо 2");
        QTest::newRow("too many cells")
            << wrap(tableHead + "<row><cell><p><t/></p></cell><cell><p><t/></p></cell><cell/></row></table>")
            << QStringLiteral("в строке 1 больше 2 ячеек");
        QTest::newRow("missing column widths")
            << wrap("<table rows=\"1\" cols=\"2\"><column width=\"1\"/><row><cell><p><t/></p></cell>"
                    "<cell><p><t/></p></cell></row></table>")
            << QStringLiteral("ширины заданы не для всех столбцов");
        QTest::newRow("no table size")
            << wrap("<table><row/></table>") << QStringLiteral("у таблицы не указан размер");
        // Both dimensions are within int, but their product is refused, as are 10000 x 64 and a
        // zero column count.
        QTest::newRow("absurd table size")
            << wrap("<table rows=\"2000000000\" cols=\"2000000000\"/>")
            << QStringLiteral("недопустимый размер таблицы 2000000000 × 2000000000");
        QTest::newRow("too many cells in one table")
            << wrap("<table rows=\"10000\" cols=\"64\"/>")
            << QStringLiteral("недопустимый размер таблицы 10000 × 64");
        QTest::newRow("no columns") << wrap("<table rows=\"1\" cols=\"0\"/>")
                                    << QStringLiteral("недопустимый размер таблицы 1 × 0");
        QTest::newRow("header rows beyond the table")
            << wrap("<table rows=\"1\" cols=\"1\" header-rows=\"2\"><column "
                    "width=\"1\"/><row><cell><p><t/></p>"
                    "</cell></row></table>")
            << QStringLiteral("недопустимое число строк заголовка");
        // One table more than DocumentFormat::maxTableDepth allows.
        QTest::newRow("deep nesting") << wrap(nestedTables(DocumentFormat::maxTableDepth + 1))
                                      << QStringLiteral("таблицы вложены глубже 8 уровней");

        QTest::newRow("bad base64") << wrap("<p><picture format=\"png\">@@@@</picture></p>")
                                    << QStringLiteral("рисунок повреждён");
        // maxPictureBytes / 3 * 4 base64 characters decode to just under the limit, and the 8
        // extra characters add 6 bytes, so the decoded picture is over it.
        QTest::newRow("huge base64") << wrap("<p><picture format=\"png\">" +
                                             QByteArray(DocumentFormat::maxPictureBytes / 3 * 4 + 8, 'A') +
                                             "</picture></p>")
                                     << QStringLiteral("рисунок больше 16 МБ");

        // Any DTD is refused, whether it declares internal or external entities.
        QTest::newRow("entity expansion")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                          "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>"
                          "<sovarel-document version=\"1.0\">&lol2;</sovarel-document>")
            << QStringLiteral("DTD");
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<sovarel-document version=\"1.0\">&x;</sovarel-document>")
            << QStringLiteral("DTD");
        // nbsp is an HTML entity; in XML it is undeclared, so this is a syntax error.
        QTest::newRow("undeclared entity")
            << wrap("<p><t>&nbsp;</t></p>") << QStringLiteral("Документ повреждён: ");

        // maxNodes + 1 paragraphs with a run each make more than maxNodes elements.
        QByteArray manyParagraphs;
        for (int i = 0; i <= DocumentFormat::maxNodes; ++i)
            manyParagraphs += "<p><t/></p>";
        QTest::newRow("too many parts")
            << wrap(manyParagraphs) << QStringLiteral("в документе больше 500000 элементов");
    }
    // Every failed read must leave the output untouched and use a message that starts with the
    // common prefix.
    void refusesHostileInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Document doc = sentinel();
        DocumentReader reader;
        QVERIFY(!reader.read(bytes, doc));
        QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
        QVERIFY(reader.errorString().startsWith(QStringLiteral("Документ ")));
        QVERIFY(doc == sentinel());

        // The same through a device (the big rows once are enough).
        if (bytes.size() > 1024 * 1024)
            return;
        // The same bytes through a device must fail too. Rows over 1 MiB skip this second pass.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(!reader.read(&buffer, doc));
        QVERIFY(doc == sentinel());
    }

    void refusesOversizedDevice()
    {
        // maxDocumentBytes of text plus the wrapper puts the device over the limit, which is
        // reported with its own message.
        QByteArray bytes = wrap("<p><t>" + QByteArray(DocumentFormat::maxDocumentBytes, 'x') + "</t></p>");
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        Document doc = sentinel();
        DocumentReader reader;
        QVERIFY(!reader.read(&buffer, doc));
        QCOMPARE(reader.errorString(), QStringLiteral("Документ слишком велик: больше 64 МБ."));
        QVERIFY(doc == sentinel());

        // This file is never opened, so reading from it must fail with the "not open" message.
        QFile closed(QStringLiteral("/nonexistent"));
        QVERIFY(!reader.read(&closed, doc));
        QVERIFY(reader.errorString().contains(QStringLiteral("не открыт")));
    }

    void unknownElementsDeeplyNestedInNewerVersionAreSkipped()
    {
        // 20000 nested unknown elements inside the body of a newer minor version.
        QByteArray deep;
        for (int i = 0; i < 20000; ++i)
            deep += "<x>";
        for (int i = 0; i < 20000; ++i)
            deep += "</x>";
        Document doc;
        DocumentReader reader;
        // They are skipped as a whole and add no block, leaving only the paragraph that follows
        // them.
        QVERIFY2(reader.read(wrap(deep + "<p><t>ok</t></p>", {}, "1.9"), doc),
                 qPrintable(reader.errorString()));
        QCOMPARE(doc.body.size(), std::size_t(1));
    }

    void writerRefusesWhatCouldNotBeReadBack_data()
    {
        // Each fault number selects a case in the switch of the test below.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("style index") << 0 << QStringLiteral("номер стиля текста 40 вне диапазона");
        QTest::newRow("cell count") << 1 << QStringLiteral("число ячеек не равно 2 × 2");
        QTest::newRow("span over a main cell")
            << 2 << QStringLiteral("(строка 2, столбец 2) входит в объединение");
        QTest::newRow("paragraph without items") << 3 << QStringLiteral("абзац без содержимого");
        QTest::newRow("control in a style name") << 4 << QStringLiteral("содержит недопустимые символы");
        QTest::newRow("non-finite length") << 5 << QStringLiteral("недопустимый отступ");
    }
    void writerRefusesWhatCouldNotBeReadBack()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        Document doc;
        // Default styles plus an empty paragraph and a 2 x 2 table form a valid document, so only
        // the injected fault can make writing fail.
        doc.body.push_back(emptyParagraph());
        Table t = Table::make(2, 2);
        switch (fault) {
        case 0:
            doc.body.push_back(para({text(40, QStringLiteral("x"))}));
            break;
        case 1:
            // Three cells for a 2 x 2 grid.
            t.cells.pop_back();
            break;
        case 2:
            // (0,0) spans two rows and (1,0) is correctly covered, while (0,1) also spans two
            // rows, so (1,1) lies in that span but stays a main cell with spans of 1.
            t.at(0, 0).rowSpan = 2;
            t.at(1, 0).rowSpan = 0;
            t.at(1, 0).colSpan = 0;
            t.at(1, 0).covered = true;
            t.at(1, 0).body.clear();
            t.at(0, 1).rowSpan = 2; // reaches (1, 1) without covering it
            t.at(1, 1).colSpan = 1;
            t.at(1, 1).rowSpan = 1;
            break;
        case 3:
            // A default paragraph has no items.
            doc.body.push_back(Paragraph{});
            break;
        case 4:
            // A bell control character in a style name cannot be written as XML attribute text.
            doc.styles.text[0].name = QStringLiteral("a") + QChar(0x07);
            break;
        case 5:
            // A NaN indent is not a finite length.
            doc.styles.para[0].leftIndentPt = std::numeric_limits<double>::quiet_NaN();
            break;
        }
        doc.body.push_back(Block(t));
        QByteArray out;
        QBuffer buffer(&out);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        DocumentWriter writer;
        QVERIFY(!writer.write(doc, &buffer));
        QVERIFY2(writer.errorString().contains(message), qPrintable(writer.errorString()));
        QVERIFY(writer.errorString().startsWith(QStringLiteral("Документ не может быть сохранён: ")));
        // Validation happens before any output, so a refused document leaves the device empty.
        QVERIFY(out.isEmpty());
    }

    // The fuzzer's seeds and the inputs it once found troublesome. A seed
    // named "broken_*" must be refused, any other seed must be read; every
    // document read must round-trip.
    void fuzzSeedsAndRegressions()
    {
        QStringList files;
        for (const char* folder : {"/fuzz/corpus/document", "/tests/richtext/regressions"}) {
            const QDir dir(TestEnv::sourceDir() + QLatin1String(folder));
            for (const QString& name : dir.entryList(QDir::Files))
                files.append(dir.filePath(name));
        }
        // At least five files must be found, so a missing or empty folder fails the test instead
        // of passing with nothing to check.
        QVERIFY(files.size() >= 5);
        for (const QString& path : files) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // Seeds are the files under the corpus folder. Only their names decide whether reading
            // must succeed; files from the other folder only need to either read or fail with the
            // common message prefix.
            const bool seed = path.contains(QLatin1String("/corpus/"));
            const bool broken = QFileInfo(path).fileName().startsWith(QLatin1String("broken_"));
            Document doc;
            DocumentReader reader;
            const bool read = reader.read(bytes, doc);
            if (seed)
                QVERIFY2(read != broken, qPrintable(path + QLatin1Char(' ') + reader.errorString()));
            if (!read) {
                QVERIFY2(reader.errorString().startsWith(QStringLiteral("Документ ")), qPrintable(path));
                continue;
            }
            Document back;
            // Anything that reads must also be written and read back to an equal document.
            QVERIFY2(reader.read(write(doc), back),
                     qPrintable(path + QLatin1Char(' ') + reader.errorString()));
            QVERIFY2(back == doc, qPrintable(path));
        }
    }
};

// Runs the tests under a QCoreApplication; no GUI application object is created.
QTEST_GUILESS_MAIN(TestDocFormat)
#include "tst_docformat.moc"
