/*
 * Turns a rich-text Document into the parts of a word-processing package and writes them into a
 * zip archive on a device or file. PackageBuilder walks the body once, emitting paragraphs, runs,
 * pictures and tables as XML. While it does, it collects the fonts, embedded images and hyperlink
 * relationships that the content types, font table and relationship parts must list. build()
 * therefore writes the document part before those parts. DocxWriter hands the finished parts in
 * order to DocxZipWriter, and writeFile wraps this in a QSaveFile so that a failure leaves any
 * existing file untouched.
 */
#include "richtext/formats/DocxWriter.h"

#include "richtext/formats/DocxParts.h"
#include "richtext/formats/DocxXmlBuilder.h"
#include "richtext/formats/DocxZipWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <set>

namespace rt {

namespace {

using docx::halfPoints;
using docx::hexColor;
using docx::Relationship;
using docx::twips;

// Drawing namespaces for inline pictures; only the wp prefix is declared on the root, while a and
// pic are declared on the elements that use them.
constexpr const char* kNsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// Border widths are in eighths of a point, so 4 is the half-point floor and 96 is a 12 pt ceiling.
constexpr int kMinBorderEighths = 4; // ½ pt: thinner lines vanish on screen and paper
constexpr int kMaxBorderEighths = 96;

// English Metric Units, 12700 per point; never below 1 so that a picture keeps a non-zero extent,
// e.g. 72 pt gives 914400.
qint64 emu(double pt)
{
    return std::max<qint64>(1, qRound64(pt * 12700));
}

// A colour counts only when it is valid and not fully transparent; otherwise no shading or border
// is written.
bool visible(const QColor& c)
{
    return c.isValid() && c.alpha() > 0;
}

// Plain shading: a clear pattern with the given fill behind it.
void shading(DocxXmlBuilder& x, const QColor& fill)
{
    x.open("w:shd").attr("w:val", QByteArray("clear")).attr("w:color", QByteArray("auto"));
    x.attr("w:fill", hexColor(fill));
    x.close();
}

// A border side is written as "nil" when it has no width or no visible colour, so that it
// overrides any inherited border instead of being left out.
void border(DocxXmlBuilder& x, const char* side, const BorderSide& b)
{
    x.open(side);
    if (b.widthPt <= 0 || !visible(b.color)) {
        x.attr("w:val", QByteArray("nil"));
    } else {
        // Points to eighths, clamped: 0.3 pt gives 2, raised to 4; 20 pt gives 160, lowered to 96.
        const qint64 size = std::clamp<qint64>(qRound64(b.widthPt * 8), kMinBorderEighths, kMaxBorderEighths);
        x.attr("w:val", QByteArray("single")).attr("w:sz", size).attr("w:space", 0);
        x.attr("w:color", hexColor(b.color));
    }
    x.close();
}

// A paragraph that takes (almost) no room: Word needs a paragraph after a
// table at the end of the body or of a cell, and inside the covered cells
// of a vertical merge.
const QByteArray& fillerParagraph()
{
    // Built once and shared; spacing and font size are both 1 pt (20 twips exact, 2 half-points).
    static const QByteArray xml = [] {
        DocxXmlBuilder x;
        x.open("w:p");
        x.open("w:pPr");
        x.open("w:spacing").attr("w:before", 0).attr("w:after", 0).attr("w:line", 20);
        x.attr("w:lineRule", QByteArray("exact"));
        x.close();
        x.open("w:rPr");
        x.empty("w:sz", "w:val", qint64(2));
        x.empty("w:szCs", "w:val", qint64(2));
        x.close();
        x.close();
        x.close();
        return x.take();
    }();
    return xml;
}

// The w:jc value of an alignment; null for left, the default.
const char* justification(HAlign align)
{
    // Alignments with no case here also fall through to null, so they come out left-aligned.
    switch (align) {
    case HAlign::Left:
        return nullptr;
    case HAlign::Center:
        return "center";
    case HAlign::Right:
        return "right";
    case HAlign::Justify:
        return "both";
    }
    return nullptr;
}

// The w:vAlign value of a cell; null for the table's default (top).
const char* verticalAlignment(VAlign align)
{
    switch (align) {
    case VAlign::Default:
        return nullptr;
    case VAlign::Top:
        return "top";
    case VAlign::Middle:
        return "center";
    case VAlign::Bottom:
        return "bottom";
    }
    return nullptr;
}

// One embedded image as it goes into the archive, with the relationship id the blip refers to.
struct MediaPart
{
    // Also the path in the archive; the relationship target is this name without its leading
    // "word/".
    QString name; // word/media/imageN.ext
    QByteArray data;
    QByteArray ext;
    QByteArray relId;
};

// Builds every part of one package from a document.
class PackageBuilder
{
public:
    // Holds references only: the document, section and properties must outlive the builder, and
    // one builder serves one build() call because its state accumulates.
    PackageBuilder(const Document& document, const DocxSection& section, const DocxProperties& properties)
        : m_doc(document), m_section(section), m_properties(properties)
    {}

