#pragma once

#include <QString>

class Settings;
class TForm11;

// Where the post-update step looks; the standard places by default.
struct PostUpdatePaths
{
    QString dataDir; // with its trailing separator
    QString tmpDir;  // the user's temporary directory, with its trailing separator

    static PostUpdatePaths standard();
};

// Run once while the main window is first shown, before the start-up update
// check: when the update program has set "update" in the settings, clear the
// flag, show "WatchNews.rtf" of the data directory in the news window (without
// blocking) and delete it, then delete the downloaded "Velenor_update.exe".
// Nothing is touched while the flag is off. Returns true when the news window
// was shown. A settings file that cannot be written (reported by `settings`)
// stops the step, so the news is kept for the next start.
bool PostUpdateStep(TForm11& Form11, Settings& settings,
                    const PostUpdatePaths& paths = PostUpdatePaths::standard());
