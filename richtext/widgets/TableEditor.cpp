#include "richtext/widgets/TableEditor.h"

#include "richtext/layout/EditorRoundTrip.h"
#include "richtext/layout/Hyphenator.h"
#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/layout/TextDocumentReader.h"
#include "richtext/widgets/CellEditor.h"
#include "richtext/widgets/SmartPopupButton.h"
#include "richtext/widgets/UndoHistory.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <cmath>

namespace rt {

namespace {

constexpr int kMargin = 6;     // around the table
constexpr int kRoomBelow = 40; // empty area below the table
// Narrower than this the table is not made: the editor scrolls sideways.
constexpr int kMinTableWidth = 640;
constexpr int kPixmapBudget = 600; // rendered cells kept
int linePx(const BorderSide& side)
{
    return side.widthPt > 0 ? std::max(1, int(std::lround(ptToPx(side.widthPt)))) : 0;
}

QColor lineColor(const BorderSide& side)
{
    return side.color.isValid() ? side.color : QColor(Qt::black);
}

bool isBlank(const QTextDocument* doc)
{
    return doc->characterCount() <= 1;
}

// Pictures carry their encoded data; a document receiving them needs the
// decoded image as a resource of its own.
void addPictureResources(QTextDocument* doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            if (doc->resource(QTextDocument::ImageResource, QUrl(name)).isNull())
                doc->addResource(QTextDocument::ImageResource, QUrl(name),
                                 QImage::fromData(f.property(ImageDataProperty).toByteArray()));
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Commands of the history.

class TableEditor::GridCommand : public UndoHistory::Command
{
public:
    GridCommand(TableEditor* editor, TableGrid::State before, TableGrid::State after)
        : m_editor(editor), m_before(std::move(before)), m_after(std::move(after))
    {}
    void undo() override { m_editor->applyGridState(m_before); }
    void redo() override { m_editor->applyGridState(m_after); }

private:
    TableEditor* m_editor;
    TableGrid::State m_before;
    TableGrid::State m_after;
};

class TableEditor::CellPropsCommand : public UndoHistory::Command
{
public:
    CellPropsCommand(TableEditor* editor, CellPtr cell, CellProperties before, CellProperties after)
        : m_editor(editor), m_cell(std::move(cell)), m_before(std::move(before)), m_after(std::move(after))
    {}
    void undo() override { m_editor->applyCellProps(m_cell.get(), m_before); }
    void redo() override { m_editor->applyCellProps(m_cell.get(), m_after); }

private:
    TableEditor* m_editor;
    CellPtr m_cell;
    CellProperties m_before;
    CellProperties m_after;
};

class TableEditor::TablePropsCommand : public UndoHistory::Command
{
public:
    TablePropsCommand(TableEditor* editor, TableProperties before, TableProperties after)
        : m_editor(editor), m_before(std::move(before)), m_after(std::move(after))
    {}
    void undo() override { m_editor->applyTableProps(m_before); }
    void redo() override { m_editor->applyTableProps(m_after); }

private:
    TableEditor* m_editor;
    TableProperties m_before;
    TableProperties m_after;
};

// A style changed in place. The runs using it change with their own
// document steps (grouped with this one); this puts the style itself back.
class TableEditor::StyleCommand : public UndoHistory::Command
{
public:
    StyleCommand(std::function<void()> undo, std::function<void()> redo)
        : m_undo(std::move(undo)), m_redo(std::move(redo))
    {}
    void undo() override { m_undo(); }
    void redo() override { m_redo(); }

private:
    std::function<void()> m_undo;
    std::function<void()> m_redo;
};

// ---------------------------------------------------------------------------

TableEditor::TableEditor(QWidget* parent)
    : QAbstractScrollArea(parent), m_styles(new StyleSheet(this)), m_history(new UndoHistory(this)),
      m_parkedDoc(new QTextDocument(this))
{
    m_hyphenator = Hyphenator::system();
    setFocusPolicy(Qt::StrongFocus);
    // The table takes the viewport's width: a scroll bar that came and went
    // with the table's height would change it back and forth.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);

    m_editor = new CellEditor(this, viewport());
    m_editor->setStyles(m_styles);
    m_editor->setUndoRouted(true);
    m_editor->setDocument(m_parkedDoc);
    m_editor->hide();
    m_popup = new SmartPopupButton(viewport());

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
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_editCell || m_openingEditor)
            return;
        ensureCaretVisible();
        updateSmartPopup();
        Q_EMIT caretMoved();
    });
    connect(m_editor, &RichTextEdit::contextMenuRequested, this, [this](const QPoint& pos) {
        if (isSignalConnected(QMetaMethod::fromSignal(&TableEditor::contextMenuRequested))) {
            Q_EMIT contextMenuRequested(pos);
            return;
        }
        QMenu* menu = m_editor->createEditMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(pos);
    });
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
    disconnect(m_styles, nullptr, this, nullptr);
    m_editCell.reset();
    delete m_editor;
    m_editor = nullptr;
    m_history->clear();
}

// ---------------------------------------------------------------------------
// Loading and giving back.

bool TableEditor::loadDocument(const Document& doc)
{
    if (!isLoadableTable(doc))
        return false;
    const Table& t = doc.body.front().table();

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
            builder.build(cell->document(), {emptyParagraph()});
        }
        cell->document()->setUndoRedoEnabled(true);
        cells.push_back(std::move(cell));
    }
    const auto owner = [&](int r, int c) {
        return cells[plan.owner[std::size_t(r) * std::size_t(cols) + std::size_t(c)]];
    };
    m_grid.reset(rows, cols, t.headerRows, owner);
    for (TableCell* cell : m_grid.cellsInOrder())
        attachCell(cell);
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
    if (m_grid.isEmpty())
        return d;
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
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this, cell](const QSizeF&) {
        // A cell showing its copy takes its height when the copy is made
        // anew (after every change, right after this).
        if (cell->textWidth > 0 && shownDocument(cell) == cell->document() && updateCellHeight(cell))
            requestRelayout();
    });
    connect(layout, &QAbstractTextDocumentLayout::update, this, [this, cell] { invalidateCell(cell); });
    m_history->watch(d);
    syncTextOptions(d);
    if (m_documentHook)
        m_documentHook(d);
}

void TableEditor::syncTextOptions(QTextDocument* doc) const
{
    constexpr QTextOption::Flags marks =
        QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
    QTextOption option = doc->defaultTextOption();
    const QTextOption::Flags flags = m_showSpecial ? option.flags() | marks : option.flags() & ~marks;
    if (flags == option.flags())
        return;
    option.setFlags(flags);
    doc->setDefaultTextOption(option);
}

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
    const TableCell* cell = cellAtViewport(viewportPos);
    if (!cell)
        return QString();
    const QRect content = contentRect(cell).translated(tableOrigin());
    return shownDocument(cell)->documentLayout()->anchorAt(QPointF(viewportPos - content.topLeft()));
}

// ---------------------------------------------------------------------------
// Hyphenated copies.

