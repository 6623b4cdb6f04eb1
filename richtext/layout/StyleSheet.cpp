/*
 * Keeps the live style tables and moves text in QTextDocuments between those tables and Qt
 * formats. Every formatting command works the same way: it collects runs or blocks first, maps
 * each format to a style index through the resolve functions (which may append styles), then
 * rewrites formats with restyled/restyledBlock through a private cursor inside one edit block.
 * Appends made by the shared resolve*Index functions are silent, so each resolve wrapper compares
 * table sizes and sends the append signals afterwards. setTables, set*Style and the append paths
 * emit signals, while restore*Style only writes the table.
 */
#include "richtext/layout/StyleSheet.h"

#include "richtext/layout/EditorRoundTrip.h"

#include "richtext/layout/StyleFormats.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <map>
#include <set>

namespace rt {

namespace {

// A stretch of one character format, with its start position and length in document positions, cut
// to the range it was collected for.
struct Run
{
    int pos;
    int len;
    QTextCharFormat format;
};

// The runs of uniform format between `from` and `to`, cut at both ends.
std::vector<Run> runsIn(const QTextDocument* doc, int from, int to)
{
    std::vector<Run> runs;
    // Starts at the block holding `from` and stops at the first block starting at or after `to`.
    // Each fragment is clipped to the range, so a fragment 10..20 with from 15 and to 18 gives the
    // run {15, 3}; fragments wholly outside give s >= e and are skipped.
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int s = std::max(from, f.position());
            const int e = std::min(to, f.position() + f.length());
            if (s < e)
                runs.push_back(Run{s, e - s, f.charFormat()});
        }
    }
    return runs;
}

} // namespace

// The sheet starts from the default tables, so the lookups below have a table to read before any
// document is loaded.
StyleSheet::StyleSheet(QObject* parent) : QObject(parent), m_tables(StyleTables::defaults()) {}

void StyleSheet::setTables(const StyleTables& tables)
{
    // The given tables go through completedStyles before they are stored, and reset is sent only
    // after that, so listeners read the tables as stored.
    m_tables = completedStyles(tables);
    Q_EMIT reset();
}

const TextStyle& StyleSheet::textStyle(int index) const
{
    // An invalid index falls back to style 0 rather than failing.
    if (index < 0 || index >= textStyleCount())
        index = 0;
    return m_tables.text[std::size_t(index)];
}

const ParaStyle& StyleSheet::paraStyle(int index) const
{
    if (index < 0 || index >= paraStyleCount())
        index = 0;
    return m_tables.para[std::size_t(index)];
}

const ListStyle& StyleSheet::listStyle(int index) const
{
    // List styles have no fallback index: an invalid index gives a default-constructed style. It
    // is static, so the returned reference stays valid.
    static const ListStyle none;
    if (index < 0 || index >= listStyleCount())
        return none;
    return m_tables.lists[std::size_t(index)];
}

int StyleSheet::appendTextStyle(const TextStyle& style)
{
    m_tables.text.push_back(style);
    // The new style is always last, so its index is the count minus one; the signal is sent after
    // the table has grown, so listeners can read the style.
    const int index = textStyleCount() - 1;
    Q_EMIT textStyleAppended(index);
    return index;
}

int StyleSheet::appendParaStyle(const ParaStyle& style)
{
    m_tables.para.push_back(style);
    const int index = paraStyleCount() - 1;
    Q_EMIT paraStyleAppended(index);
    return index;
}

int StyleSheet::findOrAppendText(const TextStyle& style)
{
    const int i = m_tables.findText(style);
    // findText gives a negative index when no equal style exists; only then is one appended and
    // announced.
    return i >= 0 ? i : appendTextStyle(style);
}

int StyleSheet::findOrAppendPara(const ParaStyle& style)
{
    const int i = m_tables.findPara(style);
    return i >= 0 ? i : appendParaStyle(style);
}

int StyleSheet::findOrAppendList(const ListStyle& style)
{
    // The table's own findOrAppendList sends nothing, so a change in size is what shows that a
    // style was appended and must be announced.
    const std::size_t before = m_tables.lists.size();
    const int i = m_tables.findOrAppendList(style);
    if (m_tables.lists.size() != before)
        Q_EMIT listStyleAppended(i);
    return i;
}

