/*
 * Loads a document from a device or a byte array in three stages: a size-bounded read of the
 * bytes, a Parser that walks the XML element by element with QXmlStreamReader, and
 * DocumentValidator, which checks what the parsed values mean. Every Parser method returns false
 * at the first error. fail() keeps only that first message, together with its line and column. A
 * file with a newer major version is refused with its own message. A newer minor version makes the
 * parser skip unknown elements, attributes and enum values instead of refusing them. The caller's
 * document is replaced only after all stages succeed.
 */
#include "richtext/formats/DocumentReader.h"

#include "richtext/formats/DocumentFormat.h"
#include "richtext/formats/DocumentValidator.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace rt {

namespace {

using F = DocumentFormat;
using namespace Qt::StringLiterals;
using Names = std::initializer_list<QLatin1StringView>;

// Base64 text of the largest picture allowed, rounded up.
constexpr qsizetype kMaxBase64Chars = (qsizetype(F::maxPictureBytes) + 2) / 3 * 4;

// One pass over the attributes, where hasAttribute() and value() would make two.
const QXmlStreamAttribute* findAttr(const QXmlStreamAttributes& attrs, QLatin1StringView name)
{
    // The returned pointer points into `attrs` and is valid only while that container exists.
    for (const QXmlStreamAttribute& a : attrs) {
        if (a.qualifiedName() == name)
            return &a;
    }
    return nullptr;
}

// A name or value from the input as shown in a message: never a whole
// oversized attribute.
QString shown(QStringView text)
{
    // Example: a 100-character value is shown as its first 40 characters followed by an ellipsis.
    constexpr qsizetype kMax = 40;
    return text.size() <= kMax ? text.toString() : text.left(kMax).toString() + QChar(0x2026);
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
    // The result of next(): a child element has started, the current element has ended, or reading
    // failed and the error is already recorded.
    enum class Next { Child, End, Fail };

    Next next();
    bool fail(const QString& what);
    bool xmlFail();
    bool unknownElement();
    template <typename OnChild> bool forEachChild(const OnChild& onChild);
    bool expectEmpty();
    template <typename T, typename Container> bool addNode(Container& out, bool (Parser::*parse)(T&));
    bool checkAttributes(const QXmlStreamAttributes& attrs, Names known);
    bool countNode();

    template <typename T, typename Decode>
    bool typedAttr(const QXmlStreamAttributes& a, QLatin1StringView name, const Decode& decode, T& out,
                   const QString& message);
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
    bool parseStyles(StyleTables& styles, QStringView group);
    template <typename Style, typename ReadOne>
    bool parseStyleTable(std::vector<Style>& out, QLatin1StringView element, const QString& kind,
                         const ReadOne& readOne);
    bool parseBody(Body& body);
    bool parseParagraph(Paragraph& p);
    template <typename OnText, typename OnChild>
    bool readContent(const OnText& onText, const OnChild& onChild);
    bool parseText(TextItem& t);
    bool parseLineBreak(LineBreakItem& br);
    bool parsePicture(PictureItem& pic);
    bool parseTable(Table& t);
    bool parseRow(Table& t, int row);
    bool parseCell(Cell& cell);

    QXmlStreamReader m_xml;
    QString m_error;
    bool m_versionRefused = false;
    bool m_newerMinor = false; // unknown parts are skipped, not refused
    // Counts styles, paragraphs, tables, text items, breaks, pictures and cells read so far;
    // countNode() checks it against maxNodes.
    qint64 m_nodes = 0;
    // The number of tables enclosing the current position; parseTable raises it before reading any
    // of its cells.
    int m_tableDepth = 0;
};

bool Parser::fail(const QString& what)
{
    // Only the first message is kept, so later calls made while the failure unwinds cannot replace
    // the position of the cause. Returning false lets callers write `return fail(...)`.
    if (m_error.isEmpty()) {
        m_error =
            what +
            QStringLiteral(" (строка %1, столбец %2)").arg(m_xml.lineNumber()).arg(m_xml.columnNumber());
    }
    return false;
}

bool Parser::xmlFail()
{
    // A truncated file gets its own message, separate from other XML errors.
    if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(QStringLiteral("документ обрывается"));
    return fail(QStringLiteral("нарушена разметка XML"));
}

// Moves to the next child element of the current element, or to its end.
Parser::Next Parser::next()
{
    // Whitespace, comments and processing instructions are passed over. Only an element start or
    // end ends the loop normally.
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            return Next::Child;
        case QXmlStreamReader::EndElement:
            return Next::End;
        case QXmlStreamReader::Characters:
            // Whitespace between elements is only layout. Any other text is allowed only inside
            // <t> and <picture>, which read it through readContent.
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
        // QXmlStreamReader reports an entity it cannot resolve as EntityReference. The format
        // defines no entities, so any such reference is an error.
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("неизвестная сущность «%1»").arg(shown(m_xml.name())));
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

bool Parser::unknownElement()
{
    // Within the known version an unknown element is an error. With a newer minor version the
    // element and all its children are skipped, so the rest of the file still loads.
    if (!m_newerMinor)
        return fail(QStringLiteral("неизвестный элемент «%1»").arg(shown(m_xml.qualifiedName())));
    m_xml.skipCurrentElement();
    // Skipping can itself run into malformed XML, which is reported like any other XML error.
    if (m_xml.hasError())
        return xmlFail();
    return true;
}

// Calls `onChild` with the name of each child element of the current
// element, which it must read to its end; stops at the current element's end.
template <typename OnChild> bool Parser::forEachChild(const OnChild& onChild)
{
    for (;;) {
        const Next n = next();
        // Returns true only when the end of the current element is reached. A Fail result, whose
        // error is already recorded, gives false.
        if (n != Next::Child)
            return n == Next::End;
        if (!onChild(m_xml.qualifiedName()))
            return false;
    }
}

bool Parser::expectEmpty()
{
    // The current element may hold no known children; with a newer minor version unknown ones are
    // skipped.
    return forEachChild([this](QStringView) { return unknownElement(); });
}

// Counts a part of the document, reads it with `parse` and appends it.
template <typename T, typename Container> bool Parser::addNode(Container& out, bool (Parser::*parse)(T&))
{
    // The node is counted before it is parsed, so the limit also applies to an element that is
    // only partly read. It is appended only after a successful parse.
    T node;
    if (!countNode() || !(this->*parse)(node))
        return false;
    out.push_back(std::move(node));
    return true;
}

bool Parser::checkAttributes(const QXmlStreamAttributes& attrs, Names known)
{
    // With a newer minor version any attribute name is accepted, since it may belong to that
    // version.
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
            return fail(QStringLiteral("неизвестный атрибут «%1» у элемента «%2»")
                            .arg(shown(name), shown(m_xml.qualifiedName())));
        }
    }
    return true;
}

