/*
 * Reads an XML document of the editor's format into a Document in three stages. readBounded loads
 * at most the size limit. Parser walks the elements by recursive descent into a scratch Document,
 * and DocumentValidator then checks its meaning; the caller's Document is replaced only when both
 * pass. Parser state shared by all methods: the first error message is kept, a node count and a
 * table depth bound the work, and a newer minor version turns unknown elements, attributes and
 * enum values into skips. On success each parse method starts on its start tag and returns after
 * consuming its end tag.
 */
#include "DocumentReader.h"

#include "DocumentFormat.h"
#include "DocumentValidator.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <algorithm>
#include <initializer_list>

namespace rt {

namespace {

using F = DocumentFormat;
using Names = std::initializer_list<QLatin1StringView>;

// Base64 text of the largest picture allowed, rounded up.
constexpr qsizetype kMaxBase64Chars = (qsizetype(F::maxPictureBytes) + 2) / 3 * 4;

// One pass over the attributes, where hasAttribute() and value() would make two.
const QXmlStreamAttribute* findAttr(const QXmlStreamAttributes& attrs, QLatin1StringView name)
{
    // The returned pointer points into attrs and is valid only while that list lives.
    for (const QXmlStreamAttribute& a : attrs) {
        if (a.qualifiedName() == name)
            return &a;
    }
    return nullptr;
}

// A recursive-descent parser over QXmlStreamReader. It checks the syntax of
// the format and bounds every allocation; the meaning (style indexes, merged
// blocks, value ranges) is left to DocumentValidator, which the writer shares.
class Parser
{
public:
    explicit Parser(const QByteArray& bytes) : m_xml(bytes) {}

    bool parse(Document& out);
    QString error() const { return m_error; }
    bool versionRefused() const { return m_versionRefused; }

private:
    // Child leaves the reader on a child's start tag, End on the current element's end tag; Fail
    // means m_error is already set.
    enum class Next { Child, End, Fail };

    Next next();
    bool fail(const QString& what);
    bool xmlFail();
    bool unknownElement();
    bool expectEmpty();
    bool checkAttributes(const QXmlStreamAttributes& attrs, Names known);
    bool countNode();

    bool intAttr(const QXmlStreamAttributes& a, QLatin1StringView name, int& out);
    bool numberAttr(const QXmlStreamAttributes& a, QLatin1StringView name, double& out);
    bool flagAttr(const QXmlStreamAttributes& a, QLatin1StringView name, bool& out);
    bool colorAttr(const QXmlStreamAttributes& a, QLatin1StringView name, QColor& out);
    bool borderAttr(const QXmlStreamAttributes& a, QLatin1StringView name, BorderSide& out,
                    bool* present = nullptr);
    void stringAttr(const QXmlStreamAttributes& a, QLatin1StringView name, QString& out);
    template <typename Enum, typename ParseFn>
    bool enumAttr(const QXmlStreamAttributes& a, QLatin1StringView name, ParseFn parse, Enum& out);

    bool parseRoot(Document& doc);
    bool parseTextStyles(std::vector<TextStyle>& out);
    bool parseParaStyles(std::vector<ParaStyle>& out);
    bool parseListStyles(std::vector<ListStyle>& out);
    bool parseBody(Body& body);
    bool parseParagraph(Paragraph& p);
    bool parseText(TextItem& t);
    bool parsePicture(PictureItem& pic);
    bool parseTable(Table& t);
    bool parseRow(Table& t, int row);
    bool parseCell(Cell& cell);

    QXmlStreamReader m_xml;
    QString m_error;
    bool m_versionRefused = false;
    bool m_newerMinor = false; // unknown parts are skipped, not refused
    // Elements counted so far in the whole document, compared against maxNodes.
    qint64 m_nodes = 0;
    // How many table elements are open at the current point of the parse.
    int m_tableDepth = 0;
};

bool Parser::fail(const QString& what)
{
    // Only the first message is kept, so later failures while unwinding cannot replace the root
    // cause; the position is wherever the reader stands then.
    if (m_error.isEmpty()) {
        m_error =
            what +
            QStringLiteral(" (строка %1, столбец %2)").arg(m_xml.lineNumber()).arg(m_xml.columnNumber());
    }
    return false;
}

// Separates input that simply stops from other malformed XML.
bool Parser::xmlFail()
{
    if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(QStringLiteral("документ обрывается"));
    return fail(QStringLiteral("нарушена разметка XML"));
}

// Moves to the next child element of the current element, or to its end.
Parser::Next Parser::next()
{
    // Whitespace, comments and processing instructions between elements are skipped. Non-blank
    // text, a DTD or an entity reference fails, so character data is accepted only where parseText
    // and parsePicture read it themselves.
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            return Next::Child;
        case QXmlStreamReader::EndElement:
            return Next::End;
        case QXmlStreamReader::Characters:
            if (!m_xml.isWhitespace()) {
                fail(QStringLiteral("текст вне текстового фрагмента"));
                return Next::Fail;
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("описания типа документа (DTD) не допускаются"));
            return Next::Fail;
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("неизвестная сущность «%1»").arg(m_xml.name()));
            return Next::Fail;
        case QXmlStreamReader::Invalid:
            xmlFail();
            return Next::Fail;
        default:
            fail(QStringLiteral("нарушена структура документа"));
            return Next::Fail;
        }
    }
}

