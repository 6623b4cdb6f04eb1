#pragma once

#include <QPixmap>
#include <QWidget>

class CardAutoSave;
class CardCommands;
class CardDocument;
class Dialogs;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace rt {
class FlowEditor;
}

// TForm12 (a legacy name, docs/NAMES.md): the autosave recovery window.
// The autosave recovery window: lists the autosave files that still exist,
// previews the composed general view stored in the selected one, and loads
// it into the open card as a new, never-saved card. The window is not
// modal; the main window stays usable while it is open.
class TForm12 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 1016;
    static constexpr int kClientHeight = 685;
    static constexpr int kTopBandHeight = 71;
    static constexpr int kBottomBandHeight = 41;
    static constexpr int kListWidth = 265;

    // `background` and `logo` are the program's pictures for the top band.
    TForm12(CardDocument& card, CardCommands& commands, CardAutoSave& autoSave, Dialogs& dialogs,
            const QPixmap& background, const QPixmap& logo, QWidget* parent = nullptr);
    ~TForm12() override;

    // Controls.
    QWidget* Panel1 = nullptr; // top band
    QLabel* Image1 = nullptr;  // the band's picture, stretched
    QLabel* Image2 = nullptr;  // the picture at the left
    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    rt::FlowEditor* RichView1 = nullptr;
    QWidget* Panel2 = nullptr;      // bottom band
    QPushButton* BitBtn1 = nullptr; // "Загрузить выбранный файл в Веленор"
    QPushButton* BitBtn2 = nullptr; // "Закрыть"

    // A file was loaded into the main window since the window was last shown.
    bool LoadFile = false;
    // An archive failure happened in this window (cleared before each preview).
    bool ErrorFile = false;

    // Fills the list with the bare names of the crashed runs' autosave files
    // that this run was offered and that hold a card, in the autosave list's
    // order. False when there is none.
    bool GetExistsAutoSaveFile();

    // Shows the selected file's general view; true when one was shown.
    bool ListBox1DblClick();
    // Loads the selected file into the main window; true when it was loaded.
    bool BitBtn1Click();
    void BitBtn2Click();
    // False keeps the window open. Closing it without a load, answered
    // "Да", declines the recovery of the files it lists.
    bool FormCloseQuery();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void FormResize();
    QString selectedName() const;
    QStringList listedPaths() const;

    CardDocument& m_card;
    CardCommands& m_commands;
    CardAutoSave& m_autoSave;
    Dialogs& m_dialogs;
};