    // The parts in the order they go into the archive.
    std::vector<std::pair<QString, QByteArray>> build();

private:
    // Out-of-range numbers fall back to the first style, or to a default-constructed one when the
    // table is empty.
    const TextStyle& textStyle(int styleNo) const;
    const ParaStyle& paraStyle(int paraNo) const;
    // The language a run is hyphenated and checked in: Russian for text
    // with Cyrillic letters, English for text with Latin letters only, the
    // document's (Russian) for the rest.
    enum class RunLanguage { Default, Russian, English };
    // Scans letters only; digits, spaces and punctuation do not decide.
    static RunLanguage languageOf(const QString& text);
    // The cached <w:rPr> for a style and language; building it also records the style's font
    // family for the font table.
    const QByteArray& runProperties(int styleNo, RunLanguage language = RunLanguage::Default);
    // Identifiers count up from rId1 in the order relationships are made, so the fixed parts added
    // first in build() get the lowest ones.
    QByteArray newRelId() { return "rId" + QByteArray::number(m_nextRel++); }
    QByteArray hyperlinkRel(const QString& target);
    // Sets the displayed size through the pointers even when it returns an image already stored.
    const MediaPart* mediaFor(const PictureItem& picture, double* widthPt, double* heightPt);

    void writeBody(DocxXmlBuilder& x, const Body& body, int depth, bool breakBeforeFirst);
    void writeParagraph(DocxXmlBuilder& x, const Paragraph& p, bool breakBefore);
    void writeItems(DocxXmlBuilder& x, const std::vector<Item>& items);
    void writeTextRun(DocxXmlBuilder& x, int styleNo, const QString& text);
    void writePicture(DocxXmlBuilder& x, const PictureItem& picture);
    void writeTable(DocxXmlBuilder& x, const Table& t, int depth, bool breakBefore);
    void writeCell(DocxXmlBuilder& x, const Cell* props, qint64 widthTwips, int span, int vMerge,
                   const Body* content, int depth, bool breakBefore);
    void writeSectionProperties(DocxXmlBuilder& x);
    QByteArray documentPart();
    // The width between the section's left and right margins.
    double textWidthPt() const;

    const Document& m_doc;
    const DocxSection& m_section;
    const DocxProperties& m_properties;