// Under a newer minor version, skipCurrentElement consumes the unknown subtree up to its end tag,
// so the caller's loop resumes at the next sibling; otherwise the element is an error.
bool Parser::unknownElement()
{
    if (!m_newerMinor)
        return fail(QStringLiteral("неизвестный элемент «%1»").arg(m_xml.qualifiedName()));
    m_xml.skipCurrentElement();
    if (m_xml.hasError())
        return xmlFail();
    return true;
}

// Used once an element's attributes are read: it accepts only the end tag, and under a newer minor
// version skips unknown children first.
bool Parser::expectEmpty()
{
    for (;;) {
        switch (next()) {
        case Next::End:
            return true;
        case Next::Fail:
            return false;
        case Next::Child:
            if (!unknownElement())
                return false;
            break;
        }
    }
}

// Under a newer minor version any attribute passes. Otherwise each name must appear in known, so
// an empty list makes any attribute on that element an error. Names are compared as qualified
// names, so a prefixed name never matches.
bool Parser::checkAttributes(const QXmlStreamAttributes& attrs, Names known)
{
    if (m_newerMinor)
        return true;
    for (const QXmlStreamAttribute& a : attrs) {
        const QStringView name = a.qualifiedName();
        bool found = false;
        for (QLatin1StringView k : known) {
            if (name == k) {
                found = true;
                break;
            }
        }
        if (!found) {
            return fail(
                QStringLiteral("неизвестный атрибут «%1» у элемента «%2»").arg(name, m_xml.qualifiedName()));
        }
    }
    return true;
}

// Called before an element's content is parsed, so the limit stops the walk as soon as it is
// exceeded.
bool Parser::countNode()
{
    if (++m_nodes > F::maxNodes)
        return fail(QStringLiteral("в документе больше %1 элементов").arg(F::maxNodes));
    return true;
}

// An absent attribute leaves out untouched, keeping the caller's preset default; one that is
// present but unparsable fails. numberAttr, colorAttr and borderAttr follow the same pattern.
bool Parser::intAttr(const QXmlStreamAttributes& a, QLatin1StringView name, int& out)
{
    const QXmlStreamAttribute* attr = findAttr(a, name);
    if (!attr)
        return true;
    const auto v = F::integerFromString(attr->value());
    if (!v)
        return fail(QStringLiteral("недопустимое число в атрибуте «%1»").arg(name));
    out = *v;
    return true;
}

bool Parser::numberAttr(const QXmlStreamAttributes& a, QLatin1StringView name, double& out)
{
    const QXmlStreamAttribute* attr = findAttr(a, name);
    if (!attr)
        return true;
    const auto v = F::numberFromString(attr->value());
    if (!v)
        return fail(QStringLiteral("недопустимое число в атрибуте «%1»").arg(name));
    out = *v;
    return true;
}

bool Parser::flagAttr(const QXmlStreamAttributes& a, QLatin1StringView name, bool& out)
{
    const QXmlStreamAttribute* attr = findAttr(a, name);
    if (!attr)
        return true;
    const QStringView v = attr->value();
    // Only the exact strings 1 and 0 are accepted; true or a padded " 1" fails.
    if (v == u"1")
        out = true;
    else if (v == u"0")
        out = false;
    else
        return fail(QStringLiteral("атрибут «%1» должен быть 0 или 1").arg(name));
    return true;
}

bool Parser::colorAttr(const QXmlStreamAttributes& a, QLatin1StringView name, QColor& out)
{
    const QXmlStreamAttribute* attr = findAttr(a, name);
    if (!attr)
        return true;
    const auto v = F::colorFromString(attr->value());
    if (!v)
        return fail(QStringLiteral("недопустимый цвет в атрибуте «%1»").arg(name));
    out = *v;
    return true;
}