void StyleSheet::setTextStyle(int index, const TextStyle& style)
{
    // Invalid indexes and unchanged styles return without a signal, so listeners never re-apply a
    // style that did not change.
    if (index < 0 || index >= textStyleCount() || m_tables.text[std::size_t(index)] == style)
        return;
    // The previous style is copied before it is overwritten and goes out with the signal, so a
    // listener can put it back later through restore*Style.
    const TextStyle old = m_tables.text[std::size_t(index)];
    m_tables.text[std::size_t(index)] = style;
    Q_EMIT textStyleChanged(index, old);
}

void StyleSheet::setParaStyle(int index, const ParaStyle& style)
{
    if (index < 0 || index >= paraStyleCount() || m_tables.para[std::size_t(index)] == style)
        return;
    const ParaStyle old = m_tables.para[std::size_t(index)];
    m_tables.para[std::size_t(index)] = style;
    Q_EMIT paraStyleChanged(index, old);
}

void StyleSheet::restoreTextStyle(int index, const TextStyle& style)
{
    if (index >= 0 && index < textStyleCount())
        m_tables.text[std::size_t(index)] = style;
}

void StyleSheet::restoreParaStyle(int index, const ParaStyle& style)
{
    if (index >= 0 && index < paraStyleCount())
        m_tables.para[std::size_t(index)] = style;
}

QTextCharFormat StyleSheet::charFormat(int index) const
{
    if (index < 0 || index >= textStyleCount())
        index = 0;
    // The format is built from the clamped index, so it carries index 0 rather than an invalid
    // one.
    return charFormatFor(m_tables.text[std::size_t(index)], index);
}

QTextBlockFormat StyleSheet::blockFormat(int index) const
{
    if (index < 0 || index >= paraStyleCount())
        index = 0;
    return blockFormatFor(m_tables.para[std::size_t(index)], index);
}

QTextListFormat StyleSheet::listFormat(int index, int level) const
{
    return listFormatFor(listStyle(index), index, level);
}

void StyleSheet::announceAppends(std::size_t text, std::size_t para, std::size_t lists)
{
    // Emits one signal per index from the old size to the current one; a text table that grew from
    // 5 to 7 styles emits 5 and 6.
    for (std::size_t i = text; i < m_tables.text.size(); ++i)
        Q_EMIT textStyleAppended(int(i));
    for (std::size_t i = para; i < m_tables.para.size(); ++i)
        Q_EMIT paraStyleAppended(int(i));
    for (std::size_t i = lists; i < m_tables.lists.size(); ++i)
        Q_EMIT listStyleAppended(int(i));
}

int StyleSheet::resolveText(const QTextCharFormat& format, int fallbackBase)
{
    const std::size_t before = m_tables.text.size();
    // resolveTextIndex may append to m_tables without signalling; the sizes taken before and after
    // are what announceAppends uses.
    const int i = resolveTextIndex(m_tables, format, fallbackBase);
    announceAppends(before, m_tables.para.size(), m_tables.lists.size());
    return i;
}

int StyleSheet::resolvePara(const QTextBlockFormat& format)
{
    const std::size_t before = m_tables.para.size();
    const int i = resolveParaIndex(m_tables, format);
    announceAppends(m_tables.text.size(), before, m_tables.lists.size());
    return i;
}

int StyleSheet::resolveList(const QTextListFormat& format)
{
    const std::size_t before = m_tables.lists.size();
    const int i = resolveListIndex(m_tables, format);
    announceAppends(m_tables.text.size(), m_tables.para.size(), before);
    return i;
}

