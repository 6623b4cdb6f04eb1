/*
 * Reads and writes the program's options as keys of one INI section in a single file, each getter
 * giving a fixed default for a missing key. A setter writes one key and, after a successful write,
 * usually grants all users read and write on the file. Every result goes through report, which
 * shows an error dialog only for the first failure.
 */
#include "Settings.h"

#include "Param.h"
#include "platform/Dialogs.h"
#include "platform/ProcessRunner.h"

namespace {

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

Settings::Settings(QString filePath, Dialogs& dialogs, QWidget* parent)
    : m_path(std::move(filePath)), m_dialogs(dialogs), m_parent(parent)
{
}

QString Settings::autoSaveTime() const
{
    // With no stored value the time reads as the kAutoSaveNone string, the same value
    // setAutoSaveNone writes.
    return IniReadString(m_path, s(kSection), s(kAutoSaveTime), s(kAutoSaveNone));
}

bool Settings::autoVerUpdate() const
{
    return IniReadBool(m_path, s(kSection), s(kAutoVerUpdate), false);
}

bool Settings::shutdownAppNormal() const
{
    // Defaults to true, so a file without this key counts as a normal shutdown.
    return IniReadBool(m_path, s(kSection), s(kShutdownAppNormal), true);
}

bool Settings::update() const
{
    return IniReadBool(m_path, s(kSection), s(kUpdate), false);
}

bool Settings::setAutoSaveMinutes(int minutes)
{
    QString error;
    const bool ok = IniWriteInteger(m_path, s(kSection), s(kAutoSaveTime), minutes, &error);
    // The permission step runs only after a successful write.
    if (ok)
        permissionStep();
    return report(ok, error);
}

bool Settings::setAutoSaveNone()
{
    QString error;
    const bool ok = IniWriteString(m_path, s(kSection), s(kAutoSaveTime), s(kAutoSaveNone), &error);
    if (ok)
        permissionStep();
    return report(ok, error);
}

bool Settings::setAutoVerUpdate(bool on)
{
    QString error;
    const bool ok = IniWriteBool(m_path, s(kSection), s(kAutoVerUpdate), on, &error);
    if (ok)
        permissionStep();
    return report(ok, error);
}

bool Settings::setShutdownAppNormal(bool normal, bool withPermissionStep)
{
    QString error;
    const bool ok = IniWriteBool(m_path, s(kSection), s(kShutdownAppNormal), normal, &error);
    // With withPermissionStep false, the write happens without the permission change.
    if (ok && withPermissionStep)
        permissionStep();
    return report(ok, error);
}

bool Settings::setUpdate(bool on)
{
    QString error;
    // Unlike the other setters, this one never runs the permission step.
    return report(IniWriteBool(m_path, s(kSection), s(kUpdate), on, &error), error);
}

void Settings::permissionStep()
{
    ProcessRunner::grantAllUsersReadWrite(m_path);
}

bool Settings::report(bool ok, const QString& error)
{
    if (ok)
        return true;
    // m_failed is set on every failure and never cleared here. m_reported limits the dialog to the
    // first failure, so later failing writes just return false.
    m_failed = true;
    if (m_reported)
        return false;
    m_reported = true;
    m_dialogs.message(m_parent, Dialogs::Icon::Critical, QStringLiteral("Ошибка записи настроек"),
                      QStringLiteral("Не удалось сохранить настройки программы.\n\n%1\n\n"
                                     "Проверьте, что папка данных программы существует и доступна для "
                                     "записи. Программа продолжит работу, но изменённые настройки "
                                     "не будут сохранены.")
                          .arg(error));
    return false;
}