bool Parser::borderAttr(const QXmlStreamAttributes& a, QLatin1StringView name, BorderSide& out, bool* present)
{
    const QXmlStreamAttribute* attr = findAttr(a, name);
    if (!attr)
        return true;
    const auto v = F::borderFromString(attr->value());
    if (!v)
        return fail(QStringLiteral("недопустимая рамка в атрибуте «%1»").arg(name));
    out = *v;
    // present is only ever set, never cleared, so several calls can share one flag, as parseCell
    // does for hasBorders.
    if (present)
        *present = true;
    return true;
}

void Parser::stringAttr(const QXmlStreamAttributes& a, QLatin1StringView name, QString& out)
{
    // Cannot fail: any value is taken as it stands, and absence keeps the default.
    if (const QXmlStreamAttribute* attr = findAttr(a, name))
        out = attr->value().toString();
}

template <typename Enum, typename ParseFn>
bool Parser::enumAttr(const QXmlStreamAttributes& a, QLatin1StringView name, ParseFn parse, Enum& out)
{
    const QXmlStreamAttribute* attr = findAttr(a, name);
    if (!attr)
        return true;
    if (const std::optional<Enum> v = parse(attr->value())) {
        out = *v;
        return true;
    }
    // A newer minor version may add values; they fall back to the default.
    if (m_newerMinor)
        return true;
    return fail(QStringLiteral("недопустимое значение атрибута «%1»").arg(name));
}

bool Parser::parse(Document& out)
{
    // Blank text, comments and processing instructions before the root are skipped. The break from
    // the switch then leaves the loop with the reader on the root's start tag.
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            continue;
        case QXmlStreamReader::Characters:
            if (m_xml.isWhitespace())
                continue;
            return fail(QStringLiteral("текст вне документа"));
        case QXmlStreamReader::DTD:
            return fail(QStringLiteral("описания типа документа (DTD) не допускаются"));
        case QXmlStreamReader::StartElement:
            break;
        case QXmlStreamReader::Invalid:
            return xmlFail();
        default:
            return fail(QStringLiteral("нарушена структура документа"));
        }
        break;
    }
    // Parsed into a local Document so out stays untouched on any failure.
    Document doc;
    if (!parseRoot(doc))
        return false;
    // Only comments and blanks may follow the root element.
    while (!m_xml.atEnd()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::Invalid:
            return xmlFail();
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EndDocument:
            break;
        default:
            return fail(QStringLiteral("лишнее содержимое после документа"));
        }
    }
    out = std::move(doc);
    return true;
}

bool Parser::parseRoot(Document& doc)
{
    if (m_xml.qualifiedName() != F::rootElement)
        return fail(
            QStringLiteral("это не документ редактора (корневой элемент «%1»)").arg(m_xml.qualifiedName()));
    const QXmlStreamAttributes attrs = m_xml.attributes();
    // The version is split at the first dot, and dot > 0 rejects a missing or leading dot: "2.5"
    // gives 2 and 5, while "2" and ".5" fail.
    const QStringView version = attrs.value(QLatin1StringView("version"));
    const qsizetype dot = version.indexOf(u'.');
    const auto major = dot > 0 ? F::integerFromString(version.left(dot)) : std::nullopt;
    const auto minor = dot > 0 ? F::integerFromString(version.mid(dot + 1)) : std::nullopt;
    if (!major || !minor || *major < 1 || *minor < 0)
        return fail(QStringLiteral("неизвестная версия формата «%1»").arg(version));
    // A newer major version sets m_error directly, so no position is appended; versionRefused lets
    // read() show the message without the damaged-document prefix.
    if (*major > F::majorVersion) {
        m_versionRefused = true;
        m_error = QStringLiteral("Документ создан более новой версией программы (формат %1) и не может быть "
                                 "открыт. Обновите программу.")
                      .arg(version);
        return false;
    }
    // Set before the root's attributes are checked, so under a newer minor version even unknown
    // root attributes are tolerated.
    m_newerMinor = *major == F::majorVersion && *minor > F::minorVersion;
    if (!checkAttributes(attrs, {QLatin1StringView("version")}))
        return false;

    // Reset to a default-constructed StyleTables before the file's entries are appended.
    doc.styles = StyleTables{};
    bool seenText = false, seenPara = false, seenLists = false, seenBody = false;
    for (;;) {
        const Next n = next();
        if (n == Next::Fail)
            return false;
        if (n == Next::End)
            break;
        const QStringView name = m_xml.qualifiedName();
        // The seen pointer both identifies the section and rejects a second copy of it.
        // list-styles is optional; the other three are required after the loop.
        bool* seen = name == u"text-styles"   ? &seenText
                     : name == u"para-styles" ? &seenPara
                     : name == u"list-styles" ? &seenLists
                     : name == u"body"        ? &seenBody
                                              : nullptr;
        if (!seen) {
            if (!unknownElement())
                return false;
            continue;
        }
        if (*seen)
            return fail(QStringLiteral("повторный элемент «%1»").arg(name));
        *seen = true;
        // Body attributes are checked here because parseBody is shared with cells, whose
        // attributes parseCell checks itself.
        const bool ok = seen == &seenText    ? parseTextStyles(doc.styles.text)
                        : seen == &seenPara  ? parseParaStyles(doc.styles.para)
                        : seen == &seenLists ? parseListStyles(doc.styles.lists)
                                             : checkAttributes(m_xml.attributes(), {}) && parseBody(doc.body);
        if (!ok)
            return false;
    }
    if (!seenText || !seenPara || !seenBody) {
        const QString missing = !seenText   ? QStringLiteral("text-styles")
                                : !seenPara ? QStringLiteral("para-styles")
                                            : QStringLiteral("body");
        return fail(QStringLiteral("нет элемента «%1»").arg(missing));
    }
    return true;
}

