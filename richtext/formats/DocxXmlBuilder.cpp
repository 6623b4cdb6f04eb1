/*
 * Builds one XML part as UTF-8 bytes in m_out, escaping and encoding every text and attribute
 * value itself in a single pass. open() writes the opening of a start tag and pushes the name on
 * the m_open stack, leaving the tag unfinished so attr() calls can extend it. The next open(),
 * text() or raw() finishes it with '>' through endStartTag(). close() pops the innermost name,
 * writing '/>' if nothing followed the start tag and a full end tag otherwise. take() hands over
 * the buffer once every element is closed; names are held as pointers until their close(), so they
 * must outlive it.
 */
#include "richtext/formats/DocxXmlBuilder.h"

namespace rt {

namespace {

enum class Context { Text, Attribute };

bool forbidden(char16_t c)
{
    // Control characters below U+0020 other than tab, LF and CR, and the two non-characters U+FFFE
    // and U+FFFF, are not allowed anywhere in an XML 1.0 document.
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xfffe || c == 0xffff;
}

// Escapes and encodes in one pass; drops what XML 1.0 cannot carry.
void appendEscaped(QByteArray& out, QStringView s, Context context)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    // Works on UTF-16 code units: ASCII is written as is or as an entity, two- and three-byte
    // UTF-8 sequences come from one unit, and a valid surrogate pair gives four bytes.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case u'<':
                out.append("&lt;", 4);
                break;
            case u'>':
                out.append("&gt;", 4);
                break;
            case u'&':
                out.append("&amp;", 5);
                break;
            // Attribute values are always delimited by double quotes here, so a quote needs
            // escaping only there; in text it is written literally.
            case u'"':
                if (context == Context::Attribute)
                    out.append("&quot;", 6);
                else
                    out.append('"');
                break;
            case u'\t':
            case u'\n':
            case u'\r':
                // In attributes these would be normalised to blanks by any reader.
                if (context == Context::Attribute)
                    out.append(c == u'\t' ? "&#9;" : c == u'\n' ? "&#10;" : "&#13;");
                else
                    out.append(char(c));
                break;
            // Any other ASCII passes unchanged unless it is a forbidden control character, which
            // is skipped silently.
            default:
                if (!forbidden(c))
                    out.append(char(c));
                break;
            }
        } else if (c < 0x800) {
            // Two-byte form for U+0080..U+07FF, e.g. U+00E9: 0xC0|(0xE9>>6) = 0xC3, then
            // 0x80|(0xE9&0x3F) = 0xA9.
            out.append(char(0xc0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3f)));
        } else if (QChar::isHighSurrogate(c)) {
            // A high surrogate counts only when a low one follows; then both units become one code
            // point and i skips the second. A lone high surrogate writes nothing.
            if (i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                const char32_t u = QChar::surrogateToUcs4(c, p[i + 1]);
                ++i;
                // Four-byte form, e.g. U+1F600 gives F0 9F 98 80.
                out.append(char(0xf0 | (u >> 18)));
                out.append(char(0x80 | ((u >> 12) & 0x3f)));
                out.append(char(0x80 | ((u >> 6) & 0x3f)));
                out.append(char(0x80 | (u & 0x3f)));
            }
        } else if (QChar::isLowSurrogate(c) || forbidden(c)) {
            // unpaired half of a pair, or a non-character: dropped
        } else {
            // Three-byte form for the rest of the BMP; surrogates and U+FFFE/U+FFFF never reach
            // this branch.
            out.append(char(0xe0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3f)));
            out.append(char(0x80 | (c & 0x3f)));
        }
    }
}

} // namespace

DocxXmlBuilder::DocxXmlBuilder()
{
    // Only a capacity hint for the element stack; nesting may go deeper.
    m_open.reserve(32);
}

void DocxXmlBuilder::declaration()
{
    m_out.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
}

void DocxXmlBuilder::endStartTag()
{
    // Does nothing when the tag is already finished, so consecutive pieces of content never add a
    // second '>'.
    if (m_startTagOpen) {
        m_out.append('>');
        m_startTagOpen = false;
    }
}

DocxXmlBuilder& DocxXmlBuilder::open(const char* name)
{
    endStartTag();
    m_out.append('<');
    m_out.append(name);
    m_open.push_back(name);
    // The tag stays open so attributes can follow; any child, text or raw markup finishes it
    // first.
    m_startTagOpen = true;
    return *this;
}