bool Parser::countNode()
{
    // The counter is raised first, so the 500001st node fails.
    if (++m_nodes > F::maxNodes)
        return fail(QStringLiteral("в документе больше %1 элементов").arg(F::maxNodes));
    return true;
}

// Reads attribute `name` through `decode` (text to std::optional<T>); an
// absent attribute leaves `out` as it is, a malformed one fails with
// `message` (its %1 is the attribute's name).
template <typename T, typename Decode>
bool Parser::typedAttr(const QXmlStreamAttributes& a, QLatin1StringView name, const Decode& decode, T& out,
                       const QString& message)
{
    const QXmlStreamAttribute* attr = findAttr(a, name);
    // An absent attribute leaves `out` unchanged, so the value the caller set before the call acts
    // as the default.
    if (!attr)
        return true;
    const std::optional<T> v = decode(attr->value());
    // `message` carries %1, which is filled with the attribute's name.
    if (!v)
        return fail(message.arg(name));
    out = *v;
    return true;
}

bool Parser::intAttr(const QXmlStreamAttributes& a, QLatin1StringView name, int& out)
{
    // integerFromString accepts only digits with an optional leading minus, so "+5" and " 5" are
    // refused here.
    return typedAttr(a, name, &F::integerFromString, out,
                     QStringLiteral("недопустимое число в атрибуте «%1»"));
}

bool Parser::numberAttr(const QXmlStreamAttributes& a, QLatin1StringView name, double& out)
{
    return typedAttr(a, name, &F::numberFromString, out,
                     QStringLiteral("недопустимое число в атрибуте «%1»"));
}

