#pragma once

#include <QString>
#include <QStringList>

class Dialogs;

// The per-user part of the installation: creates what the uninstaller
// removes. It puts the uninstaller's file into the all-users root (where the
// self-deletion entry expects it), writes the uninstall key, and creates the
// menu group "ЗИВ Веленор" with entries for the editor and the uninstaller
// and the desktop shortcut to the editor. Run again, it brings everything up
// to date.
class InstallationRegistrar
{
public:
    explicit InstallationRegistrar(Dialogs& dialogs) : m_dialogs(dialogs) {}

    // `editorPath` is the installed editor, `uninstallerSource` the
    // uninstaller file to install. Every part is tried; false when any
    // failed (errors() tells which).
    bool run(const QString& editorPath, const QString& uninstallerSource);

    QStringList errors() const { return m_errors; }

    // The command that starts `program` so that it finds the same data
    // directory: through env with ALLUSERSPROFILE when that is set.
    static QStringList launchCommand(const QString& program);

private:
    bool installUninstaller(const QString& source, const QString& target);
    bool writeUninstallKey(const QString& uninstaller, const QString& dataDir);
    bool writeShortcuts(const QString& editorPath, const QString& uninstaller, const QString& dataDir);

    Dialogs& m_dialogs;
    QStringList m_errors;
};
