#include "Program.h"
#include "compose/BatchExport.h"
#include "services/ProgramConfig.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // The command line is read before any window, application or settings
    // file is made: help, version, wrong options and the export need none.
    const BatchExport::Request request = BatchExport::parse(BatchExport::arguments(argc, argv));
    if (request.mode != BatchExport::Mode::None || !request.error.isEmpty()) {
        BatchExport::Environment environment;
        environment.prepare = [](QCoreApplication& app) { Program::installRussian(app); };
        environment.cardPassword = [] { return ProgramConfig::load().cardPassword(); };
        return BatchExport::run(request, argc, argv, environment);
    }
    if (!BatchExport::hasDisplay()) {
        std::fprintf(stderr, "%s\n", BatchExport::noDisplayMessage().toUtf8().constData());
        return 1;
    }
    return Program::run(argc, argv, request.cards);
}
