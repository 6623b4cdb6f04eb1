#pragma once

#include "richtext/spelling/SpellingTarget.h"

#include <QPointer>
#include <QTextCursor>

class QTextDocument;
class QTextEdit;

namespace rt {

// The spelling dialog's view of a plain QTextDocument: one range per text
// block, in document order (the blocks of tables included). With an editor,
// the check starts at its caret and found words are selected in it.
class TextDocumentSpellingTarget : public SpellingTarget
{
public:
    explicit TextDocumentSpellingTarget(QTextDocument* document, QTextEdit* editor = nullptr);

    int rangeCount() const override;
    QString rangeText(int range) const override;
    Position startPosition() const override;
    void select(int range, int offset, int length) override;
    bool replace(int range, int offset, int length, const QString& text) override;
    void beginBatch() override;
    void endBatch() override;

private:
    QPointer<QTextDocument> m_document;
    QPointer<QTextEdit> m_editor;
    QTextCursor m_batch;
    bool m_inBatch = false;
};

} // namespace rt