void StyleSheet::applyTextChange(QTextCursor& cursor, const std::function<void(TextStyle&)>& change)
{
    // Caches source style index to target index, so `change` runs once per distinct style in the
    // selection and equal sources share one result.
    std::map<int, int> mapped;
    auto target = [&](const QTextCharFormat& format) {
        const int from = resolveText(format);
        const auto it = mapped.find(from);
        if (it != mapped.end())
            return it->second;
        TextStyle s = textStyle(from);
        change(s);
        const int to = findOrAppendText(s);
        mapped.emplace(from, to);
        return to;
    };
    auto mappedFormat = [&](const QTextCharFormat& format) {
        return restyled(format, charFormat(target(format)));
    };

    if (!cursor.hasSelection()) {
        const QTextCharFormat next = mappedFormat(cursor.charFormat());
        // A block of length 1 holds only its separator; such an empty paragraph shows its block
        // character format, so that format changes too.
        if (cursor.block().length() == 1)
            cursor.setBlockCharFormat(next);
        cursor.setCharFormat(next);
        return;
    }

    QTextDocument* doc = cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // Runs are collected before any edit, because setting formats merges and splits fragments.
    const std::vector<Run> runs = runsIn(doc, start, end);
    // A separate cursor does the edits, so the caller's cursor and selection stay as they were;
    // the edit block makes all of it one undo step.
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const Run& run : runs) {
        const QTextCharFormat f = mappedFormat(run.format);
        // Runs whose format would not change are left alone, so they add nothing to the undo step.
        if (f == run.format)
            continue;
        c.setPosition(run.pos);
        c.setPosition(run.pos + run.len, QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
    // An empty paragraph shows (and types in) its block's character format;
    // a paragraph formatted from its start keeps typing in the new style too.
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        // Non-empty blocks starting before the selection are skipped; a block starting exactly at
        // its end is included. With blocks at 0 (length 6) and 6 (length 1) and a selection 2..6,
        // only the block at 6 is changed.
        if (b.length() > 1 && b.position() < start)
            continue;
        const QTextCharFormat f = mappedFormat(b.charFormat());
        if (f == b.charFormat())
            continue;
        c.setPosition(b.position());
        c.setBlockCharFormat(f);
    }
    c.endEditBlock();
}

void StyleSheet::applyParaChange(QTextCursor& cursor, const std::function<void(ParaStyle&)>& change)
{
    std::map<int, int> mapped;
    QTextDocument* doc = cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextCursor c(doc);
    c.beginEditBlock();
    // Every block from the one holding the selection start through the one holding its end is
    // changed; without a selection that is the cursor's block.
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        const QTextBlockFormat old = b.blockFormat();
        // resolvePara may append a style for a block whose format matches none, and the cache keys
        // on the index it returns.
        const int from = resolvePara(old);
        auto it = mapped.find(from);
        if (it == mapped.end()) {
            ParaStyle s = paraStyle(from);
            change(s);
            it = mapped.emplace(from, findOrAppendPara(s)).first;
        }
        // restyledBlock keeps page breaks and the other block properties that are not style.
        const QTextBlockFormat f = restyledBlock(old, blockFormat(it->second));
        if (f == old)
            continue;
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
    c.endEditBlock();
}

// Unlike applyTextChange, every run is rewritten with the one target format, without checking for
// formats that are already equal.
void StyleSheet::applyTextStyle(QTextCursor& cursor, int index)
{
    const QTextCharFormat style = charFormat(index);
    if (!cursor.hasSelection()) {
        const QTextCharFormat next = restyled(cursor.charFormat(), style);
        if (cursor.block().length() == 1)
            cursor.setBlockCharFormat(next);
        cursor.setCharFormat(next);
        return;
    }
    QTextDocument* doc = cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const Run& run : runsIn(doc, start, end)) {
        c.setPosition(run.pos);
        c.setPosition(run.pos + run.len, QTextCursor::KeepAnchor);
        c.setCharFormat(restyled(run.format, style));
    }
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        if (b.length() > 1 && b.position() < start)
            continue;
        c.setPosition(b.position());
        c.setBlockCharFormat(restyled(b.charFormat(), style));
    }
    c.endEditBlock();
}

void StyleSheet::applyParaStyle(QTextCursor& cursor, int index)
{
    const QTextBlockFormat style = blockFormat(index);
    QTextDocument* doc = cursor.document();
    const int end = cursor.selectionEnd();
    QTextCursor c(doc);
    c.beginEditBlock();
    for (QTextBlock b = doc->findBlock(cursor.selectionStart()); b.isValid() && b.position() <= end;
         b = b.next()) {
        c.setPosition(b.position());
        c.setBlockFormat(restyledBlock(b.blockFormat(), style));
    }
    c.endEditBlock();
}

// Not const: resolving the list's format may append a list style.
int StyleSheet::listAt(const QTextCursor& cursor)
{
    const QTextList* list = cursor.block().textList();
    return list ? resolveList(list->format()) : -1;
}

