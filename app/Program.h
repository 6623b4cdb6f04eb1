#pragma once

#include <QStringList>

class QCoreApplication;

// The editor's entry: Qt's own Russian texts, the splash window for its
// minimum time, the program's windows, the message loop.
class Program
{
public:
    // `cards`: the files named on the command line; the first one opens.
    static int run(int argc, char** argv, const QStringList& cards);

    // Loads Qt's Russian translation (standard buttons read "Да", "Нет",
    // "Отмена") and makes Russian the default locale.
    static void installRussian(QCoreApplication& app);

    // How long the splash stays: 3000 ms. SOVAREL_TEST_SPLASH_MS shortens it
    // for the tests and benchmarks only.
    static int splashMilliseconds();
};
