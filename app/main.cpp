#include "Program.h"
#include "output/BatchExport.h"

int main(int argc, char** argv)
{
    // The command-line export runs before any window or settings file is touched.
    if (BatchExport::handles(argc, argv))
        return BatchExport::run(argc, argv);
    return Program::run(argc, argv);
}
