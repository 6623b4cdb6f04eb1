#pragma once

#include <QString>

// Starts the downloaded update program once the editor has closed.
class UpdateLauncher
{
public:
    // Makes the file executable by its owner only and starts it detached
    // from the editor, in its own folder. On failure `error` says why
    // (Russian).
    static bool startDetached(const QString& path, QString* error = nullptr);
};
