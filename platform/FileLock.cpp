/*
 * Implements an advisory, exclusive lock on one file by calling flock on a descriptor that the
 * object owns. tryLock opens the file in the requested creation mode and takes a non-blocking
 * flock. It then checks that the descriptor still refers to the file now at the path, and opens
 * again if that file was removed or replaced. lock repeats tryLock every 2 ms until a deadline
 * passes. The descriptor and the path are the only state: unlock closes the descriptor, which
 * releases the lock, and readState and writeState work on the held descriptor at offset 0.
 */
#include "FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openFile(const QByteArray& path, FileLock::Open open)
{
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs started through exec;
    // the 0600 mode applies only when the file is created here.
    int flags = O_RDWR | O_CLOEXEC;
    if (open == FileLock::Open::CreateIfMissing)
        flags |= O_CREAT;
    else if (open == FileLock::Open::CreateNew)
        flags |= O_CREAT | O_EXCL;
    int fd;
    // open is retried while a signal interrupts it (EINTR); any other failure leaves errno set for
    // the caller to classify.
    do {
        fd = ::open(path.constData(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Whether `fd` is still the file at `path` (not removed, not replaced).
bool stillAtPath(int fd, const QByteArray& path)
{
    struct stat held
    {};
    struct stat named
    {};
    if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &named) != 0)
        return false;
    // The same device and inode mean the same file. A path that is gone, or that now names a newly
    // created file, fails the test.
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

FileLock::~FileLock()
{
    unlock();
}

FileLock::FileLock(FileLock&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    other.m_fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        unlock();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

FileLock::Status FileLock::tryLock(const QString& path, Open open)
{
    // Any lock held before is released first, so a call that fails leaves the object unlocked.
    unlock();
    const QByteArray native = QFile::encodeName(path);
    // A file removed or replaced between the open and the lock is opened
    // again; a few rounds settle any race that is not a deliberate loop.
    for (int round = 0; round < 16; ++round) {
        const int fd = openFile(native, open);
        if (fd < 0) {
            if (errno == ENOENT && open == Open::Existing)
                return Status::Missing;
            if (errno == EEXIST && open == Open::CreateNew)
                return Status::Busy;
            return Status::Failed;
        }
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            ::close(fd);
            // EWOULDBLOCK means another open file already holds the lock; any other flock error
            // counts as Failed.
            return error == EWOULDBLOCK ? Status::Busy : Status::Failed;
        }
        if (stillAtPath(fd, native)) {
            m_fd = fd;
            m_path = path;
            return Status::Locked;
        }
        ::close(fd);
        if (open == Open::CreateNew)
            return Status::Busy; // someone else's file now stands at the name
        // With Existing, a file that was removed for good ends in Missing instead of another
        // round; otherwise the next round opens the new file.
        if (open == Open::Existing && !QFile::exists(path))
            return Status::Missing;
    }
    return Status::Failed;
}

FileLock::Status FileLock::lock(const QString& path, Open open, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const Status status = tryLock(path, open);
        // CreateNew returns at once, because there Busy means the file exists, and waiting would
        // not change that. With a timeoutMs of 0, the deadline has already passed after the first
        // try, so only one try is made.
        if (status != Status::Busy || open == Open::CreateNew || deadline.hasExpired())
            return status;
        // Holders keep these locks for a few milliseconds at most.
        QThread::msleep(2);
    }
}

void FileLock::unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the last descriptor lets the lock go
        m_fd = -1;
    }
    m_path.clear();
}

bool FileLock::removeAndUnlock()
{
    if (m_fd < 0)
        return false;
    // The file is unlinked before the descriptor closes, so no other process can lock the removed
    // file by its name. A file that is already gone (ENOENT) still counts as removed.
    const bool removed = ::unlink(QFile::encodeName(m_path).constData()) == 0 || errno == ENOENT;
    unlock();
    return removed;
}

QByteArray FileLock::readState() const
{
    if (m_fd < 0)
        return {};
    QByteArray bytes(4096, Qt::Uninitialized);
    ssize_t n;
    do {
        n = ::pread(m_fd, bytes.data(), size_t(bytes.size()), 0);
    } while (n < 0 && errno == EINTR);
    // At most 4096 bytes are read from offset 0. A read error gives an empty array, the same
    // result as an empty file.
    bytes.resize(n > 0 ? qsizetype(n) : 0);
    return bytes;
}

bool FileLock::writeState(const QByteArray& state)
{
    if (m_fd < 0)
        return false;
    // Truncating first drops any longer old content. The pwrite loop continues because one call
    // may store fewer bytes than asked.
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    qsizetype done = 0;
    while (done < state.size()) {
        const ssize_t n = ::pwrite(m_fd, state.constData() + done, size_t(state.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    // The data is flushed with fsync before true is returned, so the state survives a power cut.
    return ::fsync(m_fd) == 0;
}
