/*
 * Keeps a per-user list of running windows in a text file, one record per process holding its id,
 * start time and caption. Each change goes through modify, which holds a lock file, reloads the
 * list, drops records of processes that are no longer alive, applies the change and rewrites the
 * file through QSaveFile. Readers load the file without the lock and filter it with isProcessAlive
 * too. isProcessAlive compares the start time read from /proc, so a reused process id does not
 * keep an old record alive.
 */
#include "RunningWindows.h"

#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

struct Record
{
    qint64 pid = 0;
    quint64 startTime = 0;
    QString caption;
};

// Lines: pid TAB start-time TAB caption (tabs and breaks in the caption become blanks).
QList<Record> load(const QString& path)
{
    QList<Record> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    // Only the first MiB is read. Lines with fewer than three tab-separated fields, a malformed
    // number or a non-positive id are skipped.
    const QList<QByteArray> lines = file.read(1024 * 1024).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 3)
            continue;
        bool ok1 = false, ok2 = false;
        Record r;
        r.pid = parts.at(0).toLongLong(&ok1);
        r.startTime = parts.at(1).toULongLong(&ok2);
        // The caption is taken from everything after the second tab, not from the third part, so a
        // caption that contains tabs is still read whole.
        r.caption = QString::fromUtf8(line.mid(parts.at(0).size() + parts.at(1).size() + 2));
        if (ok1 && ok2 && r.pid > 0)
            records.append(r);
    }
    return records;
}

QString clean(QString caption)
{
    caption.replace(QLatin1Char('\t'), QLatin1Char(' '));
    caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
    caption.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return caption;
}

template <typename Change> bool modify(const QString& path, Change change)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    // Waits up to five seconds for the lock; after that the change is dropped and false is
    // returned.
    if (!lock.tryLock(5000))
        return false;
    QList<Record> records;
    // Dead entries are pruned on every change, so records of programs that crashed do not pile up
    // in the file.
    for (const Record& r : load(path)) {
        if (RunningWindows::isProcessAlive(r.pid, r.startTime))
            records.append(r);
    }
    change(records);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const Record& r : records) {
        file.write(QByteArray::number(r.pid) + '\t' + QByteArray::number(r.startTime) + '\t' +
                   clean(r.caption).toUtf8() + '\n');
    }
    return file.commit();
}

} // namespace

RunningWindows::RunningWindows(QString filePath) : m_path(std::move(filePath)) {}

QString RunningWindows::defaultPath()
{
    return AppPaths::userCacheDir() + QStringLiteral("windows.lst");
}

quint64 RunningWindows::processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name is in parentheses and may contain blanks; fields follow the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    // Skipping the ')' and the blank after it makes the process state field 0.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 of the file (starttime) is the 20th after the command name.
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

bool RunningWindows::isProcessAlive(qint64 pid, quint64 startTime)
{
    if (pid <= 0)
        return false;
    // EPERM means the process exists but may not be signalled by this user, so it still counts as
    // alive.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A recycled process id belongs to a process started at another time.
    const quint64 now = processStartTime(pid);
    // A start time of 0 on either side counts as a match, so when /proc gives no answer the
    // process is taken as alive.
    return startTime == 0 || now == 0 || now == startTime;
}

bool RunningWindows::setCaption(qint64 pid, const QString& caption)
{
    return modify(m_path, [&](QList<Record>& records) {
        for (Record& r : records) {
            if (r.pid == pid) {
                r.caption = caption;
                return;
            }
        }
        // A process that is not listed yet is added with its start time read now. An existing
        // record keeps its old start time.
        records.append(Record{pid, processStartTime(pid), caption});
    });
}

bool RunningWindows::remove(qint64 pid)
{
    return modify(m_path, [&](QList<Record>& records) {
        records.erase(
            std::remove_if(records.begin(), records.end(), [&](const Record& r) { return r.pid == pid; }),
            records.end());
    });
}

QList<RunningWindows::Entry> RunningWindows::entries() const
{
    QList<Entry> out;
    for (const Record& r : load(m_path)) {
        if (isProcessAlive(r.pid, r.startTime))
            out.append(Entry{r.pid, r.caption});
    }
    return out;
}

int RunningWindows::countContaining(const QString& text) const
{
    int count = 0;
    for (const Entry& e : entries()) {
        // The match is a case-sensitive substring test, and windows with empty captions never
        // count.
        if (!e.caption.isEmpty() && e.caption.contains(text))
            ++count;
    }
    return count;
}
