#pragma once

#include "services/Settings.h"

#include <QString>

// The fixed names the update client shares with the settings file (whose
// key names live in Settings), the update server and the update program.
namespace UpdateNames {

inline QString settingsFile()
{
    return QString::fromLatin1(Settings::kFileName);
}
inline QString optionsSection()
{
    return QString::fromLatin1(Settings::kSection);
}
inline QString autoVerUpdateKey()
{
    return QString::fromLatin1(Settings::kAutoVerUpdate);
}
// Set to true by the update program once it has installed.
inline QString updateKey()
{
    return QString::fromLatin1(Settings::kUpdate);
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
