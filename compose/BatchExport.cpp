/*
 * Runs the command-line export of cards to PDF or DOCX without a display. parse turns the argument
 * list into a Request: help, version, a single card-to-file export, or a folder export under
 * --output-dir. run reports parse errors, help and version, then starts an offscreen
 * QGuiApplication and hands the request to exportCards. A single export calls exportCard directly.
 * A folder export builds one job per distinct card, refuses jobs whose file would overwrite a card
 * or another job's file, and runs the rest on a thread pool while the calling thread collects
 * results in finishing order through a locked queue and a condition variable.
 */
#include "BatchExport.h"

#include "CardComposer.h"
#include "DocxExport.h"
#include "PdfExporter.h"

#include "formats/CardFile.h"
#include "formats/PaperSetting.h"
#include "platform/RuntimeDir.h"
#include "richtext/layout/PagedDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <mutex>

#include <unistd.h>

namespace {

// Only --output-dir and --jobs take a value; parse's value lambda also accepts them in the
// "--name=VALUE" form, while the two export options are matched whole.
const QString kPdfOption = QStringLiteral("--export-pdf");
const QString kDocxOption = QStringLiteral("--export-docx");
const QString kOutputDirOption = QStringLiteral("--output-dir");
const QString kJobsOption = QStringLiteral("--jobs");
const QString kVersionOption = QStringLiteral("--version");

// Cards exported at once at most; more threads than this only cost memory.
constexpr int kMostJobs = 64;

// The export speaks for itself on standard error; what Qt's parts say along
// the way (a damaged picture in a card, for one) is noise there.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug, info and warning messages are dropped; only critical and fatal ones still reach
    // standard error.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

// Each message ends with a newline and is flushed at once, so it never mixes with the progress
// counter's in-place redraws on the same stream.
void say(FILE* stream, const QString& text)
{
    const QByteArray bytes = QString(text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

struct CardOutcome
{
    int code = BatchExport::kOk;
    QString message; // Russian, for standard error; empty on success
};

// One card into one file. Runs on any thread: everything it makes is its own.
CardOutcome exportCard(BatchExport::Mode mode, const QString& cardPath, const QString& outputPath,
                       const QString& password)
{
    // The default outcome is kOk with an empty message, and it is returned unchanged only when the
    // file was written.
    CardOutcome outcome;
    CardError error;
    const auto card = CardFile::load(cardPath, password, &error);
    // The message is built from the first open message and, when present, the error detail on its
    // own "Причина:" line.
    if (!card) {
        QString text =
            QStringLiteral("Не удалось прочитать технологическую карту «%1».").arg(native(cardPath));
        const QList<CardError::Message> messages = error.openMessages();
        if (!messages.isEmpty())
            text += u' ' + messages.constFirst().text;
        if (!error.detail().isEmpty())
            text += QStringLiteral("\nПричина: ") + error.detail();
        return {BatchExport::kCardUnreadable, text};
    }

    rt::PagedDocument pages;
    // A missing paper setting is read from empty bytes. A failed composition is reported as a card
    // without a lesson table and gets the same code as an unreadable card.
    if (!CardComposer::ComposeCard(card->titlePage, card->table, card->titleTemplate,
                                   PaperSetting::read(card->paperSet.value_or(QByteArray())), pages)) {
        return {BatchExport::kCardUnreadable,
                QStringLiteral("Не удалось прочитать технологическую карту «%1». В файле нет таблицы урока.")
                    .arg(native(cardPath))};
    }

    bool written = false;
    QString why;
    // Every mode other than Pdf takes the DOCX branch; exportCards is only reached with Pdf or
    // Docx.
    if (mode == BatchExport::Mode::Pdf) {
        PdfExporter pdf;
        written = pdf.writeFile(pages, outputPath);
        why = pdf.errorString();
    } else {
        DocxExport docx;
        written = docx.writeFile(pages, outputPath);
        why = docx.errorString();
    }
    if (!written)
        return {BatchExport::kWriteFailed,
                QStringLiteral("Не удалось сохранить «%1». %2").arg(native(outputPath), why)};
    return outcome;
}

// Both files must exist, so an output that is not written yet never counts as the card. Canonical
// paths resolve links and "..", so two spellings of one file compare equal.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo x(a), y(b);
    return x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath();
}

// The counter of a folder export on a terminal, redrawn in place.
class Progress
{
public:
    Progress(FILE* stream, bool shown, int total) : m_stream(stream), m_shown(shown), m_total(total) {}

    void update(int done, int failed)
    {
        if (!m_shown)
            return;
        // The leading "\r" returns to the start of the line, and the "\033[K" after the text
        // erases whatever the previous, longer redraw left to its right.
        QString line = QStringLiteral("\rЭкспорт: %1 из %2").arg(done).arg(m_total);
        if (failed > 0)
            line += QStringLiteral(", с ошибкой: %1").arg(failed);
        const QByteArray bytes = line.toUtf8() + "\033[K";
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_stream);
        std::fflush(m_stream);
    }
    // Clears the counter's line before other text is written.
    void clear()
    {
        if (!m_shown)
            return;
        // Erases the counter's line and leaves the cursor at its start, so the next text
        // overwrites it.
        std::fputs("\r\033[K", m_stream);
        std::fflush(m_stream);
    }

private:
    FILE* m_stream;
    bool m_shown;
    int m_total;
};

} // namespace