void TableEditor::setHyphenator(std::shared_ptr<const Hyphenator> hyphenator)
{
    if (hyphenator == m_hyphenator)
        return;
    m_hyphenator = std::move(hyphenator);
    BeginItemModify();
    for (TableCell* cell : m_grid.cellsInOrder()) {
        cell->displayStale = true;
        invalidateCell(cell);
    }
    m_relayoutPending = true;
    EndItemModify();
}

QTextDocument* TableEditor::shownDocument(const TableCell* cell) const
{
    return cell->display ? cell->display.get() : cell->document();
}

void TableEditor::buildDisplay(TableCell* cell, TextDocumentBuilder& builder, const Body& body)
{
    auto copy = std::make_unique<QTextDocument>();
    copy->setUndoRedoEnabled(false);
    copy->setDocumentMargin(cell->document()->documentMargin());
    builder.build(copy.get(), body);
    // Where the copy has a soft hyphen the document lacks, block by block.
    cell->softHyphens.clear();
    QTextBlock a = cell->document()->begin();
    QTextBlock b = copy->begin();
    for (; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
        const QString own = a.text();
        const QString shown = b.text();
        qsizetype i = 0;
        for (QChar ch : shown) {
            if (ch == QChar(Hyphenator::kSoftHyphen) && (i >= own.size() || own.at(i) != ch))
                cell->softHyphens.push_back(a.position() + int(i));
            else
                ++i;
        }
    }
    cell->displayStale = false;
    if (cell->softHyphens.empty()) {
        cell->display.reset();
        return;
    }
    syncTextOptions(copy.get());
    cell->display = std::move(copy);
}

void TableEditor::refreshDisplay(TableCell* cell)
{
    cell->displayStale = false;
    cell->display.reset();
    cell->softHyphens.clear();
    QTextDocument* d = cell->document();
    bool breakable = false;
    for (QTextBlock b = d->begin(); m_hyphenator && b.isValid() && !breakable; b = b.next())
        breakable = !m_hyphenator->points(b.text()).isEmpty();
    if (!breakable) {
        // The cell shows its document: laid out at the cell's width.
        if (cell->textWidth > 0 && d->textWidth() != cell->textWidth)
            d->setTextWidth(cell->textWidth);
        return;
    }
    std::unique_ptr<QTextDocument> copy(d->clone());
    copy->setUndoRedoEnabled(false);
    copy->setPageSize(QSizeF(0, 0)); // laid out once, at the end
    const std::vector<int> placed = m_hyphenator->hyphenate(copy.get());
    cell->softHyphens.reserve(placed.size());
    for (std::size_t k = 0; k < placed.size(); ++k)
        cell->softHyphens.push_back(placed[k] - int(k));
    syncTextOptions(copy.get());
    if (cell->textWidth > 0)
        copy->setTextWidth(cell->textWidth);
    cell->display = std::move(copy);
}

void TableEditor::mirrorSpelling(TableCell* cell)
{
    QTextDocument* copy = cell->display.get();
    if (!copy)
        return;
    QTextBlock live = cell->document()->begin();
    QTextBlock shown = copy->begin();
    for (; live.isValid() && shown.isValid(); live = live.next(), shown = shown.next()) {
        const QList<QTextLayout::FormatRange> marks =
            live.layout() ? live.layout()->formats() : QList<QTextLayout::FormatRange>();
        QList<QTextLayout::FormatRange> mapped;
        mapped.reserve(marks.size());
        for (const QTextLayout::FormatRange& r : marks) {
            QTextLayout::FormatRange m = r;
            const int start = cell->shownPosition(live.position() + r.start);
            m.start = start - shown.position();
            m.length = cell->shownPosition(live.position() + r.start + r.length) - start;
            mapped.append(m);
        }
        QTextLayout* layout = shown.layout();
        if (layout && layout->formats() != mapped) {
            // New formats drop the block's lines: it is laid out again.
            layout->setFormats(mapped);
            copy->markContentsDirty(shown.position(), shown.length());
        }
    }
}

QStringList TableEditor::shownLines(int row, int col)
{
    QStringList lines;
    TableCell* cell = m_grid.at(row, col);
    if (!cell)
        return lines;
    if (cell->displayStale)
        refreshDisplay(cell);
    const QTextDocument* d = shownDocument(cell);
    (void)d->size(); // laid out
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i)
            lines.append(Hyphenator::shownText(b, layout->lineAt(i)));
    }
    return lines;
}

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

QTextDocument* TableEditor::cellDocument(int row, int col) const
{
    const TableCell* c = m_grid.at(row, col);
    return c ? c->document() : nullptr;
}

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

void TableEditor::setCellContent(int row, int col, const Body& body)
{
    TableCell* cell = m_grid.at(row, col);
    if (!cell)
        return;
    QTextCursor c(cell->document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    TextDocumentBuilder(m_styles->tables()).insert(c, body.empty() ? Body{emptyParagraph()} : body);
    c.endEditBlock();
    if (cell == m_editCell.get())
        m_editor->setTextCursor(c);
}

void TableEditor::clearCell(int row, int col)
{
    TableCell* cell = m_grid.at(row, col);
    if (!cell || isBlank(cell->document()))
        return;
    QTextCursor c(cell->document());
    c.select(QTextCursor::Document);
    c.removeSelectedText();
}

void TableEditor::protectLastItem(int row, int col)
{
    TableCell* cell = m_grid.at(row, col);
    if (!cell)
        return;
    QTextDocument* d = cell->document();
    const QTextBlock last = d->lastBlock();
    QTextCharFormat mark;
    mark.setProperty(DeleteProtectProperty, true);
    QTextCursor c(d);
    c.beginEditBlock();
    if (last.length() == 1) {
        c.setPosition(last.position());
        c.mergeBlockCharFormat(mark);
    } else {
        QTextFragment lastRun;
        for (auto it = last.begin(); !it.atEnd(); ++it)
            lastRun = it.fragment();
        c.setPosition(lastRun.position());
        c.setPosition(lastRun.position() + lastRun.length(), QTextCursor::KeepAnchor);
        c.mergeCharFormat(mark);
    }
    c.endEditBlock();
    if (cell == m_editCell.get()) {
        QTextCursor ec = m_editor->textCursor();
        ec.setPosition(ec.position());
        m_editor->setTextCursor(ec);
    }
}

CellProperties TableEditor::cellProperties(int row, int col) const
{
    const TableCell* c = m_grid.at(row, col);
    return c ? c->props : CellProperties();
}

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
    if (!hasTable() || props == m_props)
        return;
    TableProperties next = props;
    next.columnWidthsPt.resize(std::size_t(m_grid.cols()), 72.0);
    const TableProperties before = m_props;
    applyTableProps(next);
    m_history->push(std::make_unique<TablePropsCommand>(this, before, next));
}

std::vector<double> TableEditor::columnWidths() const
{
    return m_props.columnWidthsPt;
}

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

int TableEditor::tableWidthPx() const
{
    return std::max(kMinTableWidth, viewport()->width() - 2 * kMargin - 1);
}

