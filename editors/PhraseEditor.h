#pragma once

#include "PhraseItemDialog.h"

#include <QDialog>
#include <QStringList>

class Dialogs;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

// TForm2 (a legacy name, docs/NAMES.md): the phrase menu editor.
// The phrase menu editor: shows the phrases of one phrase list file, lets
// the user add, change, delete and reorder them, and on "OK" writes the file
// and asks for the phrase menus to be rebuilt. While it is open the rest of
// the program cannot be used; while its item dialog is open the editor
// itself cannot be used either. The window is created once and shown for
// one list at a time.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kClientWidth = 503;
    static constexpr int kClientHeight = 479;
    static constexpr int kListCount = 7;

    explicit TForm2(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm2() override;

    // The name of a list as its window shows it, in the order of the phrase
    // menus (stages, teacher's and students' activity, personal, regulative,
    // cognitive and communicative results).
    static QString listName(int list);

    // Opens the editor on phrase list `list` kept in the file `path`. A
    // missing file opens an empty list; a file that exists but cannot be
    // read is reported and the editor stays closed, so that saving cannot
    // overwrite phrases it never showed. False when not opened.
    bool OpenList(int list, const QString& path);
    QString listPath() const { return m_path; }
    QStringList phrases() const;

    QLabel* Label1 = nullptr;            // heading with the quoted list name
    QLabel* Label2 = nullptr;            // hint about the double click
    QListWidget* ListBox1 = nullptr;     // the phrases, in file order
    QToolButton* SpeedButton1 = nullptr; // move up
    QToolButton* SpeedButton2 = nullptr; // move down
    QPushButton* BitBtn1 = nullptr;      // "Добавить"
    QPushButton* BitBtn2 = nullptr;      // "Удалить"
    QPushButton* BitBtn3 = nullptr;      // "OK"
    QPushButton* CanBtn = nullptr;       // "Отмена"
    TForm3* Form3 = nullptr;             // the item dialog

    // Handlers.
    void ListBox1Click();
    void ListBox1DblClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BitBtn1Click();
    void BitBtn2Click();
    // Writes the list (a list emptied in the editor is not written: the file
    // keeps its phrases), asks for the menus to be rebuilt and closes. A
    // failed write is reported; the editor then stays open with its changes.
    void BitBtn3Click();
    void CanBtnClick();

Q_SIGNALS:
    // "OK" was pressed and the list is stored: all phrase menus are to be
    // rebuilt from their files.
    void PopupGenerationRequested();

protected:
    // Every way of closing (OK, "Отмена", the close box, Escape) ends here.
    void done(int result) override;

private:
    void FormClose();
    void phraseEntered(TForm3::Mode mode, const QString& text);
    void selectRow(int row);
    void setChanged();

    Dialogs& m_dialogs;
    QString m_path;
    int m_editRow = -1;
};
