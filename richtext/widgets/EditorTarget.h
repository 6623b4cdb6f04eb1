#pragma once

#include "richtext/model/Document.h"

#include <QObject>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;
class QWidget;

namespace rt {

class RichTextEdit;
class SpellingTarget;
class StyleSheet;
class TableEditor;

// The editor that the editing and formatting actions work on. The actions
// and dialogs only talk to this interface, so the same commands serve the
// table grid editor (its in-place cell editor, or all selected cells) and
// the flow editor (honouring its lock: formatting acts on the document,
// typing and pasting never happen while it is locked).
class EditorTarget : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The editor widget: parent of dialogs, focus after a command.
    virtual QWidget* widget() const = 0;
    virtual StyleSheet* styles() const = 0;
    // The text editing widget holding the caret where text may be typed,
    // null when there is none (no cell edited, or the flow editor locked).
    virtual RichTextEdit* typingEditor() const = 0;
    // The text editing widget with the caret, also when it may not be typed
    // into (for reading the format and copying); null when none.
    virtual RichTextEdit* caretEditor() const = 0;
    // The table grid editor, when that is the target.
    virtual TableEditor* table() const { return nullptr; }

    bool canType() const { return typingEditor() != nullptr; }
    // Something to format: a caret or a selection.
    virtual bool canFormat() const = 0;
    // Text or cells are selected.
    virtual bool hasSelection() const = 0;
    virtual bool canCut() const = 0;
    virtual bool canPaste() const = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    // The whole text may be changed by commands (replace, spelling).
    virtual bool canChangeText() const = 0;

    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void selectAll() = 0;
    // Makes the changes between these calls one undo step.
    virtual void beginUndoGroup() = 0;
    virtual void endUndoGroup() = 0;

    // Runs `apply` on the text selection (or at the caret), or on all text
    // of the selected cells. One undo step.
    virtual void formatSelection(const std::function<void(StyleSheet&, QTextCursor&)>& apply) = 0;
    // A cursor standing for the current format: the caret, or the start of
    // the first selected cell. Null when there is nothing to format.
    virtual QTextCursor formatCursor() const = 0;

    // The text style and paragraph style shown at formatCursor().
    TextStyle currentTextStyle() const;
    ParaStyle currentParaStyle() const;
    // The list style of the paragraph at formatCursor(), if it is in a list.
    std::optional<ListStyle> currentListStyle() const;

    // Searching: the documents in order, where a search starts, which of
    // them may be changed, and showing a match.
    virtual int searchDocumentCount() const = 0;
    virtual QTextDocument* searchDocument(int index) const = 0;
    // The document and position after the current selection.
    virtual std::pair<int, int> searchStart() const = 0;
    virtual bool mayChange(int index) const = 0;
    // Selects [from, to) of a document and shows it; false when the editor
    // refuses (a cell that may not be edited).
    virtual bool selectFound(int index, int from, int to) = 0;

    virtual std::unique_ptr<SpellingTarget> spellingTarget() = 0;
    virtual void setShowSpecialCharacters(bool show) = 0;
    virtual bool showsSpecialCharacters() const = 0;
    // The hyperlink under a point of `w` (the editor or one of its children).
    virtual QString anchorAt(QWidget* w, const QPoint& pos) const = 0;
    // The widgets whose mouse presses may hit a hyperlink.
    virtual QList<QWidget*> linkSurfaces() const = 0;

    // Gives the keyboard back to the editor (after a dialog or a toolbar box).
    void focusEditor() const;

Q_SIGNALS:
    // The caret, the selection, the undo history, the clipboard, the lock or
    // the format at the caret changed: states of commands are to be updated.
    void stateChanged();
};

} // namespace rt