void TableEditor::updateColumnPixels()
{
    const int total = tableWidthPx();
    m_columnsForWidth = total;
    std::vector<double> widths;
    widths.reserve(m_props.columnWidthsPt.size());
    for (double w : m_props.columnWidthsPt)
        widths.push_back(ptToPx(w));
    std::vector<int> px;
    double sum = 0;
    int x = 0;
    for (double w : fitColumnWidths(widths, total, ptToPx(kMinFittedColumnPt))) {
        // Rounded on the running sum so that the columns fill the width exactly.
        sum += w;
        const int next = int(std::lround(sum));
        px.push_back(next - x);
        x = next;
    }
    m_grid.setColumnWidths(px);
}

int TableEditor::popupRoom(const TableCell* cell) const
{
    return cell == m_editCell.get() && !m_popup->isHidden() ? m_popup->sizeHint().height() + 2 : 0;
}

bool TableEditor::updateCellHeight(TableCell* cell)
{
    int h = int(std::ceil(shownDocument(cell)->size().height()));
    // The in-place editor holds the document itself as well, which must
    // never need scrolling.
    if (cell == m_editCell.get())
        h = std::max(h, int(std::ceil(cell->document()->size().height())));
    h += popupRoom(cell);
    if (h == cell->contentHeight)
        return false;
    cell->contentHeight = h;
    return true;
}

// ---------------------------------------------------------------------------
// Structure.

void TableEditor::pushGridChange(const TableGrid::State& before)
{
    m_history->push(std::make_unique<GridCommand>(this, before, m_grid.state()));
}

void TableEditor::applyGridState(const TableGrid::State& state)
{
    m_grid.setState(state);
    structureChanged();
}

void TableEditor::structureChanged()
{
    BeginItemModify();
    // Cells brought back by the history may have missed an option change.
    for (TableCell* cell : m_grid.cellsInOrder())
        syncTextOptions(cell->document());
    if (m_editCell && !m_grid.holds(m_editCell.get()))
        closeEditor();
    if (hasCellSelection() && (!m_grid.contains(m_selAnchor.row, m_selAnchor.col) ||
                               !m_grid.contains(m_selExtent.row, m_selExtent.col)))
        clearCellSelection();
    updateTextWidths();
    m_relayoutPending = true;
    markChanged();
    EndItemModify();
}

void TableEditor::insertRows(int at, int count)
{
    if (!hasTable() || count <= 0)
        return;
    const TableGrid::State before = m_grid.state();
    m_grid.insertRows(at, count, [this] { return makeCell({emptyParagraph()}); });
    pushGridChange(before);
    structureChanged();
}

void TableEditor::insertRowsBelow(int row, int col, int count)
{
    const TableCell* cell = m_grid.at(row, col);
    if (cell)
        insertRows(cell->row + cell->rowSpan, count);
}

bool TableEditor::mergeCells(int row, int col, int rowSpan, int colSpan)
{
    if (!m_grid.canMerge(row, col, rowSpan, colSpan))
        return false;
    UndoGroup group(this);
    BeginItemModify();
    TableCell* main = m_grid.at(row, col);
    std::vector<TableCell*> absorbed;
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c) {
            TableCell* cell = m_grid.at(r, c);
            if (cell != main && cell->row == r && cell->col == c && !isBlank(cell->document()))
                absorbed.push_back(cell);
        }
    }
    if (!absorbed.empty()) {
        QTextCursor c(main->document());
        c.beginEditBlock();
        bool empty = isBlank(main->document());
        for (TableCell* cell : absorbed) {
            // A fragment's first paragraph joins the paragraph it lands in:
            // that paragraph gets the first one's formats beforehand.
            const QTextBlock first = cell->document()->begin();
            QTextBlockFormat bf = first.blockFormat();
            bf.clearProperty(QTextFormat::ObjectIndex);
            c.movePosition(QTextCursor::End);
            if (empty) {
                c.setBlockFormat(bf);
                c.setBlockCharFormat(first.charFormat());
            } else {
                c.insertBlock(bf, first.charFormat());
            }
            c.insertFragment(QTextDocumentFragment(cell->document()));
            empty = false;
        }
        c.endEditBlock();
        addPictureResources(main->document());
    }
    const TableGrid::State before = m_grid.state();
    m_grid.merge(row, col, rowSpan, colSpan);
    pushGridChange(before);
    structureChanged();
    EndItemModify();
    return true;
}

void TableEditor::deleteRows(int first, int count)
{
    QList<int> rows;
    for (int r = first; r < first + count; ++r)
        rows.append(r);
    deleteRows(rows);
}

void TableEditor::deleteRows(const QList<int>& rows)
{
    if (!hasTable())
        return;
    std::vector<int> list(rows.begin(), rows.end());
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](int r) { return r < 0 || r >= m_grid.rows(); }),
        list.end());
    if (list.empty())
        return;
    const TableGrid::State before = m_grid.state();
    for (const CellPtr& gone : m_grid.deleteRows(list))
        invalidateCell(gone.get());
    pushGridChange(before);
    clearCellSelection();
    structureChanged();
}

void TableEditor::deleteSelectedRows()
{
    if (!hasCellSelection())
        return;
    const QRect range = selectedRange();
    QList<int> rows;
    for (int r = range.top(); r <= range.bottom(); ++r)
        rows.append(r);
    deleteRows(rows);
}

// ---------------------------------------------------------------------------
// Geometry and painting.

int TableEditor::paddingPx() const
{
    return int(std::lround(ptToPx(m_props.cellPaddingPt)));
}

QPoint TableEditor::tableOrigin() const
{
    return QPoint(kMargin - horizontalScrollBar()->value(), kMargin - verticalScrollBar()->value());
}

QRect TableEditor::contentRect(const TableCell* cell) const
{
    const QRect r = m_grid.cellRect(cell);
    const int pad = paddingPx();
    const int inner = r.height() - 2 * pad - 1;
    int offset = 0;
    if (cell->props.valign == VAlign::Middle)
        offset = std::max(0, (inner - cell->contentHeight) / 2);
    else if (cell->props.valign == VAlign::Bottom)
        offset = std::max(0, inner - cell->contentHeight);
    return QRect(r.left() + pad + 1, r.top() + pad + 1 + offset, std::max(1, cell->textWidth),
                 std::max(1, cell->contentHeight));
}

QRect TableEditor::cellViewportRect(int row, int col) const
{
    const TableCell* cell = m_grid.at(row, col);
    return cell ? m_grid.cellRect(cell).translated(tableOrigin()) : QRect();
}

void TableEditor::updateTextWidths()
{
    const int pad = paddingPx();
    for (TableCell* cell : m_grid.cellsInOrder()) {
        const int w =
            std::max(1, m_grid.columnX(cell->col + cell->colSpan) - m_grid.columnX(cell->col) - 2 * pad - 1);
        if (cell->textWidth == w)
            continue;
        cell->textWidth = w;
        // Only what the cell shows is laid out: a document shown through its
        // copy is laid out when it is edited, or when it shows itself again.
        shownDocument(cell)->setTextWidth(w);
        if (!cell->displayStale || cell == m_editCell.get())
            updateCellHeight(cell);
        invalidateCell(cell);
        if (cell == m_editCell.get())
            m_editor->setLineWrapColumnOrWidth(w);
    }
}

