#pragma once

#include "formats/PaperSetting.h"

#include <QObject>
#include <QString>

#include <memory>

class Composition;
class GeneralView;
class LessonTable;
class TForm13;
class TitlePage;

// The card open in the main window: its parts (the title page form, the
// lesson table, the card's title template held by the template window, the
// general view with the card's page settings) and its document state (the
// file it belongs to, whether it has unsaved changes, the flags of the
// document commands, this run's autosave file, the page settings record).
// The document commands, autosave, the recovery window, the output commands
// and the main window all go through this object; it knows nothing of them.
//
// Whether the card is saved is read from the parts themselves, not kept by
// the commands that change them: the lesson table's undo history records
// every change of the table (text, formatting, pictures, structure,
// properties) and says whether it stands where it was saved, so undoing
// back to that point makes the table clean again; the title template's
// document keeps its own modification state the same way; the title page
// and the page settings changed on the general view report their changes.
// Searching, selecting, scrolling, zooming, switching tabs and the units box
// change none of these.
class CardDocument : public QObject
{
    Q_OBJECT

public:
    // The caption's name of a card that was never saved.
    static constexpr const char* kNewCardName = "Безимени.svk";

    CardDocument(TitlePage& titlePage, LessonTable& lessonTable, TForm13& titleTemplate,
                 GeneralView& generalView, QObject* parent = nullptr);
    ~CardDocument() override;

    // ---- The parts -----------------------------------------------------
    TitlePage& titlePage() const { return m_titlePage; }
    LessonTable& lessonTable() const { return m_lessonTable; }
    TForm13& titleTemplate() const { return m_titleTemplate; }
    GeneralView& generalView() const { return m_generalView; }
    Composition& composition() const { return *m_composition; }

    // ---- Unsaved changes -----------------------------------------------
    // True: the card has no unsaved changes.
    bool Saved() const { return !m_modified; }
    bool isModified() const { return m_modified; }
    // The card as it stands is what its file holds (New, Open, a save).
    void markSaved();
    // The card counts as changed until the next markSaved(), whatever its
    // parts say (a card recovered from an autosave file).
    void markModified();

    // ---- The file ------------------------------------------------------
    // Full path of the card's file; empty for a card never saved.
    const QString& FName() const { return m_fileName; }
    void setFName(const QString& path);
    // The file name the window caption shows (path or bare name).
    const QString& captionName() const { return m_captionName; }
    void setCaptionName(const QString& fileNameOrPath);

    // ---- Flags of the document commands ---------------------------------
    // The next Open loads FName without a dialog.
    bool isClickOnFile() const { return m_clickOnFile; }
    void setClickOnFile(bool on) { m_clickOnFile = on; }
    // The Save command runs as Save As, or a name was just chosen.
    bool SaveAsButton() const { return m_saveAsButton; }
    void setSaveAsButton(bool on) { m_saveAsButton = on; }
    // A card file could not be read (set while its messages are shown).
    bool ErrorFile() const { return m_errorFile; }
    void setErrorFile(bool on) { m_errorFile = on; }
    // This run's autosave file; empty while none is chosen.
    const QString& AutoSaveFileName() const { return m_autoSaveFileName; }
    void setAutoSaveFileName(const QString& path) { m_autoSaveFileName = path; }

    // ---- Page settings and the general view ------------------------------
    // The card's page settings record (margins in centimetres).
    const TPaperSetting& SetPaper() const { return m_paper; }
    void setPageSettings(const TPaperSetting& paper) { m_paper = paper; }
    // True until the user first opens the general view tab: until then the
    // general view holds nothing of the user's to take back.
    bool Load() const { return m_load; }
    void setLoad(bool load) { m_load = load; }
    // Whether the general view tab is the current tab (told by the window).
    void setGeneralViewCurrent(bool current) { m_generalViewCurrent = current; }
    // The record from a card's "PaperSet.ini" entry (ReadFile), or from the
    // general view as it stands.
    void InitSetPaper(bool ReadFile, const QByteArray& paperSetIni = QByteArray());
    // The general view tab was hidden: once the user has opened it, its page
    // settings go back into the record.
    void generalViewHidden();
    // The general view composed anew from the title template, the title
    // page, the lesson table and the record. While the general view tab is
    // open, its page changes are taken into the record first, so that a
    // composition for export, preview or autosave does not undo them.
    void UpdateScaleRichView();
    // The same with the record as it stands (the switch to the tab, a new
    // or an opened card).
    void UpdateScaleRichViewFromRecord();

    // New, Open and recovery announce that the whole card is about to be
    // replaced, before they change any of it.
    void announceReplace() { Q_EMIT aboutToReplace(); }

Q_SIGNALS:
    void modifiedChanged(bool modified);
    void fileNameChanged(const QString& path);
    void captionNameChanged(const QString& name);
    // Some part of the card changed: an edit, an undo or redo, a page
    // setting, a card loaded into the parts.
    void contentChanged();
    // The whole card is about to be replaced (New, Open, recovery).
    void aboutToReplace();

private:
    bool partsModified() const;
    void updateModified();

    TitlePage& m_titlePage;
    LessonTable& m_lessonTable;
    TForm13& m_titleTemplate;
    GeneralView& m_generalView;
    std::unique_ptr<Composition> m_composition;

    bool m_modified = false;
    bool m_forcedModified = false;
    bool m_titlePageChanged = false;
    bool m_pageSettingsChanged = false;

    QString m_fileName;
    QString m_captionName = QString::fromUtf8(kNewCardName);
    bool m_clickOnFile = false;
    bool m_saveAsButton = false;
    bool m_errorFile = false;
    QString m_autoSaveFileName;

    TPaperSetting m_paper = TPaperSetting::startupDefaults();
    bool m_load = true;
    bool m_generalViewCurrent = false;
};
