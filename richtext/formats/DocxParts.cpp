/*
 * Builds the individual XML parts of a .docx package as byte arrays, together with unit helpers
 * that convert points to twips and half-points and colours to hex. Each part function starts a
 * fresh DocxXmlBuilder, writes the declaration, and then pairs every open with a close, so nesting
 * follows the call order. The functions share no state; their inputs are style lists, font
 * families, relationships and document properties. contentTypesPart's numbering and footer flags
 * add overrides for /word/numbering.xml and /word/footer1.xml, so they have to match the parts
 * that actually go into the package. packageRelationshipsPart fixes the targets word/document.xml,
 * docProps/core.xml and docProps/app.xml.
 */
#include "richtext/formats/DocxParts.h"

#include "richtext/formats/DocxWriter.h"
#include "richtext/formats/DocxXmlBuilder.h"

#include <algorithm>

namespace rt::docx {

namespace {

// Default namespace for both relationships parts. kRelOffice is the prefix that relationship type
// names are appended to.
constexpr const char* kNsRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelOffice = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Maps each ListKind to its w:numFmt value. The trailing return covers enum values outside the
// listed cases.
const char* numberFormat(ListKind kind)
{
    switch (kind) {
    case ListKind::Bullet:
        return "bullet";
    case ListKind::Decimal:
        return "decimal";
    case ListKind::LowerAlpha:
        return "lowerLetter";
    case ListKind::UpperAlpha:
        return "upperLetter";
    case ListKind::LowerRoman:
        return "lowerRoman";
    case ListKind::UpperRoman:
        return "upperRoman";
    }
    return "decimal";
}

} // namespace

// Twenty twips per point, rounded: 12.5 pt gives 250.
qint64 twips(double pt)
{
    return qRound64(pt * 20);
}

// Rounds to half-points and clamps the result to 2..3276. For example, 10.5 pt gives 21, 0 pt
// gives 2, and anything above 1638 pt gives 3276.
qint64 halfPoints(double pt)
{
    return std::clamp<qint64>(qRound64(pt * 2), 2, 3276);
}

// Gives RRGGBB in uppercase without '#', dropping alpha. Red 255, green 128, blue 0 gives
// "FF8000".
QByteArray hexColor(const QColor& c)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(6, '0');
    const int parts[3] = {c.red(), c.green(), c.blue()};
    for (int i = 0; i < 3; ++i) {
        out[2 * i] = digits[(parts[i] >> 4) & 0xf];
        out[2 * i + 1] = digits[parts[i] & 0xf];
    }
    return out;
}

void twipsWidth(DocxXmlBuilder& x, const char* name, qint64 value)
{
    x.open(name).attr("w:w", value).attr("w:type", QByteArray("dxa"));
    x.close();
}

// The same family goes into all four script slots, so text in every script uses it.
void runFonts(DocxXmlBuilder& x, const QString& family)
{
    x.open("w:rFonts").attr("w:ascii", family).attr("w:hAnsi", family);
    x.attr("w:eastAsia", family).attr("w:cs", family);
    x.close();
}