DocxXmlBuilder& DocxXmlBuilder::attr(const char* name, QStringView value)
{
    // An attribute may only come straight after open() or another attr(), while the start tag is
    // still unfinished.
    Q_ASSERT(m_startTagOpen);
    m_out.append(' ');
    m_out.append(name);
    m_out.append("=\"", 2);
    appendEscaped(m_out, value, Context::Attribute);
    m_out.append('"');
    return *this;
}

DocxXmlBuilder& DocxXmlBuilder::attr(const char* name, const char* value)
{
    // Converted to UTF-16 so the bytes are escaped like any other string value.
    return attr(name, QString::fromUtf8(value));
}

DocxXmlBuilder& DocxXmlBuilder::attr(const char* name, const QByteArray& value)
{
    // Only for values made here (numbers, colours, ASCII identifiers).
    Q_ASSERT(m_startTagOpen);
    m_out.append(' ');
    m_out.append(name);
    m_out.append("=\"", 2);
    m_out.append(value);
    m_out.append('"');
    return *this;
}

DocxXmlBuilder& DocxXmlBuilder::attr(const char* name, qint64 value)
{
    // Numbers contain only digits and a minus sign, so they take the unescaped path.
    return attr(name, QByteArray::number(value));
}

void DocxXmlBuilder::close()
{
    Q_ASSERT(!m_open.empty());
    // With assertions off, an unbalanced close() writes nothing rather than popping an empty
    // stack.
    if (m_open.empty())
        return;
    if (m_startTagOpen) {
        // Nothing was written since open(), so the element is self-closing, e.g. <w:b/>.
        m_out.append("/>", 2);
        m_startTagOpen = false;
    } else {
        m_out.append("</", 2);
        m_out.append(m_open.back());
        m_out.append('>');
    }
    m_open.pop_back();
}

void DocxXmlBuilder::empty(const char* name)
{
    open(name);
    close();
}

void DocxXmlBuilder::empty(const char* name, const char* attrName, const char* value)
{
    // The value goes through the QByteArray overload and is written without escaping, so it must
    // be markup-safe ASCII.
    open(name).attr(attrName, QByteArray(value));
    close();
}

void DocxXmlBuilder::empty(const char* name, const char* attrName, qint64 value)
{
    open(name).attr(attrName, value);
    close();
}

void DocxXmlBuilder::empty(const char* name, const char* attrName, QStringView value)
{
    open(name).attr(attrName, value);
    close();
}

void DocxXmlBuilder::empty(const char* name, const char* attrName, const QByteArray& value)
{
    open(name).attr(attrName, value);
    close();
}

void DocxXmlBuilder::text(QStringView text)
{
    endStartTag();
    // The start tag is finished even for empty text, so an element given text() is always written
    // with a separate end tag, never as <x/>.
    appendEscaped(m_out, text, Context::Text);
}

void DocxXmlBuilder::raw(const QByteArray& xml)
{
    endStartTag();
    // Only the pending start tag is finished; the element stack is untouched, so xml must be
    // balanced on its own.
    m_out.append(xml);
}

QByteArray DocxXmlBuilder::take()
{
    Q_ASSERT(m_open.empty());
    QByteArray out;
    // Swapping leaves m_out empty, so the builder can start a new part.
    out.swap(m_out);
    return out;
}

QString DocxXmlBuilder::cleanText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Applies the same dropping rules as appendEscaped but keeps UTF-16 and escapes nothing:
    // paired surrogates are copied together, while lone halves and forbidden units are left out.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out.append(text[i]);
                out.append(text[++i]);
            }
        } else if (!QChar::isLowSurrogate(c) && !forbidden(c)) {
            out.append(text[i]);
        }
    }
    return out;
}

bool DocxXmlBuilder::needsPreserve(QStringView text)
{
    if (text.isEmpty())
        return false;
    // A leading or trailing space, tab or no-break space, or two plain spaces in a row, counts: '
    // a' and 'a  b' need it, 'a b' does not, and inside the text only doubled plain spaces count,
    // so 'a\t\tb' does not.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\u00a0'; };
    if (blank(text.front()) || blank(text.back()))
        return true;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u' ' && text[i - 1] == u' ')
            return true;
    }
    return false;
}

} // namespace rt
