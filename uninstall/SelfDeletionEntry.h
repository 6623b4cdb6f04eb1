#pragma once

#include <QString>
#include <QStringList>

// The one-time start entry that deletes the uninstaller's own file at the
// user's next log-in: an XDG autostart entry whose command removes that file
// and then the entry itself, so it runs once. The command is an argument
// list (rm of the system folder, no shell), quoted by the entry format.
class SelfDeletionEntry
{
public:
    static QString entryPath(); // autostart folder + "/UninstallVelenorer.desktop"
    // rm, "-f", "--", the uninstaller's file, the entry.
    static QStringList command(const QString& uninstallerFile, const QString& entryPath);
    // Writes (or replaces) the entry; false with a reason when it cannot.
    static bool write(const QString& uninstallerFile, QString* error = nullptr);
};
