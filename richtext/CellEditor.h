#pragma once

#include "richtext/RichTextEdit.h"

namespace rt {

class TableEditor;

// The in-place editor of the table grid editor: a frameless text edit laid
// over the one cell being edited, working on that cell's document. Keys
// reach the table first (moving between cells, selecting cells); a mouse
// drag leaving the cell turns into a cell selection.
class CellEditor : public RichTextEdit
{
    Q_OBJECT

public:
    explicit CellEditor(TableEditor* table, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    TableEditor* m_table;
    bool m_pressed = false;
};

} // namespace rt
