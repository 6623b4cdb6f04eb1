/*
 * Shows a frameless, always-on-top splash window sized to the background artwork and centred on
 * the primary screen. Its single-shot timer starts in the constructor, so the minimum time counts
 * from construction rather than from showAndPaint. waitForTimer blocks in a local event loop until
 * that timer fires.
 */
#include "SplashForm.h"

#include "services/Artwork.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TForm6::TForm6(int milliseconds, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form6"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Artwork::kBackgroundWidth, Artwork::kBackgroundHeight);
    setWindowTitle(QStringLiteral("ЗИВ Веленор"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(milliseconds);
    connect(Timer1, &QTimer::timeout, this, &TForm6::Timer1Timer);
    Timer1->start();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm6::Timer1Timer()
{
    Timer1->stop();
}

void TForm6::showAndPaint()
{
    show();
    raise();
    // repaint paints synchronously, so the picture appears before the main event loop runs.
    repaint();
}

void TForm6::waitForTimer()
{
    // Once the single-shot timer has fired it is inactive and will not fire again. Returning here
    // avoids an event loop that nothing would quit.
    if (!Timer1->isActive())
        return;
    QEventLoop loop;
    connect(Timer1, &QTimer::timeout, &loop, &QEventLoop::quit);
    loop.exec();
}

void TForm6::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Artwork::paintBackground(painter);
}
