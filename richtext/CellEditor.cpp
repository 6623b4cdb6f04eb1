/*
 * Routes the editor's input to the owning TableEditor before the text edit handles it. Keys go
 * through keyDown and handleEditorKey, and presses clear the cell selection. A left-button drag
 * that leaves the cell is handed to the table until the button is released.
 */
#include "CellEditor.h"

#include "TableEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace rt {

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
}

void CellEditor::keyPressEvent(QKeyEvent* e)
{
    // keyDown is emitted for every key, including ones the table then consumes.
    Q_EMIT m_table->keyDown(e);
    if (m_table->handleEditorKey(e)) {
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
    RichTextEdit::mousePressEvent(e);
}

void CellEditor::mouseMoveEvent(QMouseEvent* e)
{
    if (m_pressed && (e->buttons() & Qt::LeftButton)) {
        // Mapped into the parent's coordinates, because cellViewportRect is compared there, while
        // rect() uses the editor's own.
        const QPoint inViewport = mapTo(parentWidget(), e->position().toPoint());
        if (!rect().contains(e->position().toPoint()) &&
            !m_table->cellViewportRect(m_table->currentCell().row, m_table->currentCell().col)
                 .contains(inViewport)) {
            // Out of the cell: the drag selects cells from here on.
            m_table->onEditorDragOutside(inViewport);
            // The table may hide this editor while taking over the drag; the pressed state then
            // ends, so later moves stop being redirected.
            if (!isVisible())
                m_pressed = false;
            return;
        }
    }
    RichTextEdit::mouseMoveEvent(e);
}

void CellEditor::mouseReleaseEvent(QMouseEvent* e)
{
    // The table is told of every release, even when the drag never left the cell.
    m_pressed = false;
    m_table->onEditorDragReleased();
    RichTextEdit::mouseReleaseEvent(e);
}

void CellEditor::wheelEvent(QWheelEvent* e)
{
    // The editor never scrolls itself: the table does.
    QApplication::sendEvent(m_table->verticalScrollBar(), e);
}

} // namespace rt
