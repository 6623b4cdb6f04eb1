#pragma once

#include "richtext/model/Document.h"

#include <QString>

#include <vector>

namespace rt {

// Checks a document against the rules and limits of the file format: style
// indexes in range, tables whose merged blocks tile the grid, values within
// their documented bounds. The reader runs it on everything it parsed before
// handing the document over; the writer runs it before writing, so that a
// file it writes can always be read back.
class DocumentValidator
{
public:
    bool validate(const Document& doc);
    // What is wrong and where, in Russian, without a prefix; empty when valid.
    QString errorString() const { return m_error; }

private:
    bool checkStyles(const StyleTables& styles);
    bool checkBody(const Body& body, int depth);
    bool checkParagraph(const Paragraph& p);
    bool checkTable(const Table& t, int depth);
    bool checkGrid(const Table& t);
    bool countNode();
    bool fail(const QString& what);

    // One step of the path to the part being checked; turned into words
    // only when something is wrong, as checks run on every save.
    struct Where
    {
        enum Kind { TextStyle, ParaStyle, ListStyle, Block, Cell } kind;
        int a;
        int b = 0;
    };
    class Scope;

    const StyleTables* m_styles = nullptr;
    std::vector<Where> m_where;
    qint64 m_nodes = 0;
    QString m_error;
};

} // namespace rt
