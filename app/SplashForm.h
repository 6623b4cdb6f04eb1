#pragma once

#include <QWidget>

class QTimer;

// TForm6 (a legacy name, docs/NAMES.md): the splash window.
// The splash window shown while the program starts: border-less, centred on
// the screen, the program's background picture with its logo. Its timer
// `Timer1` switches itself off after the splash's minimum time; the program
// entry waits for that before it goes on.
class TForm6 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumMilliseconds = 3000;

    explicit TForm6(int milliseconds = kMinimumMilliseconds, QWidget* parent = nullptr);

    QTimer* Timer1 = nullptr;

    // Shows the window and paints it at once.
    void showAndPaint();
    // Keeps processing events until `Timer1` has switched itself off.
    void waitForTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Timer1Timer();
};
