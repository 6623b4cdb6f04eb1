#pragma once

#include <QString>
#include <QStringList>

// Where the installation puts the things the uninstaller removes, and their
// names: one place for the registration and the removal.
class InstallLayout
{
public:
    static QString uninstallerFileName(); // "sovarel-uninstall"
    // The uninstaller's installed file, directly in the all-users root.
    static QString uninstallerPath(const QString& allUsersRoot);
    // The editor's installed program in the data directory ("sovarel").
    static QString editorPath(const QString& dataDir);

    static QString uninstallKey(); // "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZIW Velnorer"
    static QString extensionKey(); // "SOFTWARE\Classes\.svk"
    static QString programKey();   // "SOFTWARE\Classes\Sovarel.exe"

    static QString menuGroupName();         // "ЗИВ Веленор", a folder in the applications menu
    static QString menuEntryFileName();     // the editor's entry in the group
    static QString menuUninstallFileName(); // the uninstaller's entry in the group
    static QString desktopShortcutName();   // "ЗИВ Веленор.desktop"

    // The XDG files of the file association, below the XDG data home.
    // Full paths of what the file association installs for the user.
    static QString associationMimePackage();
    static QString associationMimeIcon();
    static QString associationDesktopEntry(); // "applications/sovarel.desktop"
};
