#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class AutoSaveSettings;
class CardCommands;
class CardDocument;
class Dialogs;
class QAction;
class QTimer;
class QWidget;
class TForm12;

// Autosave and crash detection: the interval menu items, this run's
// autosave file in the user's temporary directory, the autosave list
// "AutoSaveVelenorer.lst" naming the autosave files of all runs, and the
// start-up steps that clean up after a normal end or offer the recovery
// window after a run that did not end normally.
//
// An autosave file name is five random digits and ".svk", created
// exclusively so no existing file is taken. A tick writes the new archive
// beside the old one and renames it over, so a crash in the middle of a
// tick keeps the previous autosave. Only files named like an autosave file
// directly in the user's temporary directory are ever deleted through the
// list.
class CardAutoSave : public QObject
{
    Q_OBJECT
public:
    static inline const QString kListName = QStringLiteral("AutoSaveVelenorer.lst");

    // `timer` is the autosave timer; `tmpDir` the user's temporary directory
    // (with its trailing separator); `window` parents the questions.
    CardAutoSave(CardDocument& card, CardCommands& commands, AutoSaveSettings& settings, Dialogs& dialogs,
                 QTimer& timer, QString tmpDir, QWidget* window, QObject* parent = nullptr);

    // The interval menu items with their minutes, and "Никогда".
    void setIntervalItems(QList<QPair<QAction*, int>> items, QAction* never);
    // The recovery window that the start-up offer shows.
    void setRecoveryWindow(TForm12* window) { m_recovery = window; }

    QTimer& timer() const { return m_timer; }
    const QString& tmpDir() const { return m_tmp; }
    QString listPath() const;

    // Chooses and lists this run's autosave path if none is chosen yet.
    void EnableAutoSave();
    // One tick: compose the general view, write the card with "All.rvf".
    // True when the file was written.
    bool AutoSaveTimer();
    // Removes this run's autosave file and its line from the list, and
    // records a normal end. `AutoSaveFileName` keeps its value.
    void DeleteAutoSaveFile();
    // Deletes every listed autosave file and the list itself.
    void DellAllAutoSave();

    // The interval items ("Каждые 5/10/15/30 минут") and "Никогда".
    void IntervalClick(int minutes);
    void N51Click() { IntervalClick(5); }
    void N101Click() { IntervalClick(10); }
    void N151Click() { IntervalClick(15); }
    void N301Click() { IntervalClick(30); }
    void N26Click();

    // Start-up: the clean-up after a normal end (when no other copy runs).
    void CleanUpAtStart(int instanceCount);
    // Start-up: the interval from the settings ("none" or minutes).
    void StartFromSettings(const QString& value);
    // Start-up: the recovery question, when the last run did not end
    // normally, autosave is on, no other copy runs and autosave files exist.
    void OfferRecovery(int instanceCount);

    // The list's lines as stored (UTF-8, CR LF).
    QStringList readList() const;
    bool writeList(const QStringList& lines) const;
    // Whether `path` names an autosave file of the user's own temporary
    // directory: five digits and ".svk", directly in it.
    bool isOwnAutoSavePath(const QString& path) const;
    static bool isAutoSaveName(const QString& fileName);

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
    void reportTickFailure(const QString& reason);
    void checkIntervalItems(int minutes); // 0: none

    CardDocument& m_card;
    CardCommands& m_commands;
    AutoSaveSettings& m_settings;
    Dialogs& m_dialogs;
    QTimer& m_timer;
    QString m_tmp;
    QWidget* m_window;
    TForm12* m_recovery = nullptr;
    QList<QPair<QAction*, int>> m_items;
    QAction* m_neverItem = nullptr;
    QString m_lastError;
    bool m_never = false; // "Никогда" is checked
};
