#pragma once

#include <QByteArray>
#include <QString>

// An advisory lock on one file, held for as long as this object keeps it.
// The operating system drops it when the process ends in any way (a crash,
// SIGKILL, a power cut), so a lock that nobody holds marks a file whose
// owner is gone; no process id is stored, so a recycled one cannot fool it.
//
// Locks of two objects exclude each other even inside one process (a lock
// belongs to an open file, not to a process). A lock taken on a file that
// another process removed and created anew meanwhile is detected and taken
// again on the new file, so only the file at `path()` is ever held.
//
// The file may carry a short state word that outlives the lock
// (`readState`, `writeState`).
class FileLock
{
public:
    enum class Open {
        Existing,        // the file must exist
        CreateIfMissing, // created when missing
        CreateNew,       // created here; an existing file is Busy
    };
    enum class Status {
        Locked,  // this object holds the lock now
        Busy,    // another holder has it (or, with CreateNew, the file exists)
        Missing, // Open::Existing and there is no such file
        Failed,  // the file could not be opened or created
    };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock of `path` without waiting (a lock held here before is
    // let go first).
    Status tryLock(const QString& path, Open open);
    // The same, waiting up to `timeoutMs` while another holder has it.
    Status lock(const QString& path, Open open, int timeoutMs);

    bool isLocked() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    // Lets the lock go; the file stays.
    void unlock();
    // Removes the file while the lock is still held, then lets it go, so
    // nobody can take the removed file's lock in between.
    bool removeAndUnlock();

    // The file's content (at most a few kilobytes); empty when not locked.
    QByteArray readState() const;
    // Replaces the file's content and flushes it to the disk.
    bool writeState(const QByteArray& state);

private:
    int m_fd = -1;
    QString m_path;
};
