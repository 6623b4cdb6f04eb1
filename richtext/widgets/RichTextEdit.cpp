/*
 * Implements the editing widget's guards and transfers: every user path that could remove or split
 * delete-protected text (keys, input methods, cut, paste, drops, drags) is checked against the
 * document's character formats and refused with a beep and protectedEditRefused(). Pastes and
 * programmatic insertions go through insertAtCaret(), which removes the selection, inserts and
 * normalizes the new text against the StyleSheet inside one edit block. Copying stores the
 * selection in a process-wide FragmentClipboard under a fresh token, and insertFromMimeData() uses
 * that fragment whole only when the pasted data carries the same token. Undo and redo either run
 * QTextEdit's own history or only emit signals, depending on routing.
 */
#include "richtext/widgets/RichTextEdit.h"

#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDrag>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QUuid>

namespace rt {

namespace {

// The clipboard entry of this type holds only the token; the fragment itself never leaves the
// process.
const QString kFragmentMime = QStringLiteral("application/x-sovarel-fragment");

// Rich fragments copied from an editor of this process keep every format
// property (style indexes, protection, embedded pictures), which HTML would
// lose. The clipboard holds a token naming the last one.
struct FragmentClipboard
{
    QByteArray token;
    QTextDocumentFragment fragment;
};

// A function-local static, created on first use and shared by every editor in the process; each
// new copy overwrites it.
FragmentClipboard& fragmentClipboard()
{
    static FragmentClipboard c;
    return c;
}

// Backspace counts only when no modifier other than Shift or Keypad is held; the remaining
// sequences are matched through the platform's standard key bindings.
bool isDestructiveKey(QKeyEvent* e)
{
    return e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Delete) ||
           e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord) ||
           e->matches(QKeySequence::DeleteEndOfLine) || e->matches(QKeySequence::DeleteCompleteLine) ||
           (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)));
}

