// Save and load of a large lesson table in the document format, to and from
// memory: medians over repeated runs against the bars of 50 ms each.

#include "bench/common/LessonTableGenerator.h"
#include "richtext/DocumentReader.h"
#include "richtext/DocumentWriter.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 31;
constexpr double kBarMs = 50;

struct Figures
{
    double median, min, max;
};

template <typename Fn> Figures measure(const Fn& fn)
{
    fn(); // warm-up
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

bool report(const char* what, const Figures& f)
{
    const bool ok = f.median < kBarMs;
    std::printf("%-22s median %7.2f ms  (min %7.2f, max %7.2f)  bar %.0f ms: %s\n", what, f.median, f.min,
                f.max, kBarMs, ok ? "ok" : "EXCEEDED");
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
    std::printf("runs: %d each, after one warm-up\n", kRuns);
    const bool ok = report("save to memory", save) & report("load from memory", load);
    if (!(loaded == doc)) {
        std::printf("the loaded document differs from the saved one\n");
        return 1;
    }
    return ok ? 0 : 1;
}
