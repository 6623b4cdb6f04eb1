/*
 * Gives the fixed names and paths that the installation writes and the uninstaller removes: file
 * names, three registry key paths, the menu group, the entry and shortcut names, and the
 * association files. DesktopIntegration derives the full paths of the association files from the
 * InstallNames constants. Paths are joined with "/" and cleaned.
 */
#include "InstallLayout.h"

#include "desktop/DesktopIntegration.h"
#include "platform/InstallNames.h"

#include <QDir>

QString InstallLayout::uninstallerFileName()
{
    return QStringLiteral("sovarel-uninstall");
}

QString InstallLayout::uninstallerPath(const QString& allUsersRoot)
{
    // Example: the root "/srv/share/" gives "/srv/share/sovarel-uninstall", since cleanPath drops
    // the doubled slash.
    return QDir::cleanPath(allUsersRoot + QLatin1Char('/') + uninstallerFileName());
}

QString InstallLayout::editorPath(const QString& dataDir)
{
    return QDir::cleanPath(dataDir + QStringLiteral("/sovarel"));
}

QString InstallLayout::uninstallKey()
{
    // The key path is relative to whatever root the caller names; InstallationRegistrar writes it
    // below HKEY_CURRENT_USER.
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZIW Velnorer");
}

QString InstallLayout::extensionKey()
{
    return QStringLiteral("SOFTWARE\\Classes\\.svk");
}

QString InstallLayout::programKey()
{
    return QStringLiteral("SOFTWARE\\Classes\\Sovarel.exe");
}

QString InstallLayout::menuGroupName()
{
    return QStringLiteral("ЗИВ Веленор");
}

QString InstallLayout::menuEntryFileName()
{
    return QStringLiteral("ЗИВ Веленор.desktop");
}

QString InstallLayout::menuUninstallFileName()
{
    return QStringLiteral("Удаление ЗИВ Веленор.desktop");
}

QString InstallLayout::desktopShortcutName()
{
    return QStringLiteral("ЗИВ Веленор.desktop");
}

QString InstallLayout::associationMimePackage()
{
    return DesktopIntegration::mimePackagePath(QString::fromLatin1(InstallNames::kCardMimePackage));
}

QString InstallLayout::associationMimeIcon()
{
    return DesktopIntegration::mimeIconPath(QString::fromLatin1(InstallNames::kCardMimeType));
}

QString InstallLayout::associationDesktopEntry()
{
    return DesktopIntegration::desktopEntryPath(QString::fromLatin1(InstallNames::kDesktopFileId));
}
