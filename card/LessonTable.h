#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

#include <optional>

class Dialogs;
class PhraseMenus;
class QMenu;
class QTimer;
class QToolButton;

namespace rt {
class TableEditor;
struct Document;
} // namespace rt

// The "Таблица" tab: the lesson table in the table grid editor
// (`RichViewEdit1`) with the narrow panel `Panel1` of row commands at its
// left. The lesson table has 11 columns, header rows 0 to 2 from the table
// template, and body rows grouped into stages by the merged cells of
// columns 0, 1, 2, 3 and 6; column 0 of a stage row holds the stage number.
//
// This class keeps the table in that shape: it prepares a fresh table from
// the template, adds rows and sub-stages, deletes rows and renumbers the
// stages, guards the header and the stage numbers against editing (every
// start of editing, allowed or not, becomes the remembered cell `nRow`,
// `nCol`), offers the phrase menu of the column being edited on the
// smart-popup button and appends a chosen phrase to the remembered cell.
//
// Every row command is one step of the table editor's undo history, so
// Ctrl+Z brings rows back with their content, merged cells and stage
// numbers. Whether the card has unsaved changes is not kept here: the card
// (CardDocument) reads it from the editor's history and contentChanged().
class LessonTable : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeaderRows = 3;
    static constexpr int kColumns = 11;
    static constexpr int kCaretRestoreMs = 200;

    explicit LessonTable(Dialogs& dialogs, QWidget* parent = nullptr);
    ~LessonTable() override;

    // Controls.
    rt::TableEditor* RichViewEdit1 = nullptr;
    QWidget* Panel1 = nullptr;
    QToolButton* SpeedButton1 = nullptr; // add row
    QToolButton* SpeedButton2 = nullptr; // add sub-stage
    QToolButton* SpeedButton4 = nullptr; // delete row
    QToolButton* SpeedButton3 = nullptr; // table settings menu
    QToolButton* SpeedButton5 = nullptr; // stages by lesson type (its command is the card's planning aid)
    QMenu* TablePropMenu = nullptr;
    QTimer* TimerSetupCarretTable = nullptr;
    // Image 0 is drawn on the smart-popup button, image 1 on every phrase
    // menu item.
    QList<QIcon> ImageTableMenu;

    // State of the lesson table.
    int nRow = 0;
    int nCol = 0;
    int NumStage = 0;
    bool SelectFont = false;
    int StyleAutoTableNum = -1;
    int MainStyleAutoTableNum = -1;

    // The phrase menus offered on the smart-popup button (owned elsewhere).
    void setPhraseMenus(PhraseMenus* menus) { m_phraseMenus = menus; }
    PhraseMenus* phraseMenus() const { return m_phraseMenus; }

    // Loads a table template or a card's table (the table must be its first
    // block) into the editor, replacing document and styles, and starts the
    // table's state afresh (resetState). False, with the editor and the
    // state left as they were, for a document without a leading table.
    bool loadTemplate(const rt::Document& doc);
    // The state of a table just loaded: no stage numbered yet, no row
    // command running, the remembered cell on the first body row's name.
    void resetState();
    // Reads and loads the template file; false when it is missing,
    // unreadable, damaged or does not start with a table (no message: the
    // callers stop quietly).
    bool loadTemplateFile(const QString& path);
    // Turns the loaded template into a fresh lesson table: the automatic
    // number style, one body row numbered 1, the caret in its column 1, no
    // undo history. False when the editor holds no table. The card does not
    // count as changed by it.
    bool PrepareFreshTable();

    // Row commands.
    void SpeedButton1Click(); // add row
    void SpeedButton2Click(); // add sub-stage
    void SpeedButton4Click(); // delete row (every row of a cell selection, else the caret's row)
    void SpeedButton3Click(); // table settings menu at the mouse
    // "Удалить выделенные строки": the rows of the cell selection, numbered
    // as the delete-row button numbers them; nothing without a selection.
    void DeleteSelectedRows();

    // While one lives, every row command and edit of the table is part of
    // one undo step (for commands that change several rows at once).
    class UndoStep
    {
    public:
        explicit UndoStep(LessonTable& table);
        ~UndoStep();
        UndoStep(const UndoStep&) = delete;
        UndoStep& operator=(const UndoStep&) = delete;

    private:
        rt::TableEditor* m_editor;
    };

    // The cell-edit guard: remembers the cell, then refuses the header cells
    // and the stage numbers (unless a row command drives the table).
    void DoCellEditing(int row, int col, bool& allow);
    // Whether the guard lets the user edit a position.
    static bool isEditableCell(int row, int col);

    // Chooses the phrase menu for the smart-popup button, enables the row
    // commands, and brings the caret back when it has left the cells.
    void RichViewEdit1CaretMove();
    // Puts the caret back into the remembered cell.
    void CarretSetupInTable();
    void TimerSetupCarretTableTimer();

    // Appends a phrase to the remembered cell as one undoable step.
    void MenuTextInTable(const QString& text);

    // The row of the stage-number cell covering (row, 0).
    int FindCountMerg(int row) const;

Q_SIGNALS:
    // The table's content changed, however: typing, formatting, a row
    // command, a paste, an undo or redo.
    void contentChanged();

private:
    void buildPanel();
    void addRow();
    // Delete row on the cell selection or on the remembered row.
    void deleteRows(bool selection);
    // The stage number held by the stage-number cell covering (row, 0);
    // nothing (after one message) when it holds no number.
    std::optional<int> stageNumber(int row);
    void writeStageNumber(int row, int number);
    void enableRowCommands(bool on);
    // Enabled when the remembered row is a body row and the table has one.
    void updateRowCommands();
    // The number of rows of the stage whose number cell is in `mainRow`.
    int stageRowCount(int mainRow) const;

    Dialogs& m_dialogs;
    PhraseMenus* m_phraseMenus = nullptr;
};
