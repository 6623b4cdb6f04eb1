#pragma once

#include "CardFile.h"
#include "platform/Dialogs.h"

#include <QObject>
#include <QString>

class TForm1;

// The four document commands of the main window: New (`N2Click`), Open
// (`N3Click` with `OpenSVK`), Save (`N4Click` with `SavedInFile`) and
// Save As (`N5Click`). They keep the main window's document state (`FName`,
// `Saved`, `isClickOnFile`, `SaveAsButton`, the caption) and move a card
// between the editors and a card file.
//
// Open reads and checks the whole file before anything of the current card
// is touched, so a file that cannot be read leaves the card as it was. Save
// writes beside the target and renames over it, so a failed save leaves the
// previous file. The unsaved-changes prompt goes on after "Да" only when the
// card was really written.
class CardCommands : public QObject
{
    Q_OBJECT
public:
    // The file dialogs' filters: the Open label ends in "(SVK)", the Save
    // label in "(svk)", both with the pattern "*.svk".
    static inline const QString kOpenFilter = QStringLiteral("Технологические карты Веленор (SVK) (*.svk)");
    static inline const QString kSaveFilter = QStringLiteral("Технологическая карта Веленор (svk) (*.svk)");
    static inline const QString kExtension = QStringLiteral(".svk");

    CardCommands(TForm1& form, Dialogs& dialogs, QString password, QObject* parent = nullptr);

    // The file dialogs as prepared for their next use (their file names
    // follow the document state, as the main window's dialogs did).
    Dialogs::FileRequest OpenDialog1;
    Dialogs::FileRequest SaveDialog1;

    // New. False when the command was called off or could not prepare the
    // new card.
    bool N2Click();
    // Open. True when a card was loaded.
    bool N3Click();
    // Save. True when the card was written.
    bool N4Click();
    // Save As. True when the card was written.
    bool N5Click();

    // Open without a dialog: the command line at start-up and the recovery
    // window. On failure `FName` keeps its previous value.
    bool OpenGivenFile(const QString& path);

    // Reads the card file at `FName` into the editors, all or nothing; on
    // failure the read error is shown and the current card stays.
    bool OpenSVK();
    // Writes the card to `FName`; on failure the user is told why and the
    // previous file, `Saved` and the caption stay.
    bool SavedInFile();

    // The unsaved-changes prompt, when the card has unsaved changes. True:
    // go on (saved, or "Нет"); false: the command is called off ("Отмена",
    // or "Да" with nothing written).
    bool AskToSaveChanges();

    // The card as the editors hold it now: page settings taken from the
    // general view first; with `withGeneralView` the composed general view
    // too (autosave files).
    CardFile currentCard(bool withGeneralView);
    // Loads a card that was read and checked completely. False (with
    // nothing changed) when the lesson table editor refuses its table.
    bool applyCard(const CardFile& card, const QString& path);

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

    TForm1& m_form;
    Dialogs& m_dialogs;
    QString m_password;
};
