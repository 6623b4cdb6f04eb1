#pragma once

#include "richtext/model/Document.h"

#include <QObject>
#include <QTextCharFormat>

#include <functional>

class QTextCursor;
class QTextDocument;

namespace rt {

// The live style tables of one editor: text, paragraph and list styles by
// index, with names. Indexes never move: styles are only appended or changed
// in place. Text in the editor's documents carries its style index in its
// format (see StyleFormats.h), so a style changed here is re-applied to every
// text that uses it, and formatting a selection maps each run to an equal
// style or appends a new one.
class StyleSheet : public QObject
{
    Q_OBJECT

public:
    explicit StyleSheet(QObject* parent = nullptr);

    const StyleTables& tables() const { return m_tables; }
    // Replaces every style (loading a document does this).
    void setTables(const StyleTables& tables);

    int textStyleCount() const { return int(m_tables.text.size()); }
    int paraStyleCount() const { return int(m_tables.para.size()); }
    int listStyleCount() const { return int(m_tables.lists.size()); }
    // Out-of-range indexes give style 0.
    const TextStyle& textStyle(int index) const;
    const ParaStyle& paraStyle(int index) const;
    const ListStyle& listStyle(int index) const;
    int findTextByName(const QString& name) const { return m_tables.findTextByName(name); }

    int appendTextStyle(const TextStyle& style);
    int appendParaStyle(const ParaStyle& style);
    int findOrAppendText(const TextStyle& style);
    int findOrAppendPara(const ParaStyle& style);
    int findOrAppendList(const ListStyle& style);

    // Changes a style in place; listeners re-apply it to every text using it.
    void setTextStyle(int index, const TextStyle& style);
    void setParaStyle(int index, const ParaStyle& style);
    // Puts a style back without telling the documents (undo: their own undo
    // steps put the text back).
    void restoreTextStyle(int index, const TextStyle& style);
    void restoreParaStyle(int index, const ParaStyle& style);

    QTextCharFormat charFormat(int index) const;
    QTextBlockFormat blockFormat(int index) const;
    QTextListFormat listFormat(int index, int level) const;

    // The style index a format stands for, appending a style when needed.
    int resolveText(const QTextCharFormat& format, int fallbackBase = 0);
    int resolvePara(const QTextBlockFormat& format);
    int resolveList(const QTextListFormat& format);

    // Formats the selection of `cursor`: every run gets the style that its
    // own style becomes under `change` (an equal existing style or a new one,
    // a copy of the run's style with the change, name included). Without a
    // selection the change applies to the cursor's insertion format (and to
    // an empty paragraph at the cursor); the caller hands the cursor back to
    // its editor. One undo step.
    void applyTextChange(QTextCursor& cursor, const std::function<void(TextStyle&)>& change);
    // Same for the paragraph style of every paragraph touched by the cursor.
    void applyParaChange(QTextCursor& cursor, const std::function<void(ParaStyle&)>& change);
    // Gives the selection (or the typing at the cursor, and an empty
    // paragraph there) exactly text style `index`; hyperlinks, pictures and
    // protection stay. One undo step.
    void applyTextStyle(QTextCursor& cursor, int index);
    // Gives every paragraph touched by the cursor paragraph style `index`.
    void applyParaStyle(QTextCursor& cursor, int index);

    // Puts every paragraph touched by the cursor into a list of list style
    // `index`. Paragraphs already in a list keep their level, the others get
    // the first level; a document holds one list per list style and level,
    // so the paragraphs join it when it exists. With `wholeLists` the other
    // paragraphs of the lists touched change too. One undo step.
    void applyList(QTextCursor& cursor, int index, bool wholeLists = false);
    // Takes every paragraph touched by the cursor out of its list.
    void removeList(QTextCursor& cursor);
    // The list style index of the cursor's paragraph (-1: not in a list).
    int listAt(const QTextCursor& cursor);

    // Maps everything between `from` and `to` of the cursor's document to
    // styles of this sheet (pasted or dropped text); removes delete
    // protection from it; makes embedded pictures self-contained. Formats
    // without an index inherit unset properties from style `baseIndex`.
    void normalize(QTextCursor& cursor, int from, int to, int baseIndex);

    // Re-applies style `index` to every run and empty paragraph of `doc`
    // that uses it. One undo step in `doc` when anything changed.
    bool refreshTextStyle(QTextDocument* doc, int index) const;
    bool refreshParaStyle(QTextDocument* doc, int index) const;

Q_SIGNALS:
    void reset();
    void textStyleAppended(int index);
    void paraStyleAppended(int index);
    void listStyleAppended(int index);
    void textStyleChanged(int index, const rt::TextStyle& old);
    void paraStyleChanged(int index, const rt::ParaStyle& old);

private:
    void announceAppends(std::size_t text, std::size_t para, std::size_t lists);

    StyleTables m_tables;
};

} // namespace rt