bool Parser::flagAttr(const QXmlStreamAttributes& a, QLatin1StringView name, bool& out)
{
    // Only "0" and "1" are accepted; "true" or "yes" fail with the attribute's own message.
    const auto decode = [](QStringView v) -> std::optional<bool> {
        if (v == u"1" || v == u"0")
            return v == u"1";
        return std::nullopt;
    };
    return typedAttr(a, name, decode, out, QStringLiteral("атрибут «%1» должен быть 0 или 1"));
}

bool Parser::colorAttr(const QXmlStreamAttributes& a, QLatin1StringView name, QColor& out)
{
    return typedAttr(a, name, &F::colorFromString, out, QStringLiteral("недопустимый цвет в атрибуте «%1»"));
}

bool Parser::borderAttr(const QXmlStreamAttributes& a, QLatin1StringView name, BorderSide& out, bool* present)
{
    // `present` is only ever set to true, never back to false. When several border attributes
    // share one flag, it ends true if any one of them appears.
    if (present && findAttr(a, name))
        *present = true;
    return typedAttr(a, name, &F::borderFromString, out,
                     QStringLiteral("недопустимая рамка в атрибуте «%1»"));
}

void Parser::stringAttr(const QXmlStreamAttributes& a, QLatin1StringView name, QString& out)
{
    // Any text is taken as it is; an absent attribute leaves `out` unchanged.
    if (const QXmlStreamAttribute* attr = findAttr(a, name))
        out = attr->value().toString();
}

template <typename Enum, typename ParseFn>
bool Parser::enumAttr(const QXmlStreamAttributes& a, QLatin1StringView name, ParseFn parse, Enum& out)
{
    // A newer minor version may add values; they fall back to the default.
    const auto decode = [&](QStringView v) -> std::optional<Enum> {
        const std::optional<Enum> e = parse(v);
        // Example: align="distributed" fails in the known version. With a newer minor version it
        // keeps the current value of `out`, the default set before the call.
        return (e || !m_newerMinor) ? e : std::optional<Enum>(out);
    };
    return typedAttr(a, name, decode, out, QStringLiteral("недопустимое значение атрибута «%1»"));
}

bool Parser::parse(Document& out)
{
    // Skips the XML declaration, comments, processing instructions and blank text until the root
    // element starts.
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
    // Parsed into a local document, so `out` stays untouched when parsing fails.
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
    // Reached only when the root and everything after it were read without error.
    out = std::move(doc);
    return true;
}

