#pragma once

#include "richtext/model/Document.h"
#include "richtext/widgets/TableGrid.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <QTextCursor>

#include <functional>
#include <memory>

class QMenu;
class QTextDocument;
class QToolButton;

namespace rt {

class CellEditor;
class Hyphenator;
class TextDocumentBuilder;
class RichTextEdit;
class SmartPopupButton;
class StyleSheet;
class UndoHistory;

// Table-wide properties of the table grid editor.
struct TableProperties
{
    std::vector<double> columnWidthsPt;
    BorderSide outerBorder;
    BorderSide cellBorder;
    double cellPaddingPt = 2;
    QColor background;
    bool pageBreakBefore = false;

    friend bool operator==(const TableProperties&, const TableProperties&) = default;
};

// The editor of one big table, the lesson table: every cell is a small text
// document laid out on its own, so typing relays out one cell and moves the
// rows below only when its height changes; painting draws the visible rows
// from cached renderings. The cell being edited gets an in-place editor laid
// over it. Starting to edit a cell, whether by a click, a key or a program
// call, first asks the cell-editing handler, which may refuse: a refused
// cell never gets the caret. One undo history covers typing in every cell,
// the structural commands and property changes, with groups that make
// several steps one.
//
// The table takes the editor's width: the stored column widths are
// proportions (as on a page, where the table takes the text width), down to
// a least width below which the editor scrolls sideways. Cells that are not
// being edited show their words broken at hyphenation points, from a copy of
// their document with soft hyphens; the documents themselves never hold
// any, so the card, search, the clipboard and spelling see the words whole.
// The cell being edited shows its document as it is.
class TableEditor : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Called before editing of the main cell (row, col) starts; set `allow`
    // to false to refuse it.
    using CellEditingHandler = std::function<void(int row, int col, bool& allow)>;
    // Called for every cell document, present and future (live spelling).
    using DocumentHook = std::function<void(QTextDocument* doc)>;

    explicit TableEditor(QWidget* parent = nullptr);
    ~TableEditor() override;

    StyleSheet* styles() const { return m_styles; }

    // Loads the document's first block, which must be a table, with the
    // document's styles (replacing the editor's). Anything else is refused
    // with false and the editor is left as it was. Clears the history; the
    // table as loaded is its clean state.
    bool loadDocument(const Document& doc);
    // The table (and what followed it when loaded) with the styles.
    Document toDocument() const;
    bool hasTable() const;

    int rowCount() const;
    int columnCount() const;
    int headerRowCount() const;
    // The main cell covering a position (invalid outside the table).
    CellPos GetMainCell(int row, int col) const;
    bool isMainCell(int row, int col) const;
    int rowSpan(int row, int col) const;
    int colSpan(int row, int col) const;
    // The document of the cell covering a position. Edits made through a
    // cursor on it are part of the table's history.
    QTextDocument* cellDocument(int row, int col) const;
    Body cellContent(int row, int col) const;
    // Replaces the cell's content; one undo step.
    void setCellContent(int row, int col, const Body& body);
    // Removes the cell's text, leaving one empty paragraph in the first
    // paragraph's styles; one undo step.
    void clearCell(int row, int col);
    // Marks the cell's last run (or its empty last paragraph, and so what is
    // typed into it by the program) delete-protected; one undo step.
    void protectLastItem(int row, int col);
    CellProperties cellProperties(int row, int col) const;
    void setCellProperties(int row, int col, const CellProperties& props);
    void setCellVAlign(int row, int col, VAlign valign);
    TableProperties tableProperties() const;
    void setTableProperties(const TableProperties& props);
    std::vector<double> columnWidths() const;
    void setColumnWidths(const std::vector<double>& widthsPt);

    // Structure. Every command is one undo step.
    void insertRows(int at, int count = 1);
    // Below the bottom row of the cell covering (row, col).
    void insertRowsBelow(int row, int col, int count = 1);
    // The content of absorbed non-empty cells is appended to the main cell.
    bool mergeCells(int row, int col, int rowSpan, int colSpan);
    void deleteRows(int first, int count = 1);
    void deleteRows(const QList<int>& rows);
    // Deletes every row that holds a selected cell.
    void deleteSelectedRows();

