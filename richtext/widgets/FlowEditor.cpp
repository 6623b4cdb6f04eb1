#include "richtext/widgets/FlowEditor.h"

#include "richtext/layout/StyleSheet.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/layout/TextDocumentReader.h"

namespace rt {

// The sheet is parented to the editor, so it is deleted along with it.
FlowEditor::FlowEditor(QWidget* parent) : RichTextEdit(parent), m_sheet(new StyleSheet(this))
{
    setStyles(m_sheet);
    // A style changed in place shows at once in every run that uses it.
    connect(m_sheet, &StyleSheet::textStyleChanged, this,
            [this](int index) { m_sheet->refreshTextStyle(document(), index); });
    connect(m_sheet, &StyleSheet::paraStyleChanged, this,
            [this](int index) { m_sheet->refreshParaStyle(document(), index); });
    // The editor starts from a document holding a single empty paragraph.
    clearDocument();
}

void FlowEditor::loadDocument(const Document& doc)
{
    // Tables are set first, because the builder reads them.
    m_sheet->setTables(doc.styles);
    TextDocumentBuilder(m_sheet->tables()).build(document(), doc.body);
    // Without this, undo could step back into the previous document's content, and the load itself
    // would count as an unsaved change.
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
}

Document FlowEditor::toDocument() const
{
    Document doc;
    doc.styles = m_sheet->tables();
    doc.body = TextDocumentReader(doc.styles).readDocument(document());
    return doc;
}

void FlowEditor::clearDocument()
{
    Document empty;
    empty.body.push_back(emptyParagraph());
    loadDocument(empty);
}

void FlowEditor::setLocked(bool locked)
{
    // An unchanged lock returns early, so lockedChanged fires only on real changes.
    if (m_locked == locked)
        return;
    m_locked = locked;
    setReadOnly(locked);
    // Read-only QTextEdit hides the caret; keyboard selection brings it back.
    setTextInteractionFlags(locked ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                   : Qt::TextEditorInteraction);
    Q_EMIT lockedChanged(locked);
}

} // namespace rt