void StyleSheet::applyList(QTextCursor& cursor, int index, bool wholeLists)
{
    QTextDocument* doc = cursor.document();
    // Without a document or with an invalid list style index nothing happens.
    if (!doc || index < 0 || index >= listStyleCount())
        return;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    std::vector<QTextBlock> blocks;
    // Block numbers of the blocks already collected, so paragraphs reached again through their
    // whole list are added once.
    std::set<int> seen;
    std::set<const QTextList*> touched;
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        blocks.push_back(b);
        seen.insert(b.blockNumber());
        if (b.textList())
            touched.insert(b.textList());
    }
    if (wholeLists) {
        for (const QTextList* list : touched) {
            for (int i = 0; i < list->count(); ++i) {
                const QTextBlock b = list->item(i);
                if (seen.insert(b.blockNumber()).second)
                    blocks.push_back(b);
            }
        }
    }
    // The lists of this style already in the document, by level.
    std::map<int, QTextList*> targets;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextList* list = b.textList();
        // A list becomes a target only when it is not among the touched lists, carries this
        // style's index and still looks exactly like that style. Its level is indent minus one,
        // clamped at 0, and emplace keeps the first list found for each level.
        if (list && !touched.count(list) && listIndexOf(list->format()) == index &&
            listStyleFromFormat(list->format()) == listStyle(index))
            targets.emplace(std::max(0, list->format().indent() - 1), list);
    }
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const QTextBlock& b : blocks) {
        // A paragraph outside any list goes to level 0; one in a list with indent 2 keeps level 1.
        const int level = b.textList() ? std::max(0, b.textList()->format().indent() - 1) : 0;
        // The reference into the map is used so that a list created here becomes the target for
        // later paragraphs of the same level.
        QTextList*& target = targets[level];
        c.setPosition(b.position());
        if (!target) {
            target = c.createList(listFormat(index, level));
            continue;
        }
        if (b.textList() == target)
            continue;
        QTextBlockFormat f = b.blockFormat();
        // Moving the paragraph into the existing list is done by pointing its block format at that
        // list's object.
        f.setObjectIndex(target->objectIndex());
        c.setBlockFormat(f);
    }
    c.endEditBlock();
}

