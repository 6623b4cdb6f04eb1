#pragma once

#include <QPointer>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextEdit;

namespace rt {

class SpellChecker;

// Live spelling of one QTextDocument: misspelled words get a red wavy
// underline (a layout overlay; the document's own formats stay untouched).
//
// Highlighting never waits for the checker: words it has no verdict on yet
// are sent to the background checker, and the blocks that hold them are
// highlighted again when the answers arrive. The word the user is typing
// stays unmarked until the caret leaves it; the editor reports its caret
// through setCaretPosition() (or followCaret() for a QTextEdit).
class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // Attaches itself to `document` and is owned by it.
    SpellHighlighter(QTextDocument* document, SpellChecker* checker);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // The caret of the editor showing the document, as a document position;
    // -1 when the document has no caret (another cell is being edited).
    void setCaretPosition(int position);
    // Follows the caret of an editor that shows this document.
    void followCaret(QTextEdit* editor);

    // Whether some block still waits for verdicts.
    bool isWaiting() const;

    // The overlay that marks a misspelled word.
    static QTextCharFormat misspelledFormat();

protected:
    void highlightBlock(const QString& text) override;

private:
    void onContentsChange(int from, int removed, int added);
    void onVerdicts();
    void recheckBlocks();

    QPointer<SpellChecker> m_checker; // spelling is off once it is gone
    bool m_enabled = true;
    // Words this document waits for, and words it marked, so that only
    // documents concerned by an answer look at their blocks again.
    QSet<QString> m_waiting;
    QSet<QString> m_marked;
    bool m_recheckWaiting = false;
    bool m_recheckMarked = false;
    bool m_recheckScheduled = false;
    int m_typingPosition = -1; // just after the last typed or erased character
};

} // namespace rt
