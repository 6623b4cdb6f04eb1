#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whole-file helpers of the update client's tests.
namespace TestFiles {

// Creates or replaces the file; with `permissions` set, applies them afterwards.
inline bool write(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !permissions || QFile::setPermissions(path, permissions);
}

inline QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace TestFiles