// argv[0] is skipped; the rest are decoded in the local 8-bit encoding.
QStringList BatchExport::arguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

QString BatchExport::usage()
{
    return QStringLiteral(
        "Использование:\n"
        "  sovarel [КАРТА.svk]                        открыть технологическую карту в редакторе\n"
        "  sovarel --export-pdf КАРТА.svk ФАЙЛ.pdf    сохранить общий вид карты в PDF\n"
        "  sovarel --export-docx КАРТА.svk ФАЙЛ.docx  сохранить общий вид карты в документ Word (DOCX)\n"
        "  sovarel --export-pdf --output-dir ПАПКА КАРТА.svk...\n"
        "  sovarel --export-docx --output-dir ПАПКА КАРТА.svk...\n"
        "                                             сохранить каждую карту в ПАПКА/<имя карты>.pdf "
        "(.docx)\n"
        "\n"
        "Параметры:\n"
        "  -o, --output-dir ПАПКА  папка для файлов экспорта (создаётся, если её нет)\n"
        "  -j, --jobs ЧИСЛО        сколько карт сохранять одновременно (по умолчанию — по числу "
        "процессоров)\n"
        "  -h, --help              показать эту справку\n"
        "      --version           показать версию программы\n"
        "  --                      дальше только имена файлов, даже начинающиеся с «-»\n"
        "\n"
        "Экспорт работает без окон и без дисплея; карта с ошибкой не останавливает экспорт остальных.\n"
        "Коды завершения: 0 — готово, 1 — карту не удалось прочитать (при экспорте в папку — не удалось\n"
        "сохранить хотя бы одну карту), 2 — неверная командная строка, 3 — не удалось записать файл.");
}

QString BatchExport::noDisplayMessage()
{
    return QStringLiteral(
        "Не найден графический дисплей: редактор ЗИВ Веленор работает только в графическом сеансе "
        "(переменные DISPLAY и WAYLAND_DISPLAY не заданы).\n"
        "Без дисплея карту можно сохранить в PDF или Word: sovarel --export-pdf КАРТА.svk ФАЙЛ.pdf "
        "(sovarel --help — подсказка).");
}

// Any one of the three variables being non-empty counts as a display, so an explicitly set
// QT_QPA_PLATFORM is taken as one too.
bool BatchExport::hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