bool Parser::parseTextStyles(std::vector<TextStyle>& out)
{
    if (!checkAttributes(m_xml.attributes(), {}))
        return false;
    for (;;) {
        const Next n = next();
        if (n != Next::Child)
            return n == Next::End;
        if (m_xml.qualifiedName() != u"text-style") {
            if (!unknownElement())
                return false;
            continue;
        }
        if (!countNode())
            return false;
        // Checked before appending, so a table never holds more than maxStylesPerTable entries.
        if (out.size() >= std::size_t(F::maxStylesPerTable))
            return fail(QStringLiteral("стилей текста больше %1").arg(F::maxStylesPerTable));
        const QXmlStreamAttributes a = m_xml.attributes();
        // The defaults of the format, fixed whatever the model's defaults become.
        TextStyle s;
        s.name.clear();
        s.family = QStringLiteral("Arial");
        s.sizePt = 10;
        s.color = QColor(Qt::black);
        s.background = QColor();
        s.script = ScriptPosition::Normal;
        s.charset = 1;
        stringAttr(a, QLatin1StringView("name"), s.name);
        stringAttr(a, QLatin1StringView("family"), s.family);
        // The chain stops at the first failing step. expectEmpty comes last and consumes the end
        // tag, so on success the reader is past this text-style.
        if (!checkAttributes(
                a, {QLatin1StringView("name"), QLatin1StringView("family"), QLatin1StringView("size"),
                    QLatin1StringView("bold"), QLatin1StringView("italic"), QLatin1StringView("underline"),
                    QLatin1StringView("strike"), QLatin1StringView("color"), QLatin1StringView("background"),
                    QLatin1StringView("script"), QLatin1StringView("charset")}) ||
            !numberAttr(a, QLatin1StringView("size"), s.sizePt) ||
            !flagAttr(a, QLatin1StringView("bold"), s.bold) ||
            !flagAttr(a, QLatin1StringView("italic"), s.italic) ||
            !flagAttr(a, QLatin1StringView("underline"), s.underline) ||
            !flagAttr(a, QLatin1StringView("strike"), s.strikeOut) ||
            !colorAttr(a, QLatin1StringView("color"), s.color) ||
            !colorAttr(a, QLatin1StringView("background"), s.background) ||
            !enumAttr(a, QLatin1StringView("script"), &F::scriptFromName, s.script) ||
            !intAttr(a, QLatin1StringView("charset"), s.charset) || !expectEmpty())
            return false;
        out.push_back(std::move(s));
    }
}

