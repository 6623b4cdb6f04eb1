/*
 * Moves a window so its current size is centred on the available area of its screen, falling back
 * to the primary screen.
 */
#include "ScreenCentre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect rect = window->geometry();
    rect.moveCenter(screen->availableGeometry().center());
    window->move(rect.topLeft());
}
