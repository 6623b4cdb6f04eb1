#pragma once

class QApplication;

// The editor's entry: Qt's own Russian texts, the splash window for its
// minimum time, the program's windows, the message loop.
class Program
{
public:
    static int run(int argc, char** argv);

    // Loads Qt's Russian translation (standard buttons read "Да", "Нет",
    // "Отмена") and makes Russian the default locale.
    static void installRussian(QApplication& app);

    // How long the splash stays: 3000 ms. SOVAREL_TEST_SPLASH_MS shortens it
    // for the tests and benchmarks only.
    static int splashMilliseconds();
};