void TableEditor::requestRelayout()
{
    if (m_modifyDepth > 0) {
        m_relayoutPending = true;
        return;
    }
    relayout();
}

void TableEditor::relayout()
{
    m_relayoutPending = false;
    // Cells whose text changed while not being edited get their copies anew.
    for (TableCell* cell : m_grid.cellsInOrder()) {
        if (!cell->displayStale || cell->textWidth <= 0)
            continue;
        refreshDisplay(cell);
        updateCellHeight(cell);
        invalidateCell(cell);
    }
    const int extra = 2 * paddingPx() + 1;
    const int first = m_grid.layoutRows(extra, extra + 4);
    updateScrollBars();
    updateEditorGeometry();
    updateSmartPopup();
    if (first < m_grid.rows()) {
        const int top = tableOrigin().y() + m_grid.rowY(first);
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
    }
}

void TableEditor::updateScrollBars()
{
    const QSize area = viewport()->size();
    const int w = m_grid.width() + 2 * kMargin + 1;
    const int h = m_grid.height() + 2 * kMargin + kRoomBelow;
    horizontalScrollBar()->setRange(0, std::max(0, w - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, h - area.height()));
    verticalScrollBar()->setPageStep(area.height());
}

void TableEditor::updateEditorGeometry()
{
    if (!m_editCell)
        return;
    const QRect r = contentRect(m_editCell.get()).translated(tableOrigin());
    if (m_editor->geometry() != r)
        m_editor->setGeometry(r);
}

void TableEditor::updateSmartPopup()
{
    if (m_popup->isHidden() || !m_editCell)
        return;
    // In the room kept for it below the cell's text, at the right: it covers
    // no text and stays where the phrases it offers are added.
    const QRect content = contentRect(m_editCell.get()).translated(tableOrigin());
    m_popup->placeBelowText(content, popupRoom(m_editCell.get()));
}

void TableEditor::ensureCaretVisible()
{
    if (!m_editCell)
        return;
    const QRect caret = m_editor->caretRect().translated(m_editor->pos()).adjusted(-2, -4, 2, 4);
    QScrollBar* v = verticalScrollBar();
    if (caret.top() < 0)
        v->setValue(v->value() + caret.top());
    else if (caret.bottom() > viewport()->height())
        v->setValue(v->value() + caret.bottom() - viewport()->height());
    QScrollBar* h = horizontalScrollBar();
    if (caret.left() < 0)
        h->setValue(h->value() + caret.left());
    else if (caret.right() > viewport()->width())
        h->setValue(h->value() + caret.right() - viewport()->width());
}

QColor TableEditor::cellBackground(const TableCell* cell) const
{
    if (cell->props.background.isValid())
        return cell->props.background;
    if (m_props.background.isValid())
        return m_props.background;
    return QColor(Qt::white);
}

void TableEditor::invalidateCell(TableCell* cell)
{
    if (cell->pixmapValid) {
        cell->pixmapValid = false;
        cell->pixmap = QPixmap();
        --m_cachedPixmaps;
    }
    if (m_modifyDepth == 0 && m_grid.holds(cell))
        viewport()->update(m_grid.cellRect(cell).translated(tableOrigin()).adjusted(-2, -2, 3, 3));
}

const QPixmap& TableEditor::renderCell(TableCell* cell)
{
    // Only the text area is cached: rows growing or shrinking around a cell
    // (typing elsewhere in its row) then cost no new rendering.
    const QSize size(std::max(1, cell->textWidth), std::max(1, cell->contentHeight));
    const qreal dpr = viewport()->devicePixelRatioF();
    const QSize device(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (cell->pixmapValid && cell->pixmap.size() == device)
        return cell->pixmap;
    QPixmap pm(device);
    pm.setDevicePixelRatio(dpr);
    pm.fill(cellBackground(cell));
    mirrorSpelling(cell);
    {
        QPainter p(&pm);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = palette();
        ctx.palette.setColor(QPalette::Text, Qt::black);
        ctx.clip = QRectF(QPointF(0, 0), QSizeF(size));
        shownDocument(cell)->documentLayout()->draw(&p, ctx);
    }
    if (!cell->pixmapValid)
        ++m_cachedPixmaps;
    cell->pixmap = pm;
    cell->pixmapValid = true;
    return cell->pixmap;
}

void TableEditor::dropPixmapsOutside(int firstRow, int lastRow)
{
    if (m_cachedPixmaps <= kPixmapBudget)
        return;
    const int margin = std::max(10, lastRow - firstRow + 1);
    int kept = 0;
    for (TableCell* cell : m_grid.cellsInOrder()) {
        if (!cell->pixmapValid)
            continue;
        if (cell->row + cell->rowSpan < firstRow - margin || cell->row > lastRow + margin) {
            cell->pixmapValid = false;
            cell->pixmap = QPixmap();
        } else {
            ++kept;
        }
    }
    // Cells taken out of the table (kept by the history) count no more.
    m_cachedPixmaps = kept;
}

void TableEditor::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const QRect clip = e->rect();
    p.fillRect(clip, palette().color(QPalette::Base));
    if (!hasTable())
        return;
    const QPoint origin = tableOrigin();
    const QRect area =
        clip.translated(-origin).intersected(QRect(0, 0, m_grid.width() + 1, m_grid.height() + 1));
    if (area.isEmpty())
        return;
    const int r0 = std::max(0, m_grid.rowAt(std::max(0, area.top() - 1)));
    int r1 = m_grid.rowAt(std::min(m_grid.height() - 1, area.bottom()));
    if (r1 < 0)
        r1 = m_grid.rows() - 1;
    const int c0 = std::max(0, m_grid.columnAt(std::max(0, area.left() - 1)));
    int c1 = m_grid.columnAt(std::min(m_grid.width() - 1, area.right()));
    if (c1 < 0)
        c1 = m_grid.cols() - 1;

    std::vector<TableCell*> cells;
    cells.reserve(std::size_t(r1 - r0 + 1) * std::size_t(c1 - c0 + 1));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c)
            cells.push_back(m_grid.at(r, c));
    }
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());

    // Backgrounds and text.
    for (TableCell* cell : cells) {
        const QRect r = m_grid.cellRect(cell).translated(origin);
        if (!r.intersects(clip))
            continue;
        p.fillRect(r, cellBackground(cell));
        if (cell != m_editCell.get()) { // the in-place editor draws its own text
            p.save();
            p.setClipRect(r);
            p.drawPixmap(contentRect(cell).translated(origin).topLeft(), renderCell(cell));
            p.restore();
        }
    }

    // Lines: the table's first, then cells with borders of their own on top.
    const QColor gridColor(190, 190, 190);
    auto drawSide = [&](const BorderSide& side, const QRect& line, bool vertical) {
        const int w = linePx(side);
        if (w > 0) {
            QRect r = line;
            if (vertical) {
                r.setLeft(line.left() - w / 2);
                r.setWidth(w);
            } else {
                r.setTop(line.top() - w / 2);
                r.setHeight(w);
            }
            p.fillRect(r, lineColor(side));
        } else if (m_showGridLines) {
            p.setPen(QPen(gridColor, 1, Qt::DotLine));
            if (vertical)
                p.drawLine(line.left(), line.top(), line.left(), line.bottom());
            else
                p.drawLine(line.left(), line.top(), line.right(), line.top());
        }
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const TableCell* cell : cells) {
            if (cell->props.hasBorders != (pass == 1))
                continue;
            const QRect r = m_grid.cellRect(cell).translated(origin);
            const bool lastCol = cell->col + cell->colSpan >= m_grid.cols();
            const bool lastRow = cell->row + cell->rowSpan >= m_grid.rows();
            const CellBorders b = cell->props.hasBorders
                                      ? cell->props.borders
                                      : CellBorders{cell->col == 0 ? m_props.outerBorder : m_props.cellBorder,
                                                    cell->row == 0 ? m_props.outerBorder : m_props.cellBorder,
                                                    lastCol ? m_props.outerBorder : m_props.cellBorder,
                                                    lastRow ? m_props.outerBorder : m_props.cellBorder};
            const int right = r.right() + 1;
            const int bottom = r.bottom() + 1;
            drawSide(b.left, QRect(QPoint(r.left(), r.top()), QPoint(r.left(), bottom)), true);
            drawSide(b.right, QRect(QPoint(right, r.top()), QPoint(right, bottom)), true);
            drawSide(b.top, QRect(QPoint(r.left(), r.top()), QPoint(right, r.top())), false);
            drawSide(b.bottom, QRect(QPoint(r.left(), bottom), QPoint(right, bottom)), false);
        }
    }

    if (hasCellSelection()) {
        QColor shade = palette().color(QPalette::Highlight);
        shade.setAlpha(90);
        const QRect range = selectedRange();
        for (const TableCell* cell : cells) {
            if (range.contains(cell->col, cell->row))
                p.fillRect(m_grid.cellRect(cell).translated(origin).adjusted(1, 1, 0, 0), shade);
        }
    }
    dropPixmapsOutside(r0, r1);
}

