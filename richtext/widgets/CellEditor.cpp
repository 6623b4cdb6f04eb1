/*
 * An in-place cell editor that edits a table cell's document while painting and hit-testing its
 * hyphenated copy. shownCell decides whether the copy is in use. When it is, the caret and
 * selections are mapped to copy positions for painting, and points on the copy are turned back
 * into points of the document's own layout before QTextEdit handles them. Up, Down, Home and End
 * walk the copy's lines, and m_lineEndCaret keeps a caret at the end of a line broken at a soft
 * hyphen. Keys and presses reach the TableEditor first, and the caret blinks on its own timer.
 */
#include "richtext/widgets/CellEditor.h"

#include "richtext/layout/Hyphenator.h"
#include "richtext/widgets/TableEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

// The block of `doc` holding `pos`, its laid-out line there and the block's
// top-left corner; the line is invalid when the block is not laid out.
struct LineAt
{
    QTextBlock block;
    QTextLine line;
    QPointF origin;
};

LineAt lineAt(const QTextDocument* doc, int pos)
{
    LineAt at;
    at.block = doc->findBlock(pos);
    const QTextLayout* layout = at.block.layout();
    if (!at.block.isValid() || !layout || layout->lineCount() == 0)
        return at;
    // When pos lies past every line's text, the block's last line is used instead.
    at.line = layout->lineForTextPosition(pos - at.block.position());
    if (!at.line.isValid())
        at.line = layout->lineAt(layout->lineCount() - 1);
    // The block's top-left in document coordinates; QTextLine positions are relative to it.
    at.origin = doc->documentLayout()->blockBoundingRect(at.block).topLeft();
    return at;
}

// Whether the line ends at a soft hyphen (a word broken there).
bool endsHyphenated(const LineAt& at)
{
    const QTextLayout* layout = at.block.layout();
    // A block's last line never counts, since no line follows it; an empty line returns false.
    if (!at.line.isValid() || at.line.lineNumber() + 1 >= layout->lineCount() || at.line.textLength() == 0)
        return false;
    return at.block.text().at(at.line.textStart() + at.line.textLength() - 1) ==
           QChar(Hyphenator::kSoftHyphen);
}

} // namespace

CellEditor::CellEditor(TableEditor* table, QWidget* parent) : RichTextEdit(parent), m_table(table)
{
    setObjectName(QStringLiteral("InplaceCellEditor"));
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, 0, 0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setTabChangesFocus(false);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
    // Any move to another position forgets the line-end state. The caret is redrawn here because
    // the copy, not the document, is painted.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (textCursor().position() != m_lineEndCaret)
            m_lineEndCaret = -1;
        if (shownCell()) {
            restartBlink();
            viewport()->update();
        }
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        if (shownCell())
            viewport()->update();
    });
}

const TableCell* CellEditor::shownCell() const
{
    const TableCell* cell = m_table->m_editCell.get();
    // The copy is used only while it belongs to the cell being edited and that cell's document is
    // this editor's; otherwise every override falls back to RichTextEdit.
    return cell && cell->display && cell->document() == document() ? cell : nullptr;
}

int CellEditor::shownCaret() const
{
    const TableCell* cell = shownCell();
    const QTextCursor c = textCursor();
    // Needs shownCell() non-null, as each caller checks first.
    const int shown = cell->shownPosition(c.position());
    // At a break point one document position maps to the start of the next shown line. When the
    // caret was put at the line end, shown - 1 draws it before the soft hyphen on the broken line
    // instead. softHyphens must stay sorted for binary_search.
    if (c.position() == m_lineEndCaret &&
        std::binary_search(cell->softHyphens.begin(), cell->softHyphens.end(), c.position()))
        return shown - 1; // before the soft hyphen, at the end of the broken line
    return shown;
}

QRect CellEditor::caretRect() const
{
    const TableCell* cell = shownCell();
    if (!cell)
        return cursorRect();
    const int pos = shownCaret();
    const LineAt at = lineAt(cell->display.get(), pos);
    if (!at.line.isValid())
        return cursorRect();
    // Adding the block origin to the line-relative x gives document coordinates; x is floored, and
    // the height ceiled so the rectangle covers the line.
    const qreal x = at.origin.x() + at.line.cursorToX(pos - at.block.position());
    return QRect(QPoint(int(std::floor(x)), int(std::floor(at.origin.y() + at.line.y()))),
                 QSize(std::max(1, cursorWidth()), int(std::ceil(at.line.height()))));
}

