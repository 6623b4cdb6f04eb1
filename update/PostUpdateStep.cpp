#include "PostUpdateStep.h"

#include "UpdateInform.h"
#include "UpdateNames.h"

#include "platform/AppPaths.h"
#include "services/Settings.h"

#include <QFile>

namespace {
constexpr qint64 kMaxNewsSize = 4 * 1024 * 1024;
}

PostUpdatePaths PostUpdatePaths::standard()
{
    return PostUpdatePaths{AppPaths::dataDir(), AppPaths::userTmpDir()};
}

bool PostUpdateStep(TForm11& Form11, Settings& settings, const PostUpdatePaths& paths)
{
    if (!settings.update())
        return false;
    if (!settings.setUpdate(false))
        return false;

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
        QFile::remove(newsPath);
    }
    if (shown) {
        Form11.show();
        Form11.raise();
    }
    QFile::remove(paths.tmpDir + UpdateNames::updateProgramFile());
    return shown;
}
