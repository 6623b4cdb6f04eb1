/*
 * Resolves command icons by name: icon prefers the desktop theme and falls back to an SVG in the
 * richtext_icons resource. bundledPath registers that resource once before building the path.
 */
#include "richtext/widgets/ActionIcons.h"

#include <QFile>

static void initRichtextIconResources()
{
    Q_INIT_RESOURCE(richtext_icons);
}

namespace rt {

namespace {

QString bundledPath(const QString& name)
{
    // The static local's initializer runs Q_INIT_RESOURCE once per process, before any resource
    // path is used.
    static const bool ready = [] {
        initRichtextIconResources();
        return true;
    }();
    Q_UNUSED(ready);
    return QStringLiteral(":/richtext/icons/") + name + QStringLiteral(".svg");
}

} // namespace

bool ActionIcons::hasBundled(const QString& name)
{
    return QFile::exists(bundledPath(name));
}

QIcon ActionIcons::bundled(const QString& name)
{
    return QIcon(bundledPath(name));
}

QIcon ActionIcons::icon(const QString& name)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return bundled(name);
}

} // namespace rt
