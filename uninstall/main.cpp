// The uninstaller's entry. Without arguments it shows the removal window;
// "--register-installation [--editor PATH]" is the per-user step of the
// installation and needs no display.

#include "ConsoleDialogs.h"
#include "InstallLayout.h"
#include "InstallationRegistrar.h"
#include "UninstallMain.h"

#include "desktop/Dialogs.h"
#include "platform/AppPaths.h"
#include "platform/RuntimeDir.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const kRegisterOption = "register-installation";

// Russian texts of Qt's own parts: the standard buttons ("Да", "Нет") and
// the command-line help.
void installQtTranslation(QTranslator& translator)
{
    // Looks for the Russian qtbase translation in Qt's translations folder; when none loads, the
    // translator is not installed and Qt's own texts stay untranslated.
    if (translator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

int registerInstallation()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Регистрация установленной программы ЗИВ Веленор для "
                                                    "текущего пользователя."));
    parser.addHelpOption();
    // Declared so the parser accepts the option and lists it in the help; main has already chosen
    // this path by scanning argv.
    parser.addOption(QCommandLineOption(QString::fromLatin1(kRegisterOption),
                                        QStringLiteral("Создать ярлыки и запись об установке.")));
    const QCommandLineOption editorOption(
        QStringLiteral("editor"),
        QStringLiteral("Путь к установленному редактору (по умолчанию — в папке данных)."),
        QStringLiteral("путь"));
    parser.addOption(editorOption);
    // On --help or an unknown option the parser prints its text and ends the process here.
    parser.process(*QCoreApplication::instance());

    // Without --editor, the editor's place inside the data folder is used.
    const QString editor = parser.isSet(editorOption) ? parser.value(editorOption)
                                                      : InstallLayout::editorPath(AppPaths::dataDir());
    ConsoleDialogs dialogs;
    InstallationRegistrar registrar(dialogs);
    // On failure every collected error is printed to stderr, one per line, and the exit code is 1.
    if (registrar.run(editor, QCoreApplication::applicationFilePath()))
        return 0;
    for (const QString& error : registrar.errors())
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    bool registering = false;
    // argv is scanned by hand before any application object exists, because this choice decides
    // between QCoreApplication, which needs no display, and QApplication.
    for (int i = 1; i < argc; ++i)
        registering = registering || std::strcmp(argv[i], "--register-installation") == 0;

    // Set before either application object is created, so every locale-dependent text uses
    // Russian.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    RuntimeDir::provide();
    if (registering) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(InstallLayout::uninstallerFileName());
        QTranslator qtTranslator;
        installQtTranslation(qtTranslator);
        return registerInstallation();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(InstallLayout::uninstallerFileName());
    QTranslator qtTranslator;
    installQtTranslation(qtTranslator);

    QtDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    // exec returns once finish closes the only window; a refused removal then makes main return 1
    // even though exec gave 0.
    const int code = app.exec();
    // A refused removal is a failure for whoever started the uninstaller.
    return form.exitCode() != 0 ? form.exitCode() : code;
}
