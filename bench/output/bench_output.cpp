// Output of the benchmark card (the generated 150-stage lesson table behind
// the filled title template, landscape A4, ≈ 50 pages): PDF export (bar
// 1 s), DOCX export (bar 300 ms) and the command-line `--export-pdf` from
// the card file to the PDF, start of the program included (bar 2 s).
// LibreOffice converting our DOCX of the same card to PDF is timed in the
// same run as the yardstick of the command line (at least 3 times faster).

#include "bench/common/BenchProcess.h"
#include "bench/common/BenchTitlePage.h"
#include "bench/common/LessonTableGenerator.h"
#include "card/Composition.h"
#include "card/GeneralView.h"
#include "compose/DocxExport.h"
#include "compose/PdfExporter.h"
#include "editors/EditTitle2.h"
#include "formats/CardFile.h"
#include "formats/PaperSetting.h"
#include "richtext/widgets/PagedView.h"
#include "services/ProgramConfig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures
{
    double median, min, max; // wall-clock milliseconds
};

// A run returning false aborts the measurement with all figures set to -1, which report prints as
// FAILED. The warm-up result is ignored. The median is the element at size/2 of the sorted times:
// 5 runs take index 2, and 2 runs take index 1, the slower of the two.
Figures measure(int runs, const std::function<bool()>& fn, bool warmUp = true)
{
    if (warmUp)
        fn();
    std::vector<double> wall;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!fn())
            return {-1, -1, -1};
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(wall.begin(), wall.end());
    return {wall[wall.size() / 2], wall.front(), wall.back()};
}

bool report(const char* what, const Figures& f, double bar)
{
    // A negative median marks a failed run and is never ok. Otherwise the median must be strictly
    // below the bar.
    const bool ok = f.median >= 0 && f.median < bar;
    std::printf("%-36s median %8.1f ms (min %8.1f, max %8.1f)  bar %.0f ms: %s\n", what, f.median, f.min,
                f.max, bar,
                f.median < 0 ? "FAILED"
                : ok         ? "ok"
                             : "EXCEEDED");
    return ok;
}

using benchgen::runQuietly;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;

    CardFile card;
    card.titlePage = benchgen::filledTitle();
    card.table = benchgen::makeLessonTable();
    TForm13 titleEditor;
    // A failed load only prints a warning; the editor's template document is still used for the
    // card.
    if (!titleEditor.LoadTemplate(QStringLiteral(SOVAREL_SOURCE_DIR "/data/Title.tmp")))
        std::fprintf(stderr, "the title template did not load\n");
    card.titleTemplate = titleEditor.templateDocument();
    TPaperSetting paper = TPaperSetting::startupDefaults();
    // The card stores the same startup paper defaults that the composition below lays out with.
    card.paperSet = PaperSetting::write(paper);
    const QString cardPath = dir.filePath(QStringLiteral("card.svk"));
    // The card is saved with the password from the program configuration. Without a saved file the
    // command-line run has nothing to read, so the program stops here with 1.
    if (!card.save(cardPath, ProgramConfig::load().cardPassword())) {
        std::fprintf(stderr, "the card could not be saved\n");
        return 1;
    }

    GeneralView general;
    const TitlePageData title = card.titlePage;
    // Both sources return copies of locals of main, which live until it returns.
    Composition composition(
        titleEditor, general, [&] { return title; }, [&] { return card.table; });
    // The composition runs once. Its laid-out pages are then exported repeatedly without being
    // composed again.
    composition.UpdateScaleRichView(paper);
    const rt::PagedDocument& pages = general.SRichViewEdit1->pagedDocument();
    std::printf("benchmark card: %d pages (%s A4)\n", pages.pageCount(),
                paper.OrientationPaper == QLatin1String("Landscape") ? "landscape" : "portrait");

    const QString pdfPath = dir.filePath(QStringLiteral("card.pdf"));
    const QString docxPath = dir.filePath(QStringLiteral("card.docx"));
    // Each export run overwrites the same output file. The sizes printed below are those of the
    // last run.
    const Figures pdf = measure(5, [&] { return PdfExporter().writeFile(pages, pdfPath); });
    const Figures docx = measure(9, [&] { return DocxExport().writeFile(pages, docxPath); });
    const QString cliPdf = dir.filePath(QStringLiteral("cli.pdf"));
    // With the default warm-up, the editor is started four times and three are timed, each time
    // including program start.
    const Figures cli = measure(3, [&] {
        return runQuietly(QStringLiteral(SOVAREL_EDITOR_PATH),
                          {QStringLiteral("--export-pdf"), cardPath, cliPdf});
    });
    std::printf("PDF %lld bytes, DOCX %lld bytes\n", QFileInfo(pdfPath).size(), QFileInfo(docxPath).size());
    bool ok = report("PDF export", pdf, 1000);
    ok = report("DOCX export", docx, 300) && ok;
    ok = report("--export-pdf, end to end", cli, 2000) && ok;

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        std::printf("LibreOffice is not installed: no comparison\n");
        return ok ? 0 : 1;
    }
    // A profile made beforehand, so only the conversion is timed.
    const QStringList loArguments{
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(dir.filePath(QStringLiteral("lo-profile"))).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf"),
        QStringLiteral("--outdir"),
        dir.filePath(QStringLiteral("lo")),
        docxPath};
    // The untimed warm-up run is the one that creates the profile, so the two timed runs measure
    // only the conversion.
    const Figures lo = measure(2, [&] { return runQuietly(soffice, loArguments); });
    std::printf("%-36s median %8.1f ms (min %8.1f, max %8.1f)\n", "LibreOffice, our DOCX to PDF", lo.median,
                lo.min, lo.max);
    // A failed run on either side leaves a median of -1. The ratio is then skipped, and ok stays
    // unaffected by the comparison.
    if (lo.median > 0 && cli.median > 0) {
        // For example, LibreOffice at 6000 ms and the command line at 1500 ms give 4.0, which is
        // ok; 2.5 would be "EXCEEDED".
        const double ratio = lo.median / cli.median;
        std::printf("--export-pdf is %.1f times as fast as LibreOffice's conversion (bar: 3): %s\n", ratio,
                    ratio >= 3 ? "ok" : "EXCEEDED");
        ok = ratio >= 3 && ok;
    }
    return ok ? 0 : 1;
}
