/*
 * Sets XDG_RUNTIME_DIR only when the environment lacks it, preferring a private folder under the
 * cache home and falling back to a fresh folder in the temporary directory.
 */
#include "RuntimeDir.h"

#include "AppPaths.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

void RuntimeDir::provide()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    QString dir =
        AppPaths::xdgCacheHome() + QLatin1Char('/') + AppPaths::dataDirName() + QStringLiteral("/runtime");
    if (!AppPaths::ensurePrivateDir(dir)) {
        // No writable home: a fresh private folder in the system's temporary one.
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/sovarel-runtime-XXXXXX";
        // mkdtemp replaces the six X's in place; if it fails, the variable stays unset.
        if (!::mkdtemp(pattern.data()))
            return;
        dir = QFile::decodeName(pattern);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}
