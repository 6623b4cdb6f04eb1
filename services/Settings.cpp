/*
 * Implements the typed settings on top of the Param helpers: every getter reads the file anew and
 * falls back to a default, and every setter goes through write(), which may run the permission
 * step and then calls report(). report() shows one critical dialog for the first failure only,
 * while m_failed records that any write failed.
 */
#include "Settings.h"

#include "Param.h"
#include "desktop/Dialogs.h"
#include "desktop/ProcessRunner.h"

namespace {

// Keys and defaults are Latin-1 C strings; this converts them for the Param helpers.
QString s(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

Settings::Settings(QString filePath, Dialogs& dialogs, QWidget* parent)
    : m_path(std::move(filePath)), m_dialogs(dialogs), m_parent(parent)
{}

QString Settings::autoSaveTime() const
{
    return IniReadString(m_path, s(kSection), s(kAutoSaveTime), s(kAutoSaveNone));
}

int Settings::autoSaveMinutes() const
{
    bool ok = false;
    const int minutes = autoSaveTime().trimmed().toInt(&ok);
    // "30" gives 30; "none", "0", "-5" or any value above kMaxAutoSaveMinutes give 0.
    return ok && minutes > 0 && minutes <= kMaxAutoSaveMinutes ? minutes : 0;
}

bool Settings::autoVerUpdate() const
{
    return IniReadBool(m_path, s(kSection), s(kAutoVerUpdate), false);
}

bool Settings::shutdownAppNormal() const
{
    return IniReadBool(m_path, s(kSection), s(kShutdownAppNormal), true);
}

bool Settings::update() const
{
    return IniReadBool(m_path, s(kSection), s(kUpdate), false);
}

int Settings::lessonLength() const
{
    bool ok = false;
    const int minutes =
        IniReadString(m_path, s(kSection), s(kLessonLength), QString()).trimmed().toInt(&ok, 10);
    // Unlike autoSaveMinutes, any parsed integer passes here, zero and negatives included.
    return ok ? minutes : kDefaultLessonLength;
}

bool Settings::write(const char* key, const QString& value, bool withPermissionStep)
{
    QString error;
    const bool ok = IniWriteString(m_path, s(kSection), s(key), value, &error);
    // The permission step runs only after a successful write, so a failed write never touches the
    // file's access rights.
    if (ok && withPermissionStep)
        permissionStep();
    return report(ok, error);
}

bool Settings::setAutoSaveMinutes(int minutes)
{
    return write(kAutoSaveTime, QString::number(minutes), true);
}

bool Settings::setAutoSaveNone()
{
    return write(kAutoSaveTime, s(kAutoSaveNone), true);
}

bool Settings::setAutoVerUpdate(bool on)
{
    return write(kAutoVerUpdate, on ? QStringLiteral("1") : QStringLiteral("0"), true);
}

bool Settings::setShutdownAppNormal(bool normal, bool withPermissionStep)
{
    return write(kShutdownAppNormal, normal ? QStringLiteral("1") : QStringLiteral("0"), withPermissionStep);
}

bool Settings::setUpdate(bool on)
{
    return write(kUpdate, on ? QStringLiteral("1") : QStringLiteral("0"), false);
}

bool Settings::setLessonLength(int minutes)
{
    return write(kLessonLength, QString::number(minutes), true);
}

void Settings::permissionStep()
{
    ProcessRunner::grantAllUsersReadWrite(m_path);
}

bool Settings::report(bool ok, const QString& error)
{
    if (ok)
        return true;
    m_failed = true;
    // Once reported, or silenced by setQuietFailures, later failures still set m_failed and return
    // false but show nothing.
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
