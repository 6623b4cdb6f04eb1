// Save and load of a large lesson table in the document format, to and from
// memory: medians over repeated runs against the bars of 50 ms each.

#include "bench/common/BenchTiming.h"
#include "bench/common/LessonTableGenerator.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/formats/DocumentWriter.h"

#include <QBuffer>

#include <cstdio>

namespace {

using benchgen::Figures;
using benchgen::measure;

constexpr int kRuns = 31;
constexpr double kBarMs = 50;

// Strictly below the bar counts as ok. A median equal to 50 ms is "EXCEEDED".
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
    // Takes the table from the first block of the generated document; it is used only for the
    // printed dimensions.
    const rt::Table& table = doc.body.front().table();

    rt::DocumentWriter writer;
    QByteArray saved;
    // Each run writes into a fresh buffer. saved keeps the last run's bytes, which every load run
    // then reads. A failed write is reported but still timed.
    const Figures save = measure(kRuns, [&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!writer.write(doc, &buffer))
            std::fprintf(stderr, "save failed: %s\n", qPrintable(writer.errorString()));
        saved = buffer.data();
    });

    rt::DocumentReader reader;
    rt::Document loaded;
    const Figures load = measure(kRuns, [&] {
        // The buffer wraps saved in place and only reads it, so every load run sees the same
        // bytes.
        QBuffer buffer(&saved);
        buffer.open(QIODevice::ReadOnly);
        rt::Document d;
        if (!reader.read(&buffer, d))
            std::fprintf(stderr, "load failed: %s\n", qPrintable(reader.errorString()));
        // The moved result of the last run is what the round-trip check below compares with doc.
        loaded = std::move(d);
    });

    std::printf("lesson table: %d rows x %d columns, %zu text styles; document %lld bytes (%.2f MB)\n",
                table.rows, table.cols, doc.styles.text.size(), static_cast<long long>(saved.size()),
                double(saved.size()) / (1024 * 1024));
    std::printf("runs: %d each, after one warm-up; the bar applies to the wall-clock median\n", kRuns);
    const bool saveOk = report("save to memory", save);
    const bool loadOk = report("load from memory", load);
    // A document that differs after the round trip makes the exit code 1 whatever the timings
    // were.
    if (!(loaded == doc)) {
        std::printf("the loaded document differs from the saved one\n");
        return 1;
    }
    return saveOk && loadOk ? 0 : 1;
}