bool Parser::parseParaStyles(std::vector<ParaStyle>& out)
{
    if (!checkAttributes(m_xml.attributes(), {}))
        return false;
    for (;;) {
        const Next n = next();
        if (n != Next::Child)
            return n == Next::End;
        if (m_xml.qualifiedName() != u"para-style") {
            if (!unknownElement())
                return false;
            continue;
        }
        if (!countNode())
            return false;
        if (out.size() >= std::size_t(F::maxStylesPerTable))
            return fail(QStringLiteral("стилей абзаца больше %1").arg(F::maxStylesPerTable));
        const QXmlStreamAttributes a = m_xml.attributes();
        ParaStyle s;
        // Fixed defaults of the format again, set regardless of ParaStyle's own initialisers.
        s.name.clear();
        s.align = HAlign::Left;
        s.leftIndentPt = s.rightIndentPt = s.firstIndentPt = s.spaceBeforePt = s.spaceAfterPt = 0;
        s.lineSpacingPercent = 100;
        stringAttr(a, QLatin1StringView("name"), s.name);
        if (!checkAttributes(a, {QLatin1StringView("name"), QLatin1StringView("align"),
                                 QLatin1StringView("left-indent"), QLatin1StringView("right-indent"),
                                 QLatin1StringView("first-indent"), QLatin1StringView("space-before"),
                                 QLatin1StringView("space-after"), QLatin1StringView("line-spacing")}) ||
            !enumAttr(a, QLatin1StringView("align"), &F::alignFromName, s.align) ||
            !numberAttr(a, QLatin1StringView("left-indent"), s.leftIndentPt) ||
            !numberAttr(a, QLatin1StringView("right-indent"), s.rightIndentPt) ||
            !numberAttr(a, QLatin1StringView("first-indent"), s.firstIndentPt) ||
            !numberAttr(a, QLatin1StringView("space-before"), s.spaceBeforePt) ||
            !numberAttr(a, QLatin1StringView("space-after"), s.spaceAfterPt) ||
            !intAttr(a, QLatin1StringView("line-spacing"), s.lineSpacingPercent) || !expectEmpty())
            return false;
        out.push_back(std::move(s));
    }
}

bool Parser::parseListStyles(std::vector<ListStyle>& out)
{
    if (!checkAttributes(m_xml.attributes(), {}))
        return false;
    for (;;) {
        const Next n = next();
        if (n != Next::Child)
            return n == Next::End;
        if (m_xml.qualifiedName() != u"list-style") {
            if (!unknownElement())
                return false;
            continue;
        }
        if (!countNode())
            return false;
        if (out.size() >= std::size_t(F::maxStylesPerTable))
            return fail(QStringLiteral("стилей списка больше %1").arg(F::maxStylesPerTable));
        const QXmlStreamAttributes a = m_xml.attributes();
        ListStyle s;
        // Fixed format defaults, applied before the attributes override them.
        s.name.clear();
        s.kind = ListKind::Decimal;
        s.startFrom = 1;
        s.indentPt = 18;
        s.bullet = QStringLiteral("\u2022");
        s.suffix = QStringLiteral(".");
        stringAttr(a, QLatin1StringView("name"), s.name);
        stringAttr(a, QLatin1StringView("bullet"), s.bullet);
        stringAttr(a, QLatin1StringView("suffix"), s.suffix);
        if (!checkAttributes(a, {QLatin1StringView("name"), QLatin1StringView("kind"),
                                 QLatin1StringView("start"), QLatin1StringView("indent"),
                                 QLatin1StringView("bullet"), QLatin1StringView("suffix")}) ||
            !enumAttr(a, QLatin1StringView("kind"), &F::listKindFromName, s.kind) ||
            !intAttr(a, QLatin1StringView("start"), s.startFrom) ||
            !numberAttr(a, QLatin1StringView("indent"), s.indentPt) || !expectEmpty())
            return false;
        out.push_back(std::move(s));
    }
}

// Paragraphs and tables are appended in document order; an element with no children yields an
// empty body.
bool Parser::parseBody(Body& body)
{
    for (;;) {
        const Next n = next();
        if (n != Next::Child)
            return n == Next::End;
        const QStringView name = m_xml.qualifiedName();
        if (name == u"p") {
            if (!countNode())
                return false;
            Paragraph p;
            if (!parseParagraph(p))
                return false;
            body.push_back(std::move(p));
        } else if (name == u"table") {
            if (!countNode())
                return false;
            Table t;
            if (!parseTable(t))
                return false;
            body.push_back(std::move(t));
        } else if (!unknownElement()) {
            return false;
        }
    }
}

bool Parser::parseParagraph(Paragraph& p)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    // Absent attributes keep Paragraph's own defaults; indexes are read as plain integers here.
    if (!checkAttributes(a, {QLatin1StringView("style"), QLatin1StringView("list"),
                             QLatin1StringView("level"), QLatin1StringView("page-break")}) ||
        !intAttr(a, QLatin1StringView("style"), p.paraNo) ||
        !intAttr(a, QLatin1StringView("list"), p.listNo) ||
        !intAttr(a, QLatin1StringView("level"), p.listLevel) ||
        !flagAttr(a, QLatin1StringView("page-break"), p.pageBreakBefore))
        return false;
    for (;;) {
        const Next n = next();
        if (n != Next::Child)
            return n == Next::End;
        const QStringView name = m_xml.qualifiedName();
        if (name == u"t") {
            if (!countNode())
                return false;
            TextItem t;
            if (!parseText(t))
                return false;
            p.items.emplace_back(std::move(t));
        } else if (name == u"br") {
            if (!countNode())
                return false;
            LineBreakItem br;
            const QXmlStreamAttributes ba = m_xml.attributes();
            // A line break carries at most a style index and must have no content.
            if (!checkAttributes(ba, {QLatin1StringView("style")}) ||
                !intAttr(ba, QLatin1StringView("style"), br.styleNo) || !expectEmpty())
                return false;
            p.items.emplace_back(br);
        } else if (name == u"picture") {
            if (!countNode())
                return false;
            PictureItem pic;
            if (!parsePicture(pic))
                return false;
            p.items.emplace_back(std::move(pic));
        } else if (!unknownElement()) {
            return false;
        }
    }
}

