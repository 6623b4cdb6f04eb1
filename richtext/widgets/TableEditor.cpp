#include "richtext/widgets/TableEditor.h"

#include "richtext/layout/EditorRoundTrip.h"
#include "richtext/layout/Hyphenator.h"
#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/layout/TextDocumentReader.h"
#include "richtext/widgets/CellEditor.h"
#include "richtext/widgets/SmartPopupButton.h"
#include "richtext/widgets/TableEditorCommands.h"
#include "richtext/widgets/UndoHistory.h"

#include <QAbstractTextDocumentLayout>
#include <QMenu>
#include <QMetaMethod>
#include <QScrollBar>
#include <QTextBlock>

// The table editor: construction, loading and giving back, cells and their
// properties, batching, the history and the smart-popup button. Layout and
// painting, content and structure edits, the caret, and the cell selection
// with the clipboard live in the TableEditor*.cpp files beside this one.

namespace rt {

TableEditor::TableEditor(QWidget* parent)
    : QAbstractScrollArea(parent), m_styles(new StyleSheet(this)), m_history(new UndoHistory(this)),
      m_parkedDoc(new QTextDocument(this))
{
    // The result may be null; loadDocument checks it before hyphenating anything.
    m_hyphenator = Hyphenator::system();
    setFocusPolicy(Qt::StrongFocus);
    // The table takes the viewport's width: a scroll bar that came and went
    // with the table's height would change it back and forth.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);

    // With undo routing on, the editor's undo and redo requests reach the table's shared history
    // through the two connections further below, not the cell document's own stack.
    m_editor = new CellEditor(this, viewport());
    m_editor->setStyles(m_styles);
    m_editor->setUndoRouted(true);
    // Until a cell is opened, the editor shows the parked document, never a cell's.
    m_editor->setDocument(m_parkedDoc);
    m_editor->hide();
    m_popup = new SmartPopupButton(viewport());

    // Both flags are passed each time, with the other one read back from the history, so the
    // editor never holds a stale redo or undo state.
    connect(m_history, &UndoHistory::undoAvailable, this, [this](bool on) {
        m_editor->setUndoAvailability(on, canRedo());
        Q_EMIT undoAvailable(on);
    });
    connect(m_history, &UndoHistory::redoAvailable, this, [this](bool on) {
        m_editor->setUndoAvailability(canUndo(), on);
        Q_EMIT redoAvailable(on);
    });
    connect(m_history, &UndoHistory::cleanChanged, this, &TableEditor::cleanChanged);
    connect(m_editor, &RichTextEdit::undoRequested, this, &TableEditor::undo);
    connect(m_editor, &RichTextEdit::redoRequested, this, &TableEditor::redo);
    // Caret moves are ignored when no cell is open and while openEditor is positioning the caret.
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_editCell || m_openingEditor)
            return;
        ensureCaretVisible();
        updateSmartPopup();
        Q_EMIT caretMoved();
    });
    // An outside handler, such as the one TableContextMenu installs, replaces the default menu
    // completely; without one, the editor's own edit menu is shown and deleted once closed.
    connect(m_editor, &RichTextEdit::contextMenuRequested, this, [this](const QPoint& pos) {
        if (isSignalConnected(QMetaMethod::fromSignal(&TableEditor::contextMenuRequested))) {
            Q_EMIT contextMenuRequested(pos);
            return;
        }
        QMenu* menu = m_editor->createEditMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(pos);
    });
    // A style change becomes a single undo command that restores either the old or the new style.
    // Refreshing every cell inside a batch means one relayout and one documentChanged.
    connect(m_styles, &StyleSheet::textStyleChanged, this, [this](int index, const TextStyle& old) {
        UndoGroup group(this);
        const TextStyle now = m_styles->textStyle(index);
        m_history->push(
            std::make_unique<StyleCommand>([this, index, old] { m_styles->restoreTextStyle(index, old); },
                                           [this, index, now] { m_styles->restoreTextStyle(index, now); }));
        BeginItemModify();
        for (TableCell* cell : m_grid.cellsInOrder())
            m_styles->refreshTextStyle(cell->document(), index);
        EndItemModify();
    });
    connect(m_styles, &StyleSheet::paraStyleChanged, this, [this](int index, const ParaStyle& old) {
        UndoGroup group(this);
        const ParaStyle now = m_styles->paraStyle(index);
        m_history->push(
            std::make_unique<StyleCommand>([this, index, old] { m_styles->restoreParaStyle(index, old); },
                                           [this, index, now] { m_styles->restoreParaStyle(index, now); }));
        BeginItemModify();
        for (TableCell* cell : m_grid.cellsInOrder())
            m_styles->refreshParaStyle(cell->document(), index);
        EndItemModify();
    });
}

