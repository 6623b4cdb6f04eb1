#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The autosave list "AutoSaveVelenorer.lst" of the user's temporary
// directory: one full autosave path per line (UTF-8, CR LF), naming the
// autosave files of every run of the editor of this user.
//
// Several copies of the editor change it at the same time, so every
// read-change-write holds the list's lock ("AutoSaveVelenorer.lst.lock",
// an advisory lock the system drops with a crashed holder) and replaces the
// file whole; a reader without the lock sees the old or the new list, never
// a mix.
class AutoSaveList
{
public:
    static inline const QString kFileName = QStringLiteral("AutoSaveVelenorer.lst");

    // `tmpDir`: the user's temporary directory, with its trailing separator.
    explicit AutoSaveList(QString tmpDir);

    QString path() const;
    QString lockPath() const;

    // The lines as stored; empty when there is no list.
    QStringList read() const;

    // Reads the list under its lock, lets `change` edit the lines and
    // writes them back when they changed (an empty list removes the file).
    // False when the lock could not be had or the write failed; the list is
    // then as it was.
    bool change(const std::function<void(QStringList& lines)>& change) const;

    bool append(const QString& line) const;
    bool remove(const QString& line) const; // every equal line

private:
    bool write(const QStringList& lines) const;

    QString m_tmp;
};