bool CellEditor::canMoveLine(bool up) const
{
    const TableCell* cell = shownCell();
    if (!cell) {
        QTextCursor t = textCursor();
        t.clearSelection();
        const int before = t.position();
        // Without the copy, the move is tried on a throwaway cursor; a move that succeeds but
        // stays put still counts as no move.
        return t.movePosition(up ? QTextCursor::Up : QTextCursor::Down) && t.position() != before;
    }
    const LineAt at = lineAt(cell->display.get(), shownCaret());
    if (!at.line.isValid())
        return false;
    // Up is possible from any line but the first of the first block, Down from any line but the
    // last of the last block.
    if (up)
        return at.line.lineNumber() > 0 || at.block.previous().isValid();
    return at.line.lineNumber() + 1 < at.block.layout()->lineCount() || at.block.next().isValid();
}

int CellEditor::documentPositionAt(const QPoint& viewportPos) const
{
    const TableCell* cell = shownCell();
    if (!cell)
        return RichTextEdit::documentPositionAt(viewportPos);
    const int shown = cell->display->documentLayout()->hitTest(viewportPos, Qt::FuzzyHit);
    // A negative hit means no text was hit; otherwise documentPosition maps the shown position
    // back onto the document.
    return shown < 0 ? RichTextEdit::documentPositionAt(viewportPos) : cell->documentPosition(shown);
}

QPointF CellEditor::documentPoint(const QPointF& shownPoint) const
{
    const TableCell* cell = shownCell();
    if (!cell)
        return shownPoint;
    const int shown = cell->display->documentLayout()->hitTest(shownPoint, Qt::FuzzyHit);
    if (shown < 0)
        return shownPoint; // above or below all text: the same for both
    const int pos = cell->documentPosition(shown);
    // The same position is looked up in the document's own layout, whose lines can break
    // elsewhere. The result is the middle of that line at the caret's x there.
    const LineAt at = lineAt(document(), pos);
    if (!at.line.isValid())
        return shownPoint;
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return QPointF(at.origin.x() + at.line.cursorToX(pos - at.block.position()),
                   at.origin.y() + at.line.y() + at.line.height() / 2) -
           offset;
}

QMouseEvent CellEditor::translated(const QMouseEvent& e) const
{
    // Only the local position changes; scene and global positions stay those of the real event.
    return QMouseEvent(e.type(), documentPoint(e.position()), e.scenePosition(), e.globalPosition(),
                       e.button(), e.buttons(), e.modifiers(), e.pointingDevice());
}

bool CellEditor::moveOnShownLines(int key, bool keepAnchor)
{
    const TableCell* cell = shownCell();
    // Other keys return false, so keyPressEvent leaves them to RichTextEdit.
    if (!cell || (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Home && key != Qt::Key_End))
        return false;
    const QTextDocument* d = cell->display.get();
    const LineAt at = lineAt(d, shownCaret());
    if (!at.line.isValid())
        return false;
    const QTextLayout* layout = at.block.layout();
    int target = -1;
    bool atLineEnd = false;
    if (key == Qt::Key_Home) {
        target = at.block.position() + at.line.textStart();
    } else if (key == Qt::Key_End) {
        // Example: a line with textStart 0 and textLength 6 in a block at 10 gives 16. If another
        // line follows, it becomes 15, on the trailing blank or soft hyphen.
        target = at.block.position() + at.line.textStart() + at.line.textLength();
        if (at.line.lineNumber() + 1 < layout->lineCount()) {
            // A wrapped line ends before its soft hyphen or its last blank.
            --target;
            atLineEnd = endsHyphenated(at);
        }
    } else {
        const bool up = key == Qt::Key_Up;
        QTextBlock block = at.block;
        int number = at.line.lineNumber() + (up ? -1 : 1);
        // Crossing a block edge goes to the previous block's last line or the next block's first
        // line. At the document's first or last line the key is consumed without moving, so
        // QTextEdit does not move by the document's own lines.
        if (number < 0 || number >= layout->lineCount()) {
            block = up ? block.previous() : block.next();
            if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0)
                return true;
            number = up ? block.layout()->lineCount() - 1 : 0;
        }
        const QTextLine line = block.layout()->lineAt(number);
        const QPointF origin = d->documentLayout()->blockBoundingRect(block).topLeft();
        // Keeps the caret's current x and hits the target line at its vertical middle.
        const qreal x = caretRect().center().x();
        target =
            d->documentLayout()->hitTest(QPointF(x, origin.y() + line.y() + line.height() / 2), Qt::FuzzyHit);
        if (target < 0)
            return true;
        // Past the end of a line broken at a syllable: its end, not the next line's start.
        const LineAt there{block, line, origin};
        const int hyphen = block.position() + line.textStart() + line.textLength() - 1;
        if (endsHyphenated(there) && target >= hyphen) {
            target = hyphen;
            atLineEnd = true;
        }
    }
    // The shown position is mapped back and clamped to the document's caret range [0,
    // characterCount() - 1].
    const int pos = std::clamp(cell->documentPosition(target), 0, document()->characterCount() - 1);
    QTextCursor c = textCursor();
    c.setPosition(pos, keepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(c);
    m_lineEndCaret = atLineEnd ? pos : -1;
    restartBlink();
    viewport()->update();
    return true;
}