// Return and Enter are typing unless Ctrl is held; other keys need non-empty text made of
// printable characters or tabs, and a Ctrl chord counts only when Alt is held too.
bool isTyping(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return !(e->modifiers() & Qt::ControlModifier);
    const QString t = e->text();
    if (t.isEmpty() || (e->modifiers() & Qt::ControlModifier && !(e->modifiers() & Qt::AltModifier)))
        return false;
    for (const QChar ch : t) {
        if (!ch.isPrint() && ch != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

RichTextEdit::RichTextEdit(QWidget* parent) : QTextEdit(parent) {}

void RichTextEdit::setUndoAvailability(bool undo, bool redo)
{
    m_undoAvailable = undo;
    m_redoAvailable = redo;
}

// Walks the blocks from the one holding `from` up to the first that starts at or after `to`, then
// each fragment in them. The range is half-open: from=5, to=6 checks only the character at 5; an
// empty or reversed range is never protected.
bool RichTextEdit::rangeHasProtected(const QTextDocument* doc, int from, int to)
{
    if (!doc || from >= to)
        return false;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // The fragment [p, p+len) overlaps [from, to) when it starts before `to` and ends
            // after `from`.
            if (f.position() < to && f.position() + f.length() > from && isProtected(f.charFormat()))
                return true;
        }
    }
    return false;
}

bool RichTextEdit::selectionHasProtected() const
{
    const QTextCursor c = textCursor();
    return c.hasSelection() && rangeHasProtected(document(), c.selectionStart(), c.selectionEnd());
}

void RichTextEdit::formatSelection(const std::function<void(StyleSheet&, QTextCursor&)>& apply)
{
    // Without a style sheet the call does nothing, not even the setTextCursor below.
    if (!m_styles)
        return;
    QTextCursor c = textCursor();
    apply(*m_styles, c);
    setTextCursor(c);
}

void RichTextEdit::applyTextChange(const std::function<void(TextStyle&)>& change)
{
    formatSelection([&](StyleSheet& s, QTextCursor& c) { s.applyTextChange(c, change); });
}

void RichTextEdit::applyParaChange(const std::function<void(ParaStyle&)>& change)
{
    formatSelection([&](StyleSheet& s, QTextCursor& c) { s.applyParaChange(c, change); });
}

void RichTextEdit::applyTextStyle(int index)
{
    formatSelection([&](StyleSheet& s, QTextCursor& c) { s.applyTextStyle(c, index); });
}

void RichTextEdit::applyParaStyle(int index)
{
    formatSelection([&](StyleSheet& s, QTextCursor& c) { s.applyParaStyle(c, index); });
}

int RichTextEdit::currentTextStyle() const
{
    return m_styles ? m_styles->resolveText(textCursor().charFormat()) : -1;
}

bool RichTextEdit::insertPicture(const QByteArray& data, const QString& format)
{
    return insertPicture(data, format, QImage::fromData(data));
}

bool RichTextEdit::insertPicture(const QByteArray& data, const QString& format, const QImage& image)
{
    // The refusal check runs before anything is removed, so a refused insertion leaves the
    // selection in place.
    if (image.isNull() || isReadOnly() || insertionRefused())
        return false;
    QTextCursor c = textCursor();
    c.beginEditBlock();
    if (c.hasSelection())
        c.removeSelectedText();
    const QString name = imageResourceName(data);
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextCharFormat base = c.charFormat();
    // The picture takes the caret's formatting but never its delete protection, even when inserted
    // beside a protected run.
    base.clearProperty(DeleteProtectProperty);
    QTextImageFormat f;
    f.merge(base);
    f.setName(name);
    double w = image.width();
    double h = image.height();
    const double room = document()->textWidth();
    // Example: a 1200x800 picture with a text width of 600 becomes 600x400. A text width of zero
    // or less leaves the natural size.
    if (room > 0 && w > room) {
        h = h * room / w;
        w = room;
    }
    f.setWidth(w);
    f.setHeight(h);
    // Besides the image resource registered under `name`, the encoded bytes and the lower-cased
    // format name travel on the image format as properties.
    f.setProperty(ImageDataProperty, data);
    f.setProperty(ImageFormatProperty, format.toLower());
    c.insertImage(f);
    c.endEditBlock();
    setTextCursor(c);
    return true;
}

QMenu* RichTextEdit::createEditMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool editable = !isReadOnly();
    const bool selection = textCursor().hasSelection();
    // Each action calls this class's guarded slots, so triggering it from the menu goes through
    // the same checks as the keys.
    auto add = [&](const QString& text, QKeySequence::StandardKey key, auto slot, bool enabled) {
        QAction* a = menu->addAction(text);
        a->setShortcut(key);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, slot);
    };
    // When undo is routed, availability comes from the flags the owner set through
    // setUndoAvailability(), not from the document's own stack.
    add(tr("Отменить"), QKeySequence::Undo, &RichTextEdit::undo,
        editable && (m_undoRouted ? m_undoAvailable : document()->isUndoAvailable()));
    add(tr("Повторить"), QKeySequence::Redo, &RichTextEdit::redo,
        editable && (m_undoRouted ? m_redoAvailable : document()->isRedoAvailable()));
    menu->addSeparator();
    add(tr("Вырезать"), QKeySequence::Cut, &RichTextEdit::cut,
        editable && selection && !selectionHasProtected());
    add(tr("Копировать"), QKeySequence::Copy, &QTextEdit::copy, selection);
    add(tr("Вставить"), QKeySequence::Paste, &QTextEdit::paste, editable && canPaste());
    menu->addSeparator();
    add(tr("Выделить всё"), QKeySequence::SelectAll, &QTextEdit::selectAll, true);
    return menu;
}

void RichTextEdit::cut()
{
    // A read-only editor or an empty selection is ignored silently; only a protected selection
    // beeps.
    if (isReadOnly() || !textCursor().hasSelection())
        return;
    if (selectionHasProtected()) {
        refuse();
        return;
    }
    QTextEdit::cut();
}

