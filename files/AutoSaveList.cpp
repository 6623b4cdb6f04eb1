/*
 * Keeps a list of paths in a file in the temporary directory, shared by several processes.
 * `change` holds a file lock across a whole read, edit and write; `append` and `remove` are edits
 * passed through it. `read` takes no lock and relies on `write` replacing the file whole, or
 * deleting it for an empty list.
 */
#include "AutoSaveList.h"

#include "platform/FileLock.h"

#include <QFile>
#include <QSaveFile>

namespace {
// The list is a few lines; anything beyond this is not ours to read.
constexpr qint64 kMaxListBytes = 1024 * 1024;
// Holders keep the lock for a read and a write of a small file.
constexpr int kLockWaitMs = 10000;
} // namespace

AutoSaveList::AutoSaveList(QString tmpDir) : m_tmp(std::move(tmpDir)) {}

QString AutoSaveList::path() const
{
    return m_tmp + kFileName;
}

QString AutoSaveList::lockPath() const
{
    return path() + QStringLiteral(".lock");
}

QStringList AutoSaveList::read() const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.read(kMaxListBytes)).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A trailing line break leaves one empty last entry, which is dropped: "a\r\nb\r\n" splits to
    // "a\r", "b\r", "" and becomes "a", "b". Stripping '\r' per line also accepts LF-only files.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool AutoSaveList::write(const QStringList& lines) const
{
    if (lines.isEmpty())
        return QFile::remove(path()) || !QFile::exists(path());
    // QSaveFile writes beside the list and renames on commit, so a failed write leaves the old
    // list in place.
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    file.write(bytes);
    return file.commit();
}

bool AutoSaveList::change(const std::function<void(QStringList& lines)>& change) const
{
    FileLock lock;
    // Any status other than Locked gives false before anything is read.
    if (lock.lock(lockPath(), FileLock::Open::CreateIfMissing, kLockWaitMs) != FileLock::Status::Locked)
        return false;
    const QStringList before = read();
    QStringList lines = before;
    change(lines);
    // Unchanged lines skip the write, so removing a line that is not listed returns true without
    // touching the file.
    return lines == before || write(lines);
}

bool AutoSaveList::append(const QString& line) const
{
    // No duplicate check: an already listed line is added again.
    return change([&](QStringList& lines) { lines << line; });
}

bool AutoSaveList::remove(const QString& line) const
{
    return change([&](QStringList& lines) { lines.removeAll(line); });
}
