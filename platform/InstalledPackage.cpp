/*
 * Tells whether dpkg's file list for the package names a path. It reads the list line by line and
 * compares each trimmed line with the cleaned, locally encoded path.
 */
#include "InstalledPackage.h"

#include <QDir>
#include <QFile>

QString InstalledPackage::name()
{
    return QStringLiteral("sovarel");
}

QString InstalledPackage::fileList()
{
    return QStringLiteral("/var/lib/dpkg/info/") + name() + QStringLiteral(".list");
}

bool InstalledPackage::owns(const QString& fileList, const QString& path)
{
    QFile list(fileList);
    if (path.isEmpty() || !list.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(path));
    while (!list.atEnd()) {
        if (list.readLine().trimmed() == wanted)
            return true;
    }
    return false;
}