    // Indexed by style number times three plus the language; an empty entry means not built yet.
    std::vector<QByteArray> m_runProps; // per text style and language, built on first use
    std::vector<Relationship> m_rels;
    // Keyed by the raw link target; an empty id marks a target that is not a usable URL.
    QHash<QString, QByteArray> m_linkRels;
    // Maps final image bytes to their index in m_media, so identical pictures share one part.
    QHash<QByteArray, int> m_mediaIndex; // by content
    // Heap-allocated so that the pointers mediaFor returns stay valid while the vector grows.
    std::vector<std::unique_ptr<MediaPart>> m_media;
    std::set<QString> m_fonts;
    int m_nextRel = 1;
    // The last id given to a drawing; ids start at 1 and are unique within the document part.
    int m_drawingId = 0;
    bool m_hasNumbering = false;
    bool m_hasFooter = false;
    QByteArray m_footerRel;
};

// Same fallback rule as paraStyle: a bad number never indexes past the table.
const TextStyle& PackageBuilder::textStyle(int styleNo) const
{
    static const TextStyle fallback;
    const auto& table = m_doc.styles.text;
    if (styleNo >= 0 && std::size_t(styleNo) < table.size())
        return table[std::size_t(styleNo)];
    return table.empty() ? fallback : table.front();
}

const ParaStyle& PackageBuilder::paraStyle(int paraNo) const
{
    static const ParaStyle fallback;
    const auto& table = m_doc.styles.para;
    if (paraNo >= 0 && std::size_t(paraNo) < table.size())
        return table[std::size_t(paraNo)];
    return table.empty() ? fallback : table.front();
}

// The first Cyrillic letter settles it: "Hello, Мир" is Russian. Otherwise any letter below U+0250
// (Basic Latin through Latin Extended-B) makes it English, and "123" with no letters stays
// Default.
PackageBuilder::RunLanguage PackageBuilder::languageOf(const QString& text)
{
    bool latin = false;
    for (QChar c : text) {
        if (!c.isLetter())
            continue;
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return RunLanguage::Russian;
        if (c.unicode() < 0x0250)
            latin = true;
    }
    return latin ? RunLanguage::English : RunLanguage::Default;
}

const QByteArray& PackageBuilder::runProperties(int styleNo, RunLanguage language)
{
    // One slot per RunLanguage value, in enum order: Default 0, Russian 1, English 2.
    constexpr std::size_t kLanguages = 3;
    // At least one style's worth of slots, so that style 0 exists even with an empty style table.
    const std::size_t count = std::max<std::size_t>(1, m_doc.styles.text.size());
    // Out-of-range numbers use style 0, matching textStyle's fallback.
    if (styleNo < 0 || std::size_t(styleNo) >= count)
        styleNo = 0;
    // Grows once to full size; e.g. 5 styles give 15 slots, and style 2 in English is slot 2*3+2 =
    // 8.
    if (m_runProps.size() < count * kLanguages)
        m_runProps.resize(count * kLanguages);
    QByteArray& cached = m_runProps[std::size_t(styleNo) * kLanguages + std::size_t(language)];
    // A built entry is never empty, since it always holds at least the w:rPr element and the size.
    if (!cached.isEmpty())
        return cached;

    const TextStyle& s = textStyle(styleNo);
    DocxXmlBuilder x;
    x.open("w:rPr");
    // Cleaned and trimmed before use, so a family of only spaces writes no w:rFonts and adds
    // nothing to the font table.
    const QString family = DocxXmlBuilder::cleanText(s.family).trimmed();
    if (!family.isEmpty()) {
        docx::runFonts(x, family);
        m_fonts.insert(family);
    }
    if (s.bold) {
        x.empty("w:b");
        x.empty("w:bCs");
    }
    if (s.italic) {
        x.empty("w:i");
        x.empty("w:iCs");
    }
    if (s.strikeOut)
        x.empty("w:strike");
    if (s.color.isValid())
        x.empty("w:color", "w:val", hexColor(s.color));
    // The size is always written, for both plain and complex scripts, so runs do not fall back to
    // the style defaults.
    x.empty("w:sz", "w:val", halfPoints(s.sizePt));
    x.empty("w:szCs", "w:val", halfPoints(s.sizePt));
    if (s.underline)
        x.empty("w:u", "w:val", "single");
    if (visible(s.background))
        shading(x, s.background);
    if (s.script == ScriptPosition::Subscript)
        x.empty("w:vertAlign", "w:val", "subscript");
    else if (s.script == ScriptPosition::Superscript)
        x.empty("w:vertAlign", "w:val", "superscript");
    // Default writes no w:lang, leaving the document language in force.
    if (language == RunLanguage::Russian)
        x.empty("w:lang", "w:val", "ru-RU");
    else if (language == RunLanguage::English)
        x.empty("w:lang", "w:val", "en-US");
    x.close();
    cached = x.take();
    return cached;
}

// Each distinct target makes at most one relationship, however many runs link to it.
QByteArray PackageBuilder::hyperlinkRel(const QString& target)
{
    const auto found = m_linkRels.constFind(target);
    if (found != m_linkRels.constEnd())
        return found.value();
    QByteArray id;
    // Tolerant parsing accepts loosely written links; the stored target is the URL's encoded form.
    const QUrl url(DocxXmlBuilder::cleanText(target).trimmed(), QUrl::TolerantMode);
    if (url.isValid() && !url.isEmpty()) {
        id = newRelId();
        m_rels.push_back({id, "hyperlink", url.toEncoded(), true});
    }
    // Invalid targets are cached too, as an empty id, so they are not parsed again and their text
    // is written without a link.
    m_linkRels.insert(target, id);
    return id;
}

// Detects the format from the data's leading signature; anything unrecognised is decoded and
// re-encoded as PNG, and null is returned when that fails.
const MediaPart* PackageBuilder::mediaFor(const PictureItem& picture, double* widthPt, double* heightPt)
{
    const QByteArray& data = picture.data;
    QByteArray ext;
    QByteArray bytes = data;
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        ext = "png";
    else if (data.startsWith("\xff\xd8\xff"))
        ext = "jpeg";
    else if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        ext = "gif";

    // Size from the picture itself when the document gives none (96 dpi).
    QSize pixels;
    // The image header is read only when a size is missing or the format must be converted; a
    // known format with a given size is stored without decoding.
    if (picture.widthPt <= 0 || picture.heightPt <= 0 || ext.isEmpty()) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // An invalid size here leads to the 72 pt fallback below unless conversion supplies a
        // size.
        pixels = reader.size();
        if (ext.isEmpty()) {
            // Formats a word processor may not show (BMP and others) go in as PNG.
            const QImage image = reader.read();
            if (image.isNull())
                return nullptr;
            // The decoded image's size is used after conversion because the header read above may
            // not have given one.
            pixels = image.size();
            bytes.clear();
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            if (!image.save(&out, "PNG"))
                return nullptr;
            ext = "png";
        }
    }
    *widthPt = picture.widthPt > 0 ? picture.widthPt : (pixels.isValid() ? pixels.width() * 0.75 : 72);
    *heightPt = picture.heightPt > 0 ? picture.heightPt : (pixels.isValid() ? pixels.height() * 0.75 : 72);