TableEditor::~TableEditor()
{
    // The in-place editor must not outlive the documents it shows.
    disconnect(m_history, nullptr, this, nullptr);
    // Cutting the history and style signals first keeps their lambdas from reaching the editor
    // after it is deleted below.
    disconnect(m_styles, nullptr, this, nullptr);
    m_editCell.reset();
    delete m_editor;
    m_editor = nullptr;
    // The history is cleared last, once nothing connected to it can reach the deleted editor.
    m_history->clear();
}

// ---------------------------------------------------------------------------
// Loading and giving back.

bool TableEditor::loadDocument(const Document& doc)
{
    // A table that cannot be loaded leaves the current table, history and selection untouched.
    if (!isLoadableTable(doc))
        return false;
    const Table& t = doc.body.front().table();

    // The editor and the selection are dropped before the grid is emptied. Clearing the history
    // and marking it clean makes the freshly loaded table the unmodified state that undo cannot go
    // past.
    closeEditor();
    clearCellSelection();
    m_lastCell = CellPos();
    m_history->clear();
    m_history->setClean(); // the table as loaded
    m_grid.setState(TableGrid::State());
    m_styles->setTables(doc.styles);

    const Table frame = tableFrame(t);
    m_props.columnWidthsPt = frame.columnWidthsPt;
    m_props.outerBorder = frame.outerBorder;
    m_props.cellBorder = frame.cellBorder;
    m_props.cellPaddingPt = frame.cellPaddingPt;
    m_props.background = frame.background;
    m_props.pageBreakBefore = frame.pageBreakBefore;
    m_trailing.assign(doc.body.begin() + 1, doc.body.end());

    // Every main cell claims its block; positions nobody claims (a damaged
    // file) get cells of their own, so the grid is always whole.
    const int rows = t.rows, cols = t.cols;
    const TableCellPlan plan = planTableCells(t);
    std::vector<CellPtr> cells;
    cells.reserve(plan.blocks.size());
    TextDocumentBuilder builder(m_styles->tables());
    // The hyphenated copies are built from the same content, which costs
    // less than copying the documents and putting soft hyphens into them.
    TextDocumentBuilder::Options hyphenated;
    hyphenated.hyphenator = m_hyphenator.get();
    TextDocumentBuilder copyBuilder(m_styles->tables(), hyphenated);
    // With no hyphenator, or an empty one, no display copy is built, and cells show their own
    // documents.
    const bool hyphenate = m_hyphenator && !m_hyphenator->isEmpty();
    for (const TableCellPlan::Block& block : plan.blocks) {
        CellPtr cell = std::make_shared<TableCell>();
        if (block.fromFile) {
            const Cell& mc = t.at(block.row, block.col);
            builder.build(cell->document(), mc.body);
            if (hyphenate)
                buildDisplay(cell.get(), copyBuilder, mc.body);
            cell->props = CellProperties{mc.valign, mc.background, mc.hasBorders, mc.borders};
        } else {
            // Blocks that do not come from the file get one empty paragraph and default
            // properties.
            builder.build(cell->document(), {emptyParagraph()});
        }
        cell->document()->setUndoRedoEnabled(true);
        cells.push_back(std::move(cell));
    }
    // plan.owner is row-major, so with 3 columns the position (1, 2) reads entry 1 × 3 + 2 = 5;
    // cells that span share one block index.
    const auto owner = [&](int r, int c) {
        return cells[plan.owner[std::size_t(r) * std::size_t(cols) + std::size_t(c)]];
    };
    m_grid.reset(rows, cols, t.headerRows, owner);
    // Cells are attached only after the grid holds them, because the handlers installed there ask
    // whether the grid holds a cell.
    for (TableCell* cell : m_grid.cellsInOrder())
        attachCell(cell);
    // Converts the column widths to pixels, invalidates every cell and announces the new
    // structure.
    applyTableProps(m_props);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    Q_EMIT documentLoaded();
    return true;
}

