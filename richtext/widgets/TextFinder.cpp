/*
 * Implements find and replace over the documents an EditorTarget lists, using QTextDocument::find
 * with case and whole-word flags built from the options. findNext walks the documents in a ring,
 * starting from the target's search start, and lets the target decide whether a hit can be shown.
 * replaceSelection checks that the editor's selection is itself a match before changing it.
 * replaceAll goes through every document inside the target's undo group.
 */
#include "richtext/widgets/TextFinder.h"

#include "richtext/widgets/EditorTarget.h"
#include "richtext/widgets/RichTextEdit.h"

#include <QTextDocument>

namespace rt {

namespace {

QTextDocument::FindFlags flagsOf(const TextFinder::Options& o)
{
    QTextDocument::FindFlags flags;
    if (o.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (o.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

// Replaces [cursor's selection] by `with` in the format of its first
// character.
void replaceAt(QTextCursor& c, const QString& with)
{
    // charFormat() reports the character before the cursor, so selectionStart() + 1 reads the
    // first selected character.
    QTextCursor probe(c.document());
    probe.setPosition(c.selectionStart() + 1);
    const QTextCharFormat format = probe.charFormat();
    c.insertText(with, format);
}

} // namespace

TextFinder::Found TextFinder::findNext(const QString& text, const Options& options)
{
    const int count = m_target.searchDocumentCount();
    if (text.isEmpty() || count == 0)
        return Found::No;
    const auto [startDoc, startPos] = m_target.searchStart();
    const QTextDocument::FindFlags flags = flagsOf(options);
    // Documents from the start on, then from the first round to the start
    // again (its part before the start position).
    for (int step = 0; step <= count; ++step) {
        // Example with 3 documents and the start at position 10 of document 1: the steps visit
        // document 1 from 10, then 2, then 0 (wrapped), then 1 again from 0, where only matches
        // starting before 10 count (wrapped).
        const int index = (startDoc + step) % count;
        const bool wrapped = startDoc + step >= count || (step == count);
        const QTextDocument* doc = m_target.searchDocument(index);
        if (!doc)
            continue;
        int from = step == 0 ? startPos : 0;
        const int limit = step == count ? startPos : -1; // matches must start before it
        while (true) {
            const QTextCursor hit = doc->find(text, from, flags);
            if (hit.isNull() || (limit >= 0 && hit.selectionStart() >= limit))
                break;
            // A hit the target refuses to select is skipped, and the search goes on after it in
            // the same document.
            if (m_target.selectFound(index, hit.selectionStart(), hit.selectionEnd()))
                return wrapped ? Found::AfterWrap : Found::Yes;
            from = hit.selectionEnd();
        }
    }
    return Found::No;
}

TextFinder::Replaced TextFinder::replaceSelection(const QString& text, const QString& with,
                                                  const Options& options)
{
    RichTextEdit* editor = m_target.caretEditor();
    if (!editor || text.isEmpty())
        return Replaced::NoMatch;
    QTextCursor c = editor->textCursor();
    if (!c.hasSelection())
        return Replaced::NoMatch;
    // The selection is a match when a search from its start finds exactly it.
    const QTextCursor hit = c.document()->find(text, c.selectionStart(), flagsOf(options));
    // With whole words on, a selection covering part of a word fails here, because the first match
    // from its start lies elsewhere or does not exist.
    if (hit.isNull() || hit.selectionStart() != c.selectionStart() || hit.selectionEnd() != c.selectionEnd())
        return Replaced::NoMatch;
    // The selection's document must be one of the target's documents; its index decides whether it
    // may change.
    int index = -1;
    for (int i = 0; i < m_target.searchDocumentCount(); ++i) {
        if (m_target.searchDocument(i) == c.document()) {
            index = i;
            break;
        }
    }
    if (index < 0 || !m_target.mayChange(index) ||
        RichTextEdit::rangeHasProtected(c.document(), c.selectionStart(), c.selectionEnd()))
        return Replaced::Refused;
    c.beginEditBlock();
    replaceAt(c, with);
    c.endEditBlock();
    editor->setTextCursor(c);
    return Replaced::Yes;
}

TextFinder::ReplaceAllResult TextFinder::replaceAll(const QString& text, const QString& with,
                                                    const Options& options)
{
    ReplaceAllResult result;
    if (text.isEmpty())
        return result;
    const QTextDocument::FindFlags flags = flagsOf(options);
    m_target.beginUndoGroup();
    for (int i = 0; i < m_target.searchDocumentCount(); ++i) {
        QTextDocument* doc = m_target.searchDocument(i);
        if (!doc)
            continue;
        // Matches in a document that may not change are still found and counted as refused.
        const bool may = m_target.mayChange(i);
        QTextCursor block(doc);
        // The edit block opens only at the first replacement, so a document without replacements
        // adds no step.
        bool open = false;
        int from = 0;
        while (true) {
            QTextCursor hit = doc->find(text, from, flags);
            if (hit.isNull())
                break;
            if (!may || RichTextEdit::rangeHasProtected(doc, hit.selectionStart(), hit.selectionEnd())) {
                ++result.refused;
                from = hit.selectionEnd();
                continue;
            }
            if (!open) {
                block.beginEditBlock();
                open = true;
            }
            replaceAt(hit, with);
            ++result.replaced;
            // The next search starts at the end of the inserted text, so the replacement is not
            // matched again even when `with` contains `text`.
            from = hit.position();
        }
        if (open)
            block.endEditBlock();
    }
    m_target.endUndoGroup();
    return result;
}

} // namespace rt
