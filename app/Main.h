#pragma once

#include "card/CardDocument.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class CardAutoSave;
class CardCommands;
class Dialogs;
class ExportCommands;
class PrintCommand;
class TForm5;
class GeneralView;
class LessonTable;
class LessonTableTools;
class LessonPlanning;
class MainCommands;
class PhraseMenus;
class RunningWindows;
class Settings;
class ShellIntegration;
class TForm7;
class TForm10;
class TForm11;
class TForm12;
class TForm13;
class TForm2;
class TitleTemplateEditor;
class UpdateCheck;
class TitlePage;
class QTabWidget;
class QTimer;

// What the program entry (or a test) hands to the main window.
struct MainOptions
{
    QStringList arguments; // command-line arguments after the program's own name
    QString
        programPath; // the editor a card's double click starts; empty: the data directory's, else this one
    qint64 processId = 0; // 0: this process
};

// TForm1 (a legacy name, docs/NAMES.md): the editor's main window.
// The main window and composition root of the editor. It creates the open
// card (CardDocument: the card's parts and document state) and the
// program's other windows; each subsystem is a class of its own that the
// window creates and wires in the clearly marked places below (commands,
// start-up steps, close sequence). The caption and the close prompt follow
// the card.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char* kCaptionPrefix = "ЗИВ Веленор 1.0 - ";
    static constexpr const char* kNewCardName = CardDocument::kNewCardName;
    static constexpr int kMinimumWidth = 1018;

    using Options = MainOptions;

    explicit TForm1(Dialogs& dialogs, Options options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The open card: its parts and its document state (`Saved`, `FName`,
    // `isClickOnFile`, `AutoSaveFileName`, `ErrorFile`, `SaveAsButton`,
    // `SetPaper`, `Load`).
    CardDocument& card() const { return *m_card; }

    // State of the main window's unit.
    QString PrDataDir; // the all-users root, without a trailing separator
    QString tmp;       // the user's temporary directory, with its trailing separator

    // Controls and windows.
    MainCommands* commands() const { return m_commands; }
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;             // "Титульная страница"
    TitlePage* titlePage = nullptr;           // the title page form on TabSheet1
    QWidget* TabSheet2 = nullptr;             // "Таблица"
    LessonTable* lessonTable = nullptr;       // the lesson table editor on TabSheet2
    LessonTableTools* lessonTools = nullptr;  // its toolbars, menus and spelling
    PhraseMenus* phraseMenus = nullptr;       // the seven phrase menus of the lesson table
    LessonPlanning* lessonPlanning = nullptr; // time and УУД strip, stages by lesson type, card check
    QWidget* TabSheet3 = nullptr;             // "Общий вид"
    GeneralView* generalView = nullptr;       // the general view on TabSheet3
    QTimer* AutoSave = nullptr;               // the autosave timer; its tick comes with autosave
    TForm5* Form5 = nullptr;                  // print preview (a child window of this one)
    TForm7* Form7 = nullptr;                  // About box (owned here)
    TForm10* Form10 = nullptr;                // update download window
    TForm11* Form11 = nullptr;                // post-update news window
    TForm12* Form12 = nullptr;                // autosave recovery window (owned here)
    TForm13* Form13 = nullptr;                // title template window (owned here)
    TForm2* Form2 = nullptr;                  // phrase menu editor with its item dialog
    TitleTemplateEditor* titleTemplateEditor = nullptr; // the controls and lock of Form13
    UpdateCheck* updateCheck = nullptr;
    CardCommands* cardCommands = nullptr; // New, Open, Save, Save As
    CardAutoSave* cardAutoSave = nullptr; // autosave and crash detection

    Settings& settings() const { return *m_settings; }
    ShellIntegration& shell() const { return *m_shell; }
    Dialogs& dialogs() const { return m_dialogs; }

    // PrDataDir + "/ЗИВ Веленор/" + name.
    QString dataFile(const QString& name) const;
    QString dataDir() const;
    const QStringList& arguments() const { return m_options.arguments; }

    // The first-shown step; runs once, queued after the window is first shown.
    // A request to close the window while it runs is held until it has
    // ended (a wait in it, such as the update check, ends at once), and the
    // close sequence then runs once, after it.
    void FormShow();
    bool formShowDone() const { return m_formShowDone; }
    bool isStartingUp() const { return m_inStartUp; }
    // The close work; false keeps the window open.
    bool FormCloseQuery();

    // Caption "ЗИВ Веленор 1.0 - " + the card file's name without its folder.
    void SetCardCaption(const QString& fileNameOrPath);
    // Running copies of the editor, this one included.
    int SovarelAppDetect() const;

    // Makes a tab current without running the tab-change handler.
    void SetActivePage(int index);

    // The Save command used by the close prompt: returns true only when the
    // card was written. Until one is installed nothing can be saved.
    using SaveCommand = std::function<bool()>;
    void setSaveCommand(SaveCommand command) { m_saveCommand = std::move(command); }
    bool SaveCardForClose();

    // Output commands (MainOutput.cpp).
    ExportCommands* exportCommands() const { return m_exportCommands; }
    void exportWord();       // "Документ Microsoft Word", the export button
    void exportPdf();        // "Документ PDF"
    void showPrintPreview(); // compose and show the print preview
    void showPageSetup();    // page setup dialog of the general view
    void printCard();        // print the general view as last composed
    // Rebuilds the seven phrase menus from the data directory's phrase
    // lists (start-up, and the phrase menu editor after its OK).
    void PopupGeneration(QObject* sender = nullptr);

    // Commands.
    void showHelp();
    void showAbout();
    // The phrase menu editor on phrase list `list` (0 … 6, as the phrase
    // menus are numbered).
    void openPhraseEditor(int list);
    void openTitleTemplate(); // "Настройка шаблона титульного листа"

Q_SIGNALS:
    // The first-shown step has run (whether it went to its end or stopped).
    void firstShown();
    // The close sequence has run and the window, with every other window of
    // the editor, has closed.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void CreateWindows();
    void ConnectCommands();
    void CreateCardEditors();
    void CreateCard();
    void CreateOutputWindows();
    void ConnectOutputCommands();
    void CreateLessonTable();
    void CreateLessonPlanning(); // MainPlanning.cpp
    void PageControl1Change(int index);
    void setTableMenusVisible(bool visible); // "Правка" and "Вставка" belong to the table's tab
    // The general view's page setup changed through the dialog.
    void pageSetupChanged();

    // Steps of the first-shown work, in order.
    bool CheckDataDirectory();
    bool PrepareLessonTable();
    void LoadTitleTemplate();
    void ComposeAtStart();
    void OpenFileArgument();
    void PostUpdateNews();
    void UpdateCheckAtStart();
    int ReadAutoSaveTime(); // minutes, 0: none
    void AutoSaveFromSettings(int minutes);
    void CleanUpOldAutoSave();
    void HideTableMenus();
    void OfferCrashRecovery();
    void MarkRunNotEnded();
    void OfferFileAssociation();
    void EndStartUp(bool completed);
    void CloseOtherWindows();

    Dialogs& m_dialogs;
    Options m_options;
    MainCommands* m_commands = nullptr;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ShellIntegration> m_shell;
    std::unique_ptr<RunningWindows> m_windows;
    std::unique_ptr<TForm7> m_form7;
    std::unique_ptr<TForm10> m_form10;
    std::unique_ptr<TForm11> m_form11;
    std::unique_ptr<TForm12> m_form12;
    std::unique_ptr<TForm13> m_form13;
    std::unique_ptr<TitleTemplateEditor> m_titleEditor; // uses m_form13: declared after it
    std::unique_ptr<CardDocument> m_card;               // uses m_form13: declared after it
    ExportCommands* m_exportCommands = nullptr;
    std::unique_ptr<PrintCommand> m_printCommand;
    SaveCommand m_saveCommand;
    bool m_programTabChange = false;
    bool m_shownOnce = false;
    bool m_formShowDone = false;
    bool m_inStartUp = false;    // from the first show until the first-shown step has ended
    bool m_closePending = false; // a close was asked for during start-up
    bool m_closed = false;
};