// Document defaults come from the given text style, and both w:sz and w:szCs get the same
// half-point size. The four styles written after docDefaults are each marked as the default for
// their type.
QByteArray stylesPart(const TextStyle& defaults)
{
    DocxXmlBuilder x;
    x.declaration();
    x.open("w:styles").attr("xmlns:w", kNsW);
    x.open("w:docDefaults");
    x.open("w:rPrDefault");
    x.open("w:rPr");
    runFonts(x, defaults.family);
    x.empty("w:sz", "w:val", halfPoints(defaults.sizePt));
    x.empty("w:szCs", "w:val", halfPoints(defaults.sizePt));
    // Language tags are fixed and do not depend on the document.
    x.open("w:lang").attr("w:val", QByteArray("ru-RU")).attr("w:eastAsia", QByteArray("en-US"));
    x.attr("w:bidi", QByteArray("ar-SA"));
    x.close();
    x.close();
    x.close();
    x.open("w:pPrDefault");
    x.open("w:pPr");
    x.open("w:spacing").attr("w:after", 0).attr("w:line", 240).attr("w:lineRule", QByteArray("auto"));
    x.close();
    x.close();
    x.close();
    x.close(); // docDefaults

    x.open("w:style").attr("w:type", QByteArray("paragraph")).attr("w:default", 1);
    x.attr("w:styleId", QByteArray("Normal"));
    x.empty("w:name", "w:val", "Normal");
    x.empty("w:qFormat");
    x.close();

    x.open("w:style").attr("w:type", QByteArray("character")).attr("w:default", 1);
    x.attr("w:styleId", QByteArray("DefaultParagraphFont"));
    x.empty("w:name", "w:val", "Default Paragraph Font");
    x.empty("w:uiPriority", "w:val", qint64(1));
    x.empty("w:semiHidden");
    x.empty("w:unhideWhenUsed");
    x.close();

    x.open("w:style").attr("w:type", QByteArray("table")).attr("w:default", 1);
    x.attr("w:styleId", QByteArray("TableNormal"));
    x.empty("w:name", "w:val", "Normal Table");
    x.empty("w:uiPriority", "w:val", qint64(99));
    x.empty("w:semiHidden");
    x.empty("w:unhideWhenUsed");
    x.open("w:tblPr");
    twipsWidth(x, "w:tblInd", 0);
    x.open("w:tblCellMar");
    twipsWidth(x, "w:top", 0);
    twipsWidth(x, "w:left", 108);
    twipsWidth(x, "w:bottom", 0);
    twipsWidth(x, "w:right", 108);
    x.close();
    x.close();
    x.close();

    x.open("w:style").attr("w:type", QByteArray("numbering")).attr("w:default", 1);
    x.attr("w:styleId", QByteArray("NoList"));
    x.empty("w:name", "w:val", "No List");
    x.empty("w:uiPriority", "w:val", qint64(99));
    x.empty("w:semiHidden");
    x.empty("w:unhideWhenUsed");
    x.close();

    x.close(); // styles
    return x.take();
}

// Writes one abstractNum per ListStyle with id i, then one num with id i + 1 pointing at it, so
// list index n maps to numId n + 1. Every level shares the list's kind and start, and only the
// indent grows with depth.
QByteArray numberingPart(const std::vector<ListStyle>& lists)
{
    DocxXmlBuilder x;
    x.declaration();
    x.open("w:numbering").attr("xmlns:w", kNsW);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const ListStyle& list = lists[i];
        x.open("w:abstractNum").attr("w:abstractNumId", qint64(i));
        x.empty("w:multiLevelType", "w:val", "hybridMultilevel");
        for (int level = 0; level < kListLevels; ++level) {
            x.open("w:lvl").attr("w:ilvl", level);
            // A negative start is raised to 0.
            x.empty("w:start", "w:val", qint64(std::max(0, list.startFrom)));
            x.empty("w:numFmt", "w:val", numberFormat(list.kind));
            QString text;
            if (list.kind == ListKind::Bullet) {
                // An empty bullet falls back to U+2022.
                text = list.bullet.isEmpty() ? QStringLiteral("\u2022") : list.bullet;
            } else {
                // A literal '%' would read as a level placeholder.
                QString suffix = list.suffix;
                // Removing '%' turns a suffix ".%" into ".", so level 0 gets the text "%1.".
                suffix.replace(QLatin1Char('%'), QString());
                // "%N" is the placeholder for the counter of level N, so each level shows its own
                // number.
                text = QLatin1Char('%') + QString::number(level + 1) + suffix;
            }
            x.empty("w:lvlText", "w:val", QStringView(text));
            x.empty("w:lvlJc", "w:val", "left");
            x.open("w:pPr");
            // With indentPt 18, level 0 gets left 360 and level 2 gets left 1080. The hanging
            // value is 360 at every level, clamped to at least zero.
            x.open("w:ind").attr("w:left", twips(list.indentPt * (level + 1)));
            x.attr("w:hanging", twips(std::max(0.0, list.indentPt)));
            x.close();
            x.close();
            x.close(); // lvl
        }
        x.close(); // abstractNum
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        x.open("w:num").attr("w:numId", qint64(i) + 1);
        x.empty("w:abstractNumId", "w:val", qint64(i));
        x.close();
    }
    x.close();
    return x.take();
}