void TableEditor::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    if (hasTable() && tableWidthPx() != m_columnsForWidth) {
        BeginItemModify();
        updateColumnPixels();
        updateTextWidths();
        m_relayoutPending = true;
        EndItemModify();
    }
    updateScrollBars();
    updateEditorGeometry();
    updateSmartPopup();
}

void TableEditor::scrollContentsBy(int dx, int dy)
{
    // Moves the pixels and the child widgets (editor, popup button) alike.
    viewport()->scroll(dx, dy);
}

void TableEditor::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange ||
        e->type() == QEvent::FontChange) {
        for (TableCell* cell : m_grid.cellsInOrder())
            invalidateCell(cell);
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(e);
}

// ---------------------------------------------------------------------------
// Batching and announcing.

void TableEditor::BeginItemModify()
{
    ++m_modifyDepth;
}

void TableEditor::EndItemModify()
{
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
    if (m_modifyDepth > 0) {
        m_changePending = true;
        return;
    }
    Q_EMIT documentChanged();
}

void TableEditor::Change()
{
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
    BeginItemModify();
    if (backwards)
        m_history->undo();
    else
        m_history->redo();
    EndItemModify();
    // The caret goes where the text changed, if that cell may be edited.
    QTextDocument* d = m_history->lastReplayedDocument();
    TableCell* cell = d ? cellOfDocument(d) : nullptr;
    if (cell && (cell == m_editCell.get() || askToEdit(cell))) {
        openEditor(cell);
        QTextCursor c = m_editor->textCursor();
        c.setPosition(std::clamp(m_history->lastReplayedPosition(), 0, d->characterCount() - 1));
        m_editor->setTextCursor(c);
        ensureCaretVisible();
    }
    Q_EMIT historyReplayed();
}

TableCell* TableEditor::cellOfDocument(const QTextDocument* doc) const
{
    for (TableCell* cell : m_grid.cellsInOrder()) {
        if (cell->document() == doc)
            return cell;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Editing.

bool TableEditor::askToEdit(const TableCell* cell)
{
    bool allow = true;
    if (m_editingHandler)
        m_editingHandler(cell->row, cell->col, allow);
    return allow;
}

bool TableEditor::EditCell(int row, int col)
{
    TableCell* cell = m_grid.at(row, col);
    return cell && startEditing(cell, Caret::Start);
}

bool TableEditor::startEditing(TableCell* cell, Caret caret, qreal x)
{
    if (!askToEdit(cell))
        return false;
    const bool same = cell == m_editCell.get();
    openEditor(cell);
    if (!same)
        placeCaret(caret, x);
    if (caret != Caret::Keep)
        ensureCaretVisible();
    return true;
}

void TableEditor::openEditor(TableCell* cell)
{
    if (cell == m_editCell.get())
        return;
    const bool focusInside = hasFocus() || m_editor->hasFocus() ||
                             (QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget()));
    m_history->seal();
    clearCellSelection();
    hideSmartPopup();
    TableCell* old = m_editCell.get();
    m_editCell = m_grid.shared(cell->row, cell->col);
    m_lastCell = CellPos{cell->row, cell->col};
    // The caret is placed by the caller; the new document's start must not
    // scroll the view.
    m_openingEditor = true;
    m_editor->setDocument(cell->document());
    m_editor->setLineWrapColumnOrWidth(cell->textWidth);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, cellBackground(cell));
    pal.setColor(QPalette::Text, Qt::black);
    m_editor->setPalette(pal);
    // The in-place editor needs room for the document as well as its copy.
    if (cell->displayStale && cell->textWidth > 0)
        refreshDisplay(cell);
    bool heights = updateCellHeight(cell);
    if (old && m_grid.holds(old)) {
        if (old->displayStale)
            refreshDisplay(old);
        heights = updateCellHeight(old) || heights;
    }
    if (heights)
        requestRelayout();
    updateEditorGeometry();
    m_editor->show();
    m_openingEditor = false;
    if (focusInside)
        m_editor->setFocus();
    if (old && m_grid.holds(old))
        invalidateCell(old);
    Q_EMIT currentCellChanged(cell->row, cell->col);
    Q_EMIT caretMoved();
}

void TableEditor::closeEditor()
{
    if (!m_editCell)
        return;
    m_history->seal();
    const bool hadFocus = m_editor->hasFocus();
    TableCell* old = m_editCell.get();
    m_editCell.reset();
    m_editor->hide();
    m_editor->setDocument(m_parkedDoc);
    if (hadFocus)
        setFocus();
    hideSmartPopup();
    if (m_grid.holds(old)) {
        if (old->displayStale)
            refreshDisplay(old);
        if (updateCellHeight(old))
            requestRelayout();
        invalidateCell(old);
    }
    Q_EMIT currentCellChanged(-1, -1);
    Q_EMIT caretMoved();
}