BatchExport::Request BatchExport::parse(const QStringList& arguments)
{
    Request request;
    // Help and version win over everything else on the line.
    for (const QString& a : arguments) {
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            request.mode = Mode::Help;
            return request;
        }
    }
    for (const QString& a : arguments) {
        if (a == QLatin1String("--"))
            break;
        if (a == kVersionOption) {
            request.mode = Mode::Version;
            return request;
        }
    }

    const auto fail = [&request](const QString& error) {
        request.error = error;
        return request;
    };
    QStringList files;
    bool onlyFiles = false;
    bool hasOutputDir = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // A lone "-", any argument not starting with '-', and everything after "--" are file
        // names.
        if (onlyFiles || a == QLatin1String("-") || !a.startsWith(u'-')) {
            files << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        if (a == kPdfOption || a == kDocxOption) {
            const Mode mode = a == kPdfOption ? Mode::Pdf : Mode::Docx;
            // Repeating the same export option is allowed; only mixing PDF and DOCX fails.
            if (request.mode != Mode::None && request.mode != mode)
                return fail(QStringLiteral("Параметры %1 и %2 нельзя указывать вместе.")
                                .arg(kPdfOption, kDocxOption));
            request.mode = mode;
            continue;
        }
        // An option with a value: "--name VALUE", "--name=VALUE" or "-x VALUE".
        const auto value = [&](const QString& longName, const QString& shortName, QString* out) {
            if (a == longName || a == shortName) {
                if (i + 1 >= arguments.size())
                    return -1;
                *out = arguments.at(++i);
                return 1;
            }
            if (a.startsWith(longName + u'=')) {
                *out = a.mid(longName.size() + 1);
                return 1;
            }
            return 0;
        };
        QString text;
        if (const int found = value(kOutputDirOption, QStringLiteral("-o"), &text); found != 0) {
            // "--output-dir=" yields empty text and fails here.
            if (found < 0 || text.isEmpty())
                return fail(QStringLiteral("После %1 нужно указать папку.").arg(kOutputDirOption));
            request.outputDir = text;
            hasOutputDir = true;
            continue;
        }
        if (const int found = value(kJobsOption, QStringLiteral("-j"), &text); found != 0) {
            bool ok = false;
            const int jobs = text.toInt(&ok);
            // "--jobs=", "-j x" and "-j 0" all fail here.
            if (found < 0 || !ok || jobs < 1)
                return fail(QStringLiteral("После %1 нужно указать число от 1 и больше.").arg(kJobsOption));
            // Larger requests are capped: --jobs 100 becomes 64.
            request.jobs = std::min(jobs, kMostJobs);
            continue;
        }
        return fail(QStringLiteral("Неизвестный параметр: %1").arg(a));
    }

    // Without an export option the value options are an error, and the file names are passed
    // through for the editor.
    if (!request.exports()) {
        if (hasOutputDir || request.jobs > 0)
            return fail(QStringLiteral("Параметры %1 и %2 действуют только вместе с %3 или %4.")
                            .arg(kOutputDirOption, kJobsOption, kPdfOption, kDocxOption));
        // The editor opens the first file; the others are ignored.
        request.cards = files;
        return request;
    }
    // A folder export takes any number of cards, at least one.
    if (hasOutputDir) {
        if (files.isEmpty())
            return fail(QStringLiteral("Не указан файл технологической карты."));
        request.cards = files;
        return request;
    }
    // Without a folder the line must name exactly two files: the card, then the file to write.
    if (files.isEmpty() || files.at(0).isEmpty())
        return fail(QStringLiteral("Не указан файл технологической карты."));
    if (files.size() < 2 || files.at(1).isEmpty())
        return fail(QStringLiteral("Не указан файл, в который нужно сохранить результат."));
    if (files.size() > 2)
        return fail(QStringLiteral("Лишние аргументы: %1. Чтобы сохранить несколько карт, укажите папку: "
                                   "%2 ПАПКА.")
                        .arg(files.mid(2).join(u' '), kOutputDirOption));
    // "sovarel --export-pdf a.svk b.svk" would write a PDF over a card.
    if (files.at(1).endsWith(QLatin1String(".svk"), Qt::CaseInsensitive))
        return fail(
            QStringLiteral("Файл результата «%1» — файл технологической карты: он не будет перезаписан. "
                           "Чтобы сохранить несколько карт, укажите папку: %2 ПАПКА.")
                .arg(native(files.at(1)), kOutputDirOption));
    request.cards = {files.at(0)};
    request.output = files.at(1);
    return request;
}