    // Looked up by the final bytes, so a BMP and the PNG it converts to are stored as the same
    // part.
    const auto found = m_mediaIndex.constFind(bytes);
    if (found != m_mediaIndex.constEnd())
        return m_media[std::size_t(found.value())].get();
    auto media = std::make_unique<MediaPart>();
    // Numbered by the number of stored images, e.g. the third distinct picture becomes
    // word/media/image3.png.
    media->name = QStringLiteral("word/media/image%1.").arg(m_media.size() + 1) + QString::fromLatin1(ext);
    media->data = bytes;
    media->ext = ext;
    media->relId = newRelId();
    // mid(5) drops "word/" because targets are relative to the main part's folder.
    m_rels.push_back({media->relId, "image", media->name.mid(5).toUtf8(), false});
    m_mediaIndex.insert(bytes, int(m_media.size()));
    m_media.push_back(std::move(media));
    return m_media.back().get();
}

// breakBeforeFirst puts a page break before the first block; depth is 0 for the main body and
// grows by one per table level.
void PackageBuilder::writeBody(DocxXmlBuilder& x, const Body& body, int depth, bool breakBeforeFirst)
{
    // afterTable separates touching tables; endsWithParagraph decides whether a closing filler is
    // needed.
    bool afterTable = false;
    bool endsWithParagraph = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Block& block = body[i];
        const bool breakHere = i == 0 && breakBeforeFirst;
        if (block.isParagraph()) {
            writeParagraph(x, block.paragraph(), breakHere);
            afterTable = false;
            endsWithParagraph = true;
            continue;
        }
        const Table& t = block.table();
        // Tables with no rows or columns are dropped without touching afterTable, so tables on
        // either side of one are still kept apart.
        if (t.rows <= 0 || t.cols <= 0)
            continue;
        // Tables that touch are read as one table: keep them apart.
        if (afterTable)
            x.raw(fillerParagraph());
        // A table cannot carry a page break itself; its first paragraph does.
        // At the very start of the body a break would only add a blank page.
        const bool tableBreak = breakHere || (depth == 0 && i > 0 && t.pageBreakBefore);
        // At depth 0, i > 0 means a table's own break is ignored when it starts the body; inside a
        // cell only the passed-in break applies.
        writeTable(x, t, depth, tableBreak);
        afterTable = true;
        endsWithParagraph = false;
    }
    // Word requires a paragraph at the end of the body and of every cell.
    if (!endsWithParagraph)
        x.raw(fillerParagraph());
}

// Properties follow the order the format expects inside w:pPr, then the runs.
void PackageBuilder::writeParagraph(DocxXmlBuilder& x, const Paragraph& p, bool breakBefore)
{
    const ParaStyle& ps = paraStyle(p.paraNo);
    const auto& lists = m_doc.styles.lists;
    const ListStyle* list =
        p.listNo >= 0 && std::size_t(p.listNo) < lists.size() ? &lists[std::size_t(p.listNo)] : nullptr;
    // Levels are clamped to the nine a numbering definition has; e.g. level 12 becomes 8 and -1
    // becomes 0.
    const int level = qBound(0, p.listLevel, docx::kListLevels - 1);

    x.open("w:p");
    x.open("w:pPr");
    if (p.pageBreakBefore || breakBefore)
        x.empty("w:pageBreakBefore");
    if (list) {
        x.open("w:numPr");
        x.empty("w:ilvl", "w:val", qint64(level));
        // Numbering instances are numbered from 1, one per list style, so list 0 is numId 1.
        x.empty("w:numId", "w:val", qint64(p.listNo) + 1);
        x.close();
    }
    const qint64 before = twips(ps.spaceBeforePt);
    const qint64 after = twips(ps.spaceAfterPt);
    // 100% and non-positive values write no line rule, keeping single spacing.
    const bool line = ps.lineSpacingPercent > 0 && ps.lineSpacingPercent != 100;
    if (before > 0 || after > 0 || line) {
        x.open("w:spacing");
        if (before > 0)
            x.attr("w:before", before);
        if (after > 0)
            x.attr("w:after", after);
        if (line)
            x.attr("w:line", qint64(ps.lineSpacingPercent) * 240 / 100)
                .attr("w:lineRule", QByteArray("auto"));
        x.close();
    }
    if (list) {
        // The level's own indent, moved by the paragraph's when it has one.
        if (ps.leftIndentPt != 0 || ps.rightIndentPt != 0) {
            x.open("w:ind").attr("w:left", twips(ps.leftIndentPt + list->indentPt * (level + 1)));
            x.attr("w:right", twips(ps.rightIndentPt)).attr("w:hanging", twips(list->indentPt));
            x.close();
        }
    } else if (ps.leftIndentPt != 0 || ps.rightIndentPt != 0 || ps.firstIndentPt != 0) {
        x.open("w:ind").attr("w:left", twips(ps.leftIndentPt)).attr("w:right", twips(ps.rightIndentPt));
        // A negative first-line indent is written as a hanging indent of its size.
        if (ps.firstIndentPt > 0)
            x.attr("w:firstLine", twips(ps.firstIndentPt));
        else if (ps.firstIndentPt < 0)
            x.attr("w:hanging", twips(-ps.firstIndentPt));
        x.close();
    }
    if (const char* jc = justification(ps.align))
        x.empty("w:jc", "w:val", jc);
    // The paragraph mark takes the last item's style: it sets the height of
    // an empty paragraph and the look of a list marker.
    int markStyle = 0;
    // Every item kind has a styleNo, so the last item's is read through the variant.
    if (!p.items.empty())
        markStyle = std::visit([](const auto& item) { return item.styleNo; }, p.items.back());
    // An empty paragraph uses style 0.
    x.raw(runProperties(markStyle));
    x.close(); // pPr
    writeItems(x, p.items);
    x.close(); // p
}

