#pragma once

#include <QString>

class Dialogs;
class QWidget;
class TForm11;

// Where the post-update step looks; the standard places by default.
struct PostUpdatePaths
{
    QString settingsFile; // the data directory's "setting.ini"
    QString dataDir;      // with its trailing separator
    QString tmpDir;       // the user's temporary directory, with its trailing separator

    static PostUpdatePaths standard();
};

// Run once while the main window is first shown, before the start-up update
// check: when the update program has set "update" in "setting.ini", clear the
// flag, show "WatchNews.rtf" of the data directory in the news window (without
// blocking) and delete it, then delete the downloaded "Velenor_update.exe".
// Nothing is touched while the flag is off. Returns true when the news window
// was shown. A settings file that cannot be written is reported and stops the
// step, so the news is kept for the next start.
bool PostUpdateStep(TForm11& Form11, Dialogs& dialogs, QWidget* parent = nullptr,
                    const PostUpdatePaths& paths = PostUpdatePaths::standard());