// Text may arrive in several Characters events and is concatenated. Whitespace-only text is kept
// here, unlike between elements. Each u child appends one UTF-16 unit given in hex.
bool Parser::parseText(TextItem& t)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    stringAttr(a, QLatin1StringView("href"), t.href);
    if (!checkAttributes(
            a, {QLatin1StringView("style"), QLatin1StringView("href"), QLatin1StringView("protected")}) ||
        !intAttr(a, QLatin1StringView("style"), t.styleNo) ||
        !flagAttr(a, QLatin1StringView("protected"), t.protect))
        return false;
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::Characters:
            t.text += m_xml.text();
            break;
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::StartElement: {
            if (m_xml.qualifiedName() != u"u") {
                if (!unknownElement())
                    return false;
                break;
            }
            const QXmlStreamAttributes ua = m_xml.attributes();
            const QStringView code = ua.value(QLatin1StringView("c"));
            // One to four hex digits, so the value fits one UTF-16 unit: c="41" adds 0x41, while
            // an empty value, "12345" or "g" fails.
            bool ok = code.size() >= 1 && code.size() <= 4;
            const uint unit = ok ? code.toUInt(&ok, 16) : 0;
            // When checkAttributes fails it has already set its own message, which this later fail
            // call cannot overwrite.
            if (!ok || !checkAttributes(ua, {QLatin1StringView("c")}))
                return fail(QStringLiteral("недопустимый код знака"));
            t.text += QChar(char16_t(unit));
            if (!expectEmpty())
                return false;
            break;
        }
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("неизвестная сущность «%1»").arg(m_xml.name()));
        case QXmlStreamReader::Invalid:
            return xmlFail();
        default:
            return fail(QStringLiteral("нарушена структура документа"));
        }
    }
}

bool Parser::parsePicture(PictureItem& pic)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    stringAttr(a, QLatin1StringView("format"), pic.format);
    if (!checkAttributes(a, {QLatin1StringView("style"), QLatin1StringView("format"),
                             QLatin1StringView("width"), QLatin1StringView("height")}) ||
        !intAttr(a, QLatin1StringView("style"), pic.styleNo) ||
        !numberAttr(a, QLatin1StringView("width"), pic.widthPt) ||
        !numberAttr(a, QLatin1StringView("height"), pic.heightPt))
        return false;
    // Base64 is collected with whitespace removed, and the size test runs before each append, so
    // the buffer stops at kMaxBase64Chars.
    QByteArray base64;
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::Characters:
            for (QChar c : m_xml.text()) {
                if (c.isSpace())
                    continue;
                // A non-ASCII character reports damage; a further character once the buffer is
                // full reports the size limit.
                if (c.unicode() > 0x7f || base64.size() >= kMaxBase64Chars)
                    return fail(
                        c.unicode() > 0x7f
                            ? QStringLiteral("рисунок повреждён")
                            : QStringLiteral("рисунок больше %1 МБ").arg(F::maxPictureBytes / (1024 * 1024)));
                base64.append(char(c.unicode()));
            }
            break;
        case QXmlStreamReader::EndElement: {
            // Invalid characters or padding make decoding fail as a whole instead of being
            // skipped.
            auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return fail(QStringLiteral("рисунок повреждён"));
            pic.data = std::move(*decoded);
            return true;
        }
        case QXmlStreamReader::StartElement:
            if (!unknownElement())
                return false;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("неизвестная сущность «%1»").arg(m_xml.name()));
        case QXmlStreamReader::Invalid:
            return xmlFail();
        default:
            return fail(QStringLiteral("нарушена структура документа"));
        }
    }
}

