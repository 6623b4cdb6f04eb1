#pragma once

#include "richtext/widgets/EditorTarget.h"

#include <QPointer>

namespace rt {

class FlowEditor;

// The flow editor as a target of the editing actions. While the editor is
// locked, formatting still acts on the document through cursors, but
// nothing may be typed, pasted, cut, inserted or replaced.
class FlowEditorTarget : public EditorTarget
{
    Q_OBJECT

public:
    explicit FlowEditorTarget(FlowEditor* editor, QObject* parent = nullptr);

    QWidget* widget() const override;
    StyleSheet* styles() const override;
    RichTextEdit* typingEditor() const override;
    RichTextEdit* caretEditor() const override;

    bool canFormat() const override;
    bool hasSelection() const override;
    bool canCut() const override;
    bool canPaste() const override;
    bool canUndo() const override;
    bool canRedo() const override;
    bool canChangeText() const override;

    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void beginUndoGroup() override;
    void endUndoGroup() override;

    void formatSelection(const std::function<void(StyleSheet&, QTextCursor&)>& apply) override;
    QTextCursor formatCursor() const override;

    int searchDocumentCount() const override;
    QTextDocument* searchDocument(int index) const override;
    std::pair<int, int> searchStart() const override;
    bool mayChange(int index) const override;
    bool selectFound(int index, int from, int to) override;

    std::unique_ptr<SpellingTarget> spellingTarget() override;
    void setShowSpecialCharacters(bool show) override;
    bool showsSpecialCharacters() const override;
    QString anchorAt(QWidget* w, const QPoint& pos) const override;
    QList<QWidget*> linkSurfaces() const override;

private:
    QPointer<FlowEditor> m_editor;
    QTextCursor m_group; // holds the document's edit block while a group is open
    int m_groupDepth = 0;
};

} // namespace rt
