/*
 * Builds and saves the one-time autostart desktop entry: entryPath places it in the start-up
 * folder, command lists an rm call that deletes both the uninstaller's file and that entry, and
 * write joins them into one entry.
 */
#include "SelfDeletionEntry.h"

#include "DesktopEntry.h"
#include "Param.h"
#include "SpecialFolders.h"

QString SelfDeletionEntry::entryPath()
{
    return GetSpecialFolderPath(SpecialFolders::Startup) + QStringLiteral("/UninstallVelenorer.desktop");
}

QStringList SelfDeletionEntry::command(const QString& uninstallerFile, const QString& entryPath)
{
    const QString system = GetSpecialFolderPath(SpecialFolders::System);
    // When the system folder is unknown (an empty path), the bare name rm is written instead of a
    // full path.
    const QString rm = system.isEmpty() ? QStringLiteral("rm") : system + QStringLiteral("/rm");
    return {rm, QStringLiteral("-f"), QStringLiteral("--"), uninstallerFile, entryPath};
}

bool SelfDeletionEntry::write(const QString& uninstallerFile, QString* error)
{
    const QString path = entryPath();
    DesktopEntry entry;
    entry.set(QStringLiteral("Type"), QStringLiteral("Application"));
    entry.set(QStringLiteral("Name"), QStringLiteral("Удаление программы деинсталляции ЗИВ Веленор"));
    entry.setExec(command(uninstallerFile, path));
    entry.set(QStringLiteral("Terminal"), QStringLiteral("false"));
    return entry.save(path, false, error);
}
