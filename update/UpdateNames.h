#pragma once

#include <QString>

// The fixed names the update client shares with the update server and the
// update program. (The settings file's names belong to Settings.)
namespace UpdateNames {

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

} // namespace UpdateNames
