// Save and load of a large lesson table in the document format, to and from
// memory: medians over repeated runs against the bars of 50 ms each.

#include "bench/common/LessonTableGenerator.h"
#include "richtext/DocumentReader.h"
#include "richtext/DocumentWriter.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kRuns = 31;
constexpr double kBarMs = 50;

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

template <typename Fn> Figures measure(const Fn& fn)
{
    fn(); // warm-up
    std::vector<double> wall, cpu;
    for (int i = 0; i < kRuns; ++i) {
        const double cpuStart = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        fn();
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], wall.front(), wall.back(), cpu[cpu.size() / 2]};
}

bool report(const char* what, const Figures& f)
{
    const bool ok = f.median < kBarMs;
    std::printf("%-17s median %6.2f ms (min %6.2f, max %6.2f; CPU median %6.2f)  bar %.0f ms: %s\n", what,
                f.median, f.min, f.max, f.cpuMedian, kBarMs, ok ? "ok" : "EXCEEDED");
    return ok;
}

} // namespace

int main()
{
    const rt::Document doc = benchgen::makeLessonTable();
    const rt::Table& table = doc.body.front().table();

    rt::DocumentWriter writer;
    QByteArray saved;
    const Figures save = measure([&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!writer.write(doc, &buffer))
            std::fprintf(stderr, "save failed: %s\n", qPrintable(writer.errorString()));
        saved = buffer.data();
    });

    rt::DocumentReader reader;
    rt::Document loaded;
    const Figures load = measure([&] {
        QBuffer buffer(&saved);
        buffer.open(QIODevice::ReadOnly);
        rt::Document d;
        if (!reader.read(&buffer, d))
            std::fprintf(stderr, "load failed: %s\n", qPrintable(reader.errorString()));
        loaded = std::move(d);
    });

    std::printf("lesson table: %d rows x %d columns, %zu text styles; document %lld bytes (%.2f MB)\n",
                table.rows, table.cols, doc.styles.text.size(), static_cast<long long>(saved.size()),
                double(saved.size()) / (1024 * 1024));
    std::printf("runs: %d each, after one warm-up; the bar applies to the wall-clock median\n", kRuns);
    const bool saveOk = report("save to memory", save);
    const bool loadOk = report("load from memory", load);
    if (!(loaded == doc)) {
        std::printf("the loaded document differs from the saved one\n");
        return 1;
    }
    return saveOk && loadOk ? 0 : 1;
}
