#pragma once

#include <QDialog>

class QComboBox;
class QFontComboBox;
class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace rt {

// The insert-symbol dialog: a grid of the characters of one Unicode block
// that the chosen font can show, the symbols used recently, and the code of
// the chosen one. "Вставить" (or a double click) accepts; the caller
// inserts selectedText() in selectedFamily().
class SymbolDialog : public QDialog
{
    Q_OBJECT

public:
    struct Block
    {
        QString name;
        char32_t first;
        char32_t last;
    };

    static QString caption() { return QStringLiteral("Символ"); }
    static const QList<Block>& blocks();
    // Most recent first; shared by every dialog of the run.
    static QStringList recentSymbols();
    static void rememberSymbol(const QString& symbol);

    explicit SymbolDialog(const QString& family, QWidget* parent = nullptr);

    // Shows the block holding `symbol` and selects it.
    bool selectSymbol(const QString& symbol);
    void setFontFamily(const QString& family);
    QString selectedText() const { return m_selected; }
    QString selectedFamily() const;
    // The characters the grid shows now.
    QStringList shownSymbols() const;

    void accept() override;

private:
    void fillGrid();
    void fillRecent();
    void choose(const QString& symbol);
    void chooseItem(QTableWidgetItem* item);

    QFontComboBox* m_font;
    QComboBox* m_block;
    QTableWidget* m_grid;
    QTableWidget* m_recent;
    QLabel* m_preview;
    QLabel* m_code;
    QString m_selected;
};

} // namespace rt
