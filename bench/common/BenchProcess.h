#pragma once

// Runs a program for the benchmarks, its output discarded; a failure is
// reported on standard error with what the program said there.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace benchgen {

inline bool runQuietly(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace benchgen