void PackageBuilder::writeItems(DocxXmlBuilder& x, const std::vector<Item>& items)
{
    // Items are consumed in groups: a run of joinable text, or one picture, or one line break.
    const std::size_t to = items.size();
    std::size_t i = 0;
    while (i < to) {
        if (const auto* text = std::get_if<TextItem>(&items[i])) {
            // Neighbouring text of one style and one link is one run.
            std::size_t j = i + 1;
            QString joined = text->text;
            while (j < to) {
                const auto* next = std::get_if<TextItem>(&items[j]);
                if (!next || next->styleNo != text->styleNo || next->href != text->href)
                    break;
                joined += next->text;
                ++j;
            }
            // A link that yields no relationship id still writes its text, as a plain run.
            const QByteArray rel = text->href.isEmpty() ? QByteArray() : hyperlinkRel(text->href);
            if (!rel.isEmpty()) {
                // w:history asks for the link to be added to the list of followed links.
                x.open("w:hyperlink").attr("r:id", rel).attr("w:history", 1);
                writeTextRun(x, text->styleNo, joined);
                x.close();
            } else {
                writeTextRun(x, text->styleNo, joined);
            }
            i = j;
        } else if (const auto* picture = std::get_if<PictureItem>(&items[i])) {
            writePicture(x, *picture);
            ++i;
        } else {
            // Any item that is neither text nor a picture is taken as a line break.
            const auto& br = std::get<LineBreakItem>(items[i]);
            x.open("w:r");
            x.raw(runProperties(br.styleNo));
            x.empty("w:br");
            x.close();
            ++i;
        }
    }
}

// Empty text writes nothing; otherwise one run whose language is judged from the whole joined
// text.
void PackageBuilder::writeTextRun(DocxXmlBuilder& x, int styleNo, const QString& text)
{
    if (text.isEmpty())
        return;
    x.open("w:r");
    x.raw(runProperties(styleNo, languageOf(text)));
    // Writes the text between two break characters as one w:t, preserving spaces where they would
    // otherwise be collapsed.
    auto flush = [&](qsizetype from, qsizetype to) {
        if (to <= from)
            return;
        const QStringView part = QStringView(text).mid(from, to - from);
        x.open("w:t");
        if (DocxXmlBuilder::needsPreserve(part))
            x.attr("xml:space", QByteArray("preserve"));
        x.text(part);
        x.close();
    };
    qsizetype start = 0;
    // Tabs become w:tab and each line or paragraph separator becomes w:br; e.g. "a\tb\r\nc" writes
    // a, tab, b, break, c.
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        if (c == u'\t') {
            flush(start, k);
            x.empty("w:tab");
            start = k + 1;
        } else if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) {
            flush(start, k);
            // CR followed by LF is one break, not two.
            if (c == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n')
                ++k;
            x.empty("w:br");
            start = k + 1;
        }
    }
    flush(start, text.size());
    x.close();
}

void PackageBuilder::writePicture(DocxXmlBuilder& x, const PictureItem& picture)
{
    double w = 0, h = 0;
    const MediaPart* media = mediaFor(picture, &w, &h);
    // A picture that cannot be decoded is dropped and uses no drawing id.
    if (!media)
        return; // not a picture anything could show
    // The same id serves wp:docPr and pic:cNvPr.
    const int id = ++m_drawingId;
    const QByteArray cx = QByteArray::number(emu(w));
    const QByteArray cy = QByteArray::number(emu(h));
    // The displayed name is a fixed prefix followed by the drawing number.
    const QString name = QStringLiteral("Рисунок %1").arg(id);

    x.open("w:r");
    x.raw(runProperties(picture.styleNo));
    x.open("w:drawing");
    x.open("wp:inline").attr("distT", 0).attr("distB", 0).attr("distL", 0).attr("distR", 0);
    // The extent and the shape's a:ext carry the same size, and a:stretch fills it, so the picture
    // is scaled to the given points.
    x.open("wp:extent").attr("cx", cx).attr("cy", cy);
    x.close();
    x.open("wp:effectExtent").attr("l", 0).attr("t", 0).attr("r", 0).attr("b", 0);
    x.close();
    x.open("wp:docPr").attr("id", id).attr("name", name);
    x.close();
    x.open("wp:cNvGraphicFramePr");
    // Locks the aspect ratio when the picture is resized in the word processor.
    x.open("a:graphicFrameLocks").attr("xmlns:a", kNsA).attr("noChangeAspect", 1);
    x.close();
    x.close();
    x.open("a:graphic").attr("xmlns:a", kNsA);
    x.open("a:graphicData").attr("uri", kNsPic);
    x.open("pic:pic").attr("xmlns:pic", kNsPic);
    x.open("pic:nvPicPr");
    x.open("pic:cNvPr").attr("id", id).attr("name", QString(media->name).section(QLatin1Char('/'), -1));
    x.close();
    x.empty("pic:cNvPicPr");
    x.close();
    x.open("pic:blipFill");
    x.open("a:blip").attr("r:embed", media->relId);
    x.close();
    x.open("a:stretch");
    x.empty("a:fillRect");
    x.close();
    x.close();
    x.open("pic:spPr");
    x.open("a:xfrm");
    x.open("a:off").attr("x", 0).attr("y", 0);
    x.close();
    x.open("a:ext").attr("cx", cx).attr("cy", cy);
    x.close();
    x.close();
    x.open("a:prstGeom").attr("prst", QByteArray("rect"));
    x.empty("a:avLst");
    x.close();
    x.close(); // spPr
    x.close(); // pic
    x.close(); // graphicData
    x.close(); // graphic
    x.close(); // inline
    x.close(); // drawing
    x.close(); // r
}

