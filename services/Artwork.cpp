/*
 * Draws the program's bundled SVG pictures from the Qt resource tree under ":/sovarel/",
 * registering that resource collection once before any lookup. Every public entry first calls
 * initResources(); paintSvg then builds a fresh QSvgRenderer for each picture and renders it into
 * the given rectangle. Pictures come back as transparent pixmaps of a fixed size, and icons prefer
 * the desktop theme over the bundled drawings.
 */
#include "Artwork.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE may not be used inside a namespace, hence this free function at file scope.
static void initSovarelAppResources()
{
    Q_INIT_RESOURCE(artwork);
}

namespace {

QString resourcePath(const QString& relative)
{
    return QStringLiteral(":/sovarel/") + relative;
}

void paintSvg(QPainter& painter, const QString& relative, const QRectF& target)
{
    QSvgRenderer renderer(resourcePath(relative));
    renderer.render(&painter, target);
}

} // namespace

void Artwork::initResources()
{
    // A function-local static runs its initializer once, and thread-safely, so repeated calls
    // register the resources only on the first call.
    static const bool done = [] {
        initSovarelAppResources();
        return true;
    }();
    Q_UNUSED(done);
}

void Artwork::paintBackground(QPainter& painter)
{
    initResources();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintSvg(painter, QStringLiteral("artwork/background.svg"),
             QRectF(0, 0, kBackgroundWidth, kBackgroundHeight));
    paintSvg(painter, QStringLiteral("artwork/logo.svg"), QRectF(8, 8, kLogoWidth, kLogoHeight));
    painter.restore();
}

QPixmap Artwork::picture(const QString& relative, int width, int height)
{
    initResources();
    QPixmap pixmap(width, height);
    // A new QPixmap holds undefined pixels; filling it with transparent first leaves every area
    // the SVG does not cover see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintSvg(painter, relative, QRectF(0, 0, width, height));
    return pixmap;
}

QPixmap Artwork::backgroundPicture()
{
    return picture(QStringLiteral("artwork/background.svg"), kBackgroundWidth, kBackgroundHeight);
}

QPixmap Artwork::logoPicture()
{
    return picture(QStringLiteral("artwork/logo.svg"), kLogoWidth, kLogoHeight);
}

QIcon Artwork::bundledIcon(const QString& name)
{
    initResources();
    return QIcon(resourcePath(QStringLiteral("icons/") + name + QStringLiteral(".svg")));
}

QIcon Artwork::icon(const QString& name)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return bundledIcon(name);
}

QIcon Artwork::applicationIcon()
{
    initResources();
    return QIcon(resourcePath(QStringLiteral("artwork/logo.svg")));
}
