#pragma once

#include "richtext/widgets/RichTextEdit.h"

#include <QBasicTimer>

namespace rt {

class TableCell;
class TableEditor;

// The in-place editor of the table grid editor: a frameless text edit laid
// over the one cell being edited, working on that cell's document. Keys
// reach the table first (moving between cells, selecting cells); a mouse
// drag leaving the cell turns into a cell selection.
//
// When the cell has a hyphenated copy (TableCell::display) the editor shows
// the copy, so that words break at syllables while they are typed as well:
// it paints the copy with the caret and the selection mapped onto it, takes
// mouse positions on the copy back to the document, and moves the caret by
// the copy's lines (Up, Down, Home, End). The document itself, and so every
// edit, never holds a soft hyphen.
class CellEditor : public RichTextEdit
{
    Q_OBJECT

public:
    explicit CellEditor(TableEditor* table, QWidget* parent);

    // The caret in the text as shown (viewport coordinates).
    QRect caretRect() const;
    // Whether Up (or Down) would move the caret within the cell.
    bool canMoveLine(bool up) const;
    int documentPositionAt(const QPoint& viewportPos) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // The cell when the editor shows its hyphenated copy, else null.
    const TableCell* shownCell() const;
    // Where a point of the copy is in the document's own layout, so that
    // QTextEdit's handling of the mouse finds the same position.
    QPointF documentPoint(const QPointF& shownPoint) const;
    QMouseEvent translated(const QMouseEvent& e) const;
    // The caret's position in the copy.
    int shownCaret() const;
    // Up, Down, Home or End on the copy's lines; false for other keys.
    bool moveOnShownLines(int key, bool keepAnchor);
    void restartBlink();

    TableEditor* m_table;
    bool m_pressed = false;
    QBasicTimer m_blink;
    bool m_caretOn = true;
    // A caret put at the end of a line broken at a hyphenation point stays
    // at that line's end (the same document position starts the next line).
    int m_lineEndCaret = -1;
};

} // namespace rt
