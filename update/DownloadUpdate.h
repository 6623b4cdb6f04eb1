#pragma once

#include "services/ProgramConfig.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class Dialogs;
class QLabel;
class QProgressBar;
class QTimer;
class SecureTransfer;

// TForm10 (a legacy name, docs/NAMES.md): the update download window.
// The update download window: one second after it appears it fetches the
// update program from the update server into the user's temporary
// directory, showing the progress; closing it cancels the download and
// removes the partial file. A complete download must carry a valid signature
// of the configured publisher; then the user is asked whether to install it,
// and on Yes the main window is closed (with its usual save question) and
// the update program is started once it has closed.
//
// The transfer runs on the event loop, so this window, the main window and
// their timers stay responsive throughout.
class TForm10 : public QWidget
{
    Q_OBJECT
public:
    // Starts the verified update program; the default makes it executable
    // and starts it detached (UpdateLauncher).
    using Launcher = std::function<bool(const QString& path, QString* error)>;

    static constexpr int kDefaultStallTimeoutMs = 30000;
    static constexpr qint64 kMaxUpdateSize = qint64(1) << 30;

    TForm10(Dialogs& dialogs, const ProgramConfig& config, QWidget* parent = nullptr);
    ~TForm10() override;

    // True once the user closed the window during a download.
    bool Canceled = false;

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label2 = nullptr;
    QTimer* Timer1 = nullptr;

    // The window closed before the update program starts. Without one the
    // program starts at once.
    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    // How long the server may send nothing before the download is given up.
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }

    // "https://<update server>/velenrop/update.exe".
    QUrl updateAddress() const;
    // "Velenor_update.exe" in the user's temporary directory.
    static QString targetFile();
    bool isDownloading() const;

    // Downloads `url` into the target file and offers the installation.
    // Returns at once; `downloadEnded` tells when all is over.
    void DownloadURL(const QString& url);

    // Centred on the screen whenever it appears.
    void setVisible(bool visible) override;

Q_SIGNALS:
    // A download ended: finished, failed or cancelled, with its message or
    // installation question answered.
    void downloadEnded();

public Q_SLOTS:
    void FormShow();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onBodyStarting(qint64 contentLength);
    void onProgress(qint64 received, qint64 contentLength);
    void onTransferFinished();
    void verifyAndOffer();
    void install();
    void plainMessage(const QString& text);

    Dialogs& m_dialogs;
    ProgramConfig m_config;
    QPointer<QWidget> m_mainWindow;
    Launcher m_launcher;
    int m_stallTimeoutMs = kDefaultStallTimeoutMs;
    QPointer<SecureTransfer> m_transfer;
    QString m_target;
    qint64 m_scale = 1; // bytes per progress bar step, for sizes beyond its range
};
