#include "SpecialFolders.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString SpecialFolders::applicationsDir()
{
    return AppPaths::xdgDataHome() + QStringLiteral("/applications");
}

QString SpecialFolders::desktopDir()
{
    // Qt reads the same user-dirs.dirs of the XDG config home that
    // xdg-user-dir reads, with the same ~/Desktop fallback, without a process.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString SpecialFolders::autostartDir()
{
    return AppPaths::xdgConfigHome() + QStringLiteral("/autostart");
}

QString SpecialFolders::systemDir()
{
    // /bin holds rm on every Linux (a link to /usr/bin on merged systems).
    for (const char* dir : {"/bin", "/usr/bin"}) {
        const QString candidate = QString::fromLatin1(dir);
        if (QFileInfo(candidate + QStringLiteral("/rm")).isExecutable())
            return candidate;
    }
    return QString();
}

QString SpecialFolders::path(int id)
{
    switch (id) {
    case Desktop:
    case DesktopDirectory:
        return desktopDir();
    case Programs:
        return applicationsDir();
    case Startup:
        return autostartDir();
    case AppData:
        return AppPaths::xdgConfigHome();
    case CommonAppData:
        return AppPaths::allUsersRoot();
    case System:
        return systemDir();
    case Profile:
        return QDir::cleanPath(QDir::homePath());
    default:
        return QString(); // no Linux counterpart (the Windows folder among them)
    }
}