Document TableEditor::toDocument() const
{
    Document d;
    d.styles = m_styles->tables();
    // An empty grid gives a document with styles only, and no table or trailing items.
    if (m_grid.isEmpty())
        return d;
    // The counts are taken before reading, so the loop at the end knows which styles the reader
    // added.
    const std::size_t styleCount = d.styles.text.size();
    const std::size_t paraCount = d.styles.para.size();
    Table t;
    t.rows = m_grid.rows();
    t.cols = m_grid.cols();
    t.headerRows = m_grid.headerRows();
    t.columnWidthsPt = m_props.columnWidthsPt;
    t.outerBorder = m_props.outerBorder;
    t.cellBorder = m_props.cellBorder;
    t.cellPaddingPt = m_props.cellPaddingPt;
    t.background = m_props.background;
    t.pageBreakBefore = m_props.pageBreakBefore;
    t.cells.resize(std::size_t(t.rows) * std::size_t(t.cols));
    TextDocumentReader reader(d.styles);
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.cols; ++c) {
            Cell& out = t.at(r, c);
            const TableCell* cell = m_grid.at(r, c);
            // The grid returns the main cell for covered positions, so a main cell anchored
            // elsewhere marks this position covered. A 2×2 cell at (0, 0) covers (0, 1), (1, 0)
            // and (1, 1), each written with spans of 0.
            if (cell->row != r || cell->col != c) {
                out.covered = true;
                out.rowSpan = out.colSpan = 0;
                continue;
            }
            out.rowSpan = cell->rowSpan;
            out.colSpan = cell->colSpan;
            out.body = reader.readDocument(cell->document());
            out.valign = cell->props.valign;
            out.background = cell->props.background;
            out.hasBorders = cell->props.hasBorders;
            out.borders = cell->props.borders;
        }
    }
    d.body.push_back(std::move(t));
    d.body.insert(d.body.end(), m_trailing.begin(), m_trailing.end());
    // Formats that needed a new style (rare: every way in maps text to
    // styles) make it a style of the editor too, at the same index.
    for (std::size_t i = styleCount; i < d.styles.text.size(); ++i)
        m_styles->appendTextStyle(d.styles.text[i]);
    for (std::size_t i = paraCount; i < d.styles.para.size(); ++i)
        m_styles->appendParaStyle(d.styles.para[i]);
    return d;
}

bool TableEditor::hasTable() const
{
    return !m_grid.isEmpty();
}

// ---------------------------------------------------------------------------
// Cells.

void TableEditor::attachCell(TableCell* cell)
{
    QTextDocument* d = cell->document();
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    // Every content change marks the display copy stale and drops the cached rendering. Cells held
    // only by the undo history, and not by the grid, trigger no relayout, but each change still
    // counts as a change of the table.
    connect(d, &QTextDocument::contentsChanged, this, [this, cell] {
        cell->displayStale = true;
        invalidateCell(cell);
        if (cell == m_editCell.get()) {
            // The in-place editor shows the copy: made anew at once.
            refreshDisplay(cell);
            if (updateCellHeight(cell))
                requestRelayout();
            m_editor->viewport()->update();
        } else if (m_grid.holds(cell)) {
            // Made anew at the relayout.
            requestRelayout();
        }
        markChanged();
    });
    // Reacts only once the cell has been laid out at a width and while it shows its own document
    // rather than a hyphenated copy.
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this, cell](const QSizeF&) {
        // A cell showing its copy takes its height when the copy is made
        // anew (after every change, right after this).
        if (cell->textWidth > 0 && shownDocument(cell) == cell->document() && updateCellHeight(cell))
            requestRelayout();
    });
    // Layout updates change only what is drawn, so only the cached rendering is invalidated.
    connect(layout, &QAbstractTextDocumentLayout::update, this, [this, cell] { invalidateCell(cell); });
    // The history watches each cell document, so typing in any cell joins the shared undo history.
    m_history->watch(d);
    syncTextOptions(d);
    // Documents attached later receive the hook too, and setDocumentHook applies it to the cells
    // already attached.
    if (m_documentHook)
        m_documentHook(d);
}

