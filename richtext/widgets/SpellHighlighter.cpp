#include "richtext/widgets/SpellHighlighter.h"

#include "richtext/spelling/SpellChecker.h"
#include "richtext/spelling/SpellWords.h"

#include <QTextDocument>
#include <QTextEdit>

namespace rt {

namespace {

// What the last highlighting of a block left open.
class SpellBlockState : public QTextBlockUserData
{
public:
    bool waiting = false; // holds words without a verdict
    bool marked = false;  // holds marked words
};

SpellBlockState* stateOf(const QTextBlock& block)
{
    return dynamic_cast<SpellBlockState*>(block.userData());
}

} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument* document, SpellChecker* checker)
    : QSyntaxHighlighter(static_cast<QObject*>(document)), m_checker(checker)
{
    // Connected before the highlighter's own reaction to the change, so that
    // the typing position is known when the changed block is highlighted.
    connect(document, &QTextDocument::contentsChange, this, &SpellHighlighter::onContentsChange);
    // A document reports its changes only once it has a layout; one that no
    // view shows yet would otherwise never be highlighted after an edit.
    document->documentLayout();
    setDocument(document);
    connect(checker, &SpellChecker::wordsChecked, this, &SpellHighlighter::onVerdicts);
    // Loaded (or loaded again): every open question is asked anew, since a
    // new load forgets the questions of the one before.
    connect(checker, &SpellChecker::stateChanged, this, [this] {
        m_recheckWaiting = m_recheckMarked = true;
        if (!m_recheckScheduled) {
            m_recheckScheduled = true;
            QMetaObject::invokeMethod(this, &SpellHighlighter::recheckBlocks, Qt::QueuedConnection);
        }
    });
}

QTextCharFormat SpellHighlighter::misspelledFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

void SpellHighlighter::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    rehighlight();
}

void SpellHighlighter::onContentsChange(int from, int removed, int added)
{
    // One character typed or erased is typing; pastes, loads and format
    // changes mark their words at once.
    if (added - removed == 1)
        m_typingPosition = from + 1;
    else if (removed - added == 1)
        m_typingPosition = from;
    else if (added != removed)
        m_typingPosition = -1;
}

void SpellHighlighter::setCaretPosition(int position)
{
    if (m_typingPosition < 0 || position == m_typingPosition)
        return;
    const int old = m_typingPosition;
    m_typingPosition = -1;
    const QTextBlock block = document()->findBlock(old);
    if (block.isValid())
        rehighlightBlock(block);
}

void SpellHighlighter::followCaret(QTextEdit* editor)
{
    connect(editor, &QTextEdit::cursorPositionChanged, this, [this, editor] {
        if (editor->document() == document())
            setCaretPosition(editor->textCursor().position());
    });
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    SpellBlockState* state = dynamic_cast<SpellBlockState*>(currentBlockUserData());
    if (!state && !currentBlockUserData()) {
        state = new SpellBlockState;
        setCurrentBlockUserData(state);
    }
    bool waiting = false;
    bool marked = false;
    if (m_enabled && m_checker) {
        const int typing = m_typingPosition >= 0 ? m_typingPosition - currentBlock().position() : -1;
        const QTextCharFormat format = misspelledFormat();
        for (const SpellWord& word : SpellWords::split(text)) {
            switch (m_checker->verdict(word.text)) {
            case SpellChecker::Verdict::Unknown:
                waiting = true;
                m_waiting.insert(word.text);
                break;
            case SpellChecker::Verdict::Correct:
                break;
            case SpellChecker::Verdict::Misspelled:
                if (typing > word.start && typing <= word.end())
                    break; // being typed
                setFormat(word.start, word.length, format);
                marked = true;
                m_marked.insert(word.text);
                break;
            }
        }
    }
    if (state) {
        state->waiting = waiting;
        state->marked = marked;
    }
}

void SpellHighlighter::onVerdicts()
{
    if (!m_checker)
        return;
    // A pass over the waiting blocks is already due: it asks about their
    // words again, so there is no need to look at them now.
    const bool waitingDue = m_recheckScheduled && m_recheckWaiting;
    for (auto it = m_waiting.begin(); !waitingDue && it != m_waiting.end();) {
        if (m_checker->cachedVerdict(*it) != SpellChecker::Verdict::Unknown) {
            it = m_waiting.erase(it);
            m_recheckWaiting = true;
        } else {
            ++it;
        }
    }
    for (auto it = m_marked.begin(); it != m_marked.end();) {
        if (m_checker->cachedVerdict(*it) != SpellChecker::Verdict::Misspelled) {
            it = m_marked.erase(it);
            m_recheckMarked = true;
        } else {
            ++it;
        }
    }
    // Answers come in batches; one pass over the blocks serves them all.
    if ((m_recheckWaiting || m_recheckMarked) && !m_recheckScheduled) {
        m_recheckScheduled = true;
        QMetaObject::invokeMethod(this, &SpellHighlighter::recheckBlocks, Qt::QueuedConnection);
    }
}

void SpellHighlighter::recheckBlocks()
{
    const bool waiting = m_recheckWaiting;
    const bool marked = m_recheckMarked;
    m_recheckScheduled = m_recheckWaiting = m_recheckMarked = false;
    if (waiting)
        m_waiting.clear(); // the waiting blocks fill it again with what is still unknown
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const SpellBlockState* state = stateOf(block);
        if (state && ((waiting && state->waiting) || (marked && state->marked)))
            rehighlightBlock(block);
    }
}

bool SpellHighlighter::isWaiting() const
{
    if (!m_enabled || !m_checker)
        return false;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (!block.userData())
            return true; // not highlighted yet
        const SpellBlockState* state = stateOf(block);
        if (state && state->waiting)
            return true;
    }
    return false;
}

} // namespace rt
