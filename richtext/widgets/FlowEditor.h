#pragma once

#include "richtext/widgets/RichTextEdit.h"

namespace rt {

class StyleSheet;

// The editor of ordinary (flowing) documents: the title page template and
// the read-only viewers. It owns its style sheet; loading a document
// replaces the styles with the document's own. A read-only lock keeps the
// text from being changed by the user while still allowing the caret to be
// placed and text to be selected, so that formatting commands can work on
// the selection.
class FlowEditor : public RichTextEdit
{
    Q_OBJECT

public:
    explicit FlowEditor(QWidget* parent = nullptr);

    // Replaces content and styles; clears the undo history.
    void loadDocument(const Document& doc);
    Document toDocument() const;
    // An empty document with the built-in styles.
    void clearDocument();

    // While locked, typing, deleting, pasting, dropping and input methods
    // change nothing; caret movement, selection and copying still work.
    // Formatting commands act on the document directly and need no unlock.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

Q_SIGNALS:
    void lockedChanged(bool locked);

private:
    StyleSheet* m_sheet;
    bool m_locked = false;
};

} // namespace rt