void RichTextEdit::undo()
{
    if (m_undoRouted)
        Q_EMIT undoRequested();
    else
        QTextEdit::undo();
}

void RichTextEdit::redo()
{
    if (m_undoRouted)
        Q_EMIT redoRequested();
    else
        QTextEdit::redo();
}

void RichTextEdit::refuse()
{
    QApplication::beep();
    Q_EMIT protectedEditRefused();
}

std::optional<std::pair<int, int>> RichTextEdit::removedRange(QKeyEvent* e) const
{
    // With a selection, any removing key, typing or paste replaces the whole selection. Without
    // one, the key's movement is played on a copy of the cursor and the span it would delete is
    // returned.
    const QTextCursor cur = textCursor();
    if (cur.hasSelection()) {
        if (isDestructiveKey(e) || isTyping(e) || e->matches(QKeySequence::Paste))
            return std::make_pair(cur.selectionStart(), cur.selectionEnd());
        return std::nullopt;
    }
    QTextCursor c = cur;
    if (e->matches(QKeySequence::DeleteStartOfWord))
        c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    else if (e->matches(QKeySequence::DeleteEndOfWord))
        c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    else if (e->matches(QKeySequence::DeleteEndOfLine)) {
        c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        // At the end of a line, DeleteEndOfLine joins the next line, so the line break itself is
        // the removed range.
        if (!c.hasSelection())
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    } else if (e->matches(QKeySequence::DeleteCompleteLine)) {
        c.movePosition(QTextCursor::StartOfLine);
        c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    } else if (e->matches(QKeySequence::Delete))
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    else if (e->key() == Qt::Key_Backspace && isDestructiveKey(e))
        c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    else
        return std::nullopt;
    // A key that moves nothing, such as Backspace at the start of the document, removes nothing.
    if (!c.hasSelection())
        return std::nullopt;
    return std::make_pair(c.selectionStart(), c.selectionEnd());
}

bool RichTextEdit::insideProtected(int pos) const
{
    const QTextBlock b = document()->findBlock(pos);
    // The start of a block and its last position before the block separator are never inside a
    // run.
    if (pos <= b.position() || pos >= b.position() + b.length() - 1)
        return false;
    // Both neighbours must be protected. Example: a protected run covering positions 10 to 14
    // gives true at 12 but false at 10, since character 9 is free, so typing at a run's edges is
    // allowed.
    return rangeHasProtected(document(), pos - 1, pos) && rangeHasProtected(document(), pos, pos + 1);
}

bool RichTextEdit::insertionFormatProtected() const
{
    return isProtected(textCursor().charFormat());
}