void CellEditor::paintEvent(QPaintEvent* e)
{
    const TableCell* cell = shownCell();
    if (!cell) {
        RichTextEdit::paintEvent(e);
        return;
    }
    // The table's mirrorSpelling runs for the edited cell before each paint of the copy.
    m_table->mirrorSpelling(m_table->m_editCell.get());
    QPainter p(viewport());
    // The painter and the clip are shifted by the scroll values, so the layout draws in document
    // coordinates.
    p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = QRectF(e->rect()).translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (hasFocus() && m_caretOn)
        context.cursorPosition = shownCaret();
    // Maps a document selection onto the copy by converting both its anchor and its position with
    // shownPosition.
    const auto mapped = [&](const QTextCursor& from, const QTextCharFormat& format) {
        QAbstractTextDocumentLayout::Selection s;
        s.cursor = QTextCursor(cell->display.get());
        s.cursor.setPosition(cell->shownPosition(from.anchor()));
        s.cursor.setPosition(cell->shownPosition(from.position()), QTextCursor::KeepAnchor);
        s.format = format;
        return s;
    };
    for (const QTextEdit::ExtraSelection& extra : extraSelections())
        context.selections.append(mapped(extra.cursor, extra.format));
    if (textCursor().hasSelection()) {
        QTextCharFormat selected;
        selected.setBackground(
            palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        selected.setForeground(
            palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
        context.selections.append(mapped(textCursor(), selected));
    }
    cell->display->documentLayout()->draw(&p, context);
}

void CellEditor::keyPressEvent(QKeyEvent* e)
{
    // keyDown is emitted before any handling, and the table may consume the key first.
    Q_EMIT m_table->keyDown(e);
    if (m_table->handleEditorKey(e)) {
        e->accept();
        return;
    }
    // The keypad modifier is ignored so keypad arrows act like the main ones; Shift keeps the
    // anchor to extend the selection.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
        moveOnShownLines(e->key(), mods == Qt::ShiftModifier)) {
        e->accept();
        return;
    }
    RichTextEdit::keyPressEvent(e);
}

void CellEditor::mousePressEvent(QMouseEvent* e)
{
    const CellPos cell = m_table->currentCell();
    Q_EMIT m_table->mouseDown(e, true, cell.row, cell.col);
    m_pressed = e->button() == Qt::LeftButton;
    m_table->clearCellSelection();
    // QTextEdit gets the point of the document's layout that matches the point clicked on the
    // copy.
    QMouseEvent t = translated(*e);
    RichTextEdit::mousePressEvent(&t);
    e->setAccepted(t.isAccepted());
    // A click past the end of a line broken at a hyphenation point leaves
    // the caret there rather than at the start of the next line.
    if (const TableCell* shown = shownCell(); shown && !(e->modifiers() & Qt::ShiftModifier)) {
        // Hit-tested again on the copy, with the untranslated position.
        const int hit = shown->display->documentLayout()->hitTest(e->position(), Qt::FuzzyHit);
        const LineAt at = hit < 0 ? LineAt() : lineAt(shown->display.get(), hit);
        if (at.line.isValid() && endsHyphenated(at) &&
            hit >= at.block.position() + at.line.textStart() + at.line.textLength() - 1 &&
            e->position().y() < at.origin.y() + at.line.y() + at.line.height()) {
            // The base handler has put the caret at the document position where the line breaks;
            // remembering it lets shownCaret draw it before the soft hyphen.
            m_lineEndCaret = textCursor().position();
            viewport()->update();
        }
    }
}

void CellEditor::mouseMoveEvent(QMouseEvent* e)
{
    if (m_pressed && (e->buttons() & Qt::LeftButton)) {
        // The position in the parent widget's coordinates, the frame that cellViewportRect is
        // compared in.
        const QPoint inViewport = mapTo(parentWidget(), e->position().toPoint());
        if (!rect().contains(e->position().toPoint()) &&
            !m_table->cellViewportRect(m_table->currentCell().row, m_table->currentCell().col)
                 .contains(inViewport)) {
            // Out of the cell: the drag selects cells from here on.
            m_table->onEditorDragOutside(inViewport);
            // The table may hide the editor here; a hidden editor gets no release, so the press
            // state is dropped now.
            if (!isVisible())
                m_pressed = false;
            return;
        }
    }
    QMouseEvent t = translated(*e);
    RichTextEdit::mouseMoveEvent(&t);
    e->setAccepted(t.isAccepted());
}

void CellEditor::mouseReleaseEvent(QMouseEvent* e)
{
    m_pressed = false;
    // The table hears of every release, including one with no drag outside the cell.
    m_table->onEditorDragReleased();
    QMouseEvent t = translated(*e);
    RichTextEdit::mouseReleaseEvent(&t);
    e->setAccepted(t.isAccepted());
}

void CellEditor::mouseDoubleClickEvent(QMouseEvent* e)
{
    QMouseEvent t = translated(*e);
    RichTextEdit::mouseDoubleClickEvent(&t);
    e->setAccepted(t.isAccepted());
}

void CellEditor::dragMoveEvent(QDragMoveEvent* e)
{
    // Drag positions are translated like mouse positions, and the drop action the base handler
    // picked is copied back to the real event.
    QDragMoveEvent t(documentPoint(e->position()).toPoint(), e->possibleActions(), e->mimeData(),
                     e->buttons(), e->modifiers());
    t.setDropAction(e->dropAction());
    RichTextEdit::dragMoveEvent(&t);
    e->setDropAction(t.dropAction());
    e->setAccepted(t.isAccepted());
}

void CellEditor::dropEvent(QDropEvent* e)
{
    QDropEvent t(documentPoint(e->position()), e->possibleActions(), e->mimeData(), e->buttons(),
                 e->modifiers());
    t.setDropAction(e->dropAction());
    RichTextEdit::dropEvent(&t);
    e->setDropAction(t.dropAction());
    e->setAccepted(t.isAccepted());
}

void CellEditor::wheelEvent(QWheelEvent* e)
{
    // The editor never scrolls itself: the table does.
    QApplication::sendEvent(m_table->verticalScrollBar(), e);
}

void CellEditor::focusInEvent(QFocusEvent* e)
{
    RichTextEdit::focusInEvent(e);
    restartBlink();
}

void CellEditor::focusOutEvent(QFocusEvent* e)
{
    RichTextEdit::focusOutEvent(e);
    // With no focus no caret is painted, so the blink stops and the old caret is cleared.
    m_blink.stop();
    viewport()->update();
}

void CellEditor::restartBlink()
{
    m_caretOn = true;
    const int flash = QApplication::cursorFlashTime();
    // A flash time of 0 or less means no blinking. Each phase is half the flash time, so 1000 ms
    // toggles every 500 ms.
    if (flash > 0 && hasFocus())
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void CellEditor::timerEvent(QTimerEvent* e)
{
    // Timers other than the blink, such as those of the base class, pass through.
    if (e->timerId() != m_blink.timerId()) {
        RichTextEdit::timerEvent(e);
        return;
    }
    m_caretOn = !m_caretOn;
    if (shownCell())
        viewport()->update(caretRect().adjusted(-2, -2, 2, 2));
}

QVariant CellEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle && shownCell())
        return QRectF(caretRect().translated(viewport()->pos()));
    return RichTextEdit::inputMethodQuery(query);
}

} // namespace rt