bool Parser::parseRoot(Document& doc)
{
    // Any other root name means the file is not a document of this format.
    if (m_xml.qualifiedName() != F::rootElement)
        return fail(QStringLiteral("это не документ редактора (корневой элемент «%1»)")
                        .arg(shown(m_xml.qualifiedName())));
    const QXmlStreamAttributes attrs = m_xml.attributes();
    const QStringView version = attrs.value("version"_L1);
    // The version is split at the first dot: "1.1" gives major 1 and minor 1.
    const qsizetype dot = version.indexOf(u'.');
    const auto major = dot > 0 ? F::integerFromString(version.left(dot)) : std::nullopt;
    const auto minor = dot > 0 ? F::integerFromString(version.mid(dot + 1)) : std::nullopt;
    // "1", ".1" and "1.x" fail here, and so does "0.9", because the major version must be at least
    // 1.
    if (!major || !minor || *major < 1 || *minor < 0)
        return fail(QStringLiteral("неизвестная версия формата «%1»").arg(shown(version)));
    // A newer major version is refused outright. The message is stored directly, not through
    // fail(), so it carries no position, and versionRefused() lets read() show it without the
    // damage prefix.
    if (*major > F::majorVersion) {
        m_versionRefused = true;
        m_error = QStringLiteral("Документ создан более новой версией программы (формат %1) и не может быть "
                                 "открыт. Обновите программу.")
                      .arg(shown(version));
        return false;
    }
    // Only a newer minor version of the same major turns on lenient reading: "1.3" sets it, "1.0"
    // does not.
    m_newerMinor = *major == F::majorVersion && *minor > F::minorVersion;
    // This check runs after m_newerMinor is set, so a newer file may carry extra root attributes.
    if (!checkAttributes(attrs, {"version"_L1}))
        return false;

    // Cleared so that the document holds only the styles read from the file, whatever a new
    // Document starts with.
    doc.styles = StyleTables{};
    bool seenText = false, seenPara = false, seenLists = false, seenBody = false;
    const bool ok = forEachChild([&](QStringView name) {
        // Each known child has a flag that records whether it was already seen; an unknown name
        // gives nullptr.
        bool* seen = name == u"text-styles"   ? &seenText
                     : name == u"para-styles" ? &seenPara
                     : name == u"list-styles" ? &seenLists
                     : name == u"body"        ? &seenBody
                                              : nullptr;
        if (!seen)
            return unknownElement();
        // Each group may appear only once; a second <body> would otherwise add to the first.
        if (*seen)
            return fail(QStringLiteral("повторный элемент «%1»").arg(name));
        *seen = true;
        // <body> takes no attributes. The style groups check their own attributes in
        // parseStyleTable.
        return seen == &seenBody ? checkAttributes(m_xml.attributes(), {}) && parseBody(doc.body)
                                 : parseStyles(doc.styles, name);
    });
    if (!ok)
        return false;
    // list-styles may be left out and then stays an empty table; the other three elements are
    // required.
    if (!seenText || !seenPara || !seenBody) {
        const QString missing = !seenText   ? QStringLiteral("text-styles")
                                : !seenPara ? QStringLiteral("para-styles")
                                            : QStringLiteral("body");
        return fail(QStringLiteral("нет элемента «%1»").arg(missing));
    }
    return true;
}

// The loop shared by the three style tables: `readOne` fills one style from
// its element's attributes, starting from the format's defaults.
template <typename Style, typename ReadOne>
bool Parser::parseStyleTable(std::vector<Style>& out, QLatin1StringView element, const QString& kind,
                             const ReadOne& readOne)
{
    // The table element itself takes no attributes.
    if (!checkAttributes(m_xml.attributes(), {}))
        return false;
    return forEachChild([&](QStringView name) {
        if (name != element)
            return unknownElement();
        // Every style counts toward the document's node limit as well as toward its own table's
        // limit.
        if (!countNode())
            return false;
        // Checked before the style is read, so a table never holds more than maxStylesPerTable
        // entries.
        if (out.size() >= std::size_t(F::maxStylesPerTable))
            return fail(QStringLiteral("стилей %1 больше %2").arg(kind).arg(F::maxStylesPerTable));
        Style s;
        // A style element must have no children; with a newer minor version unknown ones are
        // skipped.
        if (!readOne(m_xml.attributes(), s) || !expectEmpty())
            return false;
        out.push_back(std::move(s));
        return true;
    });
}

