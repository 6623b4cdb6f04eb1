/*
 * Computes the application's folders: a shared data folder under ALLUSERSPROFILE or /var/lib, and
 * per-user config, cache and temporary folders under the XDG base directories, each named after
 * the application. The user folders are created on demand with owner-only permissions whenever
 * their getters run. Folder getters return paths ending in a slash, so file names can be appended
 * directly.
 */
#include "AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Only an absolute value is used. An empty or relative one, such as XDG_CACHE_HOME=cache, falls
// back below the home folder, here ~/.cache. cleanPath drops any trailing slash.
QString xdgHome(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + fallbackBelowHome);
}

} // namespace

QString AppPaths::dataDirName()
{
    return QStringLiteral("ЗИВ Веленор");
}

QString AppPaths::allUsersRoot()
{
    QString root = qEnvironmentVariable("ALLUSERSPROFILE");
    if (root.isEmpty())
        root = QStringLiteral("/var/lib");
    // Trailing slashes are stripped but a lone "/" is kept, so "/srv/" gives "/srv".
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QString AppPaths::dataDir()
{
    return allUsersRoot() + QLatin1Char('/') + dataDirName() + QLatin1Char('/');
}

QString AppPaths::dataFile(const QString& relative)
{
    return dataDir() + relative;
}

QString AppPaths::xdgConfigHome()
{
    return xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString AppPaths::xdgCacheHome()
{
    return xdgHome("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString AppPaths::xdgDataHome()
{
    return xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

bool AppPaths::ensurePrivateDir(const QString& path)
{
    QDir dir(path);
    // mkpath also creates missing parents. Permissions are set even on a folder that already
    // existed, so it always ends up owner-only. Either failure returns false, and the getters here
    // ignore that result.
    if (!dir.exists() && !QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString AppPaths::userCacheDir()
{
    const QString dir = xdgCacheHome() + QLatin1Char('/') + dataDirName();
    ensurePrivateDir(dir);
    return withSlash(dir);
}

QString AppPaths::userTmpDir()
{
    // The cache folder is made first so the parent of tmp exists and is owner-only. Otherwise
    // mkpath would create it with default permissions.
    userCacheDir();
    const QString dir = userTmpDirPath();
    ensurePrivateDir(dir);
    return dir;
}

QString AppPaths::userTmpDirPath()
{
    // Computes the path only; nothing is created.
    return xdgCacheHome() + QLatin1Char('/') + dataDirName() + QStringLiteral("/tmp/");
}

QString AppPaths::userConfigDir()
{
    const QString dir = xdgConfigHome() + QLatin1Char('/') + dataDirName();
    ensurePrivateDir(dir);
    return withSlash(dir);
}

QString AppPaths::userDocumentsDir()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location is used only when it exists as a folder; otherwise the home folder is
    // used.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return withSlash(documents);
    return withSlash(QDir::homePath());
}