void RichTextEdit::insertUnprotected(const QString& text)
{
    QTextCursor c = textCursor();
    c.beginEditBlock();
    if (c.hasSelection())
        c.removeSelectedText();
    QTextCharFormat f = c.charFormat();
    f.clearProperty(DeleteProtectProperty);
    // An empty string stands for Return or Enter: a new paragraph keeps the block format and takes
    // the unprotected character format.
    if (text.isEmpty())
        c.insertBlock(c.blockFormat(), f);
    else
        c.insertText(text, f);
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

void RichTextEdit::keyPressEvent(QKeyEvent* e)
{
    // Routed undo and redo are handled before the read-only check, so a read-only editor swallows
    // them without emitting anything.
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        if (m_undoRouted) {
            if (!isReadOnly()) {
                if (e->matches(QKeySequence::Undo))
                    Q_EMIT undoRequested();
                else
                    Q_EMIT redoRequested();
            }
            e->accept();
            return;
        }
    }
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(e);
        return;
    }
    // The removal check comes before the typing checks, so typing over a selection is refused when
    // the selection holds protected text.
    if (const auto range = removedRange(e)) {
        if (rangeHasProtected(document(), range->first, range->second)) {
            e->accept();
            refuse();
            return;
        }
    }
    if (isTyping(e) && !textCursor().hasSelection() && insideProtected(textCursor().position())) {
        // Protected text stays whole: nothing is typed into its middle.
        e->accept();
        refuse();
        return;
    }
    if (isTyping(e) && insertionFormatProtected()) {
        // Text typed next to a protected run must not become protected.
        const bool block = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        insertUnprotected(block ? QString() : e->text());
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void RichTextEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // An input method writes when it commits text or replaces existing characters; pure preedit
    // updates pass through unchecked.
    const bool writes = !e->commitString().isEmpty() || e->replacementLength() > 0;
    if (isReadOnly()) {
        // Input methods deliver straight to the widget; read-only means no text.
        e->accept();
        return;
    }
    QTextCursor c = textCursor();
    bool refused = writes && c.hasSelection() && selectionHasProtected();
    if (writes && !c.hasSelection() && insideProtected(c.position()))
        refused = true;
    if (e->replacementLength() > 0) {
        // The replacement start is relative to the caret: caret 20 with start -3 and length 3
        // checks [17, 20).
        const int from = c.position() + e->replacementStart();
        refused = refused || rangeHasProtected(document(), from, from + e->replacementLength());
    }
    if (refused) {
        e->accept();
        refuse();
        return;
    }
    // The protection is cleared from the cursor's typing format before the base class inserts the
    // commit string, so the new text is not protected.
    if (!e->commitString().isEmpty() && insertionFormatProtected()) {
        QTextCharFormat f = c.charFormat();
        f.clearProperty(DeleteProtectProperty);
        c.setCharFormat(f);
        setTextCursor(c);
    }
    QTextEdit::inputMethodEvent(e);
}

bool RichTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasFormat(kFragmentMime) || source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void RichTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source)
        return;
    if (insertionRefused()) {
        refuse();
        return;
    }
    const FragmentClipboard& clip = fragmentClipboard();
    // A token that no longer matches, or an empty stored token, falls back to HTML, an image or
    // plain text.
    if (!clip.token.isEmpty() && source->data(kFragmentMime) == clip.token) {
        insertFragment(clip.fragment);
    } else if (source->hasHtml() && acceptRichText()) {
        insertFragment(QTextDocumentFragment::fromHtml(source->html(), document()));
    } else if (!source->hasText() && source->hasImage()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        qvariant_cast<QImage>(source->imageData()).save(&buffer, "PNG");
        insertPicture(png, QStringLiteral("png"));
    } else if (source->hasText()) {
        insertPlain(source->text());
    }
}

bool RichTextEdit::insertionRefused() const
{
    const QTextCursor c = textCursor();
    // Over a selection the test is whether it holds protected text; at a bare caret it is whether
    // the caret splits a run.
    return c.hasSelection() ? selectionHasProtected() : insideProtected(c.position());
}

bool RichTextEdit::insertTypedText(const QString& text)
{
    if (isReadOnly() || text.isEmpty())
        return false;
    // insertUnprotected() makes no check of its own, so the refusal must happen here.
    if (insertionRefused()) {
        refuse();
        return false;
    }
    insertUnprotected(text);
    return true;
}

bool RichTextEdit::insertFragment(const QTextDocumentFragment& fragment)
{
    if (fragment.isEmpty())
        return false;
    return insertAtCaret([&fragment](QTextCursor& c) { c.insertFragment(fragment); });
}

bool RichTextEdit::insertPlain(const QString& plain)
{
    if (plain.isEmpty())
        return false;
    return insertAtCaret([&plain](QTextCursor& c) {
        // Plain text types in the format at the caret.
        QTextCharFormat f = c.charFormat();
        f.clearProperty(DeleteProtectProperty);
        QString text = plain;
        // CRLF is replaced first; replacing lone CR first would turn each CRLF into two line
        // breaks.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        c.insertText(text, f);
    });
}