bool Parser::parseTable(Table& t)
{
    // Each table nested inside a cell raises the depth by one; it is lowered only on a successful
    // return, since any failure ends the whole parse.
    if (++m_tableDepth > F::maxTableDepth)
        return fail(QStringLiteral("таблицы вложены глубже %1 уровней").arg(F::maxTableDepth));
    const QXmlStreamAttributes a = m_xml.attributes();
    // rows and cols are required; their absence fails before any other attribute is read.
    if (!a.hasAttribute(QLatin1StringView("rows")) || !a.hasAttribute(QLatin1StringView("cols")))
        return fail(QStringLiteral("у таблицы не указан размер"));
    // Reset to an invalid QColor, so a missing background attribute leaves none whatever Table's
    // default is.
    t.background = QColor();
    if (!checkAttributes(a, {QLatin1StringView("rows"), QLatin1StringView("cols"),
                             QLatin1StringView("header-rows"), QLatin1StringView("padding"),
                             QLatin1StringView("background"), QLatin1StringView("border"),
                             QLatin1StringView("cell-border"), QLatin1StringView("page-break")}) ||
        !intAttr(a, QLatin1StringView("rows"), t.rows) || !intAttr(a, QLatin1StringView("cols"), t.cols) ||
        !intAttr(a, QLatin1StringView("header-rows"), t.headerRows) ||
        !numberAttr(a, QLatin1StringView("padding"), t.cellPaddingPt) ||
        !colorAttr(a, QLatin1StringView("background"), t.background) ||
        !borderAttr(a, QLatin1StringView("border"), t.outerBorder) ||
        !borderAttr(a, QLatin1StringView("cell-border"), t.cellBorder) ||
        !flagAttr(a, QLatin1StringView("page-break"), t.pageBreakBefore))
        return false;
    // The size is checked before reserve, so the allocation is bounded by the format's limit.
    if (!F::tableSizeAllowed(t.rows, t.cols))
        return fail(QStringLiteral("недопустимый размер таблицы %1 × %2").arg(t.rows).arg(t.cols));
    t.cells.reserve(std::size_t(t.rows) * std::size_t(t.cols));
    int rowsRead = 0;
    for (;;) {
        const Next n = next();
        if (n == Next::Fail)
            return false;
        if (n == Next::End)
            break;
        const QStringView name = m_xml.qualifiedName();
        if (name == u"column") {
            // Column elements must all come before the first row and may not exceed cols: with
            // cols=3, a fourth column fails.
            if (rowsRead > 0 || t.columnWidthsPt.size() >= std::size_t(t.cols))
                return fail(QStringLiteral("лишний столбец таблицы"));
            const QXmlStreamAttributes ca = m_xml.attributes();
            double width = 0;
            if (!ca.hasAttribute(QLatin1StringView("width")))
                return fail(QStringLiteral("у столбца не указана ширина"));
            if (!checkAttributes(ca, {QLatin1StringView("width")}) ||
                !numberAttr(ca, QLatin1StringView("width"), width) || !expectEmpty())
                return false;
            t.columnWidthsPt.push_back(width);
        } else if (name == u"row") {
            // Rows are capped while reading; the exact count is checked after the end tag. The row
            // index is passed only for messages.
            if (rowsRead >= t.rows)
                return fail(QStringLiteral("в таблице больше %1 строк").arg(t.rows));
            if (!checkAttributes(m_xml.attributes(), {}) || !parseRow(t, rowsRead))
                return false;
            ++rowsRead;
        } else if (!unknownElement()) {
            return false;
        }
    }
    // Exactly rows rows, each with exactly cols cells, so cells ends with rows × cols entries in
    // reading order, plus one width per column.
    if (rowsRead != t.rows)
        return fail(QStringLiteral("в таблице %1 строк вместо %2").arg(rowsRead).arg(t.rows));
    if (t.columnWidthsPt.size() != std::size_t(t.cols))
        return fail(QStringLiteral("ширины заданы не для всех столбцов"));
    --m_tableDepth;
    return true;
}

bool Parser::parseRow(Table& t, int row)
{
    int cellsRead = 0;
    for (;;) {
        const Next n = next();
        if (n == Next::Fail)
            return false;
        if (n == Next::End)
            break;
        if (m_xml.qualifiedName() != u"cell") {
            if (!unknownElement())
                return false;
            continue;
        }
        // Checked before the cell is parsed, so an over-long row fails without growing cells past
        // what was reserved.
        if (cellsRead >= t.cols)
            return fail(QStringLiteral("в строке %1 больше %2 ячеек").arg(row + 1).arg(t.cols));
        if (!countNode())
            return false;
        Cell cell;
        if (!parseCell(cell))
            return false;
        t.cells.push_back(std::move(cell));
        ++cellsRead;
    }
    if (cellsRead != t.cols)
        return fail(QStringLiteral("в строке %1 ячеек %2 вместо %3").arg(row + 1).arg(cellsRead).arg(t.cols));
    return true;
}

