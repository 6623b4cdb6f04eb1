#pragma once

#include "richtext/model/Document.h"

#include <QPoint>
#include <QTextEdit>

#include <functional>
#include <optional>

class QMenu;
class QTextDocumentFragment;

namespace rt {

class StyleSheet;

// The text editing widget shared by the flow editor and the table grid
// editor's in-place cell editor. On top of QTextEdit it keeps the text in
// the styles of a StyleSheet (pasted and dropped text is mapped to styles),
// never lets a user edit remove delete-protected text (keys, cut, paste,
// drag and drop, input methods), carries rich fragments between the editors
// of this program with their styles, and can hand undo and redo to an
// owner that keeps a history of its own.
class RichTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit RichTextEdit(QWidget* parent = nullptr);

    void setStyles(StyleSheet* styles) { m_styles = styles; }
    StyleSheet* styles() const { return m_styles; }

    // With routing on, undo and redo (keys, menu) only emit undoRequested()
    // and redoRequested(); the owner tells what is available.
    void setUndoRouted(bool routed) { m_undoRouted = routed; }
    bool isUndoRouted() const { return m_undoRouted; }
    void setUndoAvailability(bool undo, bool redo);

    // Whether [from, to) of `doc` holds delete-protected text.
    static bool rangeHasProtected(const QTextDocument* doc, int from, int to);
    bool selectionHasProtected() const;

    // Formats the selection (or the typing at the caret) through the style
    // sheet; one undo step.
    void applyTextChange(const std::function<void(TextStyle&)>& change);
    void applyParaChange(const std::function<void(ParaStyle&)>& change);
    // Exactly these style indexes on the selection or at the caret.
    void applyTextStyle(int index);
    void applyParaStyle(int index);
    // The text style index at the caret (-1 without a style sheet).
    int currentTextStyle() const;
    // Runs `apply` on a copy of the cursor and hands the cursor back (so
    // that a change of the typing format sticks).
    void formatSelection(const std::function<void(StyleSheet&, QTextCursor&)>& apply);

    // Inserts a picture at the caret (over the selection), scaled down to
    // the text width when wider. `data` is the encoded image as stored;
    // `image` is it decoded, when the caller has done that already.
    bool insertPicture(const QByteArray& data, const QString& format);
    bool insertPicture(const QByteArray& data, const QString& format, const QImage& image);

    // Types `text` at the caret (over the selection) as the keyboard would:
    // in the format at the caret, never protected, and refused where typing
    // would remove or split protected text. One undo step.
    bool insertTypedText(const QString& text);
    // Inserts content as a paste does: rich content is mapped to the style
    // sheet, plain text takes the format at the caret; protection is never
    // carried in; refused over protected text. One undo step.
    bool insertFragment(const QTextDocumentFragment& fragment);
    bool insertPlain(const QString& text);

    // The standard menu of the editor (undo, redo, cut, copy, paste, select
    // all), wired to the guarded commands.
    QMenu* createEditMenu(QWidget* parent);

    // The document position of the text shown at a point of the viewport.
    virtual int documentPositionAt(const QPoint& viewportPos) const
    {
        return cursorForPosition(viewportPos).position();
    }

public Q_SLOTS:
    // These hide QTextEdit's slots of the same names: cut refuses to remove
    // protected text; undo and redo follow the routing.
    void cut();
    void undo();
    void redo();

Q_SIGNALS:
    void undoRequested();
    void redoRequested();
    // A user edit was refused because it would have removed protected text.
    void protectedEditRefused();
    // Emitted instead of showing the built-in context menu when connected.
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

    // The range a key would remove, if any (over-approximated).
    std::optional<std::pair<int, int>> removedRange(QKeyEvent* e) const;
    // Types `text` (or a paragraph break when empty) at the caret without
    // carrying delete protection over to it.
    void insertUnprotected(const QString& text);
    bool insertionFormatProtected() const;
    // Whether an insertion at the caret would remove or split protected text.
    bool insertionRefused() const;
    // Whether `pos` lies strictly inside a protected run.
    bool insideProtected(int pos) const;
    void refuse();

private:
    bool insertAtCaret(const std::function<void(QTextCursor&)>& insert);

    StyleSheet* m_styles = nullptr;
    bool m_undoRouted = false;
    bool m_undoAvailable = false;
    bool m_redoAvailable = false;
    // A press inside a selection holding protected text: a drag from it may
    // only copy.
    bool m_copyOnlyDragPending = false;
    QPoint m_pressPos;
};

} // namespace rt