// Takes no input, so every package gets the same settings.
QByteArray settingsPart()
{
    DocxXmlBuilder x;
    x.declaration();
    x.open("w:settings").attr("xmlns:w", kNsW);
    x.empty("w:zoom", "w:percent", qint64(100));
    x.empty("w:defaultTabStop", "w:val", qint64(708));
    // Words break at syllables in the runs' languages, as they do on screen;
    // abbreviations in capitals stay whole.
    x.empty("w:autoHyphenation");
    x.empty("w:doNotHyphenateCaps");
    x.empty("w:characterSpacingControl", "w:val", "doNotCompress");
    x.open("w:compat");
    x.open("w:compatSetting").attr("w:name", QByteArray("compatibilityMode"));
    x.attr("w:uri", QByteArray("http://schemas.microsoft.com/office/word")).attr("w:val", 15);
    x.close();
    x.close();
    x.empty("w:themeFontLang", "w:val", "ru-RU");
    // Comma as the decimal symbol and semicolon as the list separator, in line with the ru-RU
    // theme language above.
    x.empty("w:decimalSymbol", "w:val", ",");
    x.empty("w:listSeparator", "w:val", ";");
    x.close();
    return x.take();
}

// The std::set input gives one font entry per family, in sorted order without duplicates.
QByteArray fontTablePart(const std::set<QString>& families)
{
    DocxXmlBuilder x;
    x.declaration();
    x.open("w:fonts").attr("xmlns:w", kNsW);
    for (const QString& family : families) {
        x.open("w:font").attr("w:name", family);
        x.empty("w:charset", "w:val", "CC"); // Cyrillic: the documents are Russian
        x.empty("w:family", "w:val", "auto");
        x.empty("w:pitch", "w:val", "variable");
        x.close();
    }
    x.close();
    return x.take();
}

// The run properties are built once in a separate builder and spliced with raw() into the
// paragraph mark and into every run, so all runs share one font and size. An empty family writes
// no rFonts, leaving the document defaults in effect.
QByteArray footerPart(const QString& family, double sizePt)
{
    DocxXmlBuilder props;
    props.open("w:rPr");
    if (!family.isEmpty())
        runFonts(props, family);
    props.empty("w:sz", "w:val", halfPoints(sizePt));
    props.empty("w:szCs", "w:val", halfPoints(sizePt));
    props.close();
    const QByteArray rPr = props.take();

    DocxXmlBuilder x;
    x.declaration();
    x.open("w:ftr").attr("xmlns:w", kNsW).attr("xmlns:r", kNsR);
    x.open("w:p");
    x.open("w:pPr");
    x.empty("w:jc", "w:val", "center");
    x.raw(rPr);
    x.close();
    // A PAGE field is written as begin, instruction, separate, result, end. The result run's "1"
    // is what shows until the field is recalculated.
    const auto fieldChar = [&](const char* type) {
        x.open("w:r");
        x.raw(rPr);
        x.empty("w:fldChar", "w:fldCharType", type);
        x.close();
    };
    fieldChar("begin");
    x.open("w:r");
    x.raw(rPr);
    // xml:space="preserve" keeps the spaces around PAGE in the instruction text.
    x.open("w:instrText").attr("xml:space", QByteArray("preserve"));
    x.text(u" PAGE ");
    x.close();
    x.close();
    fieldChar("separate");
    x.open("w:r");
    x.raw(rPr);
    x.open("w:t");
    x.text(u"1");
    x.close();
    x.close();
    fieldChar("end");
    x.close(); // p
    x.close(); // ftr
    return x.take();
}

// Type is kRelOffice plus rel.type. The target is converted from UTF-8 so non-ASCII names are
// escaped as text, and TargetMode is added only for external relationships.
QByteArray documentRelationshipsPart(const std::vector<Relationship>& relationships)
{
    DocxXmlBuilder x;
    x.declaration();
    x.open("Relationships").attr("xmlns", kNsRelationships);
    for (const Relationship& rel : relationships) {
        x.open("Relationship").attr("Id", rel.id);
        x.attr("Type", QByteArray(kRelOffice) + rel.type);
        x.attr("Target", QString::fromUtf8(rel.target));
        if (rel.external)
            x.attr("TargetMode", QByteArray("External"));
        x.close();
    }
    x.close();
    return x.take();
}

