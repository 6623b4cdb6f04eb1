#pragma once

#include <QList>
#include <QString>

// The per-user list of running editor windows: the Linux form of walking the
// desktop's top-level windows and reading their captions. Each editor records
// its process id and main window caption while it runs and removes its entry
// when it ends; entries of processes that no longer run are ignored and
// dropped at the next change.
class RunningWindows
{
public:
    struct Entry
    {
        qint64 pid = 0;
        QString caption;
    };

    explicit RunningWindows(QString filePath = defaultPath());

    static QString defaultPath(); // the user's cache folder + "windows.lst"

    // Records or updates the caption of the window of process `pid`.
    bool setCaption(qint64 pid, const QString& caption);
    bool remove(qint64 pid);
    // Entries of processes that still run.
    QList<Entry> entries() const;
    // Windows whose caption is not empty and contains `text`.
    int countContaining(const QString& text) const;

    static bool isProcessAlive(qint64 pid, quint64 startTime);
    static quint64 processStartTime(qint64 pid); // 0 when unknown

private:
    QString m_path;
};