    // Editing.
    void setCellEditingHandler(CellEditingHandler handler) { m_editingHandler = std::move(handler); }
    // Starts editing the cell covering (row, col) through the handler; the
    // caret goes to the start of the cell unless it is already in it.
    bool EditCell(int row, int col);
    bool isEditing() const;
    CellPos currentCell() const;
    void closeEditor();
    RichTextEdit* cellEditor() const;
    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor& cursor);
    // Starts editing the cell and selects [from, to) in it.
    bool selectInCell(int row, int col, int from, int to);
    std::vector<CellPos> cellsInOrder() const;
    void setDocumentHook(DocumentHook hook);
    // Formatting of the text selection, or of all text of the selected
    // cells; one undo step.
    void applyTextChange(const std::function<void(TextStyle&)>& change);
    void applyParaChange(const std::function<void(ParaStyle&)>& change);
    // Exactly these style indexes on the text selection (or at the caret),
    // or on all text of the selected cells.
    void applyTextStyle(int index);
    void applyParaStyle(int index);
    // The text style index at the caret of the cell being edited (-1: none).
    int currentTextStyle() const;
    // Runs `apply` on the text selection of the cell being edited (the
    // cursor is handed back to the in-place editor), or on the whole text of
    // every selected cell; one undo step.
    void formatSelection(const std::function<void(StyleSheet&, QTextCursor&)>& apply);

    // Cell selection (mouse drag across cells, Shift+arrows at a cell edge).
    bool hasCellSelection() const;
    void selectCells(int row1, int col1, int row2, int col2);
    void clearCellSelection();
    // Main cells of the selection in row-major order.
    QList<CellPos> selectedCells() const;
    // Rows and columns of the selection: x = column, y = row.
    QRect selectedRange() const;

    // Between these calls the table is laid out and repainted once, at the
    // end; nested calls count.
    void BeginItemModify();
    void EndItemModify();
    // Announces a change (documentChanged) and hides the smart-popup button.
    void Change();

    // History.
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    void clearUndo();
    // The saved state: marked by the table's owner when the content is
    // saved; undoing or redoing back to it makes the table clean again.
    void setClean();
    bool isClean() const;
    void beginUndoGroup();
    void endUndoGroup();
    class UndoGroup
    {
    public:
        explicit UndoGroup(TableEditor* editor) : m_editor(editor) { m_editor->beginUndoGroup(); }
        ~UndoGroup() { m_editor->endUndoGroup(); }
        UndoGroup(const UndoGroup&) = delete;
        UndoGroup& operator=(const UndoGroup&) = delete;

    private:
        TableEditor* m_editor;
    };

    // The smart-popup button beside the caret of the in-place editor.
    void showSmartPopup(QMenu* menu, const QIcon& icon);
    void hideSmartPopup();
    bool isSmartPopupVisible() const;
    QToolButton* smartPopupButton() const;

    // Hyphenation of the cells not being edited: the system's patterns
    // unless set, none with a null one.
    void setHyphenator(std::shared_ptr<const Hyphenator> hyphenator);
    // The lines the cell covering (row, col) shows, top to bottom; a line
    // broken at a hyphenation point ends in "-".
    QStringList shownLines(int row, int col);

    // Shows light dotted lines where a cell has no border (not printed).
    void setShowGridLines(bool show);
    // Shows paragraph marks, spaces and tabs in every cell (not printed).
    void setShowSpecialCharacters(bool show);
    bool showsSpecialCharacters() const { return m_showSpecial; }

    // The hyperlink target under a point of the viewport, empty when none.
    QString anchorAt(const QPoint& viewportPos) const;

    // Rectangle of a cell in viewport coordinates.
    QRect cellViewportRect(int row, int col) const;

public Q_SLOTS:
    void cut();
    void copy();
    void paste();
    void selectAll();

