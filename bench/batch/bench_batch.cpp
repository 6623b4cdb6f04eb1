// Export of a folder of cards from the command line: 100 cards of ordinary
// size (10 to 20 stages, the filled title template, landscape A4) exported
// to PDF by one run (`--output-dir`) and by 100 runs of one card each, as a
// shell loop would. Bar: the one run takes at most a third of the time of
// the 100 runs. LibreOffice converting the same cards' DOCX (our export) to
// PDF in one run of its own is timed as the yardstick.

#include "bench/common/BenchProcess.h"
#include "bench/common/BenchTitlePage.h"
#include "bench/common/LessonTableGenerator.h"
#include "editors/EditTitle2.h"
#include "formats/CardFile.h"
#include "formats/PaperSetting.h"
#include "services/ProgramConfig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The number of cards generated; it is also the divisor for the per-card times printed below.
constexpr int kCards = 100;

using benchgen::runQuietly;

// Wall-clock milliseconds of the best of `runs`, or -1 on failure.
double best(int runs, const std::function<bool()>& fn)
{
    // fastest stays -1 until a run succeeds. Any failing run returns -1 at once and drops earlier
    // times, so callers test for a value above zero.
    double fastest = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!fn())
            return -1;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Example: runs of 900 ms and 850 ms give 850.
        fastest = fastest < 0 ? ms : std::min(fastest, ms);
    }
    return fastest;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString editor = QStringLiteral(SOVAREL_EDITOR_PATH);

    TForm13 titleEditor;
    // A template that fails to load is only reported; the cards then carry whatever
    // templateDocument returns.
    if (!titleEditor.LoadTemplate(QStringLiteral(SOVAREL_SOURCE_DIR "/data/Title.tmp")))
        std::fprintf(stderr, "the title template did not load\n");
    TPaperSetting paper = TPaperSetting::startupDefaults();
    paper.OrientationPaper = QStringLiteral("Landscape");
    const QString password = ProgramConfig::load().cardPassword();
    const QString cards = dir.filePath(QStringLiteral("карты"));
    QDir().mkpath(cards);
    QStringList paths;
    for (int i = 0; i < kCards; ++i) {
        CardFile card;
        card.titlePage = benchgen::filledTitle();
        // Stage counts cycle from 10 to 20 through i % 11: card 0 has 10, card 10 has 20 and card
        // 11 has 10 again. The seed i + 1 gives each card its own text.
        card.table = benchgen::makeLessonTable({10 + i % 11, 3, unsigned(i + 1)});
        card.titleTemplate = titleEditor.templateDocument();
        card.paperSet = PaperSetting::write(paper);
        // Numbers are zero-padded to three digits, so card 7 becomes "урок 007.svk" and the names
        // sort in card order.
        const QString path = cards + QStringLiteral("/урок %1.svk").arg(i + 1, 3, 10, QLatin1Char('0'));
        if (!card.save(path, password)) {
            std::fprintf(stderr, "a card could not be saved\n");
            return 1;
        }
        paths << path;
    }
    std::printf("%d cards of 10 to 20 stages, %d processors\n", kCards, QThread::idealThreadCount());

    const QString batchDir = dir.filePath(QStringLiteral("пакет"));
    // Best of two runs for the default batch. Both runs write into the same directory, so the
    // second overwrites the first's PDFs.
    const double batch = best(2, [&] {
        return runQuietly(
            editor,
            QStringList{QStringLiteral("--export-pdf"), QStringLiteral("--output-dir"), batchDir} + paths);
    });
    // The same batch limited to one job separates the gain from parallel work from the gain of
    // starting a single process.
    const double batchOneJob = best(1, [&] {
        return runQuietly(editor, QStringList{QStringLiteral("--export-pdf"), QStringLiteral("--jobs"),
                                              QStringLiteral("1"), QStringLiteral("--output-dir"), batchDir} +
                                      paths);
    });
    const QString singleDir = dir.filePath(QStringLiteral("по одной"));
    QDir().mkpath(singleDir);
    // One process per card, each given an explicit output path. The first card that fails stops
    // the loop and makes the whole measurement -1.
    const double separate = best(1, [&] {
        for (const QString& card : paths) {
            const QString out =
                singleDir + u'/' + QFileInfo(card).completeBaseName() + QStringLiteral(".pdf");
            if (!runQuietly(editor, {QStringLiteral("--export-pdf"), card, out}))
                return false;
        }
        return true;
    });
    std::printf("%-44s %9.0f ms (%.1f ms a card)\n", "one run, every processor", batch, batch / kCards);
    std::printf("%-44s %9.0f ms (%.1f ms a card)\n", "one run, --jobs 1", batchOneJob, batchOneJob / kCards);
    std::printf("%-44s %9.0f ms (%.1f ms a card)\n", "100 runs of one card", separate, separate / kCards);
    // Only the default batch is held against the separate runs; the --jobs 1 figure is printed but
    // not checked.
    bool ok = batch > 0 && separate > 0;
    if (ok) {
        const double ratio = batch / separate;
        // Example: 4000 ms against 15000 ms gives 0.27 and passes, while 6000 ms would give 0.40
        // and fail.
        ok = ratio <= 1.0 / 3.0;
        std::printf("one run takes %.2f of the time of 100 runs (bar: at most 0.33): %s\n", ratio,
                    ok ? "ok" : "EXCEEDED");
    }

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        std::printf("LibreOffice is not installed: no comparison\n");
        // Without LibreOffice the exit status depends on the bar alone.
        return ok ? 0 : 1;
    }
    const QString docxDir = dir.filePath(QStringLiteral("docx"));
    const double docx = best(1, [&] {
        return runQuietly(
            editor,
            QStringList{QStringLiteral("--export-docx"), QStringLiteral("--output-dir"), docxDir} + paths);
    });
    QStringList docxFiles;
    // The DOCX list is read from the output directory after the export, so LibreOffice converts
    // exactly the files that were written.
    for (const QString& f : QDir(docxDir).entryList({QStringLiteral("*.docx")}, QDir::Files))
        docxFiles << docxDir + u'/' + f;
    // The profile path is passed as a fully encoded file URL, so spaces or non-ASCII characters in
    // the temporary path survive on the command line.
    const QString profile =
        QStringLiteral("-env:UserInstallation=") +
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("lo-profile"))).toString(QUrl::FullyEncoded);
    // A profile made beforehand, so that only the conversion is timed.
    runQuietly(soffice, {profile, QStringLiteral("--headless"), QStringLiteral("--terminate_after_init")});
    const double lo = best(1, [&] {
        return runQuietly(soffice,
                          QStringList{profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                      QStringLiteral("pdf"), QStringLiteral("--outdir"),
                                      dir.filePath(QStringLiteral("lo"))} +
                              docxFiles);
    });
    std::printf("%-44s %9.0f ms\n", "one run, the same cards to DOCX", docx);
    std::printf("%-44s %9.0f ms (%.1f ms a card)\n", "LibreOffice, the 100 DOCX to PDF", lo, lo / kCards);
    // The ratio is printed only when both timings succeeded. The LibreOffice figures never change
    // the exit status.
    if (lo > 0 && batch > 0)
        std::printf("the one run is %.1f times as fast as LibreOffice's conversion\n", lo / batch);
    return ok ? 0 : 1;
}