// Replaces the selection by what `insert` puts at the cursor, as one undo
// step, and maps the inserted formats onto the style sheet.
bool RichTextEdit::insertAtCaret(const std::function<void(QTextCursor&)>& insert)
{
    // The read-only check and the refusal come before the edit block opens, so a refused insertion
    // leaves no undo step.
    if (isReadOnly())
        return false;
    if (insertionRefused()) {
        refuse();
        return false;
    }
    QTextCursor c = textCursor();
    c.beginEditBlock();
    if (c.hasSelection())
        c.removeSelectedText();
    // The style at the caret is taken after the selection is removed but before the insertion,
    // which moves the cursor and changes its format.
    const int base = m_styles ? m_styles->resolveText(c.charFormat()) : 0;
    const int from = c.position();
    insert(c);
    // The cursor ends after the inserted content, so [from, to) spans exactly what was inserted.
    const int to = c.position();
    if (m_styles)
        m_styles->normalize(c, from, to, base);
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
    return true;
}

QMimeData* RichTextEdit::createMimeDataFromSelection() const
{
    QMimeData* data = QTextEdit::createMimeDataFromSelection();
    FragmentClipboard& clip = fragmentClipboard();
    // Every copy or drag gets a new token, so only the data from the most recent one matches;
    // older data falls back to HTML or text.
    clip.token = QUuid::createUuid().toByteArray();
    clip.fragment = QTextDocumentFragment(textCursor());
    data->setData(kFragmentMime, clip.token);
    return data;
}

void RichTextEdit::dragMoveEvent(QDragMoveEvent* e)
{
    QTextEdit::dragMoveEvent(e);
    // While this editor's own selection with protected text is dragged as a move, the drop action
    // shown is turned into a copy; dropEvent() repeats this for the drop itself.
    if (e->isAccepted() && e->source() == this && e->dropAction() == Qt::MoveAction &&
        selectionHasProtected())
        e->setDropAction(Qt::CopyAction);
}

void RichTextEdit::dropEvent(QDropEvent* e)
{
    // Moving text within the editor removes it from where it was: protected
    // text is copied instead.
    if (e->source() == this && e->dropAction() == Qt::MoveAction && selectionHasProtected())
        e->setDropAction(Qt::CopyAction);
    QTextEdit::dropEvent(e);
}

void RichTextEdit::mousePressEvent(QMouseEvent* e)
{
    // Cleared on every press, so a copy-only drag is only armed by a press that landed inside the
    // current selection.
    m_copyOnlyDragPending = false;
    if (e->button() == Qt::LeftButton && !isReadOnly() && selectionHasProtected()) {
        const int pos = cursorForPosition(e->position().toPoint()).position();
        const QTextCursor c = textCursor();
        // The end is inclusive: a press just after the selection's last character still arms the
        // copy-only drag.
        if (pos >= c.selectionStart() && pos <= c.selectionEnd()) {
            m_copyOnlyDragPending = true;
            m_pressPos = e->position().toPoint();
        }
    }
    QTextEdit::mousePressEvent(e);
}

void RichTextEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (m_copyOnlyDragPending && (e->buttons() & Qt::LeftButton) &&
        (e->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
        // Dragged out of a selection holding protected text: a copy, never
        // a move that would cut it out.
        m_copyOnlyDragPending = false;
        // The drag is parented to the editor, and exec() blocks until the drop ends.
        auto* drag = new QDrag(this);
        drag->setMimeData(createMimeDataFromSelection());
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        // The base class never saw the drag finish, so a synthetic left-button release at the
        // press point is handed to it to end its press state there.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos), mapToGlobal(QPointF(m_pressPos)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QTextEdit::mouseReleaseEvent(&release);
        return;
    }
    QTextEdit::mouseMoveEvent(e);
}

void RichTextEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // Any connected receiver takes over the context menu; otherwise the standard edit menu is
    // shown and deleted when it closes.
    if (isSignalConnected(QMetaMethod::fromSignal(&RichTextEdit::contextMenuRequested))) {
        Q_EMIT contextMenuRequested(e->globalPos());
        return;
    }
    QMenu* menu = createEditMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

} // namespace rt
