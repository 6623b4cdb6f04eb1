/*
 * Runs an external program to completion inside a local event loop, so the interface keeps
 * repainting while it waits. Standard output and input go to the null device, and error output is
 * forwarded to this program's own. A start failure is shown through the dialog interface and gives
 * -1. Also holds a helper that opens a file to read and write access for owner, group and others.
 */
#include "ProcessRunner.h"

#include "Dialogs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

int ProcessRunner::startAndWait(const QString& program, const QStringList& arguments, Dialogs& dialogs,
                                QWidget* parent)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());

    // The loop ends on normal exit, on failure to start, on a crash, or when the application
    // begins to quit. Any of these must stop it, or the caller would wait forever.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            loop.quit();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);

    process.start(program, arguments);
    // start() can fail at once, before any loop runs; this check catches that case.
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) {
        dialogs.message(parent, Dialogs::Icon::None, QString(),
                        QStringLiteral("Ошибка запуска внешнего процесса"));
        return -1;
    }
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // The failure can also arrive later, through errorOccurred, while the loop runs.
    if (process.error() == QProcess::FailedToStart) {
        dialogs.message(parent, Dialogs::Icon::None, QString(),
                        QStringLiteral("Ошибка запуска внешнего процесса"));
        return -1;
    }
    // Still running here means the loop ended because the application is quitting.
    if (process.state() != QProcess::NotRunning) {
        // The application is ending: leave the process to itself.
        process.waitForFinished(100);
        return -1;
    }
    // A crash gives CrashExit, and its exit code carries no meaning, so -1 is returned.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool ProcessRunner::grantAllUsersReadWrite(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther);
}