// The defaults below are the format's, fixed whatever the model's become.
bool Parser::parseStyles(StyleTables& styles, QStringView group)
{
    if (group == u"text-styles") {
        return parseStyleTable(
            styles.text, "text-style"_L1, QStringLiteral("текста"),
            [this](const QXmlStreamAttributes& a, TextStyle& s) {
                // Every field is set before reading, so an attribute left out means the value
                // given here.
                s.name.clear();
                s.family = QStringLiteral("Arial");
                s.sizePt = 10;
                s.bold = s.italic = s.underline = s.strikeOut = false;
                s.color = QColor(Qt::black);
                s.background = QColor();
                s.script = ScriptPosition::Normal;
                s.charset = 1;
                stringAttr(a, "name"_L1, s.name);
                stringAttr(a, "family"_L1, s.family);
                return checkAttributes(a, {"name"_L1, "family"_L1, "size"_L1, "bold"_L1, "italic"_L1,
                                           "underline"_L1, "strike"_L1, "color"_L1, "background"_L1,
                                           "script"_L1, "charset"_L1}) &&
                       numberAttr(a, "size"_L1, s.sizePt) && flagAttr(a, "bold"_L1, s.bold) &&
                       flagAttr(a, "italic"_L1, s.italic) && flagAttr(a, "underline"_L1, s.underline) &&
                       flagAttr(a, "strike"_L1, s.strikeOut) && colorAttr(a, "color"_L1, s.color) &&
                       colorAttr(a, "background"_L1, s.background) &&
                       enumAttr(a, "script"_L1, &F::scriptFromName, s.script) &&
                       intAttr(a, "charset"_L1, s.charset);
            });
    }
    if (group == u"para-styles") {
        return parseStyleTable(styles.para, "para-style"_L1, QStringLiteral("абзаца"),
                               [this](const QXmlStreamAttributes& a, ParaStyle& s) {
                                   s.name.clear();
                                   s.align = HAlign::Left;
                                   s.leftIndentPt = s.rightIndentPt = s.firstIndentPt = 0;
                                   s.spaceBeforePt = s.spaceAfterPt = 0;
                                   s.lineSpacingPercent = 100;
                                   stringAttr(a, "name"_L1, s.name);
                                   return checkAttributes(a, {"name"_L1, "align"_L1, "left-indent"_L1,
                                                              "right-indent"_L1, "first-indent"_L1,
                                                              "space-before"_L1, "space-after"_L1,
                                                              "line-spacing"_L1}) &&
                                          enumAttr(a, "align"_L1, &F::alignFromName, s.align) &&
                                          numberAttr(a, "left-indent"_L1, s.leftIndentPt) &&
                                          numberAttr(a, "right-indent"_L1, s.rightIndentPt) &&
                                          numberAttr(a, "first-indent"_L1, s.firstIndentPt) &&
                                          numberAttr(a, "space-before"_L1, s.spaceBeforePt) &&
                                          numberAttr(a, "space-after"_L1, s.spaceAfterPt) &&
                                          intAttr(a, "line-spacing"_L1, s.lineSpacingPercent);
                               });
    }
    // Every group name other than the two above reaches this branch; parseRoot passes only
    // "list-styles" here.
    return parseStyleTable(styles.lists, "list-style"_L1, QStringLiteral("списка"),
                           [this](const QXmlStreamAttributes& a, ListStyle& s) {
                               s.name.clear();
                               s.kind = ListKind::Decimal;
                               s.startFrom = 1;
                               s.indentPt = 18;
                               s.bullet = QStringLiteral("\u2022");
                               s.suffix = QStringLiteral(".");
                               stringAttr(a, "name"_L1, s.name);
                               stringAttr(a, "bullet"_L1, s.bullet);
                               stringAttr(a, "suffix"_L1, s.suffix);
                               return checkAttributes(a, {"name"_L1, "kind"_L1, "start"_L1, "indent"_L1,
                                                          "bullet"_L1, "suffix"_L1}) &&
                                      enumAttr(a, "kind"_L1, &F::listKindFromName, s.kind) &&
                                      intAttr(a, "start"_L1, s.startFrom) &&
                                      numberAttr(a, "indent"_L1, s.indentPt);
                           });
}

bool Parser::parseBody(Body& body)
{
    return forEachChild([&](QStringView name) {
        // A body holds paragraphs and tables in file order, each counted as a node.
        if (name == u"p")
            return addNode(body, &Parser::parseParagraph);
        if (name == u"table")
            return addNode(body, &Parser::parseTable);
        return unknownElement();
    });
}

bool Parser::parseParagraph(Paragraph& p)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    // The style and list numbers are only read as integers here; whether they refer to existing
    // styles is left to the validator.
    if (!checkAttributes(a, {"style"_L1, "list"_L1, "level"_L1, "page-break"_L1}) ||
        !intAttr(a, "style"_L1, p.paraNo) || !intAttr(a, "list"_L1, p.listNo) ||
        !intAttr(a, "level"_L1, p.listLevel) || !flagAttr(a, "page-break"_L1, p.pageBreakBefore))
        return false;
    return forEachChild([&](QStringView name) {
        if (name == u"t")
            return addNode(p.items, &Parser::parseText);
        if (name == u"br")
            return addNode(p.items, &Parser::parseLineBreak);
        if (name == u"picture")
            return addNode(p.items, &Parser::parsePicture);
        return unknownElement();
    });
}

bool Parser::parseLineBreak(LineBreakItem& br)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    // A line break carries at most a style and must be empty.
    return checkAttributes(a, {"style"_L1}) && intAttr(a, "style"_L1, br.styleNo) && expectEmpty();
}

