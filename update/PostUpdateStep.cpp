/*
 * Performs the one-time step after an update. A settings flag gates everything, and it is cleared
 * before any file is touched. If the data directory holds a news file, at most 4 MiB of it is
 * handed to the news window, and the file is deleted. Finally the downloaded update program in the
 * temporary directory is removed.
 */
#include "PostUpdateStep.h"

#include "UpdateInform.h"
#include "UpdateNames.h"

#include "app/Param.h"
#include "desktop/Dialogs.h"
#include "platform/AppPaths.h"

#include <QFile>

namespace {
constexpr qint64 kMaxNewsSize = 4 * 1024 * 1024;
}

PostUpdatePaths PostUpdatePaths::standard()
{
    return PostUpdatePaths{AppPaths::dataFile(UpdateNames::settingsFile()), AppPaths::dataDir(),
                           AppPaths::userTmpDir()};
}

bool PostUpdateStep(TForm11& Form11, Dialogs& dialogs, QWidget* parent, const PostUpdatePaths& paths)
{
    if (!IniReadBool(paths.settingsFile, UpdateNames::optionsSection(), UpdateNames::updateKey(), false))
        return false;
    QString error;
    // If this write fails, the step stops here, so the news and the update program are kept for
    // the next start. Once the flag is cleared, the news cannot be shown twice.
    if (!IniWriteBool(paths.settingsFile, UpdateNames::optionsSection(), UpdateNames::updateKey(), false,
                      &error)) {
        dialogs.message(parent, Dialogs::Icon::Critical, UpdateNames::settingsErrorCaption(), error);
        return false;
    }

    bool shown = false;
    const QString newsPath = paths.dataDir + UpdateNames::newsFile();
    QFile news(newsPath);
    if (news.exists()) {
        if (news.open(QIODevice::ReadOnly)) {
            const QByteArray content = news.read(kMaxNewsSize);
            news.close();
            Form11.loadNews(content);
            shown = true;
        }
        // The file is removed even when it could not be opened, so an unreadable file is not tried
        // again.
        QFile::remove(newsPath);
    }
    if (shown) {
        Form11.show();
        Form11.raise();
    }
    QFile::remove(paths.tmpDir + UpdateNames::updateProgramFile());
    return shown;
}
