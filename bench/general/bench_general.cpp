// The general view on the generated ≈200-row lesson card: the composition
// (title template filled, lesson table appended, every page laid out) and
// the painting of one screen of pages, medians over repeated runs against
// their bars (400 ms and 16 ms). The cost of hyphenation shows in the card
// laid out from scratch with and without it, and in finding the hyphenation
// points of all its words with patterns just loaded.
//
// A composition after the lesson table changed lays out every cell anew
// ("new table": two different tables in turn); one with the table as it was
// (a tab switch after title page edits, an autosave tick) reuses the
// laid-out cells ("same table"). Painting is measured for pages seen for the
// first time at that zoom ("new pages") and for pages painted before
// ("again", as when scrolling back).

#include "bench/common/BenchTitlePage.h"
#include "bench/common/LessonTableGenerator.h"
#include "card/Composition.h"
#include "card/GeneralView.h"
#include "compose/CardComposer.h"
#include "editors/EditTitle2.h"
#include "formats/PaperSetting.h"
#include "richtext/layout/Hyphenator.h"
#include "richtext/layout/PagedDocument.h"
#include "richtext/widgets/PagedView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 21;

struct Figures
{
    double median, min, max; // wall-clock milliseconds
    double cpuMedian;        // this thread's CPU milliseconds: the cost of the work on a busy machine
};

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

Figures measure(int runs, const std::function<void(int)>& fn)
{
    fn(-1); // warm-up
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        fn(i);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], wall.front(), wall.back(), cpu[cpu.size() / 2]};
}

bool report(const char* what, const Figures& f, double bar)
{
    const bool ok = f.median < bar;
    std::printf("%-34s median %7.2f ms (min %7.2f, max %7.2f; CPU median %7.2f)  bar %.0f ms: %s\n", what,
                f.median, f.min, f.max, f.cpuMedian, bar, ok ? "ok" : "EXCEEDED");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const rt::Document tables[2] = {benchgen::makeLessonTable({150, 3, 1}),
                                    benchgen::makeLessonTable({150, 3, 2})};
    int current = 0;

    TForm13 titleEditor;
    if (!titleEditor.LoadTemplate(QStringLiteral(SOVAREL_SOURCE_DIR "/data/Title.tmp")))
        std::fprintf(stderr, "the title template did not load\n");
    GeneralView general;
    general.resize(1600, 1000);
    general.show();
    rt::PagedView* view = general.SRichViewEdit1;
    const TitlePageData title = benchgen::filledTitle();
    Composition composition(
        titleEditor, general, [&] { return title; }, [&] { return tables[current]; });
    const TPaperSetting paper = TPaperSetting::startupDefaults();
    // The screen: the view's viewport painted into an image of its size.
    QImage screen(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintScreen = [&] { view->viewport()->render(&screen); };

    const Figures newTable = measure(kRuns, [&](int) {
        current = 1 - current;
        composition.UpdateScaleRichView(paper);
        (void)view->pageCount();
    });
    const Figures sameTable = measure(kRuns, [&](int) {
        composition.UpdateScaleRichView(paper);
        (void)view->pageCount();
    });
    const Figures firstScreen = measure(kRuns, [&](int) {
        current = 1 - current;
        view->scrollToPage(0);
        composition.UpdateScaleRichView(paper);
        paintScreen();
    });

    // What hyphenation costs: the card laid out from scratch (no cells
    // reused) with and without it, and the points of all its words found
    // by patterns loaded anew (no word remembered).
    const rt::Document card = CardComposer::GeneralViewDocument(
        CardComposer::TitlePart(titleEditor.templateDocument(), title), tables[0]);
    const auto layoutFromScratch = [&](std::shared_ptr<const rt::Hyphenator> hyphenator) {
        return measure(kRuns / 2, [&](int) {
            rt::PagedDocument pages;
            pages.setHyphenator(hyphenator);
            pages.setPageSetup(view->pageSetup());
            pages.setDocument(card);
            (void)pages.pageCount();
        });
    };
    const Figures plainLayout = layoutFromScratch(nullptr);
    const Figures hyphenatedLayout = layoutFromScratch(rt::Hyphenator::system());
    QStringList texts;
    const auto tableBlock =
        std::find_if(card.body.begin(), card.body.end(), [](const rt::Block& b) { return b.isTable(); });
    for (const rt::Cell& cell : tableBlock->table().cells) {
        for (const rt::Block& block : cell.body) {
            QString text;
            for (const rt::Item& item :
                 block.isParagraph() ? block.paragraph().items : std::vector<rt::Item>()) {
                if (const auto* t = std::get_if<rt::TextItem>(&item))
                    text += t->text;
            }
            texts << text;
        }
    }
    const QStringList patternFiles = rt::Hyphenator::systemPatternFiles();
    const Figures coldPoints = measure(kRuns / 2, [&](int) {
        const rt::Hyphenator fresh(patternFiles);
        for (const QString& text : texts)
            (void)fresh.points(text);
    });

    const int pages = view->pageCount();
    const rt::Table& table = tables[0].body.front().table();
    std::printf("lesson card: %d table rows, %d pages (landscape A4); screen %dx%d\n", table.rows, pages,
                view->viewport()->width(), view->viewport()->height());
    std::printf("runs: %d each, after one warm-up; the bar applies to the wall-clock median\n", kRuns);
    bool ok = report("composition, new table", newTable, 400);
    ok = report("composition, same table", sameTable, 400) && ok;
    ok = report("composition and first screen", firstScreen, 400) && ok;
    report("layout anew, no hyphenation", plainLayout, 400);
    ok = report("layout anew, hyphenated", hyphenatedLayout, 400) && ok;
    report("hyphenation points, fresh patterns", coldPoints, 400);

    for (double zoom : {66.0, 100.0}) {
        view->setZoomPercent(zoom);
        view->scrollToPage(0);
        paintScreen();
        int page = 0;
        const Figures fresh = measure(std::min(kRuns, pages / 2 - 1), [&](int) {
            page += 2;
            view->scrollToPage(page % pages);
            paintScreen();
        });
        const Figures again = measure(kRuns, [&](int i) {
            view->scrollToPage(i % 2);
            paintScreen();
        });
        const QByteArray freshName = "screen at " + QByteArray::number(zoom) + " %, new pages";
        const QByteArray againName = "screen at " + QByteArray::number(zoom) + " %, again";
        ok = report(freshName.constData(), fresh, 16) && ok;
        ok = report(againName.constData(), again, 16) && ok;
    }
    return ok ? 0 : 1;
}