// Reads the content of <t> or <picture> up to its end: `onText` takes each
// piece of character data, `onChild` each child element.
template <typename OnText, typename OnChild>
bool Parser::readContent(const OnText& onText, const OnChild& onChild)
{
    for (;;) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::Characters:
            // Character data may arrive in several pieces, e.g. before and after a child element,
            // and each piece is passed on in order.
            if (!onText(m_xml.text()))
                return false;
            break;
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::StartElement:
            if (!onChild())
                return false;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::EntityReference:
            // An unresolved entity inside text is refused in the same way as between elements.
            return fail(QStringLiteral("неизвестная сущность «%1»").arg(shown(m_xml.name())));
        case QXmlStreamReader::Invalid:
            return xmlFail();
        default:
            return fail(QStringLiteral("нарушена структура документа"));
        }
    }
}

bool Parser::parseText(TextItem& t)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    // href is read before the attribute check; if that check fails, the partly filled item is
    // dropped with the rest.
    stringAttr(a, "href"_L1, t.href);
    if (!checkAttributes(a, {"style"_L1, "href"_L1, "protected"_L1}) || !intAttr(a, "style"_L1, t.styleNo) ||
        !flagAttr(a, "protected"_L1, t.protect))
        return false;
    // Pieces are appended in document order, so text split around a <u/> element keeps its order.
    const auto onText = [&](QStringView text) {
        t.text += text;
        return true;
    };
    // <u c="hex"/> stands for one UTF-16 code unit that XML text cannot hold.
    const auto onChild = [&] {
        if (m_xml.qualifiedName() != u"u")
            return unknownElement();
        const QXmlStreamAttributes ua = m_xml.attributes();
        const QStringView code = ua.value("c"_L1);
        // One to four hex digits fit a single UTF-16 unit: c="9" gives a tab, U+0009. A longer
        // value, an empty one or non-hex digits fail.
        const bool hex = code.size() >= 1 && code.size() <= 4 &&
                         std::all_of(code.begin(), code.end(), [](QChar c) { return isxdigit(c.unicode()); });
        if (!hex || !checkAttributes(ua, {"c"_L1}))
            return fail(QStringLiteral("недопустимый код знака"));
        t.text += QChar(char16_t(code.toUInt(nullptr, 16)));
        // <u> must be empty.
        return expectEmpty();
    };
    return readContent(onText, onChild);
}

bool Parser::parsePicture(PictureItem& pic)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    stringAttr(a, "format"_L1, pic.format);
    if (!checkAttributes(a, {"style"_L1, "format"_L1, "width"_L1, "height"_L1}) ||
        !intAttr(a, "style"_L1, pic.styleNo) || !numberAttr(a, "width"_L1, pic.widthPt) ||
        !numberAttr(a, "height"_L1, pic.heightPt))
        return false;
    QByteArray base64;
    const auto onText = [&](QStringView text) {
        for (QChar c : text) {
            // Whitespace between base64 characters is skipped, so the data may be split over
            // several lines.
            if (c.isSpace())
                continue;
            // Base64 is pure ASCII, so any character above 0x7f is refused before it is narrowed
            // to char.
            if (c.unicode() > 0x7f)
                return fail(QStringLiteral("рисунок повреждён"));
            // Base64 needs 4 characters for each started group of 3 bytes, so the cap is (16777216
            // + 2) / 3 * 4 = 22369624 characters. The check happens before each append, so the
            // buffer never grows past it.
            if (base64.size() >= kMaxBase64Chars)
                return fail(QStringLiteral("рисунок больше %1 МБ").arg(F::maxPictureBytes / (1024 * 1024)));
            base64.append(char(c.unicode()));
        }
        return true;
    };
    // A picture may contain no child elements, apart from unknown ones skipped in a newer minor
    // version.
    if (!readContent(onText, [this] { return unknownElement(); }))
        return false;
    // AbortOnBase64DecodingErrors makes invalid characters or padding fail the decode instead of
    // being skipped.
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail(QStringLiteral("рисунок повреждён"));
    pic.data = std::move(*decoded);
    return true;
}

