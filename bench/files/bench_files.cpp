// Save and open of the benchmark card without the composition: packing to
// memory, saving to a file, reading the file and unpacking every entry,
// against bars of 150 ms each; and the 7z tool packing the same entries with
// the same container options, for comparison.

#include "bench/common/BenchTiming.h"
#include "bench/common/LessonTableGenerator.h"
#include "formats/CardFile.h"
#include "formats/MainXml.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/formats/DocumentWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using benchgen::Figures;
using benchgen::measure;

constexpr int kRuns = 21;
constexpr int kToolRuns = 7;
constexpr double kBarMs = 150;
const QString kPassword = QStringLiteral("plowbirdsq");

// Returns true when the bar is zero or negative (no bar: the line prints without a verdict) or
// when the median is strictly below it. For example, a median of 149.9 ms against 150 is "ok",
// while 150.0 is "EXCEEDED".
bool report(const char* what, const Figures& f, double bar = kBarMs)
{
    const bool ok = bar <= 0 || f.median < bar;
    std::printf("%-24s median %7.2f ms (min %7.2f, max %7.2f; CPU median %7.2f)", what, f.median, f.min,
                f.max, f.cpuMedian);
    if (bar > 0)
        std::printf("  bar %.0f ms: %s", bar, ok ? "ok" : "EXCEEDED");
    std::printf("\n");
    return ok;
}

// Fills every group up to its own maximum row count, so the packed card carries the largest title
// page the data allows. The rows are numbered from 1 in their text.
TitlePageData filledTitlePage()
{
    TitlePageData d;
    d.subject = QStringLiteral("Математика");
    d.schoolClass = QStringLiteral("6");
    d.lessonNumber = QStringLiteral("12");
    d.date = QDate(2024, 10, 14);
    d.topic = QStringLiteral("Сложение и вычитание дробей с разными знаменателями");
    d.lessonType = QStringLiteral("Урок открытия нового знания");
    for (int g = 0; g < TitlePageData::GroupCount; ++g) {
        d.counts[g] = TitlePageData::MaxRows[g];
        for (int i = 0; i < TitlePageData::MaxRows[g]; ++i)
            d.rows[g][i] =
                QStringLiteral("Сформировать умение складывать и вычитать дроби, шаг %1").arg(i + 1);
    }
    d.crossLinks = QStringLiteral("Русский язык, информатика");
    d.didacticMeans = QStringLiteral("Учебник, раздаточный материал, презентация");
    // The chained assignment sets all three flags to true.
    d.computer = d.projector = d.whiteboard = true;
    d.other = true;
    d.otherText = QStringLiteral("Карточки с заданиями");
    return d;
}