Q_SIGNALS:
    void caretMoved();
    void documentChanged();
    // A document was loaded: every cell and the history are new.
    void documentLoaded();
    // Every key press in the editor, before it is handled.
    void keyDown(QKeyEvent* event);
    // Every mouse press on the table area; `cellHit` is false when no cell
    // is under the mouse (below or beside the table).
    void mouseDown(QMouseEvent* event, bool cellHit, int row, int col);
    // The cell being edited changed; (-1, -1) when none is.
    void currentCellChanged(int row, int col);
    void cellSelectionChanged();
    void undoAvailable(bool available);
    void redoAvailable(bool available);
    void cleanChanged(bool clean);
    // An undo or redo step was replayed (rows may have come or gone).
    void historyReplayed();
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class CellEditor;
    class GridCommand;
    class CellPropsCommand;
    class TablePropsCommand;
    class StyleCommand;

    enum class Move { Next, Prev, Left, Right, Up, Down, PageUp, PageDown };
    enum class Caret { Start, End, Keep, FirstLine, LastLine };

    CellPtr makeCell(const Body& body);
    void attachCell(TableCell* cell);
    void applyGridState(const TableGrid::State& state);
    void pushGridChange(const TableGrid::State& before);
    void applyCellProps(TableCell* cell, const CellProperties& props);
    void applyTableProps(const TableProperties& props);
    void structureChanged();
    void syncTextOptions(QTextDocument* doc) const;

    // What a cell shows: its hyphenated copy while it is not edited.
    QTextDocument* shownDocument(const TableCell* cell) const;
    void refreshDisplay(TableCell* cell);
    void buildDisplay(TableCell* cell, TextDocumentBuilder& builder, const Body& body);
    // Takes the height of what the cell shows; true when it changed.
    bool updateCellHeight(TableCell* cell);
    // The misspelling marks of the document, onto its hyphenated copy.
    void mirrorSpelling(TableCell* cell);

    // Geometry.
    int tableWidthPx() const;
    void updateColumnPixels();
    int popupRoom(const TableCell* cell) const; // room kept below the text for the smart-popup button
    int paddingPx() const;
    QPoint tableOrigin() const;                     // table coordinates to viewport
    QRect contentRect(const TableCell* cell) const; // in table coordinates
    void updateTextWidths();
    void relayout();
    void requestRelayout();
    void updateScrollBars();
    void updateEditorGeometry();
    void updateSmartPopup();
    void ensureCaretVisible();
    void invalidateCell(TableCell* cell);
    void markChanged();
    TableCell* cellAtViewport(const QPoint& pos, bool clampToTable = false) const;
    TableCell* cellOfDocument(const QTextDocument* doc) const;
    QColor cellBackground(const TableCell* cell) const;
    const QPixmap& renderCell(TableCell* cell);
    void dropPixmapsOutside(int firstRow, int lastRow);

    // Editing.
    bool askToEdit(const TableCell* cell);
    bool startEditing(TableCell* cell, Caret caret, qreal x = 0);
    void openEditor(TableCell* cell);
    void placeCaret(Caret caret, qreal x);
    void placeCaretAt(const QPoint& viewportPos, bool keepAnchor);
    bool handleEditorKey(QKeyEvent* e);
    bool moveCaret(Move move);
    TableCell* neighbour(const TableCell* from, Move move, qreal x) const;
    // The cell next to `from` on the left, right, above or below.
    TableCell* besideCell(const TableCell* from, Move dir) const;
    void replayHistory(bool backwards);
    void onEditorDragOutside(const QPoint& viewportPos);
    void onEditorDragReleased();
    void clearSelectedCells();
    void copySelectedCells();

    StyleSheet* m_styles;
    std::shared_ptr<const Hyphenator> m_hyphenator;
    int m_columnsForWidth = -1; // the table width the column pixels were made for
    UndoHistory* m_history;
    CellEditor* m_editor;
    SmartPopupButton* m_popup;
    QTextDocument* m_parkedDoc; // the in-place editor's document while no cell is edited
    TableGrid m_grid;
    TableProperties m_props;
    Body m_trailing; // what followed the table in the loaded document
    CellPtr m_editCell;
    CellPos m_lastCell; // the cell edited last, for keys pressed while none is
    CellEditingHandler m_editingHandler;
    DocumentHook m_documentHook;

    CellPos m_selAnchor;
    CellPos m_selExtent;
    CellPos m_dragAnchor;
    bool m_dragSelecting = false;
    bool m_textDrag = false;

    int m_modifyDepth = 0;
    bool m_relayoutPending = false;
    bool m_changePending = false;
    int m_cachedPixmaps = 0;
    bool m_showGridLines = true;
    bool m_showSpecial = false;
    bool m_forwardingKey = false;
    bool m_openingEditor = false;
};

} // namespace rt
