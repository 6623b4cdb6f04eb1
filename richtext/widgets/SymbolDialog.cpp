/*
 * A character picker. The font and block combos drive fillGrid(), which lays out the block's
 * printable, non-space characters that the chosen font has in a 16-column grid. A one-row grid
 * shows the recently used symbols from a process-wide list. Selecting a cell in either grid calls
 * choose(), which updates the preview, the code label and m_selected. accept() refuses to close
 * without a selection and records the choice at the front of the recent list.
 */
#include "richtext/widgets/SymbolDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rt {

namespace {

constexpr int kColumns = 16;
// The recent list holds exactly one grid row.
constexpr int kRecentMax = kColumns;
constexpr int kCellPx = 30;

// A function-local static: one list is shared by every dialog in the process and lives until the
// process exits.
QStringList& recentList()
{
    static QStringList list;
    return list;
}

QTableWidget* makeGrid(int rows, QWidget* parent)
{
    auto* grid = new QTableWidget(rows, kColumns, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(kCellPx);
    grid->verticalHeader()->setDefaultSectionSize(kCellPx);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the horizontal scroll bar off, the minimum width fits all 16 cells: 16 × 30 = 480
    // pixels, plus both frame edges, plus 20.
    grid->setMinimumWidth(kColumns * kCellPx + 2 * grid->frameWidth() + 20);
    return grid;
}

QString codeOf(const QString& symbol)
{
    const QList<uint> ucs4 = symbol.toUcs4();
    if (ucs4.isEmpty())
        return QString();
    // Only the first code point counts, written as upper-case hex padded to at least four digits.
    // "§" gives "U+00A7", and a five-digit code point keeps all five digits.
    return QStringLiteral("U+%1").arg(ucs4.first(), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

const QList<SymbolDialog::Block>& SymbolDialog::blocks()
{
    // The ranges are inclusive, and their order is the order of the block combo, so list indices
    // and combo indices match.
    static const QList<Block> list = {
        {QStringLiteral("Основная латиница"), 0x0021, 0x007E},
        {QStringLiteral("Дополнительная латиница-1"), 0x00A1, 0x00FF},
        {QStringLiteral("Расширенная латиница-A"), 0x0100, 0x017F},
        {QStringLiteral("Греческий"), 0x0370, 0x03FF},
        {QStringLiteral("Кириллица"), 0x0400, 0x04FF},
        {QStringLiteral("Знаки пунктуации"), 0x2010, 0x205E},
        {QStringLiteral("Верхние и нижние индексы"), 0x2070, 0x209C},
        {QStringLiteral("Символы валют"), 0x20A0, 0x20C0},
        {QStringLiteral("Буквоподобные символы"), 0x2100, 0x214F},
        {QStringLiteral("Числовые формы"), 0x2150, 0x218B},
        {QStringLiteral("Стрелки"), 0x2190, 0x21FF},
        {QStringLiteral("Математические операторы"), 0x2200, 0x22FF},
        {QStringLiteral("Технические символы"), 0x2300, 0x23FF},
        {QStringLiteral("Псевдографика"), 0x2500, 0x257F},
        {QStringLiteral("Геометрические фигуры"), 0x25A0, 0x25FF},
        {QStringLiteral("Разные символы"), 0x2600, 0x26FF},
        {QStringLiteral("Дингбаты"), 0x2700, 0x27BF},
    };
    return list;
}

QStringList SymbolDialog::recentSymbols()
{
    return recentList();
}

void SymbolDialog::rememberSymbol(const QString& symbol)
{
    if (symbol.isEmpty())
        return;
    QStringList& list = recentList();
    // The symbol moves to the front without duplicates, and the list is capped at 16: remembering
    // b in [a, b, c] gives [b, a, c].
    list.removeAll(symbol);
    list.prepend(symbol);
    while (list.size() > kRecentMax)
        list.removeLast();
}

SymbolDialog::SymbolDialog(const QString& family, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SymbolDialog"));
    setWindowTitle(caption());

    m_font = new QFontComboBox(this);
    m_font->setObjectName(QStringLiteral("SymbolFontBox"));
    m_block = new QComboBox(this);
    m_block->setObjectName(QStringLiteral("SymbolBlockBox"));
    for (const Block& b : blocks())
        m_block->addItem(b.name);
    auto* top = new QHBoxLayout;
    auto* fontLabel = new QLabel(QStringLiteral("&Шрифт:"), this);
    fontLabel->setBuddy(m_font);
    auto* blockLabel = new QLabel(QStringLiteral("&Набор:"), this);
    blockLabel->setBuddy(m_block);
    top->addWidget(fontLabel);
    top->addWidget(m_font, 1);
    top->addWidget(blockLabel);
    top->addWidget(m_block, 1);

    m_grid = makeGrid(0, this);
    m_grid->setObjectName(QStringLiteral("SymbolGrid"));
    m_grid->setMinimumHeight(8 * kCellPx);
    m_recent = makeGrid(1, this);
    m_recent->setObjectName(QStringLiteral("RecentSymbolGrid"));
    m_recent->setFixedHeight(kCellPx + 2 * m_recent->frameWidth());
    m_recent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("SymbolPreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumSize(64, 64);
    m_preview->setFrameShape(QFrame::StyledPanel);
    m_code = new QLabel(this);
    m_code->setObjectName(QStringLiteral("SymbolCode"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* insert = buttons->addButton(QStringLiteral("Вст&авить"), QDialogButtonBox::AcceptRole);
    insert->setObjectName(QStringLiteral("InsertButton"));
    QPushButton* close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_preview);
    bottom->addWidget(m_code, 1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(new QLabel(QStringLiteral("Недавно использованные символы:"), this));
    layout->addWidget(m_recent);
    layout->addLayout(bottom);

    // Grid items carry the font, so a font change rebuilds both grids.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this] {
        fillGrid();
        fillRecent();
    });
    connect(m_block, &QComboBox::currentIndexChanged, this, &SymbolDialog::fillGrid);
    // Both grids share the handlers: a current or clicked item is chosen, and a double-clicked
    // item is chosen and accepted.
    for (QTableWidget* grid : {m_grid, m_recent}) {
        connect(grid, &QTableWidget::currentItemChanged, this, &SymbolDialog::chooseItem);
        connect(grid, &QTableWidget::itemClicked, this, &SymbolDialog::chooseItem);
        connect(grid, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
            chooseItem(item);
            accept();
        });
    }

    m_block->setCurrentIndex(1); // the block of "§", "©", "°"
    setFontFamily(family);
    fillGrid();
    fillRecent();
    const QStringList recent = recentSymbols();
    // The dialog starts on the most recent symbol, or on "§" when nothing has been used yet.
    const QString initial = recent.isEmpty() ? QStringLiteral("\u00A7") : recent.first();
    // A symbol outside every block, or missing from the font, can't be selected in the grid, so it
    // is only shown in the preview.
    if (!selectSymbol(initial))
        choose(initial);
}

void SymbolDialog::setFontFamily(const QString& family)
{
    // An empty family leaves the combo's current font in place.
    if (!family.isEmpty())
        m_font->setCurrentFont(QFont(family));
}

QString SymbolDialog::selectedFamily() const
{
    return m_font->currentFont().family();
}

void SymbolDialog::fillGrid()
{
    // currentIndex() is -1 when no item is current; it is then clamped to the first block.
    const int index = std::max(0, m_block->currentIndex());
    const Block& block = blocks().at(index);
    const QFont font(selectedFamily(), 14);
    const QFontMetrics metrics(font);
    QStringList symbols;
    for (char32_t cp = block.first; cp <= block.last; ++cp) {
        // Non-printable characters, spaces and characters with no glyph in the font are left out,
        // so grid positions don't follow code point offsets.
        if (!QChar::isPrint(cp) || QChar::isSpace(cp) || !metrics.inFontUcs4(cp))
            continue;
        symbols.append(QString::fromUcs4(&cp, 1));
    }
    // The blocker stops clearing and refilling from emitting currentItemChanged and calling
    // chooseItem midway.
    const QSignalBlocker blocker(m_grid);
    m_grid->clear();
    // Rows round up: 95 symbols give 6 rows, and the one leftover cell gets a disabled filler.
    m_grid->setRowCount(int((symbols.size() + kColumns - 1) / kColumns));
    for (int i = 0; i < symbols.size(); ++i) {
        auto* item = new QTableWidgetItem(symbols.at(i));
        item->setFont(font);
        item->setTextAlignment(Qt::AlignCenter);
        item->setToolTip(codeOf(symbols.at(i)));
        m_grid->setItem(i / kColumns, i % kColumns, item);
    }
    for (int i = int(symbols.size()); i < m_grid->rowCount() * kColumns; ++i) {
        auto* filler = new QTableWidgetItem;
        filler->setFlags(Qt::NoItemFlags);
        m_grid->setItem(i / kColumns, i % kColumns, filler);
    }
}

void SymbolDialog::fillRecent()
{
    const QFont font(selectedFamily(), 14);
    const QSignalBlocker blocker(m_recent);
    m_recent->clear();
    const QStringList recent = recentSymbols();
    // The row always has 16 cells; cells past the end of the list are empty and disabled.
    for (int i = 0; i < kColumns; ++i) {
        auto* item = new QTableWidgetItem(i < recent.size() ? recent.at(i) : QString());
        item->setFont(font);
        item->setTextAlignment(Qt::AlignCenter);
        if (i < recent.size())
            item->setToolTip(codeOf(recent.at(i)));
        else
            item->setFlags(Qt::NoItemFlags);
        m_recent->setItem(0, i, item);
    }
}

QStringList SymbolDialog::shownSymbols() const
{
    QStringList out;
    // Symbols are collected in row-major order, skipping empty fillers, so entry i sits at cell (i
    // / 16, i % 16); selectSymbol relies on this.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const QTableWidgetItem* item = m_grid->item(r, c);
            if (item && !item->text().isEmpty())
                out.append(item->text());
        }
    }
    return out;
}

bool SymbolDialog::selectSymbol(const QString& symbol)
{
    const QList<uint> ucs4 = symbol.toUcs4();
    // Only a single code point can be looked up.
    if (ucs4.size() != 1)
        return false;
    for (int b = 0; b < blocks().size(); ++b) {
        if (ucs4.first() < blocks().at(b).first || ucs4.first() > blocks().at(b).last)
            continue;
        // Changing the block refills the grid through currentIndexChanged; when that block is
        // already current, the grid already shows it.
        m_block->setCurrentIndex(b);
        const QStringList shown = shownSymbols();
        const int i = int(shown.indexOf(symbol));
        // This is false when the block covers the code point but the grid filtered it out.
        if (i < 0)
            return false;
        m_grid->setCurrentCell(i / kColumns, i % kColumns);
        choose(symbol);
        return true;
    }
    return false;
}

void SymbolDialog::chooseItem(QTableWidgetItem* item)
{
    // Null items and empty fillers are ignored.
    if (item && !item->text().isEmpty())
        choose(item->text());
}

void SymbolDialog::choose(const QString& symbol)
{
    m_selected = symbol;
    // The preview uses the grid's font family at 28 points, twice the grid size.
    m_preview->setFont(QFont(selectedFamily(), 28));
    m_preview->setText(symbol);
    m_code->setText(codeOf(symbol));
}

void SymbolDialog::accept()
{
    // Without a selection the dialog stays open.
    if (m_selected.isEmpty())
        return;
    // Both the Insert button and a double-click end here, so the symbol is placed at the front of
    // the recent list before the dialog closes.
    rememberSymbol(m_selected);
    QDialog::accept();
}

} // namespace rt
