#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// The program's own pictures: the background and the logo shared by the
// splash window and the About box, and the toolbar icons (the desktop's icon
// theme first, the bundled drawings when the theme has none).
class Artwork
{
public:
    static constexpr int kBackgroundWidth = 720;
    static constexpr int kBackgroundHeight = 337;
    static constexpr int kLogoWidth = 137;
    static constexpr int kLogoHeight = 145;

    // The background at its full size with the logo at 8, 8, painted at the
    // top left corner of `painter`'s device.
    static void paintBackground(QPainter& painter);
    // The background alone and the logo alone, each at its full size.
    static QPixmap backgroundPicture();
    static QPixmap logoPicture();

    // The theme icon `name`, or the bundled drawing of that name.
    static QIcon icon(const QString& name);
    static QIcon bundledIcon(const QString& name);
    static QIcon applicationIcon();

    // Makes the bundled pictures available (they live in a static library).
    static void initResources();

private:
    static QPixmap picture(const QString& relative, int width, int height);
};
