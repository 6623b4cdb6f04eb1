#pragma once

#include "SecureTransfer.h"
#include "services/ProgramConfig.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <optional>

class Dialogs;
class QAction;
class QWidget;
class Settings;
class TForm10;

// The update check of the About box's "Проверить обновления" button and of
// start-up: fetches the update list from the update server, compares its
// number with this build's and offers the update, handing over to the
// download window on acceptance.
//
// The check waits for the server with a wait cursor and the About box
// disabled, as the user expects of a short modal step, but keeps the event
// loop running, and gives up after a timeout.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    // The update number of the running build.
    static constexpr qint64 kUpdateNumber = 11;
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr qint64 kMaxListSize = 64 * 1024;

    enum class Outcome {
        Failed,   // the error message was shown
        NoUpdate, // with or without its message
        Declined,
        Accepted, // the download window was shown
        Busy,     // a check was already running; nothing done
        Aborted,  // the application began to quit
    };

    UpdateCheck(Dialogs& dialogs, const ProgramConfig& config, TForm10* downloadWindow,
                QObject* parent = nullptr);

    // The About box: disabled while a check runs, closed when the download
    // window takes over, and the owner of the messages while visible.
    void setAboutBox(QWidget* about) { m_about = about; }
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // Runs one check; in silent mode the finding that there is no update is
    // not reported (errors are). Returns when the check is over.
    Outcome run(bool silent);
    bool isRunning() const { return m_running; }
    // Ends the wait of a running check at once; the check then ends as
    // Aborted, without a message (the program is closing).
    void abort();

    // The start-up step: reads "AutoVerUpdate" through `settings`, sets the
    // check mark of `checkOnStartItem` to match and, when it is on and
    // `check` allows, runs a silent check. Returns the setting, for the
    // About box's flag.
    bool StartupCheck(const Settings& settings, QAction* checkOnStartItem, bool check = true);

    // "Проверять обновления при загрузке": writes `on` to "AutoVerUpdate"
    // through `settings`, which lets every user write the settings file
    // again and reports a refused write. The item's mark (Qt has already
    // toggled it) is put back when the write was refused.
    static bool setCheckOnStart(Settings& settings, bool on, QAction* checkOnStartItem = nullptr);

    // The number on line 2 of an update list (see UpdateList::number).
    static std::optional<qint64> parseUpdateList(const QByteArray& content);

private:
    QWidget* messageParent() const;
    void showError();

    Dialogs& m_dialogs;
    ProgramConfig m_config;
    QPointer<TForm10> m_download;
    QPointer<QWidget> m_about;
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_running = false;
    bool m_aborted = false;
    QPointer<SecureTransfer> m_transfer;
};