// Fixed ids rId1 to rId3 for the main document, core properties and app properties.
QByteArray packageRelationshipsPart()
{
    DocxXmlBuilder x;
    x.declaration();
    x.open("Relationships").attr("xmlns", kNsRelationships);
    x.open("Relationship")
        .attr("Id", QByteArray("rId1"))
        .attr("Type", QByteArray(kRelOffice) + "officeDocument");
    x.attr("Target", QByteArray("word/document.xml"));
    x.close();
    x.open("Relationship").attr("Id", QByteArray("rId2"));
    x.attr("Type", QByteArray("http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                              "core-properties"));
    x.attr("Target", QByteArray("docProps/core.xml"));
    x.close();
    x.open("Relationship").attr("Id", QByteArray("rId3"));
    x.attr("Type", QByteArray(kRelOffice) + "extended-properties");
    x.attr("Target", QByteArray("docProps/app.xml"));
    x.close();
    x.close();
    return x.take();
}

// Defaults map extensions to types: each image extension ext gets "image/" + ext, so "png" becomes
// image/png. Overrides name individual parts, and the numbering and footer overrides appear only
// when their flags are set.
QByteArray contentTypesPart(const std::set<QByteArray>& imageExtensions, bool numbering, bool footer)
{
    DocxXmlBuilder x;
    x.declaration();
    x.open("Types").attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    const auto defaultType = [&](const char* ext, const char* type) {
        x.open("Default").attr("Extension", QByteArray(ext)).attr("ContentType", QByteArray(type));
        x.close();
    };
    defaultType("rels", "application/vnd.openxmlformats-package.relationships+xml");
    defaultType("xml", "application/xml");
    for (const QByteArray& ext : imageExtensions) {
        const QByteArray type = QByteArray("image/") + ext;
        defaultType(ext.constData(), type.constData());
    }
    const auto override = [&](const char* part, const char* type) {
        x.open("Override").attr("PartName", QByteArray(part)).attr("ContentType", QByteArray(type));
        x.close();
    };
    override("/word/document.xml",
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    override("/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    if (numbering)
        override("/word/numbering.xml",
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
    override("/word/settings.xml",
             "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    override("/word/fontTable.xml",
             "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml");
    if (footer)
        override("/word/footer1.xml",
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
    override("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    override("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    x.close();
    return x.take();
}

// Empty title or author leaves its elements out. The author fills both creator and lastModifiedBy.
QByteArray corePropertiesPart(const DocxProperties& properties)
{
    DocxXmlBuilder x;
    x.declaration();
    x.open("cp:coreProperties");
    x.attr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    x.attr("xmlns:dc", "http://purl.org/dc/elements/1.1/");
    x.attr("xmlns:dcterms", "http://purl.org/dc/terms/");
    x.attr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
    x.attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    const auto element = [&](const char* name, const QString& value) {
        if (value.isEmpty())
            return;
        x.open(name);
        x.text(value);
        x.close();
    };
    element("dc:title", properties.title);
    element("dc:creator", properties.author);
    element("cp:lastModifiedBy", properties.author);
    if (properties.created.isValid()) {
        // Converted to UTC with a Z suffix at seconds precision. The same stamp goes into both
        // created and modified, and an invalid date leaves both out.
        const QString stamp = properties.created.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        for (const char* name : {"dcterms:created", "dcterms:modified"}) {
            x.open(name).attr("xsi:type", QByteArray("dcterms:W3CDTF"));
            x.text(stamp);
            x.close();
        }
    }
    x.close();
    return x.take();
}

// Only the Application element is ever written, and only when the name is not empty.
QByteArray appPropertiesPart(const DocxProperties& properties)
{
    DocxXmlBuilder x;
    x.declaration();
    x.open("Properties")
        .attr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
    x.attr("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
    if (!properties.application.isEmpty()) {
        x.open("Application");
        x.text(properties.application);
        x.close();
    }
    x.close();
    return x.take();
}

} // namespace rt::docx
