#pragma once

#include "AutoSaveList.h"
#include "platform/FileLock.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class AutoSaveSettings;
class CardCommands;
class CardDocument;
class Dialogs;
class QAction;
class QTimer;
class QWidget;
class TForm12;

// Autosave and crash detection: the interval menu items, this run's
// autosave file in the user's temporary directory, the autosave list naming
// the autosave files of all runs, and the start-up steps that clean up and
// offer the recovery window for the work of runs that crashed.
//
// Whether an autosave file belongs to a run that crashed is decided per
// file, from the run itself: every run holds a lock on a lock file beside
// its autosave ("07394.svk.lock") for as long as it lives, and the system
// drops that lock when the process dies in any way. A file whose lock
// nobody holds and that holds a card is a crashed run's work; files of runs
// that are alive are never offered and never deleted, whatever any other
// copy of the editor or the shared crash flag says. The lock file may carry
// a state word: "ended" (the run was ending normally) or "declined" (the
// teacher declined its recovery); such files go at the next start.
//
// The run that offers crashed runs' files takes their locks, so no other
// copy offers or deletes them meanwhile; they are deleted only once the
// teacher loaded them (moved to a "Repair_" file) or declined them through
// the recovery window's close question. A run that loaded one keeps its own
// autosave listed and ticking, so a second crash offers the work again.
//
// An autosave file name is five random digits and ".svk", created
// exclusively so no existing file is taken. A tick writes the new archive
// beside the old one and renames it over, so a crash in the middle of a
// tick keeps the previous autosave. Only files named like an autosave file
// directly in the user's temporary directory are ever deleted.
class CardAutoSave : public QObject
{
    Q_OBJECT
public:
    static inline const QString kListName = AutoSaveList::kFileName;
    static inline const QString kLockSuffix = QStringLiteral(".lock");
    static inline const QString kRepairPrefix = QStringLiteral("Repair_");
    // Beside a "Repair_" file once its card was saved: the card's path.
    static inline const QString kSavedSuffix = QStringLiteral(".saved");
    static constexpr int kRepairKeepDays = 30;
    // State words of a lock file.
    static inline const QByteArray kEnded = QByteArrayLiteral("ended");
    static inline const QByteArray kDeclined = QByteArrayLiteral("declined");

    // `timer` is the autosave timer; `tmpDir` the user's temporary directory
    // (with its trailing separator); `window` parents the questions.
    CardAutoSave(CardDocument& card, CardCommands& commands, AutoSaveSettings& settings, Dialogs& dialogs,
                 QTimer& timer, QString tmpDir, QWidget* window, QObject* parent = nullptr);
    ~CardAutoSave() override;

    // The interval menu items with their minutes, and "Никогда".
    void setIntervalItems(QList<QPair<QAction*, int>> items, QAction* never);
    // The recovery window that the start-up offer shows.
    void setRecoveryWindow(TForm12* window) { m_recovery = window; }

    QTimer& timer() const { return m_timer; }
    const QString& tmpDir() const { return m_tmp; }
    QString listPath() const { return m_list.path(); }
    const AutoSaveList& list() const { return m_list; }
    static QString lockPathOf(const QString& autoSavePath) { return autoSavePath + kLockSuffix; }

    // Chooses, locks and lists this run's autosave path if none is chosen yet.
    void EnableAutoSave();
    // One tick: compose the general view, write the card with "All.rvf".
    // True when the file was written.
    bool tick();
    // The normal end of this run: removes its autosave file, its line and
    // its lock, lets go of the crashed runs' files it was offered (they are
    // offered again at the next start), and records a normal end.
    // `AutoSaveFileName` keeps its value.
    void DeleteAutoSaveFile();
    // "Никогда": removes this run's autosave file, line and lock, and
    // nothing of any other run.
    void DeleteOwnAutoSave();

    // The interval items: "Каждые 5/10/15/30 минут" (`minutes`) and
    // "Никогда" (0), each written to the settings.
    void setInterval(int minutes);

    // Start-up: deletes what is no longer needed (files whose run ended or
    // whose recovery was declined, names reserved by runs that never wrote,
    // lines naming nothing, "Repair_" files whose card was saved since or
    // that are older than 30 days), lists autosave files the list lost, and
    // takes the locks of the crashed runs' files for the offer.
    void CleanUpAtStart();
    // Start-up: the interval from the settings (minutes, 0: none).
    void StartFromSettings(int minutes);
    // Start-up: the recovery question, when autosave is on and crashed
    // runs' files hold work. Without the question their locks are let go.
    void OfferRecovery();

    // The crashed runs' autosave files this run was offered and still holds,
    // in list order.
    QStringList crashedFiles() const;
    // Moves a crashed run's file to a "Repair_" name that no file has;
    // the new path, or empty when it could not be moved.
    QString moveToRepair(const QString& path);
    // The card of the crashed run's file `path` was loaded (from
    // `openedPath`): it is protected by this run's autosave from now on
    // (a tick runs at once), and the file's line and lock go.
    void recovered(const QString& path, const QString& openedPath);
    // The teacher declined the recovery of these files: they go at the next
    // start.
    void declined(const QStringList& paths);

    // The list's lines as stored.
    QStringList readList() const { return m_list.read(); }
    // Whether `path` names an autosave file of the user's own temporary
    // directory: five digits and ".svk", directly in it.
    bool isOwnAutoSavePath(const QString& path) const;
    static bool isAutoSaveName(const QString& fileName);
    static bool isRepairName(const QString& fileName);

    // Milliseconds per minute of the interval: 60000. Tests shorten it.
    int msPerMinute = 60000;
    // Tests only: runs after the new archive is written and flushed and
    // before it replaces the previous autosave file.
    std::function<void()> beforeReplace;

    // Whether "Никогда" is checked (the menu items toggle themselves before
    // their handlers run, so the state is kept here).
    bool neverChecked() const { return m_never; }

    // The last tick's failure, empty after a success.
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    // A tick starts / has written the autosave file.
    void tickStarted();
    void autoSaved(const QString& path);
    // What the status bar should say about autosave; empty: nothing.
    void statusMessage(const QString& message);

private:
    struct Held
    {
        QString path;
        FileLock lock;
    };
    enum class Verdict { Alive, Crashed, Gone, Undecided };

    void reportTickFailure(const QString& reason);
    void switchOff();                     // "Никогда"
    void checkIntervalItems(int minutes); // 0: none
    // Decides about one autosave file of a run that is not this one; a
    // crashed run's file is added to `crashed` with its lock held.
    Verdict settle(const QString& path, std::vector<Held>& crashed) const;
    void removeOrphanLocks() const;
    void removeSettledRepairFiles() const;
    void releaseCrashed();
    void cardSaved(const QString& path);

    CardDocument& m_card;
    CardCommands& m_commands;
    AutoSaveSettings& m_settings;
    Dialogs& m_dialogs;
    QTimer& m_timer;
    QString m_tmp;
    AutoSaveList m_list;
    QWidget* m_window;
    TForm12* m_recovery = nullptr;
    QList<QPair<QAction*, int>> m_items;
    QAction* m_neverItem = nullptr;
    QString m_lastError;
    bool m_never = false;        // "Никогда" is checked
    FileLock m_ownLock;          // the lock of this run's autosave file
    std::vector<Held> m_crashed; // crashed runs' files offered to this run
    QString m_repairFile;        // the "Repair_" file the open card was recovered from
};