bool Parser::parseTable(Table& t)
{
    // The depth is raised before anything else is read, so a table nested 9 deep fails before any
    // of its cells is allocated.
    if (++m_tableDepth > F::maxTableDepth)
        return fail(QStringLiteral("таблицы вложены глубже %1 уровней").arg(F::maxTableDepth));
    const QXmlStreamAttributes a = m_xml.attributes();
    // Unlike the other attributes, rows and cols have no default and must be given.
    if (!a.hasAttribute("rows"_L1) || !a.hasAttribute("cols"_L1))
        return fail(QStringLiteral("у таблицы не указан размер"));
    // Reset so that a missing background attribute means no colour.
    t.background = QColor();
    if (!checkAttributes(a, {"rows"_L1, "cols"_L1, "header-rows"_L1, "padding"_L1, "background"_L1,
                             "border"_L1, "cell-border"_L1, "page-break"_L1, "fit-width"_L1}) ||
        !intAttr(a, "rows"_L1, t.rows) || !intAttr(a, "cols"_L1, t.cols) ||
        !intAttr(a, "header-rows"_L1, t.headerRows) || !numberAttr(a, "padding"_L1, t.cellPaddingPt) ||
        !colorAttr(a, "background"_L1, t.background) || !borderAttr(a, "border"_L1, t.outerBorder) ||
        !borderAttr(a, "cell-border"_L1, t.cellBorder) || !flagAttr(a, "page-break"_L1, t.pageBreakBefore) ||
        !flagAttr(a, "fit-width"_L1, t.fitToWidth))
        return false;
    // Checked before reserve(), so the reservation is never more than maxTableCells entries.
    if (!F::tableSizeAllowed(t.rows, t.cols))
        return fail(QStringLiteral("недопустимый размер таблицы %1 × %2").arg(t.rows).arg(t.cols));
    t.cells.reserve(std::size_t(t.rows) * std::size_t(t.cols));
    int rowsRead = 0;
    const bool ok = forEachChild([&](QStringView name) {
        if (name == u"column") {
            // All <column> elements must come before the first <row>, and there may be at most
            // `cols` of them.
            if (rowsRead > 0 || t.columnWidthsPt.size() >= std::size_t(t.cols))
                return fail(QStringLiteral("лишний столбец таблицы"));
            const QXmlStreamAttributes ca = m_xml.attributes();
            double width = 0;
            // A column's width has no default and must be given.
            if (!ca.hasAttribute("width"_L1))
                return fail(QStringLiteral("у столбца не указана ширина"));
            if (!checkAttributes(ca, {"width"_L1}) || !numberAttr(ca, "width"_L1, width) || !expectEmpty())
                return false;
            t.columnWidthsPt.push_back(width);
            return true;
        }
        if (name == u"row") {
            // Checked before the row is read, so t.cells never grows beyond rows * cols.
            if (rowsRead >= t.rows)
                return fail(QStringLiteral("в таблице больше %1 строк").arg(t.rows));
            if (!checkAttributes(m_xml.attributes(), {}) || !parseRow(t, rowsRead))
                return false;
            ++rowsRead;
            return true;
        }
        return unknownElement();
    });
    if (!ok)
        return false;
    // The row count must match exactly; fewer rows than declared are refused as well.
    if (rowsRead != t.rows)
        return fail(QStringLiteral("в таблице %1 строк вместо %2").arg(rowsRead).arg(t.rows));
    // Every column needs a width, given before the rows.
    if (t.columnWidthsPt.size() != std::size_t(t.cols))
        return fail(QStringLiteral("ширины заданы не для всех столбцов"));
    // Lowered only on success. A failed table ends the whole parse, so the depth is never read
    // again.
    --m_tableDepth;
    return true;
}

