/*
 * Starts the program. It prepares the runtime directory, creates the QApplication with its name,
 * version and icon, and installs Qt's Russian texts. It then shows the splash for its set time,
 * builds the main window and enters the event loop. Two environment variables change this for
 * tests: one sets the splash time, the other makes the window print its memory use and close once
 * shown.
 */
#include "Program.h"

#include "Main.h"
#include "SplashForm.h"
#include "desktop/Dialogs.h"
#include "platform/RuntimeDir.h"
#include "services/Artwork.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace {

// SOVAREL_TEST_STARTUP_PROBE (tests and benchmarks only): once the main
// window has done its first-shown work, print its resident memory and close.
void attachStartupProbe(TForm1& window)
{
    QObject::connect(&window, &TForm1::firstShown, &window, [&window] {
        // Stays "0" if the status file cannot be read or has no VmRSS line.
        QByteArray rss = "0";
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                // A line such as "VmRSS:    2048 kB" is cut by mid(6) to its value; trimming gives
                // "2048 kB", and the first space-separated word is "2048".
                if (line.startsWith("VmRSS:"))
                    rss = line.mid(6).trimmed().split(' ').value(0);
            }
        }
        std::printf("sovarel-shown rss_kb=%s\n", rss.constData());
        std::fflush(stdout);
        // Queued, so the close runs only after the firstShown handler has returned.
        QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
    });
}

// Qt 6 moved some texts of its file dialog into contexts of their own
// ("Folder", "%1 File" in the type column), which Qt's Russian translation
// does not have yet; it still has the same texts under the contexts they
// had before. This finds them there.
class MovedTextsTranslator : public QTranslator
{
public:
    MovedTextsTranslator(const QTranslator& qtbase, QObject* parent) : QTranslator(parent), m_qtbase(qtbase)
    {}

    // Reports itself non-empty although it loads no file, because its texts come from m_qtbase.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        // Any other context gets an empty string, and the lookup goes on to the other translators.
        // Installed last, this one is asked first.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return QString();
        for (const char* before : {"QFileDialog", "QFileSystemModel", "QFileIconProvider"}) {
            QString text = m_qtbase.translate(before, sourceText, disambiguation, n);
            // Retried without the disambiguation, since an older context may hold the text without
            // one.
            if (text.isEmpty() && disambiguation)
                text = m_qtbase.translate(before, sourceText, nullptr, n);
            if (!text.isEmpty())
                return text;
        }
        return QString();
    }

private:
    // Refers to the qtbase translator, which the application owns, as it does this object.
    const QTranslator& m_qtbase;
};

} // namespace

void Program::installRussian(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        // Both translators are owned by the application. If the qtbase file does not load, neither
        // is installed, but the default locale stays Russian.
        QCoreApplication::installTranslator(new MovedTextsTranslator(*translator, &app));
    } else {
        delete translator;
    }
}

int Program::splashMilliseconds()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("SOVAREL_TEST_SPLASH_MS", &ok);
    // A missing, non-numeric or negative value falls back to the minimum: "-1" gives
    // kMinimumMilliseconds, while "0" gives 0.
    return ok && ms >= 0 ? ms : TForm6::kMinimumMilliseconds;
}

int Program::run(int argc, char** argv, const QStringList& cards)
{
    RuntimeDir::provide();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sovarel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setWindowIcon(Artwork::applicationIcon());
    installRussian(app);

    auto splash = std::make_unique<TForm6>(splashMilliseconds());
    splash->showAndPaint();
    splash->waitForTimer();

    QtDialogs dialogs;
    TForm1::Options options;
    options.arguments = cards;
    TForm1 main(dialogs, options);
    // The probe must attach before show(), since it waits for the window's first-shown signal.
    if (qEnvironmentVariableIsSet("SOVAREL_TEST_STARTUP_PROBE"))
        attachStartupProbe(main);

    // The splash lasts until the main window is fully constructed and is destroyed just before
    // that window appears.
    splash.reset();
    main.show();
    return QApplication::exec();
}
