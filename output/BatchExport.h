#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// The command-line export of a card without any window:
//   sovarel --export-pdf CARD.svk OUT.pdf
//   sovarel --export-docx CARD.svk OUT.docx
//   sovarel --help | --version
// The card is read by the card file layer and composed by the same
// composition as in the editor, with nothing shown; no settings, crash flag
// or autosave file is written. Errors go to standard error in Russian.
class BatchExport
{
public:
    enum class Mode { None, Help, Version, Pdf, Docx };

    // Exit codes.
    static constexpr int kOk = 0;
    static constexpr int kCardUnreadable = 1;
    static constexpr int kUsage = 2;
    static constexpr int kWriteFailed = 3;

    struct Request
    {
        Mode mode = Mode::None;
        QString card;
        QString output;
        QString error; // set when the options are wrong
    };

    // Only a first argument that is one of the options makes a batch run;
    // anything else is the editor's (a card file to open).
    static bool handles(int argc, char** argv);
    // `arguments` without the program's own name.
    static Request parse(const QStringList& arguments);

    // The whole run: parses, makes an application on the offscreen
    // platform when a card is to be exported, exports, returns the exit code.
    static int run(int argc, char** argv);

    // The export within a running application.
    static int exportCard(const Request& request, FILE* out, FILE* err);

    static QString usage();
};
