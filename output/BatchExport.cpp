/*
 * Runs the command-line export. run turns argv into a Request through parse and answers help,
 * version and bad options on the console without creating an application; only a PDF or DOCX
 * request gets an offscreen QApplication and goes on to exportCard. exportCard loads the card and
 * puts its table, title page and title template into editor objects. A Composition then lays out
 * the general view with the card's paper settings, and the resulting paged document is written by
 * PdfExporter or DocxExport. Each failure is printed to the error stream and ends in one of the
 * class's exit codes.
 */
#include "BatchExport.h"

#include "DocxExport.h"
#include "PdfExporter.h"
#include "app/Program.h"
#include "app/ProgramConfig.h"
#include "card/Composition.h"
#include "card/GeneralView.h"
#include "card/PaperSetting.h"
#include "editors/EditTitle2.h"
#include "card/TitlePage.h"
#include "files/CardFile.h"
#include "files/MainXml.h"
#include "richtext/PagedView.h"
#include "richtext/TableEditor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kPdfOption = QStringLiteral("--export-pdf");
const QString kDocxOption = QStringLiteral("--export-docx");
const QString kHelpOption = QStringLiteral("--help");
const QString kVersionOption = QStringLiteral("--version");

// Writes UTF-8 whatever the locale, with a newline added, and flushes at once so the message is
// out before the process returns its exit code.
void say(FILE* stream, const QString& text)
{
    const QByteArray bytes = QString(text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

QString BatchExport::usage()
{
    return QStringLiteral(
        "Использование:\n"
        "  sovarel [КАРТА.svk]                        открыть технологическую карту в редакторе\n"
        "  sovarel --export-pdf КАРТА.svk ФАЙЛ.pdf    сохранить общий вид карты в PDF\n"
        "  sovarel --export-docx КАРТА.svk ФАЙЛ.docx  сохранить общий вид карты в документ Word (DOCX)\n"
        "  sovarel --help                             показать эту справку\n"
        "  sovarel --version                          показать версию программы\n"
        "\n"
        "Экспорт работает без окон и без дисплея. Коды завершения: 0 — готово, "
        "1 — карту не удалось прочитать, 2 — неверная командная строка, 3 — не удалось записать файл.");
}

// Looks at argv[1] only: "sovarel card.svk" gives false and is left to the editor, while "sovarel
// --help extra" gives true, and parse then rejects the extra argument.
bool BatchExport::handles(int argc, char** argv)
{
    if (argc < 2)
        return false;
    const QString first = QString::fromLocal8Bit(argv[1]);
    return first == kPdfOption || first == kDocxOption || first == kHelpOption || first == kVersionOption;
}

// A first argument that is not an option leaves mode None with no error, so run prints the usage
// and returns kUsage. For Help or Version, extra arguments set both the mode and an error. For
// ["--export-pdf", "a.svk"], the mode is Pdf, the error names the missing output, and card stays
// empty.
BatchExport::Request BatchExport::parse(const QStringList& arguments)
{
    Request request;
    if (arguments.isEmpty())
        return request;
    const QString& option = arguments.constFirst();
    if (option == kHelpOption || option == kVersionOption) {
        request.mode = option == kHelpOption ? Mode::Help : Mode::Version;
        if (arguments.size() > 1)
            request.error = QStringLiteral("Лишние аргументы после %1.").arg(option);
        return request;
    }
    if (option != kPdfOption && option != kDocxOption)
        return request;
    request.mode = option == kPdfOption ? Mode::Pdf : Mode::Docx;
    // An empty string counts as a missing argument, the same as an absent one.
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        request.error = QStringLiteral("Не указан файл технологической карты.");
    else if (arguments.size() < 3 || arguments.at(2).isEmpty())
        request.error = QStringLiteral("Не указан файл, в который нужно сохранить результат.");
    else if (arguments.size() > 3)
        request.error = QStringLiteral("Лишние аргументы: %1.").arg(arguments.mid(3).join(u' '));
    else {
        request.card = arguments.at(1);
        request.output = arguments.at(2);
    }
    return request;
}

int BatchExport::exportCard(const Request& request, FILE* out, FILE* err)
{
    Q_UNUSED(out);
    const QString cardPath = QDir::toNativeSeparators(request.card);
    const QString outputPath = QDir::toNativeSeparators(request.output);
    const QFileInfo cardInfo(request.card);
    const QFileInfo outputInfo(request.output);
    // canonicalFilePath needs an existing file, so the check only runs when both exist; it catches
    // one file reached through different spellings or links, and is refused as a usage error (2).
    if (cardInfo.exists() && outputInfo.exists() &&
        cardInfo.canonicalFilePath() == outputInfo.canonicalFilePath()) {
        say(err, QStringLiteral("Файл результата «%1» совпадает с файлом технологической карты: "
                                "карта не будет перезаписана.")
                     .arg(outputPath));
        return kUsage;
    }

    CardError error;
    const auto card = CardFile::load(request.card, ProgramConfig::load().cardPassword(), &error);
    if (!card) {
        QString text = QStringLiteral("Не удалось прочитать технологическую карту «%1».").arg(cardPath);
        // Only the first open message is added; the detail goes on its own line after it.
        const QList<CardError::Message> messages = error.openMessages();
        if (!messages.isEmpty())
            text += u' ' + messages.constFirst().text;
        if (!error.detail().isEmpty())
            text += QStringLiteral("\nПричина: ") + error.detail();
        say(err, text);
        return kCardUnreadable;
    }

    // The card goes into the editors as the Open command puts it there, and
    // the editor's own composition works on them; nothing is ever shown.
    rt::TableEditor tableEditor;
    // A card whose table cannot be loaded ends with the same exit code as an unreadable file.
    if (!tableEditor.loadDocument(card->table)) {
        say(err, QStringLiteral("Не удалось прочитать технологическую карту «%1». В файле нет таблицы урока.")
                     .arg(cardPath));
        return kCardUnreadable;
    }
    TitlePage titlePage;
    MainXml::fill(titlePage, card->titlePage);
    TForm13 titleEditor;
    titleEditor.LoadTemplate(card->titleTemplate);
    GeneralView generalView;
    rt::PagedView& view = *generalView.SRichViewEdit1;
    QFont numbers(QStringLiteral("Times New Roman"));
    numbers.setPointSize(12);
    view.setPageNumberFont(numbers);
    // The composition pulls the title data and the table document through these callbacks, which
    // hold references to locals of this function, so it must not outlive them.
    Composition composition(
        titleEditor, generalView, [&titlePage] { return titlePage.data(); },
        [&tableEditor] { return tableEditor.toDocument(); });
    // A card without a paper set entry passes empty bytes to the paper settings reader.
    composition.UpdateScaleRichView(PaperSetting::read(card->paperSet.value_or(QByteArray())));

    // Taken after UpdateScaleRichView so that the exporter gets the composed layout.
    const rt::PagedDocument& pages = view.pagedDocument();
    bool written = false;
    QString why;
    if (request.mode == Mode::Pdf) {
        PdfExporter pdf;
        written = pdf.writeFile(pages, request.output);
        why = pdf.errorString();
    } else {
        DocxExport docx;
        written = docx.writeFile(pages, request.output);
        why = docx.errorString();
    }
    if (!written) {
        say(err, QStringLiteral("Не удалось сохранить «%1». %2").arg(outputPath, why));
        return kWriteFailed;
    }
    return kOk;
}

// argv[0] is skipped, and arguments are decoded with the local 8-bit encoding, as in handles.
int BatchExport::run(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Request request = parse(arguments);
    // The error is checked before the mode, so "--help extra" prints the error and usage and
    // returns 2, not 0.
    if (!request.error.isEmpty()) {
        say(stderr, request.error + u'\n' + usage());
        return kUsage;
    }
    switch (request.mode) {
    case Mode::Help:
        say(stdout, usage());
        return kOk;
    case Mode::Version:
        say(stdout, QStringLiteral("ЗИВ Веленор 1.0"));
        return kOk;
    case Mode::None:
        say(stderr, usage());
        return kUsage;
    case Mode::Pdf:
    case Mode::Docx:
        break;
    }

    // No option of the export needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sovarel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    Program::installRussian(app);
    return exportCard(request, stdout, stderr);
}
