#include "RemoveDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Every step works on descriptors of folders opened without following links,
// so a link can only ever be unlinked, never entered.
class TreeRemover
{
public:
    explicit TreeRemover(const std::function<void()>& fileDeleted) : m_fileDeleted(fileDeleted) {}

    void removeEntry(int parentFd, const char* name)
    {
        struct stat st;
        if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (!S_ISDIR(st.st_mode)) {
            removeFile(parentFd, name);
            return;
        }
        if ((st.st_mode & S_IRWXU) != S_IRWXU)
            makeAccessible(parentFd, name, (st.st_mode & 07777) | S_IRWXU);
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Swapped for a link or a file since it was looked at: unlink that.
            if (errno == ELOOP || errno == ENOTDIR)
                removeFile(parentFd, name);
            return;
        }
        removeContents(fd);
        ::unlinkat(parentFd, name, AT_REMOVEDIR);
    }

private:
    void removeFile(int parentFd, const char* name)
    {
        // Unlinking needs no rights on the file itself, only on its folder, and
        // a link is removed as a link.
        ::unlinkat(parentFd, name, 0);
        if (m_fileDeleted)
            m_fileDeleted();
    }

    // Adds the owner's rights to a folder, never through a link.
    static void makeAccessible(int parentFd, const char* name, mode_t mode)
    {
#ifdef O_PATH
        const int pathFd = ::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (pathFd < 0)
            return;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(pathFd);
        if (::chmod(self.constData(), mode) != 0)
            ::fchmodat(parentFd, name, mode, AT_SYMLINK_NOFOLLOW);
        ::close(pathFd);
#else
        ::fchmodat(parentFd, name, mode, AT_SYMLINK_NOFOLLOW);
#endif
    }

    // Takes over `fd`.
    void removeContents(int fd)
    {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        // Read the whole listing first: removing entries while reading the
        // stream may make it skip some.
        std::vector<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            const char* n = entry->d_name;
            if (n[0] == '\0' || std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0)
                continue;
            names.emplace_back(n);
        }
        for (const QByteArray& n : names)
            removeEntry(::dirfd(dir), n.constData());
        ::closedir(dir);
    }

    const std::function<void()>& m_fileDeleted;
};

} // namespace

bool MyRemoveDir(const QString& path, const std::function<void()>& fileDeleted)
{
    const QFileInfo info(QDir::cleanPath(path));
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const int parentFd =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return !info.exists();
    TreeRemover(fileDeleted).removeEntry(parentFd, QFile::encodeName(name).constData());
    struct stat st;
    const bool gone = ::fstatat(parentFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    ::close(parentFd);
    return gone;
}

#else

namespace {

void removeTree(const QString& path, const std::function<void()>& fileDeleted)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction()) {
        if (!QFile::remove(path))
            QDir().rmdir(path); // a junction goes like an empty folder
        return;
    }
    if (!info.isDir()) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile::remove(path);
        if (fileDeleted)
            fileDeleted();
        return;
    }
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& n : names)
        removeTree(path + QLatin1Char('/') + n, fileDeleted);
    QDir().rmdir(path);
}

} // namespace

bool MyRemoveDir(const QString& path, const std::function<void()>& fileDeleted)
{
    const QString clean = QDir::cleanPath(path);
    const QString name = QFileInfo(clean).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    removeTree(clean, fileDeleted);
    const QFileInfo after(clean);
    return !after.exists() && !after.isSymLink();
}

#endif
