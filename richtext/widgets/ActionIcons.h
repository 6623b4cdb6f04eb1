#pragma once

#include <QIcon>

namespace rt {

// Icons of the editing and formatting commands: the desktop's icon theme
// when it has the icon, otherwise the drawing bundled with the engine.
class ActionIcons
{
public:
    static QIcon icon(const QString& name);
    static QIcon bundled(const QString& name);
    // Whether a drawing of that name is bundled.
    static bool hasBundled(const QString& name);
};

} // namespace rt