// The shipped title template when the data directory has one, else a page
// of fixed wording with the placeholders.
rt::Document titleTemplate()
{
    // The macro prefix joins with the literal at compile time into one path.
    QFile shipped(QStringLiteral(SOVAREL_DATA_SOURCE "/Title.tmp"));
    rt::Document doc;
    // The short-circuit means the read happens only after the open succeeds. A missing file or a
    // failed read both fall through to the fixed wording.
    if (shipped.open(QIODevice::ReadOnly) && rt::DocumentReader().read(shipped.readAll(), doc))
        return doc;
    // Whatever a failed read left in doc is discarded before the fallback is built.
    doc = rt::Document();
    const QStringList lines = {QStringLiteral("Технологическая карта урока"),
                               QStringLiteral("Предмет: название_предмета"),
                               QStringLiteral("Класс: класс"),
                               QStringLiteral("Тема урока: тема_урока"),
                               QStringLiteral("Тип урока: тип_урока"),
                               QStringLiteral("Цели урока: цели_урока"),
                               QStringLiteral("Оборудование: оборудование")};
    for (const QString& line : lines) {
        rt::Paragraph p = rt::emptyParagraph();
        // This relies on emptyParagraph starting with a TextItem; otherwise std::get throws
        // std::bad_variant_access.
        std::get<rt::TextItem>(p.items.front()).text = line;
        doc.body.push_back(p);
    }
    return doc;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Succeeds only if the open worked and the whole byte count was written, so a short write
    // counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CardFile card;
    card.titlePage = filledTitlePage();
    card.table = benchgen::makeLessonTable();
    card.titleTemplate = titleTemplate();
    // Raw INI bytes with CRLF line endings. They are written verbatim below as PaperSet.ini for
    // the 7z comparison.
    card.paperSet =
        QByteArray("[paper]\r\norientation=Landscape\r\nformat=A4\r\nMarginLeft=0,21\r\nMarginTop=1\r\n"
                   "MarginRight=0,21\r\nMarginBottom=1\r\nNoVisibleNumberPage=1\r\n");

    // Everything written here is removed with the directory when main returns.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Урок.svk"));

    QByteArray packed;
    // Each run overwrites packed, and the last run's bytes feed the unpack timing. So the pack
    // timing must run before the unpack timing.
    const Figures pack = measure(kRuns, [&] { packed = card.pack(kPassword); });
    bool saved = true;
    // The save call comes first, so every run saves even after an earlier failure. The "&& saved"
    // makes any single failure stick as false.
    const Figures save = measure(kRuns, [&] { saved = card.save(target, kPassword) && saved; });
    std::optional<CardFile> opened;
    const Figures unpack = measure(kRuns, [&] { opened = CardFile::unpack(packed, kPassword); });
    // opened ends up holding the result of the last file load, and that is what the round-trip
    // check below compares with the card.
    const Figures load = measure(kRuns, [&] { opened = CardFile::load(target, kPassword); });
    // Needs CardFile equality. On any failure the program exits with 1 before printing any
    // figures.
    if (packed.isEmpty() || !saved || !opened || !(*opened == card)) {
        std::printf("the card did not survive packing and unpacking\n");
        return 1;
    }

    // The same entry bytes packed by 7z with the same container options.
    const QString entriesDir = dir.filePath(QStringLiteral("entries"));
    QDir().mkpath(entriesDir);
    writeFile(entriesDir + QStringLiteral("/Main.xml"), MainXml::write(card.titlePage));
    writeFile(entriesDir + QStringLiteral("/table.rvf"), rt::DocumentWriter().toByteArray(card.table));
    writeFile(entriesDir + QStringLiteral("/Title.rvf"),
              rt::DocumentWriter().toByteArray(card.titleTemplate));
    writeFile(entriesDir + QStringLiteral("/PaperSet.ini"), *card.paperSet);
    // Used only for the size shown in the header line.
    const qint64 tableBytes = QFileInfo(entriesDir + QStringLiteral("/table.rvf")).size();

    // Bytes divided by 1048576. For example, 3145728 bytes prints as 3.00 MB.
    std::printf("benchmark card: table.rvf %.2f MB, card file %.2f MB\n", double(tableBytes) / (1024 * 1024),
                double(packed.size()) / (1024 * 1024));
    std::printf("runs: %d each, after one warm-up; bars apply to the wall-clock median\n", kRuns);
    // Bitwise & instead of && so all four lines print even after one exceeds its bar. The result
    // is true only if every report was ok.
    const bool ok = report("pack to memory", pack) & report("save to file", save) &
                    report("unpack from memory", unpack) & report("read file and unpack", load);

    // Searches PATH. An empty result skips the comparison, and the exit code then reflects only
    // the four bars.
    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7z"));
    if (sevenZip.isEmpty()) {
        std::printf("7z not found: no comparison\n");
        return ok ? 0 : 1;
    }
    const QString toolTarget = dir.filePath(QStringLiteral("7z.svk"));
    bool toolOk = true;
    const Figures tool = measure(kToolRuns, [&] {
        // Removing the archive first makes each 7z "a" run build a new archive instead of adding
        // to the previous one.
        QFile::remove(toolTarget);
        QProcess p;
        // With entriesDir as the working directory, the entries are named relative to it and
        // stored without directory paths.
        p.setWorkingDirectory(entriesDir);
        // -tzip selects the zip container, -mem=AES256 encrypts the entries with AES-256, -p
        // carries the same password as the card, and -mx=1 picks the fastest compression level.
        p.start(sevenZip, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"),
                           QStringLiteral("-p") + kPassword, QStringLiteral("-mx=1"), toolTarget,
                           QStringLiteral("Main.xml"), QStringLiteral("table.rvf"),
                           QStringLiteral("Title.rvf"), QStringLiteral("PaperSet.ini")});
        // A timeout after 60000 ms or a nonzero exit code clears toolOk, and it stays cleared for
        // the remaining runs.
        toolOk = p.waitForFinished(60000) && p.exitCode() == 0 && toolOk;
    });
    if (!toolOk) {
        std::printf("7z failed\n");
        return 1;
    }
    // Bar 0: the line shows no verdict, and its result does not affect the exit code.
    report("7z a (same entries)", tool, 0);
    // The ratio is save median over 7z median. For example, 40 ms against 200 ms prints 0.20.
    std::printf("7z archive %.2f MB; our save takes %.2f of the 7z time (the tool starts a process and reads "
                "the entries from files)\n",
                double(QFileInfo(toolTarget).size()) / (1024 * 1024), save.median / tool.median);
    return ok ? 0 : 1;
}