bool Parser::parseRow(Table& t, int row)
{
    // Cells are appended to the flat t.cells row by row, so cell (r, c) ends up at index r * cols
    // + c.
    int cellsRead = 0;
    const bool ok = forEachChild([&](QStringView name) {
        if (name != u"cell")
            return unknownElement();
        // Checked before the cell is read, so no row can add more than `cols` cells.
        if (cellsRead >= t.cols)
            return fail(QStringLiteral("в строке %1 больше %2 ячеек").arg(row + 1).arg(t.cols));
        ++cellsRead;
        // Each cell counts toward the node limit, and its body can hold nested tables.
        return addNode(t.cells, &Parser::parseCell);
    });
    if (!ok)
        return false;
    if (cellsRead != t.cols)
        return fail(QStringLiteral("в строке %1 ячеек %2 вместо %3").arg(row + 1).arg(cellsRead).arg(t.cols));
    return true;
}

bool Parser::parseCell(Cell& cell)
{
    const QXmlStreamAttributes a = m_xml.attributes();
    // covered is read first, so a covered cell's spans default to 0 before any row-span or
    // col-span attribute is read; e.g. covered="1" without spans gives 0 x 0.
    if (!flagAttr(a, "covered"_L1, cell.covered))
        return false;
    if (cell.covered)
        cell.rowSpan = cell.colSpan = 0;
    if (!checkAttributes(a, {"covered"_L1, "row-span"_L1, "col-span"_L1, "valign"_L1, "background"_L1,
                             "border-left"_L1, "border-top"_L1, "border-right"_L1, "border-bottom"_L1}) ||
        !intAttr(a, "row-span"_L1, cell.rowSpan) || !intAttr(a, "col-span"_L1, cell.colSpan) ||
        !enumAttr(a, "valign"_L1, &F::valignFromName, cell.valign) ||
        !colorAttr(a, "background"_L1, cell.background) ||
        !borderAttr(a, "border-left"_L1, cell.borders.left, &cell.hasBorders) ||
        !borderAttr(a, "border-top"_L1, cell.borders.top, &cell.hasBorders) ||
        !borderAttr(a, "border-right"_L1, cell.borders.right, &cell.hasBorders) ||
        !borderAttr(a, "border-bottom"_L1, cell.borders.bottom, &cell.hasBorders))
        return false;
    // A cell's content is parsed like the document body, so tables inside cells recurse through
    // parseTable.
    return parseBody(cell.body);
}

// Reads the whole device, refusing more than the format allows.
bool readBounded(QIODevice* device, QByteArray& out, QString& error)
{
    // A null device or one not open for reading is refused before any read is attempted.
    if (!device || !device->isReadable()) {
        error = QStringLiteral("Документ не может быть прочитан: файл не открыт для чтения.");
        return false;
    }
    const QString tooBig =
        QStringLiteral("Документ слишком велик: больше %1 МБ.").arg(F::maxDocumentBytes / (1024 * 1024));
    // For a random-access device the remaining size is known in advance, so an oversized file is
    // refused without reading it.
    if (!device->isSequential() && device->size() - device->pos() > F::maxDocumentBytes) {
        error = tooBig;
        return false;
    }
    for (;;) {
        // The room is one byte past the limit: a device holding exactly maxDocumentBytes reads
        // completely, while one more byte makes `out` exceed the limit. Each read asks for at most
        // 1 MiB.
        const qint64 room = F::maxDocumentBytes + 1 - out.size();
        const QByteArray chunk = device->read(qMin<qint64>(room, 1 << 20));
        if (chunk.isEmpty()) {
            // An empty read ends the loop at the end of data or on a random-access device. A
            // sequential device waits up to 30000 ms for more data, and an expired wait also ends
            // reading with what was already received.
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

bool DocumentReader::read(QIODevice* device, Document& doc)
{
    // The error is cleared so that a successful read leaves no message from an earlier call.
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
    // Checked again because the bytes may come straight from a caller rather than from
    // readBounded.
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
        // A refused newer version is shown as it is; every other parse error gets the damage
        // prefix and a closing full stop.
        m_error = parser.versionRefused() ? parser.error() : damaged + parser.error() + QLatin1Char('.');
        return false;
    }
    DocumentValidator validator;
    // Parsing checks only the syntax; style indexes, merged cells and value ranges are checked
    // here.
    if (!validator.validate(parsed)) {
        m_error = damaged + validator.errorString() + QLatin1Char('.');
        return false;
    }
    // `doc` is replaced only after both parsing and validation succeed, so on failure the caller's
    // document is unchanged.
    doc = std::move(parsed);
    return true;
}

} // namespace rt
