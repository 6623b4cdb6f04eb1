#pragma once

#include <QElapsedTimer>
#include <QWidget>

class Dialogs;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTimer;

// TForm1 (a legacy name, docs/NAMES.md): the uninstaller's window.
// The uninstaller's only window: asks for confirmation, refuses while an
// editor is open, then removes the data directory, the editor's key store
// entries and file association, the menu group and the desktop shortcut,
// and leaves the one-time entry that deletes the uninstaller's own file.
// It shows the steps in its log and progress bar; once started the removal
// runs to the end and the window cannot be closed meanwhile.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // The data directory (no trailing separator) and the all-users root it
    // lies in, taken from the environment when the removal starts.
    QString PrDataDir;
    QString AllUsersRoot;
    // dpkg's file list of the package (tests point it elsewhere).
    QString PackageFileList;

    // 0, or 1 when the removal was refused.
    int exitCode() const { return m_exitCode; }

    QLabel* Label1 = nullptr; // "Удаление "
    QLabel* Image1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTimer* Timer1 = nullptr;

    // True when a window of the editor is open.
    static bool SovarelAppDetect();

public Q_SLOTS:
    // The whole removal; run by the first tick of Timer1.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void finish(int exitCode = 0);
    void keepDrawn();
    void log(const QString& line);
    void advanceProgress(int step);
    void setProgress(int value);
    // The program that the data directory's "sovarel" link names, when
    // that link and file are the editor's; empty otherwise.
    QString installedProgram() const;
    void removeFileAssociation();
    void removeShortcuts();
    void removeFolder(const QString& path);
    void scheduleSelfDeletion();

    Dialogs& m_dialogs;
    bool m_working = false;
    int m_exitCode = 0;
    bool m_centred = false;
    QStringList m_remaining; // folders that could not be removed
    QElapsedTimer m_sinceDrawn;
};
