#pragma once

#include "common/TestEnv.h"

#include "app/ShellIntegration.h"
#include "platform/KeyStore.h"
#include "services/Param.h"

#include <QFile>

// Small helpers shared by the tests of the main window.
namespace apptest {

// Registers the card extension for the user, so that start-up asks nothing.
inline void registerCardExtension()
{
    KeyStore().createKey(QString::fromLatin1(ShellIntegration::kExtensionKey));
}

inline QString settingsFile(const TestEnv& env)
{
    return env.dataDir() + QStringLiteral("setting.ini");
}

// The raw stored value, or "<absent>".
inline QString stored(const TestEnv& env, const char* key)
{
    return IniReadString(settingsFile(env), QStringLiteral("options"), QString::fromLatin1(key),
                         QStringLiteral("<absent>"));
}

inline void store(const TestEnv& env, const char* key, const QString& value)
{
    IniWriteString(settingsFile(env), QStringLiteral("options"), QString::fromLatin1(key), value);
}

} // namespace apptest
