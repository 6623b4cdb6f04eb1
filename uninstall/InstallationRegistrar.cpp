/*
 * Registers an installed editor for the current user. run first checks the editor file. It then
 * copies the uninstaller into the all-users root, writes four uninstall values through the
 * registry helpers, and writes the menu entries and the desktop shortcut. Each step runs even when
 * an earlier one failed. run clears m_errors first, and each failure adds a message to it.
 */
#include "InstallationRegistrar.h"

#include "DesktopEntry.h"
#include "InstallLayout.h"
#include "Param.h"
#include "SpecialFolders.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QStringList InstallationRegistrar::launchCommand(const QString& program)
{
    // Without ALLUSERSPROFILE the entry starts the program directly. With it, the command is {env,
    // "ALLUSERSPROFILE=" + allUsersRoot(), program}, so the started program sees the same root.
    if (qEnvironmentVariable("ALLUSERSPROFILE").isEmpty())
        return {program};
    QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    // When env is not found on PATH, "/usr/bin/env" is used.
    if (env.isEmpty())
        env = QStringLiteral("/usr/bin/env");
    return {env, QStringLiteral("ALLUSERSPROFILE=") + AppPaths::allUsersRoot(), program};
}

bool InstallationRegistrar::run(const QString& editorPath, const QString& uninstallerSource)
{
    m_errors.clear();
    const QFileInfo editor(editorPath);
    // A missing or non-executable editor stops run before anything is written.
    if (!editor.isFile() || !editor.isExecutable()) {
        m_errors.append(QStringLiteral("Не найдена программа ЗИВ Веленор: «%1».").arg(editorPath));
        return false;
    }
    const QString root = AppPaths::allUsersRoot();
    const QString dataDir = QDir::cleanPath(root + QLatin1Char('/') + AppPaths::dataDirName());
    const QString uninstaller = InstallLayout::uninstallerPath(root);

    bool ok = installUninstaller(uninstallerSource, uninstaller);
    // Each step is called before "&& ok", so a failure in an earlier step does not skip the later
    // ones.
    ok = writeUninstallKey(uninstaller, dataDir) && ok;
    ok = writeShortcuts(editor.absoluteFilePath(), uninstaller, dataDir) && ok;
    return ok;
}

bool InstallationRegistrar::installUninstaller(const QString& source, const QString& target)
{
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    // When source and target resolve to the same file, copying is skipped. A nonexistent source
    // has an empty canonical path, so the copy is attempted and then reports its error.
    if (!canonicalSource.isEmpty() && canonicalSource == QFileInfo(target).canonicalFilePath())
        return true; // already in place
    QFile in(source);
    QSaveFile out(target);
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    // The written size must equal the source size before commit, so a short write is never
    // committed. The committed file gets mode 0755.
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
        out.write(in.readAll()) == in.size() && out.commit() && QFile::setPermissions(target, mode))
        return true;
    m_errors.append(
        QStringLiteral("Не удалось установить программу удаления в «%1»: %2")
            .arg(target, in.error() != QFileDevice::NoError ? in.errorString() : out.errorString()));
    return false;
}

bool InstallationRegistrar::writeUninstallKey(const QString& uninstaller, const QString& dataDir)
{
    const QString root = QStringLiteral("HKEY_CURRENT_USER");
    const QString key = InstallLayout::uninstallKey();
    const struct
    {
        const char* name;
        QString value;
    } values[] = {
        {"DisplayName", QStringLiteral("ЗИВ Веленор")},
        {"DisplayVersion", QStringLiteral("1.0")},
        {"InstallLocation", dataDir},
        {"UninstallString", QLatin1Char('"') + uninstaller + QLatin1Char('"')},
    };
    // The first refused value ends the loop, so the later values stay unwritten. The helper has
    // already shown an error box through m_dialogs.
    for (const auto& v : values) {
        if (!RegWriteKeyString(m_dialogs, root, key, QString::fromLatin1(v.name), v.value)) {
            m_errors.append(QStringLiteral("Не удалось записать раздел удаления программы."));
            return false;
        }
    }
    return true;
}

bool InstallationRegistrar::writeShortcuts(const QString& editorPath, const QString& uninstaller,
                                           const QString& dataDir)
{
    const QString icon = dataDir + QStringLiteral("/File_Icon.ico");

    DesktopEntry editor;
    editor.set(QStringLiteral("Type"), QStringLiteral("Application"));
    editor.set(QStringLiteral("Name"), QStringLiteral("ЗИВ Веленор"));
    editor.set(QStringLiteral("GenericName"), QStringLiteral("Технологическая карта урока"));
    editor.set(QStringLiteral("Comment"), QStringLiteral("Составление технологической карты урока"));
    editor.setExec(launchCommand(editorPath));
    // The data directory's icon is used only when that file exists; otherwise a theme icon name is
    // given.
    editor.set(QStringLiteral("Icon"),
               QFileInfo::exists(icon) ? icon : QStringLiteral("accessories-text-editor"));
    editor.set(QStringLiteral("Terminal"), QStringLiteral("false"));
    editor.set(QStringLiteral("Categories"), QStringLiteral("Office;Education;"));

    DesktopEntry remover;
    remover.set(QStringLiteral("Type"), QStringLiteral("Application"));
    remover.set(QStringLiteral("Name"), QStringLiteral("Удаление ЗИВ Веленор"));
    remover.set(QStringLiteral("Comment"), QStringLiteral("Удаление программы ЗИВ Веленор"));
    remover.setExec(launchCommand(uninstaller));
    remover.set(QStringLiteral("Icon"), QStringLiteral("edit-delete"));
    remover.set(QStringLiteral("Terminal"), QStringLiteral("false"));
    remover.set(QStringLiteral("Categories"), QStringLiteral("Office;Education;"));

    const QString group = GetSpecialFolderPath(SpecialFolders::Programs) + QLatin1Char('/') +
                          InstallLayout::menuGroupName() + QLatin1Char('/');
    // An empty path means there is no desktop folder, and the desktop shortcut is then skipped.
    const QString desktop = GetSpecialFolderPath(SpecialFolders::DesktopDirectory);
    bool ok = true;
    // A failed save records its error and clears ok, but the remaining entries are still written.
    const auto save = [&](const DesktopEntry& entry, const QString& path, bool executable) {
        QString error;
        if (!entry.save(path, executable, &error)) {
            m_errors.append(error);
            ok = false;
        }
    };
    save(editor, group + InstallLayout::menuEntryFileName(), false);
    save(remover, group + InstallLayout::menuUninstallFileName(), false);
    // Desktops start launchers from the desktop folder only when they are executable.
    if (!desktop.isEmpty())
        save(editor, desktop + QLatin1Char('/') + InstallLayout::desktopShortcutName(), true);
    return ok;
}