void PackageBuilder::writeTable(DocxXmlBuilder& x, const Table& t, int depth, bool breakBefore)
{
    const int rows = t.rows;
    const int cols = t.cols;
    // Positions past the end of the cells vector give null and are written as empty cells.
    const auto cellAt = [&](int r, int c) -> const Cell* {
        const std::size_t index = std::size_t(r) * std::size_t(cols) + std::size_t(c);
        return index < t.cells.size() ? &t.cells[index] : nullptr;
    };
    // A table fitted to the width gets its columns for this section's text
    // width, rounded on the running sum so that they add up to it exactly.
    const bool fitted = depth == 0 && t.fitToWidth;
    // Only top-level tables are fitted, since a nested table's width is not the section's text
    // width.
    const std::vector<double> widths = fitted ? t.layoutWidths(textWidthPt()) : t.columnWidths();
    std::vector<qint64> grid(static_cast<std::size_t>(cols));
    qint64 total = 0;
    double sum = 0;
    for (int c = 0; c < cols; ++c) {
        sum += widths[std::size_t(c)];
        // For fitted tables each edge is twips of the running sum and a column is the gap between
        // edges, so the columns add up to twips of the total width instead of accumulating
        // rounding; e.g. widths 100 and 200 give edges 2000 and 6000, so columns 2000 and 4000.
        const qint64 edge = fitted ? twips(sum) : total + twips(widths[std::size_t(c)]);
        // Every grid column is at least 20 twips (1 pt), even for zero or negative widths.
        grid[std::size_t(c)] = std::max<qint64>(20, edge - total);
        total += grid[std::size_t(c)];
    }
    // Width of a cell spanning columns c to c + span - 1; spans are clamped before this is called,
    // so it stays inside the grid.
    const auto spanWidth = [&](int c, int span) {
        qint64 w = 0;
        for (int k = c; k < c + span; ++k)
            w += grid[std::size_t(k)];
        return w;
    };

    x.open("w:tbl");
    x.open("w:tblPr");
    if (fitted) // the whole text width, whatever the word processor makes of the grid
        x.open("w:tblW").attr("w:w", qint64(5000)).attr("w:type", QByteArray("pct")).close();
    else
        docx::twipsWidth(x, "w:tblW", total);
    docx::twipsWidth(x, "w:tblInd", 0);
    x.open("w:tblBorders");
    border(x, "w:top", t.outerBorder);
    border(x, "w:left", t.outerBorder);
    border(x, "w:bottom", t.outerBorder);
    border(x, "w:right", t.outerBorder);
    border(x, "w:insideH", t.cellBorder);
    border(x, "w:insideV", t.cellBorder);
    x.close();
    if (visible(t.background))
        shading(x, t.background);
    // Fixed layout makes the word processor use the grid widths instead of sizing columns to
    // content.
    x.empty("w:tblLayout", "w:type", "fixed");
    const qint64 padding = twips(std::max(0.0, t.cellPaddingPt));
    x.open("w:tblCellMar");
    docx::twipsWidth(x, "w:top", padding);
    docx::twipsWidth(x, "w:left", padding);
    docx::twipsWidth(x, "w:bottom", padding);
    docx::twipsWidth(x, "w:right", padding);
    x.close();
    x.close(); // tblPr
    x.open("w:tblGrid");
    for (qint64 w : grid)
        x.empty("w:gridCol", "w:w", w);
    x.close();

    // Clamped into 0..rows; these rows repeat at the top of each page.
    const int headerRows = std::min(std::max(0, t.headerRows), rows);
    for (int r = 0; r < rows; ++r) {
        x.open("w:tr");
        if (r < headerRows) {
            x.open("w:trPr");
            x.empty("w:tblHeader");
            x.close();
        }
        int c = 0;
        // Each step writes one w:tc and advances by its span, so positions covered by a horizontal
        // span are skipped rather than visited.
        while (c < cols) {
            const Cell* cell = cellAt(r, c);
            if (!cell || !cell->covered) {
                // A span is clamped to the columns left, so a cell in column 3 of 4 with colSpan 5
                // spans 1.
                const int span = cell ? qBound(1, cell->colSpan, cols - c) : 1;
                // Starts a vertical merge only when a row below exists; a rowSpan on the last row
                // is ignored.
                const int vMerge = cell && cell->rowSpan > 1 && r + 1 < rows ? 1 : 0;
                writeCell(x, cell, spanWidth(c, span), span, vMerge, cell ? &cell->body : nullptr, depth,
                          breakBefore && r == 0 && c == 0);
                c += span;
                continue;
            }
            const auto [mr, mc] = t.mainCellOf(r, c);
            const Cell* main = (mr != r || mc != c) ? cellAt(mr, mc) : nullptr;
            // A continuation needs its main cell directly above in the same column; it repeats
            // that cell's span and properties, with no content.
            if (main && mr < r && mc == c) {
                // The rows below the first of a vertical merge.
                const int span = qBound(1, main->colSpan, cols - c);
                writeCell(x, main, spanWidth(c, span), span, 2, nullptr, depth, false);
                c += span;
            } else {
                // A covered position no main cell reaches: keep the grid whole.
                writeCell(x, nullptr, spanWidth(c, 1), 1, 0, nullptr, depth, false);
                ++c;
            }
        }
        x.close(); // tr
    }
    x.close(); // tbl
}

