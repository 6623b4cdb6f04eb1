/*
 * Presents a QTextDocument to the spelling checker as one range per block, with offsets relative
 * to the block start. Both pointers are guarded, so the methods return empty results once the
 * document or the editor is destroyed. The editor is used only while it still shows this document,
 * to start at its caret and to select words. Replacements edit the document directly, and between
 * beginBatch and endBatch they join one edit block.
 */
#include "richtext/widgets/TextDocumentSpellingTarget.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace rt {

TextDocumentSpellingTarget::TextDocumentSpellingTarget(QTextDocument* document, QTextEdit* editor)
    : m_document(document), m_editor(editor)
{}

int TextDocumentSpellingTarget::rangeCount() const
{
    return m_document ? m_document->blockCount() : 0;
}

QString TextDocumentSpellingTarget::rangeText(int range) const
{
    return m_document ? m_document->findBlockByNumber(range).text() : QString();
}

SpellingTarget::Position TextDocumentSpellingTarget::startPosition() const
{
    if (!m_editor || !m_document || m_editor->document() != m_document)
        return {};
    const QTextCursor caret = m_editor->textCursor();
    // The absolute caret position becomes a block number and an offset within that block. A caret
    // at 12 in a block starting at 10 gives offset 2.
    const int position = caret.selectionStart();
    const QTextBlock block = m_document->findBlock(position);
    return {block.blockNumber(), position - block.position()};
}

void TextDocumentSpellingTarget::select(int range, int offset, int length)
{
    if (!m_editor || !m_document || m_editor->document() != m_document)
        return;
    const QTextBlock block = m_document->findBlockByNumber(range);
    if (!block.isValid())
        return;
    QTextCursor cursor(m_document);
    cursor.setPosition(block.position() + offset);
    cursor.setPosition(block.position() + offset + length, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();
}

bool TextDocumentSpellingTarget::replace(int range, int offset, int length, const QString& text)
{
    if (!m_document || (m_editor && m_editor->isReadOnly()))
        return false;
    const QTextBlock block = m_document->findBlockByNumber(range);
    // block.length() includes the block's separator. For the block "word" (length 5), a replaced
    // range may therefore end at offset 4 at most.
    if (!block.isValid() || offset < 0 || length < 0 || offset + length > block.length() - 1)
        return false;
    const int position = block.position() + offset;

    // The replacement takes the format of the first replaced character, not
    // that of the character before the word.
    QTextCursor probe(m_document);
    probe.setPosition(length > 0 ? position + 1 : position);
    const QTextCharFormat format = probe.charFormat();

    // In a batch every replacement goes through the one cursor that holds the open edit block, so
    // all of them undo together. Outside a batch each replacement is its own edit block.
    QTextCursor cursor = m_inBatch ? m_batch : QTextCursor(m_document);
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    if (!m_inBatch)
        cursor.beginEditBlock();
    cursor.insertText(text, format);
    if (!m_inBatch)
        cursor.endEditBlock();
    return true;
}

void TextDocumentSpellingTarget::beginBatch()
{
    if (m_inBatch || !m_document)
        return;
    m_batch = QTextCursor(m_document);
    m_batch.beginEditBlock();
    m_inBatch = true;
}

void TextDocumentSpellingTarget::endBatch()
{
    if (!m_inBatch)
        return;
    m_batch.endEditBlock();
    m_batch = QTextCursor();
    m_inBatch = false;
}

} // namespace rt