void StyleSheet::removeList(QTextCursor& cursor)
{
    QTextDocument* doc = cursor.document();
    if (!doc)
        return;
    const int end = cursor.selectionEnd();
    QTextCursor c(doc);
    c.beginEditBlock();
    for (QTextBlock b = doc->findBlock(cursor.selectionStart()); b.isValid() && b.position() <= end;
         b = b.next()) {
        if (!b.textList())
            continue;
        QTextBlockFormat f = b.blockFormat();
        // An object index of -1 detaches the block from its list and leaves the rest of its block
        // format.
        f.setObjectIndex(-1);
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
    c.endEditBlock();
}

void StyleSheet::normalize(QTextCursor& cursor, int from, int to, int baseIndex)
{
    QTextDocument* doc = cursor.document();
    if (!doc || from >= to)
        return;
    QTextCursor c(doc);
    c.beginEditBlock();
    std::vector<int> unusablePictures;
    for (const Run& run : runsIn(doc, from, to)) {
        QTextCharFormat f = run.format;
        if (f.isImageFormat()) {
            QTextImageFormat img = f.toImageFormat();
            QByteArray data = img.property(ImageDataProperty).toByteArray();
            // A picture without encoded data has come from outside, and its image must be taken
            // from the document's resources.
            if (data.isEmpty()) {
                // A picture from outside (pasted HTML): embed what it shows.
                const QImage image =
                    imageFromResource(doc->resource(QTextDocument::ImageResource, QUrl(img.name())));
                if (image.isNull()) {
                    // A picture that cannot be loaded is removed character by character; only
                    // positions are noted here, because removing now would shift the runs still to
                    // be processed.
                    for (int i = 0; i < run.len; ++i)
                        unusablePictures.push_back(run.pos + i);
                    continue;
                }
                QBuffer buffer(&data);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                img.setProperty(ImageDataProperty, data);
                img.setProperty(ImageFormatProperty, QStringLiteral("png"));
                // A size the pasted format leaves unset or non-positive is taken from the image
                // itself.
                if (img.width() <= 0)
                    img.setWidth(image.width());
                if (img.height() <= 0)
                    img.setHeight(image.height());
            }
            const QString name = imageResourceName(data);
            img.setName(name);
            // The resource is named after the data, so equal pictures share one resource, and it
            // is added only when that name does not load an image yet.
            if (imageFromResource(doc->resource(QTextDocument::ImageResource, QUrl(name))).isNull())
                doc->addResource(QTextDocument::ImageResource, QUrl(name), QImage::fromData(data));
            f = img;
        }
        f = restyled(f, charFormat(resolveText(f, baseIndex)));
        // Protection is cleared after restyling, because restyled keeps it.
        f.clearProperty(DeleteProtectProperty);
        if (f == run.format)
            continue;
        c.setPosition(run.pos);
        c.setPosition(run.pos + run.len, QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
    // Removal goes from the last position back, so earlier noted positions stay valid, and `to`
    // shrinks by one per removed character so the block pass covers the same text.
    for (auto it = unusablePictures.rbegin(); it != unusablePictures.rend(); ++it) {
        c.setPosition(*it);
        c.setPosition(*it + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        to -= 1;
    }
    // Each block gets its paragraph style resolved, its block character format mapped like the
    // runs and its protection removed, and its list reformatted when needed.
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        c.setPosition(b.position());
        const QTextBlockFormat bf = b.blockFormat();
        const QTextBlockFormat nbf = restyledBlock(bf, blockFormat(resolvePara(bf)));
        if (nbf != bf)
            c.setBlockFormat(nbf);
        QTextCharFormat cf = restyled(b.charFormat(), charFormat(resolveText(b.charFormat(), baseIndex)));
        cf.clearProperty(DeleteProtectProperty);
        if (cf != b.charFormat())
            c.setBlockCharFormat(cf);
        if (QTextList* list = b.textList()) {
            const QTextListFormat lf = list->format();
            const int li = resolveList(lf);
            // Only a list whose carried index differs from the resolved one is reformatted. The
            // sheet's format for that level (indent 1 gives level 0) is merged over the list's own
            // format, so its other properties stay.
            if (listIndexOf(lf) != li) {
                QTextListFormat nlf = lf;
                nlf.merge(listFormat(li, lf.indent() - 1));
                list->setFormat(nlf);
            }
        }
    }
    c.endEditBlock();
}

bool StyleSheet::refreshTextStyle(QTextDocument* doc, int index) const
{
    const QTextCharFormat style = charFormat(index);
    // Collected first: changing formats merges and splits fragments.
    std::vector<Run> runs;
    std::vector<std::pair<int, QTextCharFormat>> blocks;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (textIndexOf(f.charFormat()) != index)
                continue;
            const QTextCharFormat nf = restyled(f.charFormat(), style);
            if (nf != f.charFormat())
                runs.push_back(Run{f.position(), f.length(), nf});
        }
        if (textIndexOf(b.charFormat()) == index) {
            const QTextCharFormat nf = restyled(b.charFormat(), style);
            if (nf != b.charFormat())
                blocks.emplace_back(b.position(), nf);
        }
    }
    // Nothing to change returns false before an edit block is opened, so no empty undo step is
    // made.
    if (runs.empty() && blocks.empty())
        return false;
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const Run& run : runs) {
        c.setPosition(run.pos);
        c.setPosition(run.pos + run.len, QTextCursor::KeepAnchor);
        c.setCharFormat(run.format);
    }
    for (const auto& [pos, format] : blocks) {
        c.setPosition(pos);
        c.setBlockCharFormat(format);
    }
    c.endEditBlock();
    return true;
}

bool StyleSheet::refreshParaStyle(QTextDocument* doc, int index) const
{
    const QTextBlockFormat style = blockFormat(index);
    // Changing block formats does not split fragments, so edits are made while iterating. The edit
    // block is opened at the first real change, giving one undo step only when something changed.
    QTextCursor c(doc);
    bool changed = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (paraIndexOf(b.blockFormat()) != index)
            continue;
        const QTextBlockFormat nf = restyledBlock(b.blockFormat(), style);
        if (nf == b.blockFormat())
            continue;
        if (!changed)
            c.beginEditBlock();
        changed = true;
        c.setPosition(b.position());
        c.setBlockFormat(nf);
    }
    if (changed)
        c.endEditBlock();
    return changed;
}

} // namespace rt