// vMerge is 0 for none, 1 to start a merge and 2 to continue one; content is null for
// continuations and missing cells.
void PackageBuilder::writeCell(DocxXmlBuilder& x, const Cell* props, qint64 widthTwips, int span, int vMerge,
                               const Body* content, int depth, bool breakBefore)
{
    x.open("w:tc");
    x.open("w:tcPr");
    docx::twipsWidth(x, "w:tcW", widthTwips);
    if (span > 1)
        x.empty("w:gridSpan", "w:val", qint64(span));
    if (vMerge == 1)
        x.empty("w:vMerge", "w:val", "restart");
    else if (vMerge == 2)
        x.empty("w:vMerge");
    // Cell borders are written only when the cell says it has its own, so others keep the table's
    // borders.
    if (props && props->hasBorders) {
        x.open("w:tcBorders");
        border(x, "w:top", props->borders.top);
        border(x, "w:left", props->borders.left);
        border(x, "w:bottom", props->borders.bottom);
        border(x, "w:right", props->borders.right);
        x.close();
    }
    if (props && visible(props->background))
        shading(x, props->background);
    if (const char* valign = props ? verticalAlignment(props->valign) : nullptr)
        x.empty("w:vAlign", "w:val", valign);
    x.close(); // tcPr
    // A cell body is written one level deeper; a cell without content still gets the paragraph a
    // cell must hold.
    if (content)
        writeBody(x, *content, depth + 1, breakBefore);
    else
        x.raw(fillerParagraph());
    x.close(); // tc
}

double PackageBuilder::textWidthPt() const
{
    return m_section.textWidthPt();
}

// Written after the body as its last child; the footer reference relies on build() having made
// m_footerRel first.
void PackageBuilder::writeSectionProperties(DocxXmlBuilder& x)
{
    const DocxSection& s = m_section;
    const double pageW = s.pageSizePt().width();
    const double pageH = s.pageSizePt().height();

    x.open("w:sectPr");
    if (m_hasFooter) {
        x.open("w:footerReference").attr("w:type", QByteArray("default")).attr("r:id", m_footerRel);
        x.close();
    }
    x.open("w:pgSz").attr("w:w", twips(pageW)).attr("w:h", twips(pageH));
    if (s.landscape)
        x.attr("w:orient", QByteArray("landscape"));
    x.close();
    // Negative margins are written as zero.
    const auto margin = [](double pt) { return twips(std::max(0.0, pt)); };
    x.open("w:pgMar").attr("w:top", margin(s.topMarginPt)).attr("w:right", margin(s.rightMarginPt));
    x.attr("w:bottom", margin(s.bottomMarginPt)).attr("w:left", margin(s.leftMarginPt));
    x.attr("w:header", twips(35.4)).attr("w:footer", margin(s.footerDistancePt)).attr("w:gutter", 0);
    x.close();
    x.close();
}

QByteArray PackageBuilder::documentPart()
{
    DocxXmlBuilder x;
    // Reserving space ahead spares repeated reallocation while the body is built.
    x.reserve(1 << 20); // the body is the one large part
    x.declaration();
    x.open("w:document").attr("xmlns:w", docx::kNsW).attr("xmlns:r", docx::kNsR).attr("xmlns:wp", kNsWp);
    x.open("w:body");
    // Writing the body fills m_rels, m_media and m_fonts, which build() uses afterwards.
    writeBody(x, m_doc.body, 0, false);
    writeSectionProperties(x);
    x.close();
    x.close();
    return x.take();
}