bool TableEditor::isEditing() const
{
    return m_editCell != nullptr;
}

CellPos TableEditor::currentCell() const
{
    return m_editCell ? CellPos{m_editCell->row, m_editCell->col} : CellPos();
}

RichTextEdit* TableEditor::cellEditor() const
{
    return m_editor;
}

QTextCursor TableEditor::textCursor() const
{
    return m_editCell ? m_editor->textCursor() : QTextCursor();
}

void TableEditor::setTextCursor(const QTextCursor& cursor)
{
    if (m_editCell && cursor.document() == m_editCell->document())
        m_editor->setTextCursor(cursor);
}

bool TableEditor::selectInCell(int row, int col, int from, int to)
{
    TableCell* cell = m_grid.at(row, col);
    if (!cell || !startEditing(cell, Caret::Keep))
        return false;
    const int end = cell->document()->characterCount() - 1;
    QTextCursor c(cell->document());
    c.setPosition(std::clamp(from, 0, end));
    c.setPosition(std::clamp(to, 0, end), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(c);
    ensureCaretVisible();
    return true;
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
    return m_editCell ? m_editor->currentTextStyle() : -1;
}

void TableEditor::placeCaret(Caret caret, qreal x)
{
    if (!m_editCell)
        return;
    QTextDocument* d = m_editCell->document();
    QTextCursor c(d);
    switch (caret) {
    case Caret::Keep:
        return;
    case Caret::Start:
        break;
    case Caret::End:
        c.movePosition(QTextCursor::End);
        break;
    case Caret::FirstLine:
    case Caret::LastLine: {
        const QRect content = contentRect(m_editCell.get());
        const QTextDocument* shown = shownDocument(m_editCell.get());
        const qreal y = caret == Caret::FirstLine ? 1.0 : std::max(1.0, shown->size().height() - 2);
        const int pos = shown->documentLayout()->hitTest(QPointF(x - content.left(), y), Qt::FuzzyHit);
        if (pos >= 0)
            c.setPosition(std::clamp(m_editCell->documentPosition(pos), 0, d->characterCount() - 1));
        else if (caret == Caret::LastLine)
            c.movePosition(QTextCursor::End);
        break;
    }
    }
    m_editor->setTextCursor(c);
}

void TableEditor::placeCaretAt(const QPoint& viewportPos, bool keepAnchor)
{
    if (!m_editCell)
        return;
    const QRect content = contentRect(m_editCell.get()).translated(tableOrigin());
    QTextDocument* d = m_editCell->document();
    const int shown = shownDocument(m_editCell.get())
                          ->documentLayout()
                          ->hitTest(QPointF(viewportPos - content.topLeft()), Qt::FuzzyHit);
    int pos = shown < 0 ? (viewportPos.y() < content.top() ? 0 : d->characterCount() - 1)
                        : std::clamp(m_editCell->documentPosition(shown), 0, d->characterCount() - 1);
    QTextCursor c = m_editor->textCursor();
    c.setPosition(pos, keepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    m_editor->setTextCursor(c);
}

TableCell* TableEditor::neighbour(const TableCell* from, Move move, qreal x) const
{
    const int cols = m_grid.cols();
    auto columnUnder = [&](const TableCell* cell) {
        const int c = m_grid.columnAt(int(x));
        return std::clamp(c < 0 ? cell->col : c, cell->col, cell->col + cell->colSpan - 1);
    };
    switch (move) {
    case Move::Next:
    case Move::Right:
        for (int p = from->row * cols + from->col + 1; p < m_grid.rows() * cols; ++p) {
            if (m_grid.isMain(p / cols, p % cols) && m_grid.at(p / cols, p % cols) != from)
                return m_grid.at(p / cols, p % cols);
        }
        return nullptr;
    case Move::Prev:
    case Move::Left:
        for (int p = from->row * cols + from->col - 1; p >= 0; --p) {
            if (m_grid.isMain(p / cols, p % cols) && m_grid.at(p / cols, p % cols) != from)
                return m_grid.at(p / cols, p % cols);
        }
        return nullptr;
    case Move::Up:
        return from->row > 0 ? m_grid.at(from->row - 1, columnUnder(from)) : nullptr;
    case Move::Down: {
        const int r = from->row + from->rowSpan;
        return r < m_grid.rows() ? m_grid.at(r, columnUnder(from)) : nullptr;
    }
    case Move::PageDown: {
        int r = m_grid.rowAt(m_grid.rowY(from->row) + viewport()->height());
        if (r < 0)
            r = m_grid.rows() - 1;
        r = std::max(r, from->row + from->rowSpan);
        return r < m_grid.rows() ? m_grid.at(r, columnUnder(from)) : nullptr;
    }
    case Move::PageUp: {
        int r = m_grid.rowAt(std::max(0, m_grid.rowY(from->row) - viewport()->height()));
        r = std::min(r, from->row - 1);
        return r >= 0 ? m_grid.at(r, columnUnder(from)) : nullptr;
    }
    }
    return nullptr;
}

TableCell* TableEditor::besideCell(const TableCell* from, Move dir) const
{
    switch (dir) {
    case Move::Left:
        return m_grid.at(from->row, from->col - 1);
    case Move::Right:
        return m_grid.at(from->row, from->col + from->colSpan);
    case Move::Up:
        return m_grid.at(from->row - 1, from->col);
    default:
        return m_grid.at(from->row + from->rowSpan, from->col);
    }
}

bool TableEditor::moveCaret(Move move)
{
    TableCell* from = m_editCell.get();
    if (!from)
        return false;
    const QRect content = contentRect(from);
    const qreal x = content.left() + m_editor->caretRect().center().x();
    Caret caret = Caret::Start;
    switch (move) {
    case Move::Next:
    case Move::Right:
        caret = Caret::Start;
        break;
    case Move::Prev:
    case Move::Left:
        caret = Caret::End;
        break;
    case Move::Up:
    case Move::PageUp:
        caret = Caret::LastLine;
        break;
    case Move::Down:
    case Move::PageDown:
        caret = Caret::FirstLine;
        break;
    }
    // Refused cells are passed over in the direction of the move.
    for (TableCell* to = neighbour(from, move, x); to; to = neighbour(to, move, x)) {
        if (askToEdit(to)) {
            openEditor(to);
            placeCaret(caret, x);
            ensureCaretVisible();
            return true;
        }
    }
    // Nowhere to go: the cell-editing handler hears again of the cell that
    // keeps the caret, so that whoever remembers cells follows the caret.
    if (m_editCell && !askToEdit(m_editCell.get()))
        closeEditor();
    return false;
}

bool TableEditor::handleEditorKey(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const QTextCursor c = m_editor->textCursor();
    auto startSelection = [&](Move dir) {
        const TableCell* from = m_editCell.get();
        if (const TableCell* to = besideCell(from, dir))
            selectCells(from->row, from->col, to->row, to->col);
        return true;
    };
    switch (e->key()) {
    case Qt::Key_Tab:
        if (mods & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        moveCaret(mods & Qt::ShiftModifier ? Move::Prev : Move::Next);
        return true;
    case Qt::Key_Backtab:
        moveCaret(Move::Prev);
        return true;
    case Qt::Key_Left:
        if (c.atStart() && !c.hasSelection() && mods == Qt::NoModifier)
            return moveCaret(Move::Left), true;
        if (c.atStart() && mods == Qt::ShiftModifier)
            return startSelection(Move::Left);
        return false;
    case Qt::Key_Right:
        if (c.atEnd() && !c.hasSelection() && mods == Qt::NoModifier)
            return moveCaret(Move::Right), true;
        if (c.atEnd() && mods == Qt::ShiftModifier)
            return startSelection(Move::Right);
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
            return false;
        const bool up = e->key() == Qt::Key_Up;
        if (m_editor->canMoveLine(up))
            return false;
        if (mods == Qt::ShiftModifier)
            return startSelection(up ? Move::Up : Move::Down);
        moveCaret(up ? Move::Up : Move::Down);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (mods != Qt::NoModifier)
            return false;
        moveCaret(e->key() == Qt::Key_PageUp ? Move::PageUp : Move::PageDown);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Cell selection.

bool TableEditor::hasCellSelection() const
{
    return m_selAnchor.isValid() && m_selExtent.isValid();
}

void TableEditor::selectCells(int row1, int col1, int row2, int col2)
{
    if (!m_grid.contains(row1, col1) || !m_grid.contains(row2, col2))
        return;
    if (m_editCell)
        closeEditor();
    m_selAnchor = m_grid.mainOf(row1, col1);
    m_selExtent = m_grid.mainOf(row2, col2);
    viewport()->update();
    Q_EMIT cellSelectionChanged();
}

void TableEditor::clearCellSelection()
{
    if (!hasCellSelection())
        return;
    m_selAnchor = m_selExtent = CellPos();
    viewport()->update();
    Q_EMIT cellSelectionChanged();
}

QRect TableEditor::selectedRange() const
{
    return hasCellSelection() ? m_grid.blockAround(m_selAnchor, m_selExtent) : QRect();
}

QList<CellPos> TableEditor::selectedCells() const
{
    QList<CellPos> out;
    const QRect range = selectedRange();
    for (int r = range.top(); r <= range.bottom() && range.isValid(); ++r) {
        for (int c = range.left(); c <= range.right(); ++c) {
            if (m_grid.isMain(r, c))
                out.append(CellPos{r, c});
        }
    }
    return out;
}

void TableEditor::clearSelectedCells()
{
    const QList<CellPos> cells = selectedCells();
    UndoGroup group(this);
    BeginItemModify();
    for (const CellPos& pos : cells) {
        QTextDocument* d = m_grid.at(pos.row, pos.col)->document();
        // Protected runs stay; everything around them goes.
        std::vector<std::pair<int, int>> keep;
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (isProtected(f.charFormat()))
                    keep.emplace_back(f.position(), f.position() + f.length());
            }
        }
        std::vector<std::pair<int, int>> drop;
        int at = 0;
        for (const auto& [s, e] : keep) {
            if (s > at)
                drop.emplace_back(at, s);
            at = e;
        }
        if (d->characterCount() - 1 > at)
            drop.emplace_back(at, d->characterCount() - 1);
        if (drop.empty())
            continue;
        QTextCursor c(d);
        c.beginEditBlock();
        for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
            c.setPosition(it->first);
            c.setPosition(it->second, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        c.endEditBlock();
    }
    EndItemModify();
}

void TableEditor::copySelectedCells()
{
    const QRect range = selectedRange();
    if (!range.isValid())
        return;
    Table t;
    t.rows = range.height();
    t.cols = range.width();
    t.columnWidthsPt.assign(m_props.columnWidthsPt.begin() + range.left(),
                            m_props.columnWidthsPt.begin() + range.left() + range.width());
    t.outerBorder = m_props.outerBorder;
    t.cellBorder = m_props.cellBorder;
    t.cellPaddingPt = m_props.cellPaddingPt;
    t.cells.resize(std::size_t(t.rows) * std::size_t(t.cols));
    StyleTables tables = m_styles->tables();
    TextDocumentReader reader(tables);
    QStringList lines;
    for (int r = 0; r < t.rows; ++r) {
        QStringList fields;
        for (int c = 0; c < t.cols; ++c) {
            const TableCell* cell = m_grid.at(range.top() + r, range.left() + c);
            Cell& out = t.at(r, c);
            if (cell->row != range.top() + r || cell->col != range.left() + c) {
                out.covered = true;
                out.rowSpan = out.colSpan = 0;
                fields.append(QString());
                continue;
            }
            out.rowSpan = cell->rowSpan;
            out.colSpan = cell->colSpan;
            out.body = reader.readDocument(cell->document());
            out.valign = cell->props.valign;
            out.background = cell->props.background;
            fields.append(cell->document()->toPlainText().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
        lines.append(fields.join(QLatin1Char('\t')));
    }
    QTextDocument scratch;
    TextDocumentBuilder(tables).build(&scratch, {t});
    auto* mime = new QMimeData;
    mime->setText(lines.join(QLatin1Char('\n')));
    mime->setHtml(scratch.toHtml());
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TableEditor::cut()
{
    if (m_editCell) {
        m_editor->cut();
    } else if (hasCellSelection()) {
        copySelectedCells();
        clearSelectedCells();
    }
}

void TableEditor::copy()
{
    if (m_editCell)
        m_editor->copy();
    else if (hasCellSelection())
        copySelectedCells();
}

void TableEditor::paste()
{
    if (!m_editCell && hasCellSelection()) {
        const QRect range = selectedRange();
        TableCell* first = m_grid.at(range.top(), range.left());
        if (!first || !startEditing(first, Caret::Start))
            return;
    }
    if (m_editCell)
        m_editor->paste();
}

void TableEditor::selectAll()
{
    if (m_editCell)
        m_editor->selectAll();
    else if (hasTable())
        selectCells(0, 0, m_grid.rows() - 1, m_grid.cols() - 1);
}

// ---------------------------------------------------------------------------
// Smart-popup button.

void TableEditor::showSmartPopup(QMenu* menu, const QIcon& icon)
{
    if (!m_editCell) {
        hideSmartPopup();
        return;
    }
    m_popup->setMenu(menu);
    m_popup->setIcon(icon);
    m_popup->show();
    m_popup->raise();
    if (updateCellHeight(m_editCell.get()))
        requestRelayout();
    updateSmartPopup();
}

void TableEditor::hideSmartPopup()
{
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
    m_showGridLines = show;
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Mouse and keyboard.

TableCell* TableEditor::cellAtViewport(const QPoint& pos, bool clampToTable) const
{
    if (!hasTable())
        return nullptr;
    QPoint p = pos - tableOrigin();
    if (clampToTable) {
        p.setX(std::clamp(p.x(), 0, m_grid.width() - 1));
        p.setY(std::clamp(p.y(), 0, m_grid.height() - 1));
    }
    const int r = m_grid.rowAt(p.y());
    const int c = m_grid.columnAt(p.x());
    return r >= 0 && c >= 0 ? m_grid.at(r, c) : nullptr;
}

void TableEditor::mousePressEvent(QMouseEvent* e)
{
    TableCell* cell = cellAtViewport(e->position().toPoint());
    Q_EMIT mouseDown(e, cell != nullptr, cell ? cell->row : -1, cell ? cell->col : -1);
    m_dragAnchor = CellPos();
    m_dragSelecting = false;
    m_textDrag = false;
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    setFocus();
    if (!cell)
        return;
    if ((e->modifiers() & Qt::ShiftModifier) && cell == m_editCell.get()) {
        placeCaretAt(e->position().toPoint(), true); // extends the text selection
        m_dragAnchor = CellPos{cell->row, cell->col};
        m_textDrag = true;
        return;
    }
    if (e->modifiers() & Qt::ShiftModifier) {
        const CellPos from = m_editCell ? CellPos{m_editCell->row, m_editCell->col} : m_selAnchor;
        if (from.isValid()) {
            selectCells(from.row, from.col, cell->row, cell->col);
            m_dragAnchor = from;
            m_dragSelecting = true;
            return;
        }
    }
    clearCellSelection();
    m_dragAnchor = CellPos{cell->row, cell->col};
    // A cell showing its hyphenated copy is hit where the click is on the
    // copy: its lines may break elsewhere than the document's.
    const bool opening = cell != m_editCell.get();
    int clicked = -1;
    if (opening && cell->display) {
        const QRect content = contentRect(cell).translated(tableOrigin());
        const int at = cell->display->documentLayout()->hitTest(e->position() - QPointF(content.topLeft()),
                                                                Qt::FuzzyHit);
        if (at >= 0)
            clicked = cell->documentPosition(at);
    }
    if (!opening || startEditing(cell, Caret::Keep)) {
        if (clicked >= 0) {
            QTextCursor c = m_editor->textCursor();
            c.setPosition(std::clamp(clicked, 0, cell->document()->characterCount() - 1));
            m_editor->setTextCursor(c);
        } else {
            placeCaretAt(e->position().toPoint(), false);
        }
        m_textDrag = true;
    } else {
        // Refused: the caret does not enter the cell.
        closeEditor();
    }
}

void TableEditor::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton) || !m_dragAnchor.isValid())
        return;
    const QPoint pos = e->position().toPoint();
    // Dragging past the edges scrolls.
    if (pos.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + pos.y());
    else if (pos.y() > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + pos.y() - viewport()->height());
    TableCell* target = cellAtViewport(pos, true);
    const TableCell* anchor = m_grid.at(m_dragAnchor.row, m_dragAnchor.col);
    if (target && target != anchor) {
        m_dragSelecting = true;
        selectCells(m_dragAnchor.row, m_dragAnchor.col, target->row, target->col);
    } else if (target == anchor && m_dragSelecting) {
        selectCells(m_dragAnchor.row, m_dragAnchor.col, m_dragAnchor.row, m_dragAnchor.col);
    } else if (m_textDrag && m_editCell) {
        placeCaretAt(pos, true);
    }
}

void TableEditor::mouseReleaseEvent(QMouseEvent* e)
{
    m_dragAnchor = CellPos();
    m_dragSelecting = false;
    m_textDrag = false;
    e->accept();
}

void TableEditor::onEditorDragOutside(const QPoint& viewportPos)
{
    if (!m_editCell)
        return;
    TableCell* target = cellAtViewport(viewportPos, true);
    if (!target || target == m_editCell.get())
        return;
    m_dragAnchor = CellPos{m_editCell->row, m_editCell->col};
    m_dragSelecting = true;
    selectCells(m_dragAnchor.row, m_dragAnchor.col, target->row, target->col);
}

void TableEditor::onEditorDragReleased()
{
    m_dragAnchor = CellPos();
    m_dragSelecting = false;
}

void TableEditor::keyPressEvent(QKeyEvent* e)
{
    Q_EMIT keyDown(e);
    if (e->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    if (m_editCell) {
        // Keys the editor does not take come back here through its parent:
        // they stop then.
        if (!m_forwardingKey) {
            m_forwardingKey = true;
            QApplication::sendEvent(m_editor, e);
            m_forwardingKey = false;
        }
        return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (hasCellSelection()) {
        if (e->matches(QKeySequence::Copy)) {
            copy();
        } else if (e->matches(QKeySequence::Cut)) {
            cut();
        } else if (e->matches(QKeySequence::Paste)) {
            paste();
        } else if (e->matches(QKeySequence::SelectAll)) {
            selectAll();
        } else if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
            clearSelectedCells();
        } else if (e->key() == Qt::Key_Escape) {
            const CellPos back = m_selAnchor;
            clearCellSelection();
            if (TableCell* cell = m_grid.at(back.row, back.col))
                startEditing(cell, Caret::End);
        } else if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Up ||
                   e->key() == Qt::Key_Down) {
            const TableCell* ext = m_grid.at(m_selExtent.row, m_selExtent.col);
            const Move dir = e->key() == Qt::Key_Left    ? Move::Left
                             : e->key() == Qt::Key_Right ? Move::Right
                             : e->key() == Qt::Key_Up    ? Move::Up
                                                         : Move::Down;
            const TableCell* to = besideCell(ext, dir);
            if (mods == Qt::ShiftModifier) {
                if (to)
                    selectCells(m_selAnchor.row, m_selAnchor.col, to->row, to->col);
            } else {
                TableCell* target = const_cast<TableCell*>(to ? to : ext);
                clearCellSelection();
                startEditing(target, Caret::Start);
            }
        }
        return;
    }
    // Nothing edited: navigation keys go back to the cell edited last.
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (TableCell* cell = m_grid.at(m_lastCell.row, m_lastCell.col))
            startEditing(cell, Caret::Start);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
    }
}

void TableEditor::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    if (m_editCell)
        m_editor->setFocus();
}

bool TableEditor::focusNextPrevChild(bool)
{
    // Tab moves between cells, never out of the table.
    return false;
}

void TableEditor::contextMenuEvent(QContextMenuEvent* e)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&TableEditor::contextMenuRequested))) {
        Q_EMIT contextMenuRequested(e->globalPos());
        return;
    }
    if (!hasCellSelection())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Вырезать")), &QAction::triggered, this, &TableEditor::cut);
    connect(menu->addAction(tr("Копировать")), &QAction::triggered, this, &TableEditor::copy);
    connect(menu->addAction(tr("Вставить")), &QAction::triggered, this, &TableEditor::paste);
    menu->addSeparator();
    connect(menu->addAction(tr("Удалить выделенные строки")), &QAction::triggered, this,
            &TableEditor::deleteSelectedRows);
    menu->popup(e->globalPos());
}

} // namespace rt
