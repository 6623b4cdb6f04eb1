/*
 * Exposes one FlowEditor through the EditorTarget interface. The editor is held by QPointer, so
 * each method checks it and returns a disabled or empty result once it is gone. Editor signals and
 * clipboard changes are all forwarded as a single stateChanged, so users of the target can
 * re-query its state. Abilities that change text go through typingEditor, which is null while the
 * editor is locked; formatting, undo, copy and selection ignore the lock. Search sees exactly one
 * document, at index 0.
 */
#include "richtext/widgets/FlowEditorTarget.h"

#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/TextDocumentSpellingTarget.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextDocument>

namespace rt {

FlowEditorTarget::FlowEditorTarget(FlowEditor* editor, QObject* parent)
    : EditorTarget(parent), m_editor(editor)
{
    // All of these signals can change some can...() answer, so each one is mapped to the same
    // stateChanged.
    auto changed = [this] { Q_EMIT stateChanged(); };
    connect(editor, &FlowEditor::lockedChanged, this, changed);
    connect(editor, &QTextEdit::cursorPositionChanged, this, changed);
    connect(editor, &QTextEdit::selectionChanged, this, changed);
    connect(editor, &QTextEdit::currentCharFormatChanged, this, changed);
    connect(editor, &QTextEdit::undoAvailable, this, changed);
    connect(editor, &QTextEdit::redoAvailable, this, changed);
    // A clipboard change alters canPaste even when the editor itself has not changed.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, changed);
}

QWidget* FlowEditorTarget::widget() const
{
    return m_editor;
}

StyleSheet* FlowEditorTarget::styles() const
{
    return m_editor ? m_editor->styles() : nullptr;
}

RichTextEdit* FlowEditorTarget::typingEditor() const
{
    // Null while locked; canCut, canPaste, canChangeText and mayChange all depend on this.
    return m_editor && !m_editor->isLocked() ? m_editor.data() : nullptr;
}

RichTextEdit* FlowEditorTarget::caretEditor() const
{
    return m_editor;
}

bool FlowEditorTarget::canFormat() const
{
    return m_editor != nullptr;
}

bool FlowEditorTarget::hasSelection() const
{
    return m_editor && m_editor->textCursor().hasSelection();
}

bool FlowEditorTarget::canCut() const
{
    // Cutting is also refused when the selection contains protected text.
    return typingEditor() && hasSelection() && !m_editor->selectionHasProtected();
}

bool FlowEditorTarget::canPaste() const
{
    if (!typingEditor())
        return false;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Only text, HTML or image data counts as pasteable; an empty clipboard or other formats
    // disable paste.
    return data && (data->hasText() || data->hasHtml() || data->hasImage());
}

bool FlowEditorTarget::canUndo() const
{
    return m_editor && m_editor->document()->isUndoAvailable();
}

bool FlowEditorTarget::canRedo() const
{
    return m_editor && m_editor->document()->isRedoAvailable();
}

bool FlowEditorTarget::canChangeText() const
{
    return typingEditor() != nullptr;
}

// Undo and redo take back formatting too, so they work while locked: the
// lock keeps the user from typing, and no typing can have been recorded
// while it was on.
void FlowEditorTarget::undo()
{
    if (m_editor)
        m_editor->document()->undo();
}

void FlowEditorTarget::redo()
{
    if (m_editor)
        m_editor->document()->redo();
}

void FlowEditorTarget::cut()
{
    if (canCut())
        m_editor->cut();
}

void FlowEditorTarget::copy()
{
    if (m_editor)
        m_editor->copy();
}

void FlowEditorTarget::paste()
{
    if (canPaste())
        m_editor->paste();
}

void FlowEditorTarget::selectAll()
{
    if (m_editor)
        m_editor->selectAll();
}

void FlowEditorTarget::beginUndoGroup()
{
    if (!m_editor)
        return;
    // Groups nest: only the outermost begin opens an edit block, and inner calls just count. For
    // example begin, begin, end, end opens one block at the first begin and closes it at the last
    // end.
    if (m_groupDepth++ == 0) {
        m_group = QTextCursor(m_editor->document());
        m_group.beginEditBlock();
    }
}

void FlowEditorTarget::endUndoGroup()
{
    // An unmatched end at depth 0 is ignored; with no editor, begin never raised the depth either.
    if (m_groupDepth == 0 || --m_groupDepth > 0)
        return;
    m_group.endEditBlock();
    // Resetting the cursor releases its hold on the document.
    m_group = QTextCursor();
}

void FlowEditorTarget::formatSelection(const std::function<void(StyleSheet&, QTextCursor&)>& apply)
{
    if (m_editor)
        m_editor->formatSelection(apply);
}

QTextCursor FlowEditorTarget::formatCursor() const
{
    return m_editor ? m_editor->textCursor() : QTextCursor();
}

int FlowEditorTarget::searchDocumentCount() const
{
    return m_editor ? 1 : 0;
}

QTextDocument* FlowEditorTarget::searchDocument(int index) const
{
    return m_editor && index == 0 ? m_editor->document() : nullptr;
}

std::pair<int, int> FlowEditorTarget::searchStart() const
{
    // The search starts at the end of the current selection, so find-next skips the match that is
    // already selected.
    return {0, m_editor ? m_editor->textCursor().selectionEnd() : 0};
}

bool FlowEditorTarget::mayChange(int index) const
{
    // Only document 0 may change, and only while the editor is unlocked.
    return index == 0 && canChangeText();
}

bool FlowEditorTarget::selectFound(int index, int from, int to)
{
    if (!m_editor || index != 0)
        return false;
    // The anchor goes at from and the caret at to, which selects the match and leaves the caret at
    // its end.
    QTextCursor c(m_editor->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(c);
    m_editor->ensureCursorVisible();
    return true;
}

std::unique_ptr<SpellingTarget> FlowEditorTarget::spellingTarget()
{
    if (!m_editor)
        return nullptr;
    // Each call returns a new spelling target over the editor's document.
    return std::make_unique<TextDocumentSpellingTarget>(m_editor->document(), m_editor);
}

void FlowEditorTarget::setShowSpecialCharacters(bool show)
{
    if (!m_editor)
        return;
    QTextDocument* doc = m_editor->document();
    QTextOption option = doc->defaultTextOption();
    const QTextOption::Flags marks =
        QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    option.setFlags(show ? option.flags() | marks : option.flags() & ~marks);
    doc->setDefaultTextOption(option);
    Q_EMIT stateChanged();
}

bool FlowEditorTarget::showsSpecialCharacters() const
{
    return m_editor && m_editor->document()->defaultTextOption().flags().testFlag(
                           QTextOption::ShowLineAndParagraphSeparators);
}

QString FlowEditorTarget::anchorAt(QWidget* w, const QPoint& pos) const
{
    if (!m_editor || !w)
        return QString();
    QWidget* viewport = m_editor->viewport();
    // QTextEdit::anchorAt expects viewport coordinates, so a position from any other widget is
    // mapped into the viewport first.
    return m_editor->anchorAt(w == viewport ? pos : w->mapTo(viewport, pos));
}

QList<QWidget*> FlowEditorTarget::linkSurfaces() const
{
    // Only the viewport reports links; with no editor the list is empty.
    return m_editor ? QList<QWidget*>{m_editor->viewport()} : QList<QWidget*>{};
}

} // namespace rt
