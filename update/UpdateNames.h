#pragma once

#include <QString>

// The fixed names the update client shares with the settings file, the
// update server and the update program, kept in one place.
namespace UpdateNames {

inline QString settingsFile()
{
    return QStringLiteral("setting.ini");
}
inline QString optionsSection()
{
    return QStringLiteral("options");
}
inline QString autoVerUpdateKey()
{
    return QStringLiteral("AutoVerUpdate");
}
// Set to true by the update program once it has installed.
inline QString updateKey()
{
    return QStringLiteral("update");
}

inline QString listPath()
{
    return QStringLiteral("/velenrop/update.lst");
}
inline QString programPath()
{
    return QStringLiteral("/velenrop/update.exe");
}

// In the user's temporary directory.
inline QString listFile()
{
    return QStringLiteral("Velenor_update.lst");
}
inline QString updateProgramFile()
{
    return QStringLiteral("Velenor_update.exe");
}
// In the data directory, left by the update program.
inline QString newsFile()
{
    return QStringLiteral("WatchNews.rtf");
}

inline QByteArray downloadAgent()
{
    return QByteArrayLiteral("MyApp");
}

inline QString settingsErrorCaption()
{
    return QStringLiteral("Ошибка записи настроек");
}

} // namespace UpdateNames
