// render-icons SVG OUTDIR NAME SIZE...
// Writes OUTDIR/<SIZE>x<SIZE>/NAME.png for every size, drawn from the SVG,
// for the icon theme folders of the installation.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Selects the minimal platform plugin so the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "minimal");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program name, SVG, OUTDIR, NAME and at least one SIZE make five arguments.
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: render-icons SVG OUTDIR NAME SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render-icons: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    // Sizes are handled in order; a bad size stops the run, and PNGs already written stay.
    for (const QString& text : args.mid(4)) {
        // toInt gives 0 for non-numeric text, so the check below also rejects it.
        const int size = text.toInt();
        if (size <= 0) {
            std::fprintf(stderr, "render-icons: bad size %s\n", qPrintable(text));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // Areas the SVG does not paint stay transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales the whole SVG to fill the square.
        svg.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        // For example, OUTDIR "icons" and size 48 give "icons/48x48".
        const QString dir = QStringLiteral("%1/%2x%2").arg(args.at(2)).arg(size);
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + args.at(3) + QStringLiteral(".png");
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
