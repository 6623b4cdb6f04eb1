// One of several processes that change the same autosave list at once, for
// the list's stress test. Arguments: the temporary directory, a prefix for
// this writer's lines, the number of lines. After a line "go" on standard
// input it appends every line and removes every second one again, each a
// read-change-write of its own, and prints "done".

#include "files/AutoSaveList.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return 2;
    const AutoSaveList list(arguments.at(1));
    const QString prefix = arguments.at(2);
    const int count = arguments.at(3).toInt();

    std::string go;
    std::getline(std::cin, go);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        if (!list.append(prefix + QString::number(i)))
            ++failures;
        if (i % 2 == 1 && !list.remove(prefix + QString::number(i - 1)))
            ++failures;
    }
    std::printf("done %d\n", failures);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
