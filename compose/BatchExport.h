#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

class QCoreApplication;

// The program's command line, read before anything else is made:
//   sovarel [КАРТА.svk]                                  the editor
//   sovarel --export-pdf|--export-docx КАРТА.svk ФАЙЛ    one card
//   sovarel --export-pdf|--export-docx --output-dir ПАПКА КАРТА.svk...
//   sovarel -h|--help, sovarel --version
// Help, version and wrong options are answered without a display and
// without any Qt application. The export composes each card on the document
// model, as the editor does after Open, on worker threads; no window is
// made, no settings, crash flag or autosave file is written. Errors go to
// standard error in Russian.
class BatchExport
{
public:
    enum class Mode { None, Help, Version, Pdf, Docx };

    // Exit codes.
    static constexpr int kOk = 0;
    static constexpr int kCardUnreadable = 1; // also: a card of a folder export failed
    static constexpr int kUsage = 2;
    static constexpr int kWriteFailed = 3;

    struct Request
    {
        Mode mode = Mode::None;
        QStringList cards; // the editor: the card to open first; export: every card
        QString output;    // the one-card form: the file to write
        QString outputDir; // the folder form
        int jobs = 0;      // cards exported at once; 0: one per processor
        QString error;     // set when the command line is wrong

        bool exports() const { return mode == Mode::Pdf || mode == Mode::Docx; }
    };

    // The arguments without the program's own name.
    static QStringList arguments(int argc, char** argv);
    static Request parse(const QStringList& arguments);

    // What the program hands in: the export itself knows neither the
    // program's configuration nor its translations.
    struct Environment
    {
        // Called once the application exists, before any card is read (the
        // program's Russian translation and locale).
        std::function<void(QCoreApplication&)> prepare;
        // The password of the card files; asked once, after `prepare`.
        std::function<QString()> cardPassword;
    };

    // Help, version, a wrong command line and the export: prints, exports,
    // returns the exit code. The editor's requests (mode None, no error)
    // are not for it.
    static int run(const Request& request, int argc, char** argv, const Environment& environment);

    // The export within a running application; `progress` shows a counter
    // on `err` (for a terminal).
    static int exportCards(const Request& request, const QString& password, FILE* err, bool progress);

    // "урок.svk" → "урок.pdf" (or ".docx").
    static QString outputName(const QString& card, Mode mode);

    static QString usage();
    // Said when the editor is started where no display can be reached.
    static QString noDisplayMessage();
    // Whether a display for the editor's windows can be reached: a platform
    // chosen explicitly, or an X11 or Wayland display named in the environment.
    static bool hasDisplay();
};
