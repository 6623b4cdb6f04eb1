/*
 * Launches an update program as an independent process after two checks. Each failing step returns
 * false and, when error is non-null, stores a Russian message there that names the path with
 * native separators.
 */
#include "UpdateLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

bool UpdateLauncher::startDetached(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("Файл «%1» не найден.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // setPermissions replaces all permission bits. Group and others therefore lose all access, and
    // the owner gains execute, which a downloaded file may lack.
    if (!QFile::setPermissions(path,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (error)
            *error = QStringLiteral("Не удалось сделать файл «%1» исполняемым.")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setWorkingDirectory(info.absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        if (error)
            *error = QStringLiteral("Не удалось запустить «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), process.errorString());
        return false;
    }
    return true;
}