void TableEditor::syncTextOptions(QTextDocument* doc) const
{
    // Showing special characters adds both marker flags, and hiding them clears both. A document
    // whose flags already match is left alone.
    constexpr QTextOption::Flags marks =
        QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    QTextOption option = doc->defaultTextOption();
    const QTextOption::Flags flags = m_showSpecial ? option.flags() | marks : option.flags() & ~marks;
    if (flags == option.flags())
        return;
    option.setFlags(flags);
    doc->setDefaultTextOption(option);
}

// The display copies get the option too, since cells that are not being edited show them. The
// relayout is forced through EndItemModify.
void TableEditor::setShowSpecialCharacters(bool show)
{
    if (m_showSpecial == show)
        return;
    m_showSpecial = show;
    BeginItemModify();
    for (TableCell* cell : m_grid.cellsInOrder()) {
        syncTextOptions(cell->document());
        if (cell->display)
            syncTextOptions(cell->display.get());
        invalidateCell(cell);
    }
    m_relayoutPending = true;
    EndItemModify();
    viewport()->update();
}

QString TableEditor::anchorAt(const QPoint& viewportPos) const
{
    // Returns an empty string outside any cell. The hit point is taken relative to the cell's
    // content rectangle and looked up in whichever document the cell shows.
    const TableCell* cell = cellAtViewport(viewportPos);
    if (!cell)
        return QString();
    const QRect content = contentRect(cell).translated(tableOrigin());
    return shownDocument(cell)->documentLayout()->anchorAt(QPointF(viewportPos - content.topLeft()));
}

// Creates and attaches a cell outside loading, with undo enabled, but does not place it in the
// grid.
CellPtr TableEditor::makeCell(const Body& body)
{
    CellPtr cell = std::make_shared<TableCell>();
    TextDocumentBuilder(m_styles->tables()).build(cell->document(), body);
    cell->document()->setUndoRedoEnabled(true);
    attachCell(cell.get());
    return cell;
}

int TableEditor::rowCount() const
{
    return m_grid.rows();
}
int TableEditor::columnCount() const
{
    return m_grid.cols();
}
int TableEditor::headerRowCount() const
{
    return m_grid.headerRows();
}

CellPos TableEditor::GetMainCell(int row, int col) const
{
    return m_grid.mainOf(row, col);
}

bool TableEditor::isMainCell(int row, int col) const
{
    return m_grid.isMain(row, col);
}

// Positions outside the grid give 0.
int TableEditor::rowSpan(int row, int col) const
{
    const TableCell* c = m_grid.at(row, col);
    return c ? c->rowSpan : 0;
}

int TableEditor::colSpan(int row, int col) const
{
    const TableCell* c = m_grid.at(row, col);
    return c ? c->colSpan : 0;
}

// Returns null for positions outside the grid, and the main cell's document for covered positions.
QTextDocument* TableEditor::cellDocument(int row, int col) const
{
    const TableCell* c = m_grid.at(row, col);
    return c ? c->document() : nullptr;
}

// The reader works on a copy of the style tables, and any text styles it adds are appended to the
// editor's stylesheet, so the style indices in the returned body resolve there.
Body TableEditor::cellContent(int row, int col) const
{
    const TableCell* c = m_grid.at(row, col);
    if (!c)
        return {};
    StyleTables tables = m_styles->tables();
    const std::size_t before = tables.text.size();
    Body body = TextDocumentReader(tables).readDocument(c->document());
    for (std::size_t i = before; i < tables.text.size(); ++i)
        m_styles->appendTextStyle(tables.text[i]);
    return body;
}

CellProperties TableEditor::cellProperties(int row, int col) const
{
    const TableCell* c = m_grid.at(row, col);
    return c ? c->props : CellProperties();
}

// Changes the main cell holding the position. Because equality ignores borders while hasBorders is
// false, editing only the borders of such a cell is a no-op. The command keeps the cell alive
// through its shared pointer, so undo still works after the cell leaves the grid.
void TableEditor::setCellProperties(int row, int col, const CellProperties& props)
{
    if (!m_grid.contains(row, col))
        return;
    const CellPtr cell = m_grid.shared(row, col);
    if (cell->props == props)
        return;
    const CellProperties before = cell->props;
    applyCellProps(cell.get(), props);
    m_history->push(std::make_unique<CellPropsCommand>(this, cell, before, props));
}

