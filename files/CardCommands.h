#pragma once

#include "desktop/Dialogs.h"
#include "formats/CardFile.h"

#include <QObject>
#include <QString>

class CardDocument;
class QWidget;

// The four document commands: New (`newCard`), Open (`open` with
// `OpenSVK`), Save (`save` with `SavedInFile`) and Save As (`saveAs`).
// They move a card between the open card (CardDocument: its parts, `FName`,
// `Saved`, `isClickOnFile`, `SaveAsButton`, the caption's name) and a card
// file.
//
// New and Open read and check everything they need (the table template, the
// whole card file) before anything of the current card is touched, so a
// file that cannot be read leaves the card as it was. Save writes beside the
// target and renames over it, so a failed save leaves the previous file,
// the file name, the caption and the unsaved changes as they were. The
// unsaved-changes prompt goes on after "Да" only when the card was really
// written.
class CardCommands : public QObject
{
    Q_OBJECT
public:
    // The file dialogs' filters: the Open label ends in "(SVK)", the Save
    // label in "(svk)", both with the pattern "*.svk".
    static inline const QString kOpenFilter = QStringLiteral("Технологические карты Веленор (SVK) (*.svk)");
    static inline const QString kSaveFilter = QStringLiteral("Технологическая карта Веленор (svk) (*.svk)");
    static inline const QString kExtension = QStringLiteral(".svk");

    // `window` parents the dialogs; `dataDir` is the data directory (with
    // its trailing separator), where "template.tmp" and "Title.tmp" are.
    CardCommands(CardDocument& card, Dialogs& dialogs, QWidget* window, QString dataDir, QString password,
                 QObject* parent = nullptr);

    // The file dialogs as prepared for their next use (their file names
    // follow the document state, as the main window's dialogs did).
    Dialogs::FileRequest OpenDialog1;
    Dialogs::FileRequest SaveDialog1;

    // New. False when the command was called off or could not prepare the
    // new card.
    bool newCard();
    // Open. True when a card was loaded.
    bool open();
    // Save. True when the card was written.
    bool save();
    // Save As. True when the card was written.
    bool saveAs();

    // Open without a dialog and without the unsaved-changes prompt (the
    // caller has settled it): the command line at start-up and the recovery
    // window. On failure the card and `FName` stay as they were.
    bool OpenGivenFile(const QString& path);

    // Reads the card file named in the Open dialog into the card, all or
    // nothing; on failure the read error is shown and the current card stays.
    bool OpenSVK();
    // Writes the card to `path`, which becomes `FName`; on failure the user
    // is told why and the previous file, `FName`, `Saved` and the caption
    // stay.
    bool SavedInFile(const QString& path);

    // The unsaved-changes prompt, when the card has unsaved changes. True:
    // go on (saved, or "Нет"); false: the command is called off ("Отмена",
    // or "Да" with nothing written).
    bool AskToSaveChanges();

    // The card as its parts hold it now: page settings taken from the
    // general view first; with `withGeneralView` the composed general view
    // too (autosave files).
    CardFile currentCard(bool withGeneralView);
    // Loads a card that was read and checked completely, as the card of
    // `path`. False (with nothing changed) when the lesson table editor
    // refuses its table.
    bool applyCard(const CardFile& card, const QString& path);

    // For a card that belongs to no file yet (a recovered one): until it is
    // saved or replaced, the Save dialog proposes the user's documents folder
    // and a name made from the lesson topic as it stands when the dialog opens.
    void ProposeSaveName();
    // The lesson topic as a card file name ("Урок.svk" without a topic):
    // characters that no file name may hold become blanks, and the name is
    // kept short enough for every file system.
    static QString fileNameFromTopic(const QString& topic);

    // "урок.txt" → "урок.txt.svk"; the extension compare is case-sensitive.
    static QString withCardExtension(const QString& path);
    // The Russian message shown for a failed save: what failed, and why.
    static CardError::Message saveFailure(const QString& path, const CardError& error);

    const QString& password() const { return m_password; }

Q_SIGNALS:
    // A card was loaded from a file or written to one.
    void cardOpened(const QString& path);
    void cardSaved(const QString& path);

private:
    void showOpenError(const CardError& error);
    // The Save dialog; empty when cancelled.
    QString askSaveName();
    // Asked when ".svk" was added to the name chosen in the Save dialog and
    // a file of the longer name exists: the dialog asked about another file.
    bool confirmReplace(const QString& path);

    CardDocument& m_card;
    Dialogs& m_dialogs;
    QWidget* m_window;
    QString m_dataDir;
    QString m_password;
    bool m_nameFromTopic = false; // set by ProposeSaveName
};