// Must run once per builder, since it appends to relationships and media that a second call would
// duplicate.
std::vector<std::pair<QString, QByteArray>> PackageBuilder::build()
{
    m_hasNumbering = !m_doc.styles.lists.empty();
    m_hasFooter = m_section.pageNumbers;
    // The fixed parts first, so their identifiers do not depend on the body.
    m_rels.push_back({newRelId(), "styles", "styles.xml", false});
    m_rels.push_back({newRelId(), "settings", "settings.xml", false});
    m_rels.push_back({newRelId(), "fontTable", "fontTable.xml", false});
    if (m_hasNumbering)
        m_rels.push_back({newRelId(), "numbering", "numbering.xml", false});
    if (m_hasFooter) {
        m_footerRel = newRelId();
        m_rels.push_back({m_footerRel, "footer", "footer1.xml", false});
    }

    // The body first: it finds the fonts, pictures and links the rest lists.
    QByteArray document = documentPart();
    const TextStyle defaults;
    // The default family is always listed, as the styles part bases document defaults on it.
    m_fonts.insert(defaults.family);
    const QString footerFamily = DocxXmlBuilder::cleanText(m_section.footerFontFamily).trimmed();
    if (m_hasFooter && !footerFamily.isEmpty())
        m_fonts.insert(footerFamily);
    std::set<QByteArray> imageExtensions;
    for (const auto& media : m_media)
        imageExtensions.insert(media->ext);

    std::vector<std::pair<QString, QByteArray>> parts;
    parts.emplace_back(QStringLiteral("[Content_Types].xml"),
                       docx::contentTypesPart(imageExtensions, m_hasNumbering, m_hasFooter));
    parts.emplace_back(QStringLiteral("_rels/.rels"), docx::packageRelationshipsPart());
    parts.emplace_back(QStringLiteral("docProps/core.xml"), docx::corePropertiesPart(m_properties));
    parts.emplace_back(QStringLiteral("docProps/app.xml"), docx::appPropertiesPart(m_properties));
    parts.emplace_back(QStringLiteral("word/document.xml"), std::move(document));
    parts.emplace_back(QStringLiteral("word/styles.xml"), docx::stylesPart(defaults));
    if (m_hasNumbering)
        parts.emplace_back(QStringLiteral("word/numbering.xml"), docx::numberingPart(m_doc.styles.lists));
    parts.emplace_back(QStringLiteral("word/settings.xml"), docx::settingsPart());
    if (m_hasFooter)
        parts.emplace_back(QStringLiteral("word/footer1.xml"),
                           docx::footerPart(footerFamily, m_section.footerFontSizePt));
    parts.emplace_back(QStringLiteral("word/fontTable.xml"), docx::fontTablePart(m_fonts));
    // Images follow the fixed parts in the order they were first used.
    for (const auto& media : m_media)
        parts.emplace_back(media->name, media->data);
    // Last, because it lists every relationship, including those the body created.
    parts.emplace_back(QStringLiteral("word/_rels/document.xml.rels"),
                       docx::documentRelationshipsPart(m_rels));
    return parts;
}

// A Russian explanation of why a file could not be created at `path`.
QString createError(const QString& path, const QString& reason)
{
    // Checks run from the most specific cause to the general: missing folder, not a folder, path
    // is a folder, folder not writable, then the system's reason.
    const QFileInfo info(path);
    const QFileInfo dir(info.absolutePath());
    if (!dir.exists())
        return QStringLiteral("Папка «%1» не существует.").arg(QDir::toNativeSeparators(dir.filePath()));
    if (!dir.isDir())
        return QStringLiteral("«%1» не является папкой.").arg(QDir::toNativeSeparators(dir.filePath()));
    if (info.isDir())
        return QStringLiteral("«%1» — это папка, а не файл.").arg(QDir::toNativeSeparators(path));
    if (!dir.isWritable())
        return QStringLiteral("Нет прав на запись в папку «%1».")
            .arg(QDir::toNativeSeparators(dir.filePath()));
    return QStringLiteral("Не удалось создать файл «%1» (%2).").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QSizeF DocxSection::pageSizePt() const
{
    // Missing or non-positive sizes take built-in defaults, and the sides are ordered by
    // orientation rather than by field: 600 by 800 in landscape gives 800 wide and 600 high.
    const double a = paperWidthPt > 0 ? paperWidthPt : 595.28;
    const double b = paperHeightPt > 0 ? paperHeightPt : 841.89;
    return landscape ? QSizeF(std::max(a, b), std::min(a, b)) : QSizeF(std::min(a, b), std::max(a, b));
}

double DocxSection::textWidthPt() const
{
    // Negative margins count as zero, matching the page margins written.
    return pageSizePt().width() - std::max(0.0, leftMarginPt) - std::max(0.0, rightMarginPt);
}

bool DocxWriter::write(const Document& document, QIODevice* device)
{
    m_error.clear();
    if (!device || !device->isWritable()) {
        m_error = QStringLiteral("Файл не открыт для записи.");
        return false;
    }
    // A fresh builder per call, so nothing carries over between writes.
    PackageBuilder builder(document, m_section, m_properties);
    const auto parts = builder.build();
    DocxZipWriter zip(device, m_level);
    // Stops at the first part the archive rejects, taking its error message.
    for (const auto& [name, data] : parts) {
        if (!zip.addFile(name, data)) {
            m_error = zip.errorString();
            return false;
        }
    }
    // A write succeeds only once the archive is finished.
    if (!zip.finish()) {
        m_error = zip.errorString();
        return false;
    }
    return true;
}

bool DocxWriter::writeFile(const Document& document, const QString& path)
{
    m_error.clear();
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = createError(path, file.errorString());
        return false;
    }
    if (!write(document, &file)) {
        // Discards the temporary file so an existing file at the path is left as it was; the error
        // set by write() is kept.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        m_error = QStringLiteral("Не удалось сохранить файл «%1» (%2).")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace rt