void TableEditor::setCellVAlign(int row, int col, VAlign valign)
{
    CellProperties p = cellProperties(row, col);
    p.valign = valign;
    setCellProperties(row, col, p);
}

// Undo may target a cell that has left the grid; such a cell is updated but the viewport is not
// repainted. An open editor takes the cell's background as its base color.
void TableEditor::applyCellProps(TableCell* cell, const CellProperties& props)
{
    cell->props = props;
    invalidateCell(cell);
    if (cell == m_editCell.get()) {
        QPalette pal = m_editor->palette();
        pal.setColor(QPalette::Base, cellBackground(cell));
        m_editor->setPalette(pal);
        updateEditorGeometry();
        updateSmartPopup();
    }
    if (m_grid.holds(cell))
        viewport()->update();
    markChanged();
}

TableProperties TableEditor::tableProperties() const
{
    return m_props;
}

void TableEditor::setTableProperties(const TableProperties& props)
{
    // Comparison happens before the widths are resized, so a call that differs only by having too
    // many or too few widths still records a step.
    if (!hasTable() || props == m_props)
        return;
    TableProperties next = props;
    // Missing widths default to 72 pt and extra ones are dropped: with 3 columns, widths {50, 60}
    // become {50, 60, 72}.
    next.columnWidthsPt.resize(std::size_t(m_grid.cols()), 72.0);
    const TableProperties before = m_props;
    applyTableProps(next);
    m_history->push(std::make_unique<TablePropsCommand>(this, before, next));
}

std::vector<double> TableEditor::columnWidths() const
{
    return m_props.columnWidthsPt;
}

// Goes through setTableProperties, so the widths are resized to the column count and the change
// can be undone.
void TableEditor::setColumnWidths(const std::vector<double>& widthsPt)
{
    TableProperties p = m_props;
    p.columnWidthsPt = widthsPt;
    setTableProperties(p);
}

void TableEditor::applyTableProps(const TableProperties& props)
{
    m_props = props;
    updateColumnPixels();
    for (TableCell* cell : m_grid.cellsInOrder())
        invalidateCell(cell);
    structureChanged();
}

// ---------------------------------------------------------------------------
// Batching and announcing.

void TableEditor::BeginItemModify()
{
    ++m_modifyDepth;
}

void TableEditor::EndItemModify()
{
    // An end without a matching begin is ignored. After begin, begin, end, the depth is 1 and
    // nothing happens yet; the outermost end relayouts and emits documentChanged at most once.
    if (m_modifyDepth == 0 || --m_modifyDepth > 0)
        return;
    if (m_relayoutPending) {
        relayout();
        viewport()->update();
    }
    if (m_changePending) {
        m_changePending = false;
        viewport()->update();
        Q_EMIT documentChanged();
    }
}

void TableEditor::markChanged()
{
    // Inside a batch, any number of changes produce a single documentChanged at the outermost end.
    if (m_modifyDepth > 0) {
        m_changePending = true;
        return;
    }
    Q_EMIT documentChanged();
}

void TableEditor::Change()
{
    // The smart popup is hidden before the change is announced.
    hideSmartPopup();
    markChanged();
}

// ---------------------------------------------------------------------------
// History.

bool TableEditor::canUndo() const
{
    return m_history->canUndo();
}
bool TableEditor::canRedo() const
{
    return m_history->canRedo();
}
void TableEditor::beginUndoGroup()
{
    m_history->beginGroup();
}
void TableEditor::endUndoGroup()
{
    m_history->endGroup();
}
void TableEditor::clearUndo()
{
    m_history->clear();
}
void TableEditor::setClean()
{
    m_history->setClean();
}
bool TableEditor::isClean() const
{
    return m_history->isClean();
}

void TableEditor::undo()
{
    replayHistory(true);
}

void TableEditor::redo()
{
    replayHistory(false);
}