// For example, "lessons/Урок.SVK" gives "Урок.pdf". A card named ".svk" would leave an empty base,
// so the whole name is kept and gives ".svk.pdf".
QString BatchExport::outputName(const QString& card, Mode mode)
{
    const QFileInfo info(card);
    QString base = info.fileName();
    if (base.endsWith(QLatin1String(".svk"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.isEmpty())
        base = info.fileName();
    return base + (mode == Mode::Pdf ? QStringLiteral(".pdf") : QStringLiteral(".docx"));
}

int BatchExport::exportCards(const Request& request, const QString& password, FILE* err, bool progress)
{
    // A single export uses no thread pool. An output that is the card file itself ends the run
    // with kUsage before the card is read.
    if (request.outputDir.isEmpty()) {
        const QString& card = request.cards.constFirst();
        if (sameFile(card, request.output)) {
            say(err, QStringLiteral("Файл результата «%1» совпадает с файлом технологической карты: "
                                    "карта не будет перезаписана.")
                         .arg(native(request.output)));
            return kUsage;
        }
        const CardOutcome outcome = exportCard(request.mode, card, request.output, password);
        if (!outcome.message.isEmpty())
            say(err, outcome.message);
        return outcome.code;
    }

    const QDir dir(request.outputDir);
    // If the folder cannot be made, the whole run ends with kCardUnreadable before any card is
    // read.
    if (!QDir().mkpath(request.outputDir) || !QFileInfo(request.outputDir).isDir()) {
        say(err, QStringLiteral("Не удалось создать папку «%1».").arg(native(request.outputDir)));
        return kCardUnreadable;
    }

    // Each card's file; a card named twice is exported once, and two cards
    // that would write the same file are not allowed to overwrite each other.
    struct Job
    {
        QString card;
        QString output;
        QString refusal;
    };
    std::vector<Job> jobs;
    QSet<QString> seenCards;
    QSet<QString> canonicalCards;
    QHash<QString, QString> outputs; // output path -> the card that writes it
    // The key is the canonical path, or the absolute path when the card does not exist. This way a
    // missing card named twice also runs once and fails once.
    for (const QString& card : request.cards) {
        const QString canonical = QFileInfo(card).canonicalFilePath();
        const QString key = canonical.isEmpty() ? QFileInfo(card).absoluteFilePath() : canonical;
        if (seenCards.contains(key))
            continue;
        seenCards.insert(key);
        // Only existing cards enter canonicalCards; the check below uses it to refuse any output
        // that is one of them.
        if (!canonical.isEmpty())
            canonicalCards.insert(canonical);
        jobs.push_back({card, dir.filePath(outputName(card, request.mode)), QString()});
    }
    // The first card to claim an output path keeps it. With a/x.svk and b/x.svk, both aim at
    // DIR/x.pdf, and the second is refused.
    for (Job& job : jobs) {
        const QString target = QFileInfo(job.output).absoluteFilePath();
        const QString targetCanonical = QFileInfo(job.output).canonicalFilePath();
        // targetCanonical is empty while the output does not exist yet, so a new file can never
        // match a card.
        if (!targetCanonical.isEmpty() && canonicalCards.contains(targetCanonical)) {
            job.refusal = QStringLiteral("Файл результата «%1» совпадает с файлом технологической карты: "
                                         "карта не будет перезаписана.")
                              .arg(native(job.output));
        } else if (const auto taken = outputs.constFind(target); taken != outputs.constEnd()) {
            job.refusal = QStringLiteral("Карта «%1» не сохранена: файл «%2» уже получает карта «%3» "
                                         "с тем же именем.")
                              .arg(native(job.card), native(job.output), native(taken.value()));
        } else {
            outputs.insert(target, job.card);
        }
    }

    const int total = int(jobs.size());
    std::vector<CardOutcome> outcomes(jobs.size());
    std::mutex lock;
    std::condition_variable finishedOne;
    // Indices of jobs whose outcome is ready, in finishing order; guarded by `lock`, as are the
    // outcomes written by tasks.
    std::deque<int> finished;

    QThreadPool pool;
    const int threads = request.jobs > 0 ? request.jobs : QThread::idealThreadCount();
    // The thread count stays between 1 and the number of jobs: 8 ideal threads for 3 jobs give 3.
    pool.setMaxThreadCount(std::clamp(threads, 1, std::max(1, total)));
    for (int i = 0; i < total; ++i) {
        const Job& job = jobs[std::size_t(i)];
        // A refused job counts as a failed card and is queued as finished at once. No notify is
        // needed because the collecting loop has not started waiting yet, and its wait predicate
        // sees the non-empty queue.
        if (!job.refusal.isEmpty()) {
            outcomes[std::size_t(i)] = {kCardUnreadable, job.refusal};
            std::lock_guard guard(lock);
            finished.push_back(i);
            continue;
        }
        // The task refers to the locals by reference. They stay alive because the loop below
        // collects every index and waitForDone follows before they go out of scope.
        pool.start([&, i] {
            const Job& mine = jobs[std::size_t(i)];
            CardOutcome outcome = exportCard(request.mode, mine.card, mine.output, password);
            std::lock_guard guard(lock);
            outcomes[std::size_t(i)] = std::move(outcome);
            finished.push_back(i);
            finishedOne.notify_one();
        });
    }

    Progress counter(err, progress, total);
    int done = 0, failed = 0;
    counter.update(done, failed);
    // Exactly one index is popped per job, refused or exported, so the loop ends after total pops.
    // Errors appear in finishing order, each on a cleared line, with the counter redrawn after it.
    while (done < total) {
        int index = 0;
        {
            std::unique_lock guard(lock);
            finishedOne.wait(guard, [&] { return !finished.empty(); });
            index = finished.front();
            finished.pop_front();
        }
        ++done;
        const CardOutcome& outcome = outcomes[std::size_t(index)];
        if (outcome.code != kOk) {
            ++failed;
            counter.clear();
            say(err, outcome.message);
        }
        counter.update(done, failed);
    }
    // Every task has queued its index by now; this waits for the pool threads to return from the
    // tasks.
    pool.waitForDone();
    counter.clear();
    // A summary with failures is always printed; the success summary appears only when the counter
    // is shown.
    if (failed > 0)
        say(err, QStringLiteral("Сохранено карт: %1 из %2; с ошибкой: %3.")
                     .arg(total - failed)
                     .arg(total)
                     .arg(failed));
    else if (progress)
        say(err, QStringLiteral("Сохранено карт: %1 из %2 в папку «%3».")
                     .arg(total)
                     .arg(total)
                     .arg(native(request.outputDir)));
    // Any failure in a folder export, including a write failure, gives kCardUnreadable, as the
    // usage text states.
    return failed > 0 ? kCardUnreadable : kOk;
}

int BatchExport::run(const Request& request, int argc, char** argv, const Environment& environment)
{
    // A parse error is printed together with the usage text and returns kUsage.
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
    // A request without an export option ends here with the usage text and kUsage.
    case Mode::None:
        say(stderr, usage());
        return kUsage;
    case Mode::Pdf:
    case Mode::Docx:
        break;
    }

    // No part of the export needs a display or a widget.
    qInstallMessageHandler(quietQt);
    RuntimeDir::provide();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Sovarel"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0"));
    // The prepare hook and the password source are optional; without cardPassword, cards are
    // loaded with an empty password.
    if (environment.prepare)
        environment.prepare(app);
    const QString password = environment.cardPassword ? environment.cardPassword() : QString();
    // The progress counter is drawn only when standard error is a terminal.
    return exportCards(request, password, stderr, ::isatty(::fileno(stderr)) == 1);
}
