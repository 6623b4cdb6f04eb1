#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

namespace rt {

// Builds the UTF-8 XML text of one package part, fast and well-formed.
//
// Element and attribute names are string literals of the caller; every
// value and text goes through escaping, and characters that XML 1.0 cannot
// carry (control characters other than tab, line feed and carriage return,
// unpaired surrogates, U+FFFE and U+FFFF) are dropped, never written.
class DocxXmlBuilder
{
public:
    DocxXmlBuilder();

    // <?xml ... standalone="yes"?> and a line break.
    void declaration();

    // Starts an element; attributes may follow until content or close().
    DocxXmlBuilder& open(const char* name);
    DocxXmlBuilder& attr(const char* name, QStringView value);
    DocxXmlBuilder& attr(const char* name, const char* value);
    DocxXmlBuilder& attr(const char* name, const QByteArray& value);
    DocxXmlBuilder& attr(const char* name, qint64 value);
    DocxXmlBuilder& attr(const char* name, int value) { return attr(name, qint64(value)); }
    // Ends the innermost open element (as <x/> when it has no content).
    void close();
    // An element with one attribute and nothing inside.
    void empty(const char* name);
    void empty(const char* name, const char* attrName, const char* value);
    void empty(const char* name, const char* attrName, qint64 value);
    void empty(const char* name, const char* attrName, QStringView value);
    void empty(const char* name, const char* attrName, const QByteArray& value);

    // Character content.
    void text(QStringView text);
    // Markup made by another builder (complete elements).
    void raw(const QByteArray& xml);

    void reserve(qsizetype bytes) { m_out.reserve(bytes); }
    bool isEmpty() const { return m_out.isEmpty(); }
    QByteArray take();

    // The text with every character XML 1.0 forbids removed.
    static QString cleanText(QStringView text);
    // Whether the text needs xml:space="preserve" to keep its blanks.
    static bool needsPreserve(QStringView text);

private:
    void endStartTag();

    QByteArray m_out;
    std::vector<const char*> m_open;
    bool m_startTagOpen = false;
};

} // namespace rt