void TableEditor::replayHistory(bool backwards)
{
    // Replays one history step inside a batch, so the changes relayout and are announced once.
    BeginItemModify();
    if (backwards)
        m_history->undo();
    else
        m_history->redo();
    EndItemModify();
    // The caret goes where the text changed, if that cell may be edited.
    QTextDocument* d = m_history->lastReplayedDocument();
    TableCell* cell = d ? cellOfDocument(d) : nullptr;
    // The caret moves only into the cell already open or into one that askToEdit allows;
    // historyReplayed is emitted either way.
    if (cell && (cell == m_editCell.get() || askToEdit(cell))) {
        openEditor(cell);
        QTextCursor c = m_editor->textCursor();
        // The position is clamped to the last valid caret position: for "abc", characterCount is
        // 4, so a recorded 10 becomes 3.
        c.setPosition(std::clamp(m_history->lastReplayedPosition(), 0, d->characterCount() - 1));
        m_editor->setTextCursor(c);
        ensureCaretVisible();
    }
    Q_EMIT historyReplayed();
}

TableCell* TableEditor::cellOfDocument(const QTextDocument* doc) const
{
    // Linear search; documents of cells that are no longer in the grid give null.
    for (TableCell* cell : m_grid.cellsInOrder()) {
        if (cell->document() == doc)
            return cell;
    }
    return nullptr;
}

std::vector<CellPos> TableEditor::cellsInOrder() const
{
    std::vector<CellPos> out;
    for (const TableCell* cell : m_grid.cellsInOrder())
        out.push_back(CellPos{cell->row, cell->col});
    return out;
}

void TableEditor::setDocumentHook(DocumentHook hook)
{
    m_documentHook = std::move(hook);
    if (!m_documentHook)
        return;
    for (TableCell* cell : m_grid.cellsInOrder())
        m_documentHook(cell->document());
}

void TableEditor::formatSelection(const std::function<void(StyleSheet&, QTextCursor&)>& apply)
{
    // With a cell selection, every selected cell's whole document is formatted within one undo
    // group and one batch. Otherwise only the open editor's selection is formatted, and nothing
    // happens when no cell is open.
    if (hasCellSelection()) {
        UndoGroup group(this);
        BeginItemModify();
        for (const CellPos& pos : selectedCells()) {
            QTextCursor c(m_grid.at(pos.row, pos.col)->document());
            c.select(QTextCursor::Document);
            apply(*m_styles, c);
        }
        EndItemModify();
    } else if (m_editCell) {
        m_editor->formatSelection(apply);
    }
}

void TableEditor::applyTextChange(const std::function<void(TextStyle&)>& change)
{
    formatSelection([&](StyleSheet& s, QTextCursor& c) { s.applyTextChange(c, change); });
}

void TableEditor::applyParaChange(const std::function<void(ParaStyle&)>& change)
{
    formatSelection([&](StyleSheet& s, QTextCursor& c) { s.applyParaChange(c, change); });
}

void TableEditor::applyTextStyle(int index)
{
    formatSelection([&](StyleSheet& s, QTextCursor& c) { s.applyTextStyle(c, index); });
}

void TableEditor::applyParaStyle(int index)
{
    formatSelection([&](StyleSheet& s, QTextCursor& c) { s.applyParaStyle(c, index); });
}

int TableEditor::currentTextStyle() const
{
    // -1 when no cell is being edited.
    return m_editCell ? m_editor->currentTextStyle() : -1;
}

// ---------------------------------------------------------------------------
// Smart-popup button.

void TableEditor::showSmartPopup(QMenu* menu, const QIcon& icon)
{
    // Without an open cell the button is hidden instead of shown.
    if (!m_editCell) {
        hideSmartPopup();
        return;
    }
    m_popup->setMenu(menu);
    m_popup->setIcon(icon);
    m_popup->show();
    m_popup->raise();
    // The cell height is measured again because the visible button can change it.
    if (updateCellHeight(m_editCell.get()))
        requestRelayout();
    updateSmartPopup();
}

void TableEditor::hideSmartPopup()
{
    // Hiding an already hidden button does nothing, so the cell height is not measured again.
    if (m_popup->isHidden())
        return;
    m_popup->hide();
    if (m_editCell && updateCellHeight(m_editCell.get()))
        requestRelayout();
}

bool TableEditor::isSmartPopupVisible() const
{
    return m_popup->isVisible();
}

QToolButton* TableEditor::smartPopupButton() const
{
    return m_popup;
}

void TableEditor::setShowGridLines(bool show)
{
    // Only repaints, with no relayout.
    m_showGridLines = show;
    viewport()->update();
}

} // namespace rt