bool Parser::parseCell(Cell& cell)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    // covered is read first because it changes the span defaults: a covered cell starts at spans
    // 0, which row-span and col-span can still override.
    if (!flagAttr(a, QLatin1StringView("covered"), cell.covered))
        return false;
    if (cell.covered)
        cell.rowSpan = cell.colSpan = 0;
    if (!checkAttributes(a, {QLatin1StringView("covered"), QLatin1StringView("row-span"),
                             QLatin1StringView("col-span"), QLatin1StringView("valign"),
                             QLatin1StringView("background"), QLatin1StringView("border-left"),
                             QLatin1StringView("border-top"), QLatin1StringView("border-right"),
                             QLatin1StringView("border-bottom")}) ||
        !intAttr(a, QLatin1StringView("row-span"), cell.rowSpan) ||
        !intAttr(a, QLatin1StringView("col-span"), cell.colSpan) ||
        !enumAttr(a, QLatin1StringView("valign"), &F::valignFromName, cell.valign) ||
        !colorAttr(a, QLatin1StringView("background"), cell.background) ||
        !borderAttr(a, QLatin1StringView("border-left"), cell.borders.left, &cell.hasBorders) ||
        !borderAttr(a, QLatin1StringView("border-top"), cell.borders.top, &cell.hasBorders) ||
        !borderAttr(a, QLatin1StringView("border-right"), cell.borders.right, &cell.hasBorders) ||
        !borderAttr(a, QLatin1StringView("border-bottom"), cell.borders.bottom, &cell.hasBorders))
        return false;
    // Cells reuse parseBody, so tables nest through cells, bounded by maxTableDepth.
    return parseBody(cell.body);
}

// Reads the whole device, refusing more than the format allows.
bool readBounded(QIODevice* device, QByteArray& out, QString& error)
{
    if (!device || !device->isReadable()) {
        error = QStringLiteral("Документ не может быть прочитан: файл не открыт для чтения.");
        return false;
    }
    const QString tooBig =
        QStringLiteral("Документ слишком велик: больше %1 МБ.").arg(F::maxDocumentBytes / (1024 * 1024));
    // For a random-access device the remaining size is checked before any read.
    if (!device->isSequential() && device->size() - device->pos() > F::maxDocumentBytes) {
        error = tooBig;
        return false;
    }
    for (;;) {
        // Asks for at most 1 MiB and never more than one byte past the limit. When out already
        // holds exactly the limit, room is 1, and reading that byte trips the size check.
        const qint64 room = F::maxDocumentBytes + 1 - out.size();
        const QByteArray chunk = device->read(qMin<qint64>(room, 1 << 20));
        if (chunk.isEmpty()) {
            // An empty read ends the loop at end of data, on a random-access device, or when a
            // sequential device delivers nothing within 30 s; the last case counts as end of
            // input, not an error.
            if (device->atEnd() || !device->isSequential() || !device->waitForReadyRead(30000))
                break;
            continue;
        }
        out.append(chunk);
        if (out.size() > F::maxDocumentBytes) {
            error = tooBig;
            return false;
        }
    }
    return true;
}

} // namespace

// m_error is cleared first so a message from readBounded is the one that stands.
bool DocumentReader::read(QIODevice* device, Document& doc)
{
    m_error.clear();
    QByteArray bytes;
    if (!readBounded(device, bytes, m_error))
        return false;
    return read(bytes, doc);
}

bool DocumentReader::read(const QByteArray& bytes, Document& doc)
{
    m_error.clear();
    const QString damaged = QStringLiteral("Документ повреждён: ");
    // Checked again because this overload can be called directly with any array.
    if (bytes.size() > F::maxDocumentBytes) {
        m_error =
            QStringLiteral("Документ слишком велик: больше %1 МБ.").arg(F::maxDocumentBytes / (1024 * 1024));
        return false;
    }
    // Empty or all-blank input is reported as an empty file rather than as an XML error.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return QChar::isSpace(uchar(c)); })) {
        m_error = damaged + QStringLiteral("файл пуст.");
        return false;
    }
    Parser parser(bytes);
    Document parsed;
    if (!parser.parse(parsed)) {
        // A version refusal stands alone; other parser errors get the damaged-document prefix and
        // a closing full stop.
        m_error = parser.versionRefused() ? parser.error() : damaged + parser.error() + QLatin1Char('.');
        return false;
    }
    DocumentValidator validator;
    // Validation runs on the parsed copy, and doc is assigned only when it passes, so the caller's
    // document is unchanged on any failure.
    if (!validator.validate(parsed)) {
        m_error = damaged + validator.errorString() + QLatin1Char('.');
        return false;
    }
    doc = std::move(parsed);
    return true;
}

} // namespace rt
