#pragma once

#include <QString>
#include <QStringList>

class Dialogs;
class QWidget;

// Starting external programs, and file permissions shared between users.
class ProcessRunner
{
public:
    // Starts `program` with `arguments` (passed as a list, never through a
    // shell) without a window, and waits for it while the event loop keeps
    // running. A program that cannot be started is reported with the plain
    // message "Ошибка запуска внешнего процесса". Returns the exit code, or -1
    // when it did not start or crashed.
    static int startAndWait(const QString& program, const QStringList& arguments, Dialogs& dialogs,
                            QWidget* parent = nullptr);

    // Lets every local user read and write the file (the Linux form of
    // granting the users' group full access). Failure is not reported.
    static bool grantAllUsersReadWrite(const QString& path);
};
